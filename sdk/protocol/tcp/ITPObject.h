#pragma once
// The abstract endpoint that TPTCPClient completes: socket state, send queue, receive buffer,
// timers and options.

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "sdk/protocol/base/DataRow.h"
#include "sdk/protocol/base/SyncPrimitives.h"
#include "sdk/protocol/tcp/ITPListener.h"

class ITPObject {
public:
    static constexpr int kDefaultRecvBufferSize = 65536;
    static constexpr int kLargeRecvBufferSize = 98304;
    static constexpr int kDefaultSocketBufferSize = 65536;
    static constexpr int kNotSupported = -101;

    // Millisecond clock for the timers; monotonic. Tests inject their own.
    using Clock = std::function<int64_t()>;

    // How SetSelectTimeout reads its arguments. The SDK uses seconds and microseconds; the
    // embeddable library's file client uses whole seconds (the microseconds are ignored).
    enum class TimeoutUnit { SecondsAndMicroseconds, WholeSeconds };

    // lock: the object's lock (a reference is added), or null for a CNullMutex (then every
    // call must come from one thread). listener: receives every event; not owned.
    ITPObject(CNewMutex* lock, ITPListener* listener, int engineId);
    ITPObject(const ITPObject&) = delete;
    ITPObject& operator=(const ITPObject&) = delete;
    // Releases queued rows (unreported), timers, the receive buffer and the lock reference.
    virtual ~ITPObject();

    virtual int Connect(const char* ip, int port) { return kNotSupported; }
    virtual int Send(int messageId, const char* data, int length) = 0;
    virtual int Close() { return 0; }
    virtual int Poll() = 0;
    // The send queue (oldest first). The argument is not used.
    virtual std::deque<DataRow*>* GetSendQueue(int unused = 0) { return &m_queue; }
    // Drops every queued row (each reported through onSendDropped); returns 0.
    virtual int ClearSendQueue();
    virtual int SendRaw(int unused, const char* data, int length) = 0;

    // -1 when either value is negative; else 0.
    int SetSelectTimeout(int seconds, int microseconds);
    void SetTimeoutUnit(TimeoutUnit unit);
    void GetSelectTimeout(int* seconds, int* microseconds) const {
        *seconds = m_timeoutSeconds;
        *microseconds = m_timeoutMicroseconds;
    }
    // Replaces the receive buffer by one of kLargeRecvBufferSize bytes: 0, or -2 (old kept).
    int EnlargeRecvBuffer();

    // A repeating timer: due first after firstDelayMs, then every intervalMs, checked at the
    // end of every Poll (so its precision is the owner's polling period). Returns its id
    // (1, 2, ... per object), or -1 when either time is negative.
    int SetTimer(int64_t intervalMs, int64_t firstDelayMs, int userValue);
    // 0, or -1 for an unknown id.
    int KillTimer(int timerId);
    // Calls onTimer for every due timer (only when there is a listener).
    void CheckTimers();
    // Milliseconds until the earliest timer falls due on the object's clock (0: one is due
    // now), or -1 when there is no timer: how long an owner with nothing else to do may wait.
    int64_t NextTimerInMs() const;
    void SetClock(Clock clock);

    void SetSocketBufferSizes(int recvBytes, int sendBytes);
    // Reports the queue length through onSendQueue when it moved by more than step (0 = off).
    void SetQueueReportStep(int step);

    int GetSocket() const { return m_socket.load(); }
    int GetRecvBufferSize() const { return m_recvSize; }

protected:
    struct DroppedRow {
        int id;
        int sequence;
        int unsentBytes;
    };

    // Holds the object's lock and a reference to it, so that unlocking stays safe after a
    // callback deleted the object.
    class ScopedObjectLock {
    public:
        explicit ScopedObjectLock(CNewMutex* lock);
        ~ScopedObjectLock();
        void Unlock();
        void Relock();

    private:
        CNewMutex* m_lock;
        bool m_held = false;
    };

    // Takes every row out of the queue and releases it; appends what to report to dropped.
    void DropQueuedRows(std::vector<DroppedRow>* dropped);
    // Reports dropped rows through onSendDropped; stops when a callback deleted the object.
    void ReportDropped(const std::vector<DroppedRow>& dropped);
    // True while the object exists; a callback that deletes it makes copies of it false.
    std::shared_ptr<std::atomic<bool>> AliveToken() const { return m_alive; }
    timespec PollTimeout() const;
    int64_t Now() const;

    std::atomic<int> m_socket{-1};
    uint32_t m_remoteAddress = 0;  // network byte order
    uint16_t m_remotePort = 0;
    ITPListener* m_listener;
    CNewMutex* m_lock;
    std::deque<DataRow*> m_queue;
    const int m_engineId;
    uint16_t m_sendSequence = 0;
    int m_noDelay = 0;
    int m_socketRecvBufferSize = kDefaultSocketBufferSize;
    int m_socketSendBufferSize = kDefaultSocketBufferSize;
    int m_recvSize = kDefaultRecvBufferSize;
    char* m_recvBuffer;
    int m_timeoutSeconds = 0;
    int m_timeoutMicroseconds = 1;
    TimeoutUnit m_timeoutUnit = TimeoutUnit::SecondsAndMicroseconds;
    DataRowPool m_pool;
    int m_queueReportStep = 0;
    int m_lastReportedQueue = 0;
    // Changes whenever the socket is closed or a new one is created, so that a pass of Poll
    // notices a callback that closed or reconnected the client.
    uint64_t m_generation = 0;

private:
    struct Timer {
        int64_t firstDelayMs;
        int64_t intervalMs;
        int userValue;
        int64_t createdAt;
        int64_t lastFiredAt;
        bool fired;
    };

    std::map<int, Timer> m_timers;  // guarded by m_lock
    std::atomic<int> m_timerIdCounter{0};
    Clock m_clock;
    std::shared_ptr<std::atomic<bool>> m_alive;
};
