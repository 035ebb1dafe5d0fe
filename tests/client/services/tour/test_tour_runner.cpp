// The tour runner's rotation, first-pass closing and stop, through a recording handler and an
// injected clock; and its timer driving passes on the event loop.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/services/tour/ProcessMonitorProject.h"
#include "common/xml/MonitorScheme.h"
#include "tests/support/QtWaitUntil.h"

namespace {

// Records the window operations the runner asks for; a window "shows" what was last opened in
// it until the test takes its video away.
class RecordingHandler : public IMonitorProjectHandler {
public:
    // The answer comes from a set that the test fills by hand; opening a channel does not make a
    // window occupied here.
    bool isWindowOccupied(int index) override { return occupied.count(index) > 0; }
    // Forgets the video of all windows, whatever the count. The count itself is only recorded, for
    // the tests to compare.
    int closeWindows(int count) override {
        calls.push_back("closeWindows " + std::to_string(count));
        shown.clear();
        return 0;
    }
    // An empty array stands for a window without video. The runner's retry of a lost video depends
    // on this answer.
    QByteArray getWindowChannel(int index) override {
        const auto it = shown.find(index);
        return it == shown.end() ? QByteArray() : QByteArray::fromStdString(it->second);
    }
    int openChannel(const MonitorChannel& channel, int index) override {
        calls.push_back("open " + std::string(channel.id) + "@" + std::to_string(index));
        shown[index] = channel.id;
        return 0;
    }
    // Only records the call and leaves shown as it is. Stop closes each entry of a window, so
    // closings also arrive for channels that are not on show.
    int closeChannel(const QByteArray& channelId, int index) override {
        calls.push_back("close " + channelId.toStdString() + "@" + std::to_string(index));
        return 0;
    }
    // The calls since the last look.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
    std::map<int, std::string> shown;
    std::set<int> occupied;
};

struct Entry {
    const char* id;
    int staySeconds;
};
using WindowEntries = std::vector<Entry>;

// Window numbers follow from the position in the list, and an empty inner list gives a window
// without channels. InitWindows has to run before GetWindow can be used to add entries.
std::unique_ptr<MonitorTask> makeTask(const std::vector<WindowEntries>& windows) {
    auto task = std::make_unique<MonitorTask>(1, "tour", static_cast<int>(windows.size()));
    task->InitWindows(static_cast<int>(windows.size()));
    for (size_t w = 0; w < windows.size(); ++w) {
        for (const Entry& e : windows[w]) {
            task->GetWindow(static_cast<int>(w))->AddChannel(e.id, 2, e.staySeconds, 0);
        }
    }
    return task;
}

constexpr uint32_t kT0 = 1'700'000'000;

// One pass at a time after the start: optionally a window loses its video first.
struct Pass {
    // Counted from the start, not from the pass before: passes at 10 and 29 are 19 s apart.
    uint32_t secondsAfterStart;
    std::vector<std::string> calls;
    // Window 0 is a real window, so -1 means that none loses its video.
    int windowLosingVideo = -1;
};

struct RotationCase {
    const char* name;
    std::vector<WindowEntries> windows;
    bool closeFirst;
    std::vector<Pass> passes;
};

Pass pass(uint32_t at, std::vector<std::string> calls) {
    return Pass{at, std::move(calls)};
}
Pass lostThenPass(int window, uint32_t at, std::vector<std::string> calls) {
    return Pass{at, std::move(calls), window};
}

class TourRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The runner reads m_now through this function at each call, so a test moves time by
        // changing the member and does not have to wait.
        m_runner.setClock([this] { return m_now; });
    }
    RecordingHandler m_handler;
    // Takes the address of m_handler, so it is declared after it and is destroyed before it.
    CProcessMonitorProject m_runner{&m_handler};
    uint32_t m_now = kT0;
};

TEST_F(TourRunnerTest, RotatesEachWindowByItsEntriesStayTimes) {
    // In the first case A opens at 0 and stays 10 s, B opens at 10 and stays 20 s, and A returns
    // at 30. The empty passes at 9 and 29 pin the limit: the switch comes when the full stay has
    // passed, not earlier. A lost video is retried 10 s after the last switch, and with two
    // entries the retry moves on to the next one, B.
    const std::vector<RotationCase> cases = {
        {"two entries, each its own stay",
         {{{"A", 10}, {"B", 20}}},
         true,
         {pass(0, {"closeWindows 1", "open A@0"}), pass(9, {}), pass(10, {"open B@0"}),
          pass(29, {}), pass(30, {"open A@0"}), pass(40, {"open B@0"})}},
        {"a single entry opens once and stays while shown",
         {{{"A", 10}}},
         false,
         {pass(0, {"open A@0"}), pass(10, {}), pass(500, {})}},
        {"a single entry whose video went is reopened 10 s after its last switch",
         {{{"A", 30}}},
         false,
         {pass(0, {"open A@0"}), lostThenPass(0, 5, {}), pass(10, {"open A@0"}), pass(100, {})}},
        {"a missing video is retried after 10 s, not the stay",
         {{{"A", 60}, {"B", 60}}},
         false,
         {pass(0, {"open A@0"}), lostThenPass(0, 9, {}), pass(10, {"open B@0"})}},
        {"a negative stay read from the server counts as the shortest stay, 5 s",
         {{{"A", -1}, {"B", 10}}},
         false,
         {pass(0, {"open A@0"}), pass(4, {}), pass(5, {"open B@0"}), pass(14, {}),
          pass(15, {"open A@0"})}},
        {"a window without entries is never touched",
         {{}, {{"C", 10}}, {}},
         false,
         {pass(0, {"open C@1"}), pass(10, {}), pass(1000, {})}},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHandler handler;
        CProcessMonitorProject runner(&handler);
        uint32_t now = kT0;
        runner.setClock([&now] { return now; });
        const auto task = makeTask(c.windows);
        runner.setTask(task.get(), c.closeFirst);
        for (const Pass& p : c.passes) {
            SCOPED_TRACE(p.secondsAfterStart);
            if (p.windowLosingVideo >= 0) {
                // The video is taken away before the pass runs, so this same pass is the first
                // that can notice it.
                handler.shown.erase(p.windowLosingVideo);
            }
            now = kT0 + p.secondsAfterStart;
            // Runs one pass directly. The rotation works without startProject, which keeps these
            // cases free of timers.
            runner.pollOnce();
            EXPECT_EQ(handler.take(), p.calls);
        }
    }
}

TEST_F(TourRunnerTest, ClosesFirstOnlyOnTheFirstPassAfterATaskChosenToCloseFirst) {
    const auto task = makeTask({{{"A", 10}, {"B", 10}}, {{"C", 10}}});
    m_runner.setTask(task.get(), true);
    m_runner.pollOnce();
    EXPECT_EQ(m_handler.take(),
              (std::vector<std::string>{"closeWindows 2", "open A@0", "open C@1"}));
    m_now += 10;
    m_runner.pollOnce();
    EXPECT_EQ(m_handler.take(), (std::vector<std::string>{"open B@0"}));

    // Given again without closing: the rotation starts over from the first entries.
    m_runner.setTask(task.get(), false);
    // At 11 s B has had only 1 of its 10 seconds, and C is still shown. Both windows opening their
    // first entry therefore comes from the new setTask and not from the rotation.
    m_now += 1;
    m_runner.pollOnce();
    EXPECT_EQ(m_handler.take(), (std::vector<std::string>{"open A@0", "open C@1"}));
    EXPECT_EQ(m_runner.taskFlag(), 0);
}

TEST_F(TourRunnerTest, WorksOnItsOwnCopyOfTheTask) {
    auto task = makeTask({{{"A", 10}, {"B", 10}}});
    m_runner.setTask(task.get(), false);
    task.reset();  // the document may drop or change its task meanwhile
    m_runner.pollOnce();
    m_now += 10;
    m_runner.pollOnce();
    EXPECT_EQ(m_handler.take(), (std::vector<std::string>{"open A@0", "open B@0"}));
}

TEST_F(TourRunnerTest, StopClosesTheTourWindowsAndLeavesOccupiedOnesAlone) {
    const auto task = makeTask({{{"A", 10}, {"B", 10}}, {{"C", 10}}, {}, {{"D", 10}}});
    m_runner.setTask(task.get(), false);
    m_runner.startProject();
    m_handler.occupied = {1};
    m_handler.take();
    EXPECT_TRUE(m_runner.stopProject());
    // A and B are both closed although window 0 can show only one of them. Window 1 is skipped as
    // occupied and window 2 has no entries.
    EXPECT_EQ(m_handler.take(), (std::vector<std::string>{"close A@0", "close B@0", "close D@3"}));
    EXPECT_FALSE(m_runner.isRunning());
    EXPECT_EQ(m_runner.task(), nullptr);
    // A stopped runner opens nothing more.
    m_runner.pollOnce();
    EXPECT_TRUE(m_handler.take().empty());
}

TEST_F(TourRunnerTest, TimerRunsTheFirstPassAtOnceAndThenEveryInterval) {
    const auto task = makeTask({{{"A", 10}, {"B", 10}}});
    // A short interval keeps the waits below short. Stay times are still measured on the injected
    // clock, which stands still until the test moves it.
    m_runner.setPassInterval(5);
    m_runner.setTask(task.get(), false);
    EXPECT_TRUE(m_runner.startProject());
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return !m_handler.calls.empty(); }));
    EXPECT_EQ(m_handler.take(), (std::vector<std::string>{"open A@0"}));
    // Passes that ran since A opened made no calls because m_now had not changed. The next pass
    // after this step finds A's 10 s used up.
    m_now += 10;
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return !m_handler.calls.empty(); }));
    EXPECT_EQ(m_handler.take(), (std::vector<std::string>{"open B@0"}));
    m_runner.stopProject();
}

// A stored task may claim any number of windows: the runner uses at most 64, so a damaged
// count cannot keep the GUI thread closing windows that no wall has.
TEST_F(TourRunnerTest, UsesAtMostSixtyFourWindowsWhateverTheTaskClaims) {
    MonitorTask task(1, "huge", 2'000'000'000);
    // Only window 63 exists, the last of the 64 numbers 0 to 63 that the runner uses. The numbers
    // without a window are passed over.
    task.SetWindow(new MonitorWindow(63));
    task.GetWindow(63)->AddChannel("Z", 2, 10, 0);
    m_runner.setTask(&task, true);
    m_runner.startProject();
    m_runner.pollOnce();
    EXPECT_EQ(m_handler.take(), (std::vector<std::string>{"closeWindows 64", "open Z@63"}));
    m_runner.stopProject();
    EXPECT_EQ(m_handler.take(), (std::vector<std::string>{"close Z@63"}));
}

// A handler call that stops the tour (a nested event loop may) ends the pass without touching
// the freed copy.
TEST_F(TourRunnerTest, AStopDuringAPassEndsThePass) {
    struct StoppingHandler : RecordingHandler {
        CProcessMonitorProject* runner = nullptr;
        int openChannel(const MonitorChannel& channel, int index) override {
            RecordingHandler::openChannel(channel, index);
            runner->stopProject();
            return 0;
        }
    } handler;
    CProcessMonitorProject runner(&handler);
    // The handler must exist before the runner can be built on it, so the pointer back is set
    // afterwards.
    handler.runner = &runner;
    const auto task = makeTask({{{"A", 10}}, {{"B", 10}}});
    runner.setTask(task.get(), false);
    runner.pollOnce();
    // The stop runs inside the opening of A and closes the entries of both windows, B included
    // although it was not opened. Back in the pass, "open B@1" must not follow.
    EXPECT_EQ(handler.take(), (std::vector<std::string>{"open A@0", "close A@0", "close B@1"}));
    EXPECT_EQ(runner.task(), nullptr);
}

// A tour started while the stop closes the old tour's windows (a nested event loop may run the
// operator's choice) keeps running: the stop frees only the tour it began with.
TEST_F(TourRunnerTest, ATourStartedDuringAStopKeepsRunning) {
    const auto next = makeTask({{{"N", 10}}});
    struct StartingHandler : RecordingHandler {
        CProcessMonitorProject* runner = nullptr;
        const MonitorTask* next = nullptr;
        int closeChannel(const QByteArray& channelId, int index) override {
            RecordingHandler::closeChannel(channelId, index);
            // Takes the pending task out before using it, so only the first closing starts a tour.
            // Otherwise the final stop, which closes N, would start it once more.
            if (const MonitorTask* task = std::exchange(next, nullptr)) {
                runner->setTask(task, true);
                runner->startProject();
            }
            return 0;
        }
    } handler;
    CProcessMonitorProject runner(&handler);
    runner.setClock([this] { return m_now; });
    handler.runner = &runner;
    handler.next = next.get();
    // Two windows, so that the stop still has B to close when the new tour begins during the
    // closing of A.
    const auto first = makeTask({{{"A", 10}}, {{"B", 10}}});
    runner.setTask(first.get(), false);
    runner.startProject();
    runner.pollOnce();
    handler.take();

    runner.stopProject();
    // The stop gives up once its tour has been replaced: B@1 is not closed, and the new tour
    // closes windows itself on its first pass.
    EXPECT_EQ(handler.take(), (std::vector<std::string>{"close A@0"}));
    EXPECT_TRUE(runner.isRunning());
    ASSERT_NE(runner.task(), nullptr);
    // A count of 1 identifies the new tour, since the old one had two windows.
    EXPECT_EQ(runner.task()->GetWindowCount(), 1);
    runner.pollOnce();
    EXPECT_EQ(handler.take(), (std::vector<std::string>{"closeWindows 1", "open N@0"}));
    runner.stopProject();
    EXPECT_EQ(runner.task(), nullptr);
}

}  // namespace
