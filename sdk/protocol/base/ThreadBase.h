#pragma once
// Worker-thread base of the SDK: a thread that calls Run() until asked to stop.

#include <atomic>
#include <mutex>
#include <thread>

// A derived class supplies Run(), one pass of its work; the thread calls it again and again
// while the object is not stopped, and leaves when Run() returns a negative value.
//
// Threads: Start, Stop and Kill may be called from any thread, including the worker itself
// (Stop and Kill from the worker only ask it to stop; they never wait for themselves).
// After Stop() returns on another thread, the worker has left and Run() is not called again.
// A derived class must call Stop() in its own destructor: the base destructor stops the thread
// too, but by then the derived part (and its Run) is already gone.
class ThreadBase {
public:
    ThreadBase() = default;
    ThreadBase(const ThreadBase&) = delete;
    ThreadBase& operator=(const ThreadBase&) = delete;
    virtual ~ThreadBase();

    // Starts a thread unless one exists or one that was asked to stop has not left yet (then
    // returns true and does nothing). A thread that ended by itself is joined first. Returns
    // false when no thread could be created.
    virtual bool Start();
    // Asks the thread to stop and, unless called from the thread itself, waits until it has
    // left. Always true; returns at once when no thread was started.
    virtual bool Stop();
    // Asks the thread to stop without waiting (a thread is never terminated from outside).
    // The argument is not used. Always true.
    virtual bool Kill(int unused = 0);
    // One pass of the work. A result of 0 or above asks to be called again; a negative result
    // ends the thread.
    virtual int Run() = 0;

    // The thread routine: calls Run() while not stopped. A null parameter returns 0 at once.
    static int ThreadProc(void* param);

    bool IsRunning() const { return m_running.load(); }
    bool IsStopped() const { return m_stopped.load(); }
    // Kernel id of the last thread started (0 before the first start).
    int GetThreadId() const { return m_threadId.load(); }

private:
    bool IsWorkerThread() const { return std::this_thread::get_id() == m_workerId.load(); }

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopped{true};
    std::atomic<int> m_threadId{0};
    std::atomic<std::thread::id> m_workerId{};
    std::mutex m_control;  // serialises thread creation and joining
    std::thread m_thread;
};
