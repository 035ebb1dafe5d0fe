// The SDK's locks, reference counting and events.

#include "sdk/protocol/base/SyncPrimitives.h"

#include <chrono>
#include <new>

// Implements the deleted mark, the self-destroying reference count, the recursive mutex lock and
// an event built from a flag, a mutex and a condition variable. Set and Wait meet through that
// flag, so a Set that comes before the Wait is not lost.
bool CSectionLock::Destroy() {
    int expected = 0;
    // Only the change from 0 to 1 succeeds, so one of several concurrent callers gets true.
    return m_deleted.compare_exchange_strong(expected, 1);
}

int PQ_IAddRefAble::AddRef() {
    return m_refCount.fetch_add(1) + 1;
}

int PQ_IAddRefAble::Release() {
    const int count = DropRef();
    // An object released without any AddRef reaches -1 and is destroyed as well.
    if (count > 0) {
        return count;
    }
    delete this;
    return 0;
}

int CThreadMutex::Lock() {
    m_section.lock();
    return 0;
}

int CThreadMutex::Unlock() {
    m_section.unlock();
    return 0;
}

void CEvent::Set() {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_signalled = true;
    }
    if (m_manualReset) {
        m_cond.notify_all();
    } else {
        m_cond.notify_one();
    }
}

void CEvent::Reset() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_signalled = false;
}

bool CEvent::Wait(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto isSet = [this] { return m_signalled; };
    // The predicate is checked again after each wake-up, so a spurious one does not end the wait.
    if (timeoutMs < 0) {
        m_cond.wait(lock, isSet);
    } else if (!m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet)) {
        return false;
    }
    // Still under the lock, so one Set lets a single waiter through.
    if (!m_manualReset) {
        m_signalled = false;
    }
    return true;
}

void CEventHandle::Close() {
    if (closed) {
        return;
    }
    delete handle;
    handle = nullptr;
    closed = 1;
}

int CreateNullDaclEvent(CEventHandle* out, bool manualReset) {
    if (out == nullptr) {
        return -1;
    }
    out->Close();  // an event created earlier through this handle is not leaked
    out->handle = new (std::nothrow) CEvent(manualReset);
    out->closed = 0;
    return out->handle != nullptr ? 0 : -1;
}
