// The back-off of device status queries: when a refused or unanswered query is asked again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/api/StatusQueryRetry.h"
#include "sdk/core/bus/SessionTimings.h"

namespace {

class StatusQueryRetryTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = Timings();
        Timings().statusRetryFirstMs = 100;
        Timings().statusRetryMaxMs = 350;
        Timings().statusAnswerMs = 1000;
    }
    void TearDown() override { Timings() = m_saved; }

    // The times (from `from`, in steps of 10 ms up to `to`) at which the device is asked again,
    // each answer refused at once.
    std::vector<int64_t> AskedAgainAt(CStatusQueryRetry& retry, int64_t from, int64_t to) {
        std::vector<int64_t> times;
        for (int64_t now = from; now <= to; now += 10) {
            for (const std::string& id : retry.TakeDue(now)) {
                times.push_back(now);
                retry.Refused(id, now);
            }
        }
        return times;
    }

    SessionTimings m_saved;
};

// Refusals double the pause from the first interval up to the longest; a new round of queries
// starts again from the first; a readable answer ends the asking.
TEST_F(StatusQueryRetryTest, RefusalsAreAskedAgainWithADoublingPauseUpToTheLongest) {
    CStatusQueryRetry retry;
    retry.Asked("car", 0, true);
    EXPECT_TRUE(retry.TakeDue(0).empty()) << "nothing is asked again while the answer may come";
    retry.Refused("car", 0);
    EXPECT_EQ(AskedAgainAt(retry, 0, 1400), (std::vector<int64_t>{100, 300, 650, 1000, 1350}));

    retry.Asked("car", 2000, true);
    retry.Refused("car", 2000);
    EXPECT_EQ(AskedAgainAt(retry, 2000, 2350), (std::vector<int64_t>{2100, 2300}));

    retry.Answered("car");
    EXPECT_EQ(retry.Count(), 0u);
    EXPECT_TRUE(AskedAgainAt(retry, 2350, 4000).empty());
}

// A query left unanswered past the answer deadline counts as refused; a late answer to a query
// that was asked again meanwhile changes nothing of the new one's wait.
TEST_F(StatusQueryRetryTest, AnUnansweredQueryCountsAsRefusedAtItsDeadline) {
    CStatusQueryRetry retry;
    retry.Asked("van", 0, true);
    EXPECT_TRUE(retry.TakeDue(990).empty());
    EXPECT_TRUE(retry.TakeDue(1000).empty()) << "the deadline starts the back-off";
    EXPECT_EQ(retry.TakeDue(1100), std::vector<std::string>{"van"});
    retry.Refused("van", 1100);
    retry.Refused("van", 1105);  // the first query's refusal, late
    EXPECT_EQ(retry.TakeDue(1300), std::vector<std::string>{"van"});
}

// A refusal that comes after its device's entry ended (its state pushed, or a new round that
// no longer holds the device, gone from the organisation) starts no asking again.
TEST_F(StatusQueryRetryTest, ALateRefusalOfAnEndedEntryIsNotAskedAgain) {
    CStatusQueryRetry retry;
    retry.Asked("gone", 0, true);
    retry.Asked("pushed", 0, true);
    retry.Answered("pushed");
    retry.Clear();  // a new round after a reload: "gone" is no longer a device
    retry.Refused("gone", 5);
    retry.Refused("pushed", 5);
    EXPECT_EQ(retry.Count(), 0u);
    EXPECT_TRUE(AskedAgainAt(retry, 5, 2000).empty());
}

}  // namespace
