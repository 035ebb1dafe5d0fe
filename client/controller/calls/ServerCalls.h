#pragma once
// CServerCalls: the one way the pages and the controller call the server without the GUI
// thread waiting: blocking SDK calls run on a worker, their result comes back as one queued call.

#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Runs a blocking SDK call, or a sequence of them, on a worker thread and hands its result to
// the GUI thread as one queued call:
//
//     CServerCalls::run(this, kFenceRefresh,
//                       [] { return readFences(); },                  // worker thread
//                       [this](FenceRead read) { apply(read); });     // GUI thread, queued
//
// Threads:
// - run(), isRunning() and endAll() are called on the GUI thread only.
// - The job runs on a worker thread of its own, never on the GUI thread. It may call the SDK and
//   use what it captured by value; it must touch no QObject, widget or other GUI-thread state
//   (the receiver included): it may still run after the receiver is gone.
// - done runs on the GUI thread from the event loop, as one queued call after the job has
//   returned, with the job's result moved in. It never runs inside run().
// Lifetimes:
// - A receiver destroyed before its answer came never receives it: done is dropped unrun (the
//   job still runs to its end, bounded by the SDK's own waits, and its result is destroyed).
// - The GUI thread never waits for a worker to end, but in endAll(): a worker runs detached and
//   is counted until its last act that touches the hub (the report that its job returned).
// - endAll() (the controller's clear-up, before the SDK ends) waits for every running job;
//   no done of a call started before it runs afterwards. Jobs of many reads stop early while it
//   waits (ending()).
// Kinds:
// - At most one call of a kind runs for one receiver. run() while one runs starts nothing and
//   says so (AlreadyRunning): the caller joins the running call (its done brings the answer) or
//   tells the operator that it is busy. isRunning() lets a page show that it works.
// - The call stops counting as running just before its done runs, so done may start the next
//   call of the same kind (a refresh asked for while one ran, for instance).
// The job and done are copied into std::function: they must be copyable.
class CServerCalls {
public:
    enum class Start { Started, AlreadyRunning };

    template <typename Job, typename Done>
    static Start run(QObject* receiver, const char* kind, Job job, Done done);

    // Whether a call of the kind runs for the receiver (a destroyed receiver has none).
    static bool isRunning(const QObject* receiver, const char* kind);
    // Calls running in all, for any receiver (tests, and the clear-up's log).
    static int runningCount();
    // Waits for every job; their answers and those already queued are dropped.
    static void endAll();
    // Whether endAll() is waiting: a job that only reads, one server call after another, stops
    // between them (its answer is dropped anyway), so the clear-up waits for one call, not all.
    // A job that writes finishes what it was asked. Any thread.
    static bool ending();

private:
    static Start start(QObject* receiver, const char* kind, std::function<void()> work,
                       std::function<void()> deliver);
};

// The calls' book-keeping, one for the process, living on the GUI thread. Internal to
// CServerCalls; declared here for run()'s template only.
class CServerCallHub : public QObject {
public:
    static CServerCallHub* hub();  // created on first use, a child of the application object
    ~CServerCallHub() override;

    CServerCalls::Start start(QObject* receiver, const char* kind, std::function<void()> work,
                              std::function<void()> deliver);
    bool isRunning(const QObject* receiver, const char* kind) const;
    int runningCount() const { return static_cast<int>(m_calls.size()); }
    void endAll();

private:
    struct Call {
        QPointer<QObject> receiver;
        std::string kind;
        std::function<void()> deliver;
    };

    explicit CServerCallHub(QObject* parent);
    // Worker thread: the job of call `id` has returned (and what it held is destroyed); the
    // worker's last act on the hub.
    void finished(uint64_t id);
    // GUI thread: delivers the answers of the finished calls.
    void deliverFinished();

    std::map<uint64_t, Call> m_calls;  // GUI thread: the calls still running or undelivered
    uint64_t m_nextId = 1;

    std::mutex m_finishedLock;  // hands the finished ids (and the results before them) over
    std::vector<uint64_t> m_finished;
    int m_workers = 0;  // under m_finishedLock: workers that have not made their last act yet
    std::condition_variable m_workersDone;  // m_workers fell to 0
};

template <typename Job, typename Done>
CServerCalls::Start CServerCalls::run(QObject* receiver, const char* kind, Job job, Done done) {
    using Result = std::invoke_result_t<Job&>;
    if constexpr (std::is_void_v<Result>) {
        return start(receiver, kind, std::move(job), std::move(done));
    } else {
        // Written by the worker before it reports the job finished (under the hub's lock), read
        // on the GUI thread after taking that report.
        auto result = std::make_shared<std::optional<Result>>();
        return start(
            receiver, kind, [job = std::move(job), result]() mutable { result->emplace(job()); },
            [done = std::move(done), result]() mutable { done(std::move(**result)); });
    }
}
