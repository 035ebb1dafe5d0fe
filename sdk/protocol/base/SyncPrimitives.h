#pragma once
// Locks, the intrusive reference count and the in-process event of the SDK.

#include <atomic>
#include <condition_variable>
#include <mutex>

// A recursive lock with a "deleted" mark. Owners enter and leave it directly; Destroy marks
// it deleted once (the lock itself lives as long as its owner).
class CSectionLock {
public:
    CSectionLock() = default;
    CSectionLock(const CSectionLock&) = delete;
    CSectionLock& operator=(const CSectionLock&) = delete;

    void Enter() { m_section.lock(); }
    void Leave() { m_section.unlock(); }
    // Marks the lock deleted; returns true the first time only.
    bool Destroy();
    bool IsDestroyed() const { return m_deleted.load(); }

    // BasicLockable, for std::lock_guard / std::unique_lock.
    void lock() { Enter(); }
    void unlock() { Leave(); }

private:
    std::recursive_mutex m_section;
    std::atomic<int> m_deleted{0};
};

// Intrusive reference count. A new object starts at count 0: it lives until the first
// AddRef/Release pair ends, and code that never adds a reference frees it with delete.
// Safe from any thread; the object is destroyed on the thread that drops the last reference.
class PQ_IAddRefAble {
public:
    PQ_IAddRefAble() = default;
    PQ_IAddRefAble(const PQ_IAddRefAble&) = delete;
    PQ_IAddRefAble& operator=(const PQ_IAddRefAble&) = delete;
    virtual ~PQ_IAddRefAble() = default;

    // Returns the new count.
    virtual int AddRef();
    // Returns the new count when it is above 0; otherwise destroys the object and returns 0.
    virtual int Release();

    int GetRefCount() const { return m_refCount.load(); }

protected:
    // Decrements the count and returns the new value, without destroying anything.
    int DropRef() { return m_refCount.fetch_sub(1) - 1; }
    void ResetRef() { m_refCount.store(0); }

private:
    std::atomic<int> m_refCount{0};
};

// Reference-counted lock handed to objects that keep it (the TCP client adds a reference to
// the lock it is given and releases it when destroyed). Lock and Unlock return 0.
class CNewMutex : public PQ_IAddRefAble {
public:
    virtual int Lock() = 0;
    virtual int Unlock() = 0;
};

// No exclusion at all: for objects used from one thread only.
class CNullMutex : public CNewMutex {
public:
    int Lock() override { return 0; }
    int Unlock() override { return 0; }
};

// A real lock, re-entrant for the thread that holds it.
class CThreadMutex : public CNewMutex {
public:
    int Lock() override;
    int Unlock() override;

private:
    std::recursive_mutex m_section;
};

// An unnamed event private to this process, manual-reset or auto-reset.
class CEvent {
public:
    explicit CEvent(bool manualReset) : m_manualReset(manualReset) {}
    void Set();
    void Reset();
    // Waits until the event is set, at most timeoutMs (negative: no limit). Returns true when
    // it was set; an auto-reset event is reset by the wait that sees it.
    bool Wait(int timeoutMs);

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    const bool m_manualReset;
    bool m_signalled = false;
};

// The event an owner keeps, closed once.
struct CEventHandle {
    CEvent* handle = nullptr;
    int closed = 0;

    CEventHandle() = default;
    CEventHandle(const CEventHandle&) = delete;
    CEventHandle& operator=(const CEventHandle&) = delete;
    ~CEventHandle() { Close(); }
    // Frees the event when not yet closed and marks the handle closed; later calls do nothing.
    void Close();
};

// Creates an unnamed event, initially not set, private to this process (it is never shared
// with or inherited by other processes). Returns 0, or -1 with out->handle null on failure.
int CreateNullDaclEvent(CEventHandle* out, bool manualReset);
