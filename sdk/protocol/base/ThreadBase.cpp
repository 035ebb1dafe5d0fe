// Starting, stopping and running the SDK's worker threads.

#include "sdk/protocol/base/ThreadBase.h"
#include "sdk/protocol/base/SdkLog.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

ThreadBase::~ThreadBase() {
    Stop();
    if (m_thread.joinable()) {
        m_thread.detach();  // destroyed from its own thread: nobody can join it
    }
}

bool ThreadBase::Start() {
    if (!m_stopped.load() || m_running.load()) {
        return true;
    }
    std::lock_guard<std::mutex> guard(m_control);
    if (!m_stopped.load() || m_running.load()) {
        return true;
    }
    if (m_thread.joinable()) {
        m_thread.join();  // the previous thread ended by itself and has already left its loop
    }
    m_stopped.store(false);
    m_running.store(true);
    try {
        m_thread = std::thread([this] { ThreadProc(this); });
    } catch (const std::system_error&) {
        m_stopped.store(true);
        m_running.store(false);
        return false;
    }
    return true;
}

bool ThreadBase::Stop() {
    m_stopped.store(true);
    if (IsWorkerThread()) {
        return true;
    }
    std::lock_guard<std::mutex> guard(m_control);
    m_stopped.store(true);  // again: a Start that held the lock may have cleared it
    if (m_thread.joinable()) {
        m_thread.join();
    }
    return true;
}

bool ThreadBase::Kill(int) {
    m_stopped.store(true);
    return true;
}

int ThreadBase::ThreadProc(void* param) {
    if (param == nullptr) {
        return 0;
    }
    auto* self = static_cast<ThreadBase*>(param);
    self->m_workerId.store(std::this_thread::get_id());
    const int tid = static_cast<int>(::syscall(SYS_gettid));
    self->m_threadId.store(tid);
    while (!self->m_stopped.load()) {
        if (self->Run() < 0) {
            sdklog::Line("thread=%d exit because of return value!\n", tid);
            break;
        }
    }
    sdklog::Line("thread exit: %d\n", tid);
    std::fflush(stdout);
    self->m_workerId.store(std::thread::id());
    self->m_stopped.store(true);
    self->m_running.store(false);
    return 0;
}
