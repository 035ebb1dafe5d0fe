// The server calls off the GUI thread: the job runs on a worker while the GUI thread goes on,
// the answer comes queued to a living receiver only, one call of a kind at a time, and the
// clear-up waits for the jobs and drops their answers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>
#include <string>

#include "client/controller/calls/ServerCalls.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using sendral::test::QtWaitUntil;

constexpr char kKind[] = "test";
constexpr char kOtherKind[] = "other";

// A job's gate: the job waits at it until the test opens it.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<bool> reached{false};
    void pass() {
        reached = true;
        while (!open) {
            QThread::usleep(200);
        }
    }
};

// What a worker's thread holds until it ends (its thread-local objects, destroyed after the job
// has returned): its end waits at the gate, and says whether the gate opened in time.
struct ThreadEnd {
    struct State {
        std::shared_ptr<Gate> gate;
        std::atomic<bool> openedInTime{false};
        std::atomic<bool> ended{false};
    };
    std::shared_ptr<State> state;
    ~ThreadEnd() {
        if (state) {
            state->openedInTime =
                sendral::test::WaitUntil([this] { return state->gate->open.load(); });
            state->ended = true;
        }
    }
};

class ServerCallsTest : public ::testing::Test {
protected:
    void TearDown() override {
        m_gate->open = true;
        CServerCalls::endAll();
    }
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};

TEST_F(ServerCallsTest, JobRunsOnAWorkerAndItsAnswerComesQueuedToTheGuiThread) {
    QObject receiver;
    auto gate = m_gate;
    std::atomic<Qt::HANDLE> jobThread{nullptr};
    Qt::HANDLE doneThread = nullptr;
    std::string answer;
    const auto start = CServerCalls::run(
        &receiver, kKind,
        [gate, &jobThread] {
            jobThread = QThread::currentThreadId();
            gate->pass();
            return std::string("fences");
        },
        [&](std::string text) {
            doneThread = QThread::currentThreadId();
            answer = std::move(text);
        });
    EXPECT_EQ(start, CServerCalls::Start::Started);
    // The GUI thread is back while the job waits at its gate.
    ASSERT_TRUE(QtWaitUntil([&] { return gate->reached.load(); }));
    EXPECT_TRUE(CServerCalls::isRunning(&receiver, kKind));
    EXPECT_NE(jobThread.load(), QThread::currentThreadId());
    gate->open = true;
    ASSERT_TRUE(QtWaitUntil([&] { return !answer.empty(); }));
    EXPECT_EQ(answer, "fences");
    EXPECT_EQ(doneThread, QThread::currentThreadId());
    EXPECT_FALSE(CServerCalls::isRunning(&receiver, kKind));
    EXPECT_EQ(CServerCalls::runningCount(), 0);
}

// The GUI thread does not wait for a worker's end: the answer comes while the worker's thread
// still ends (here held until that answer has come).
TEST_F(ServerCallsTest, TheAnswerComesWithoutWaitingForTheWorkersEnd) {
    QObject receiver;
    auto end = std::make_shared<ThreadEnd::State>();
    end->gate = m_gate;
    bool delivered = false;
    CServerCalls::run(
        &receiver, kKind,
        [end] {
            thread_local ThreadEnd held;
            held.state = end;
        },
        [&] {
            delivered = true;
            end->gate->open = true;
        });
    ASSERT_TRUE(QtWaitUntil([&] { return delivered; }));
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return end->ended.load(); }));
    EXPECT_TRUE(end->openedInTime) << "the answer waited for the worker's end";
}

TEST_F(ServerCallsTest, OneCallOfAKindRunsForAReceiverAndItsDoneMayStartTheNext) {
    QObject receiver;
    QObject another;
    auto gate = m_gate;
    int answers = 0;
    CServerCalls::Start again = CServerCalls::Start::AlreadyRunning;
    const auto first = CServerCalls::run(
        &receiver, kKind, [gate] { gate->pass(); },
        [&] {
            ++answers;
            // Out of the book before its done runs: the next refresh can start from here.
            again = CServerCalls::run(
                &receiver, kKind, [] {}, [&] { ++answers; });
        });
    EXPECT_EQ(first, CServerCalls::Start::Started);
    EXPECT_EQ(CServerCalls::run(
                  &receiver, kKind, [] {}, [&] { answers += 100; }),
              CServerCalls::Start::AlreadyRunning);
    // Another kind, or another receiver, is a call of its own.
    EXPECT_EQ(CServerCalls::run(
                  &receiver, kOtherKind, [] {}, [] {}),
              CServerCalls::Start::Started);
    EXPECT_EQ(CServerCalls::run(
                  &another, kKind, [] {}, [] {}),
              CServerCalls::Start::Started);
    gate->open = true;
    ASSERT_TRUE(QtWaitUntil([&] { return answers == 2; }));
    EXPECT_EQ(again, CServerCalls::Start::Started);
    ASSERT_TRUE(QtWaitUntil([] { return CServerCalls::runningCount() == 0; }));
    EXPECT_EQ(answers, 2);
}

TEST_F(ServerCallsTest, AReceiverGoneBeforeItsAnswerNeverReceivesIt) {
    auto receiver = std::make_unique<QObject>();
    auto gate = m_gate;
    bool delivered = false;
    auto result = std::make_shared<int>(7);
    std::weak_ptr<int> watch = result;
    CServerCalls::run(
        receiver.get(), kKind,
        [gate, result] {
            gate->pass();
            return result;
        },
        [&delivered](std::shared_ptr<int>) { delivered = true; });
    result.reset();
    ASSERT_TRUE(QtWaitUntil([&] { return gate->reached.load(); }));
    const QObject* address = receiver.get();
    receiver.reset();
    EXPECT_FALSE(CServerCalls::isRunning(address, kKind));
    gate->open = true;
    ASSERT_TRUE(QtWaitUntil([] { return CServerCalls::runningCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(watch.expired());  // the answer was destroyed, not kept
}

TEST_F(ServerCallsTest, EndAllWaitsForTheJobsAndDropsTheirAnswers) {
    QObject receiver;
    auto gate = m_gate;
    std::atomic<bool> jobEnded{false};
    bool delivered = false;
    CServerCalls::run(
        &receiver, kKind,
        [gate, &jobEnded] {
            gate->pass();
            jobEnded = true;
        },
        [&delivered] { delivered = true; });
    // A job already finished, its answer queued but not yet delivered, is dropped as well.
    std::atomic<bool> quickEnded{false};
    CServerCalls::run(
        &receiver, kOtherKind, [&quickEnded] { quickEnded = true; },
        [&delivered] { delivered = true; });
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return gate->reached && quickEnded; }));
    gate->open = true;
    CServerCalls::endAll();
    EXPECT_TRUE(jobEnded);
    EXPECT_EQ(CServerCalls::runningCount(), 0);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(delivered);
}

}  // namespace
