#pragma once
// Delivers what the device servers push (alarms, transparent-channel data, vehicle upload data)
// to the callbacks the caller registered, on a thread of its own, so that a slow callback never
// holds up the bus.

#include <condition_variable>
#include <deque>
#include <mutex>

#include "sdk/core/bus/LogicMsg.h"
#include "sdk/protocol/base/ThreadBase.h"

class CDataStore;

// Threads: Push runs on the bus thread (the API sink) and only appends a copy under the list
// lock; Run and every callback run on the handler's own thread, one at a time, in the order the
// notifications were pushed. The callback and its user word are read from the context at the
// moment of delivery. Notifications pushed while the thread is stopped stay queued.
class CAlarmHandler : public ThreadBase {
public:
    // The one handler, created on first use.
    static CAlarmHandler& Instance();
    // Stops and deletes the handler with its queue (library clear-up); the next Instance()
    // creates a new one.
    static void Destroy();

    ~CAlarmHandler() override;

    // Appends a copy of a 2002, 2004 or 2005 notification body; 0.
    int Push(const LogicMsgBody& body);
    // Delivers the first queued body, or waits a few milliseconds for one; 0.
    int Run() override;
    size_t QueueLength() const;

    // One delivery, on the calling thread (Run uses them; tests call them directly).
    // store: the logged-in user's store for the motion-alarm rights check (null: no check).
    static void Deliver(const LogicMsgBody& body, const CDataStore* store);

private:
    CAlarmHandler() = default;
    static void DeliverAlarm(const LogicMsgBody& body, const CDataStore* store);
    static void DeliverTransport(const LogicMsgBody& body);
    static void DeliverUpload(const LogicMsgBody& body);

    mutable std::mutex m_lock;
    std::condition_variable m_cond;
    std::deque<LogicMsgBody> m_list;
};
