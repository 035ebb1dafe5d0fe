// Thread life of ThreadBase: start/stop/kill from outside and from the worker itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "sdk/protocol/base/ThreadBase.h"
#include "tests/support/SdkLogCapture.h"
#include "tests/support/WaitUntil.h"

namespace {

// Counts the threads that ran it and the passes; Run's result is scripted by the test.
class CountingThread : public ThreadBase {
public:
    // Stopped here rather than left to the base: once this destructor has ended, Run's override
    // and the atomics it uses are gone, and a worker still looping would touch them. It also ends
    // the worker when a failed ASSERT leaves a test early.
    ~CountingThread() override { Stop(); }

    int Run() override {
        // One flag per thread, not per object: a worker adds to threadsSeen on its first pass
        // alone, however often Run is called, and a restarted worker begins with a fresh false and
        // adds one more.
        thread_local bool counted = false;
        if (!counted) {
            counted = true;
            threadsSeen.fetch_add(1);
        }
        passes.fetch_add(1);
        // The flag is not cleared, so a worker started later on the same object stops itself in
        // its first pass too.
        if (stopFromInside.load()) {
            Stop();  // must not wait for itself
        }
        if (killFromInside.load()) {
            Kill(0);
        }
        // Reads and clears in one step: one pass returns -1, and the worker of a later start keeps
        // looping.
        if (exitOnce.exchange(false)) {
            return -1;
        }
        std::this_thread::yield();
        return 0;
    }

    std::atomic<int> threadsSeen{0};
    std::atomic<int> passes{0};
    std::atomic<bool> exitOnce{false};
    std::atomic<bool> stopFromInside{false};
    std::atomic<bool> killFromInside{false};
};

// Waits (bounded) for a condition that another thread makes true.
template <typename Pred>
bool Eventually(Pred pred) {
    return sendral::test::WaitUntil(pred);
}

TEST(ThreadBase, StopOnNeverStartedReturnsAtOnce) {
    CountingThread t;
    EXPECT_TRUE(t.Stop());
    EXPECT_TRUE(t.Kill(0));
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(t.IsStopped());
    EXPECT_EQ(t.passes.load(), 0);
}

TEST(ThreadBase, StartTwiceMakesOneThreadAndStopWaitsForIt) {
    CountingThread t;
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(Eventually([&] { return t.passes.load() > 0; }));
    EXPECT_TRUE(t.IsRunning());
    EXPECT_FALSE(t.IsStopped());
    EXPECT_TRUE(t.Stop());
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(t.IsStopped());
    // Read after Stop, when no worker should be left to add to it; a larger value after the yield
    // means that Stop returned too early.
    const int passes = t.passes.load();
    EXPECT_EQ(t.threadsSeen.load(), 1);
    std::this_thread::yield();
    EXPECT_EQ(t.passes.load(), passes) << "Run called after Stop returned";

    ASSERT_TRUE(t.Start());  // after Stop: a fresh thread
    ASSERT_TRUE(Eventually([&] { return t.threadsSeen.load() == 2; }));
    t.Stop();
}

TEST(ThreadBase, NegativeRunEndsThreadAndRestartMakesANewOne) {
    CountingThread t;
    t.exitOnce = true;
    // Both captures begin before Start, since the worker may write its exit lines at once.
    sendral::test::SdkLogCapture log;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(t.Start());
    // The log is read right after this wait, so the test relies on both lines being written before
    // IsRunning turns false.
    ASSERT_TRUE(Eventually([&] { return !t.IsRunning(); }));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the lines are the SDK's log's";
    const std::string out = log.Text();
    // The id must outlive the worker: it is read after the end and compared with the one in the
    // log.
    const int tid = t.GetThreadId();
    EXPECT_NE(tid, 0);
    EXPECT_EQ(out, "thread=" + std::to_string(tid) + " exit because of return value!\n" +
                       "thread exit: " + std::to_string(tid) + "\n");
    EXPECT_TRUE(t.IsStopped());
    EXPECT_EQ(t.passes.load(), 1);

    // Restart after the thread ended by itself: the old one is joined, a new one runs.
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(Eventually([&] { return t.threadsSeen.load() == 2; }));
    EXPECT_TRUE(t.IsRunning());
    EXPECT_TRUE(t.Stop());
    EXPECT_FALSE(t.IsRunning());
}

TEST(ThreadBase, StopOrKillFromTheWorkerEndsItWithoutDeadlock) {
    for (const bool useKill : {false, true}) {
        SCOPED_TRACE(useKill ? "Kill" : "Stop");
        CountingThread t;
        (useKill ? t.killFromInside : t.stopFromInside) = true;
        ASSERT_TRUE(t.Start());
        ASSERT_TRUE(Eventually([&] { return !t.IsRunning(); }));
        // Run returned 0 here, so it is the stop request, not the result, that must prevent a
        // second pass.
        EXPECT_EQ(t.passes.load(), 1);
        EXPECT_TRUE(t.Stop());  // joins the finished worker
        EXPECT_TRUE(t.Start());
        // Waits on the thread count, not IsRunning: the flag is still set, so the second worker
        // may be gone already.
        ASSERT_TRUE(Eventually([&] { return t.threadsSeen.load() == 2; }));
    }
}

TEST(ThreadBase, KillFromOutsideIsAStopRequest) {
    CountingThread t;
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(Eventually([&] { return t.passes.load() > 0; }));
    EXPECT_TRUE(t.Kill(0));
    // True as soon as the request is made, while the worker may still be finishing a pass; hence
    // the separate wait for IsRunning.
    EXPECT_TRUE(t.IsStopped());
    ASSERT_TRUE(Eventually([&] { return !t.IsRunning(); }));  // left by itself, not terminated
    EXPECT_TRUE(t.Stop());
}

TEST(ThreadBase, ThreadProcWithNullParameterReturnsZero) {
    EXPECT_EQ(ThreadBase::ThreadProc(nullptr), 0);
}

}  // namespace
