// The login step runner: the requests of the steps in order, one organisation per server, what
// ends a run (refusal, no answer, stop) and which answers it takes.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sdk/core/servers/LoginSteps.h"
#include "sdk/core/store/DataStore.h"
#include "tests/support/WaitUntil.h"

namespace {

using Outcome = CLoginStepRunner::StepOutcome;

// A runner whose requests are recorded and answered by `answer` as they are posted.
class LoginStepsTest : public ::testing::Test {
protected:
    // Two servers in the store make step 3 post two requests, one for each id, so the runs below
    // count one request more than their steps.
    LoginStepsTest() {
        const uint32_t servers[] = {11, 22};
        m_store.SetServerList(2, servers);
    }

    CLoginStepRunner& Runner(int lastStep, int timeoutMs) {
        LoginStepPlan plan;
        plan.lastStep = lastStep;
        plan.timeoutMs = [timeoutMs](int) { return timeoutMs; };
        plan.fillLogin = [](LogicMsgBody* request) { request->w[0] = 7000; };
        plan.nextSeq = [this] { return ++m_seq; };
        // The answer callback runs inside the post, on the thread that called RunStep, so with
        // m_answer set the reply reaches the runner before post returns. With m_answer empty the
        // request stays unanswered.
        plan.post = [this](const LogicMsgBody& request) {
            m_requests.push_back(request);
            // This count is atomic because the stop test reads it from another thread while the
            // worker may still be writing m_requests.
            m_posted = static_cast<int>(m_requests.size());
            if (m_answer) {
                m_answer(request);
            }
        };
        m_runner = std::make_unique<CLoginStepRunner>(m_store, std::move(plan));
        m_runner->Begin();
        return *m_runner;
    }

    // Answers a request with result and error word.
    void Reply(const LogicMsgBody& request, int32_t result, int32_t error) {
        LogicMsgBody answer;
        // The sequence number is copied from the request because the runner takes an answer only
        // when it matches the request it is waiting for.
        answer.seq = request.seq;
        answer.code = request.code;
        answer.result = result;
        answer.w[0] = error;
        m_runner->OnAnswer(answer);
    }

    CDataStore m_store;
    int32_t m_seq = 100;
    std::vector<LogicMsgBody> m_requests;
    std::atomic<int> m_posted{0};
    std::function<void(const LogicMsgBody&)> m_answer;
    // Declared last and so destroyed first, while the store and the members its callbacks reach
    // through `this` still exist.
    std::unique_ptr<CLoginStepRunner> m_runner;
};

TEST_F(LoginStepsTest, WalksEveryStepWithOneOrganisationPerServer) {
    m_answer = [this](const LogicMsgBody& request) { Reply(request, 0, 0); };
    CLoginStepRunner& runner = Runner(8, 1000);
    int passes = 0;
    Outcome outcome = Outcome::kNext;
    // The limit of 20 passes turns a runner that never finishes into a failed check instead of an
    // endless loop. A full run needs nine passes.
    while (outcome == Outcome::kNext && ++passes < 20) {
        outcome = runner.RunStep();
    }
    EXPECT_EQ(outcome, Outcome::kDone);
    // After the last step, 8, the runner stands one past it. The nine codes below are those eight
    // steps, with 1605 posted twice, for servers 11 and 22.
    EXPECT_EQ(runner.Step(), 9);
    const std::vector<int32_t> codes = {1603, 1604, 1605, 1605, 1606, 1608, 1608, 1608, 1608};
    ASSERT_EQ(m_requests.size(), codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(m_requests[i].code, codes[i]) << i;
        EXPECT_EQ(m_requests[i].kind, kLogicRequest) << i;
    }
    EXPECT_EQ(m_requests[0].w[0], 7000) << "step 1 carries what the owner fills in";
    EXPECT_EQ(m_requests[2].w[0], 11);
    EXPECT_EQ(m_requests[3].w[0], 22);
    EXPECT_EQ(std::string(m_requests[5].textA), "1-global.xml");
    EXPECT_EQ(std::string(m_requests[8].textA), "1-nvrscreenLayout.xml");
}

TEST_F(LoginStepsTest, ReloginStopsAfterTheOrganisations) {
    m_answer = [this](const LogicMsgBody& request) { Reply(request, 0, 0); };
    CLoginStepRunner& runner = Runner(3, 1000);
    EXPECT_EQ(runner.RunStep(), Outcome::kNext);
    EXPECT_EQ(runner.RunStep(), Outcome::kNext);
    EXPECT_EQ(runner.RunStep(), Outcome::kNext) << "the second server's organisation follows";
    EXPECT_EQ(runner.RunStep(), Outcome::kDone);
    EXPECT_EQ(m_requests.size(), 4u);
}

TEST_F(LoginStepsTest, RefusedStepStaysCurrentButAMissingFileIsNoFailure) {
    // Step 2 is refused the first time; step 5's document does not exist on the server.
    int refusals = 1;
    m_answer = [this, &refusals](const LogicMsgBody& request) {
        // The counter is touched only for code 1604, because && stops before it for other codes.
        // The first 1604 finds 1 and is refused; the repeated one finds 0 and is accepted.
        if (request.code == 1604 && refusals-- > 0) {
            Reply(request, 6, 424);
        } else if (request.code == 1608) {
            // The result is 6 here too, as in the refusal above. Only the error word differs, 531
            // against 424, so the runner has to look at that word to tell a missing file from a
            // refusal.
            Reply(request, 6, 531);
        } else {
            Reply(request, 0, 0);
        }
    };
    CLoginStepRunner& runner = Runner(8, 1000);
    EXPECT_EQ(runner.RunStep(), Outcome::kNext);
    EXPECT_EQ(runner.RunStep(), Outcome::kRefused);
    EXPECT_EQ(runner.Step(), 2);
    EXPECT_EQ(runner.Answer().result, 6);
    EXPECT_EQ(runner.Answer().w[0], 424);
    Outcome outcome = Outcome::kNext;
    // The run resumes with the refused step 2 and needs eight more passes: step 2, step 3 twice,
    // then steps 4 to 8.
    for (int pass = 0; pass < 20 && outcome == Outcome::kNext; ++pass) {
        outcome = runner.RunStep();
    }
    EXPECT_EQ(outcome, Outcome::kDone);
}

TEST_F(LoginStepsTest, AnAnswerToAnotherRequestIsNotTaken) {
    m_answer = [this](const LogicMsgBody& request) {
        LogicMsgBody other = request;
        ++other.seq;
        EXPECT_FALSE(m_runner->OnAnswer(other));
    };
    // With a timeout of 0 the step gives up without real waiting once the wrong answer has been
    // turned away.
    CLoginStepRunner& runner = Runner(8, 0);
    EXPECT_EQ(runner.RunStep(), Outcome::kTimedOut);
    EXPECT_EQ(runner.Step(), 1);
    LogicMsgBody late;
    // This answer carries the right sequence number, so only its lateness can be the reason for
    // refusing it.
    late.seq = m_requests.at(0).seq;
    EXPECT_FALSE(runner.OnAnswer(late)) << "the step that timed out takes no late answer";
}

TEST_F(LoginStepsTest, StopEndsAWaitAndEveryLaterStep) {
    // Ten minutes is far beyond the test's run time, so a quick return can only come from Stop and
    // not from the timeout.
    CLoginStepRunner& runner = Runner(8, 600000);
    Outcome outcome = Outcome::kNext;
    std::thread worker([&] { outcome = runner.RunStep(); });
    // Stop is called only once the request has been posted, so that it meets a step already under
    // way and not one that has yet to begin.
    ASSERT_TRUE(sendral::test::WaitUntil([this] { return m_posted.load() == 1; }));
    runner.Stop();
    // The join makes the worker's write to `outcome` visible here, so that variable needs no lock.
    worker.join();
    EXPECT_EQ(outcome, Outcome::kStopped);
    EXPECT_EQ(runner.RunStep(), Outcome::kStopped);
    EXPECT_FALSE(runner.Pause(600000)) << "a stopped runner does not pause";
    EXPECT_EQ(m_posted.load(), 1);
}

}  // namespace
