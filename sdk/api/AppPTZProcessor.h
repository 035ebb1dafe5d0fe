#pragma once
// The SDK's own PTZ workers on the server path: the repeat thread that sends a held movement
// again and again, and the cruise thread that steps the running cruises from preset to preset.

#include <condition_variable>
#include <mutex>
#include <string>

#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/LogicMsg.h"
#include "sdk/protocol/base/ThreadBase.h"

class CDataStore;
class CLogicMdl;

// A worker that waits between its passes; Stop wakes the wait at once.
class CIntervalThread : public ThreadBase {
public:
    bool Start() override;
    bool Stop() override;

protected:
    // Waits intervalMs, or less when stopping; false when the thread is to stop.
    bool WaitInterval(int intervalMs);

private:
    std::mutex m_waitLock;
    std::condition_variable m_waitCond;
    bool m_wake = false;
};

// Posts a PTZ request that nobody waits for (PTZ commands, cruise steps, the loads of a live
// open) to the PTZ processor under a fresh sequence number. It is not kept in the request
// table: its answer needs nothing of it (a preset answer carries its request back), and a
// request the server never answers would stay there for good. 0, or -1 without a core.
int PostPtzRequest(LogicMsgBody body, CLogicMdl* core);

// Repeats a held movement or lens command (internal codes 1-14) on the server path.
// Threads: Hold and Stop from any thread (the command is read and written under a lock); Run on
// the worker. After Stop returns nothing more is posted.
class CAppPTZProcessor : public CIntervalThread {
public:
    static CAppPTZProcessor& Instance();
    ~CAppPTZProcessor() override;

    // Takes the command and starts the thread (a running thread takes the new values).
    void Hold(int32_t internal, int32_t speed, const char* channelId);
    // Posts the held command once, then waits the repeat interval; 0.
    int Run() override;
    // The request one pass posts: 1407 or 1408 with w0 the internal code, w1 the speed.
    LogicMsgBody HeldRequest() const;

private:
    mutable std::mutex m_lock;
    int32_t m_command = 0;
    int32_t m_speed = 0;
    std::string m_channelId;
};

// Steps every running cruise whose dwell has ended to its next point (request 1410).
// Threads: Run and Pass hold the data store's running-cruise lock for the whole pass, so a
// cruise taken out of the running table is not touched once the removal returned.
class CAppPTZCruiseProcess : public CIntervalThread {
public:
    static CAppPTZCruiseProcess& Instance();
    ~CAppPTZCruiseProcess() override;

    // One pass, then the pass interval; 0 (-1 when stopping).
    int Run() override;
    // One pass over the store's running cruises with the given clock; returns the number of
    // go-to-preset requests posted.
    static int Pass(CDataStore& store, CLogicMdl* core, const TickClock& clock);
    // The clock the thread and the cruise starts read (tests move it by hand); null restores
    // the tick clock.
    void SetClock(TickClock clock);
    int64_t Now();

private:
    std::mutex m_clockLock;
    TickClock m_clock;
};

// The go-to-preset request a running cruise sends: w0 the preset, w6-w7 = 2, text A channel.
LogicMsgBody CruiseStepRequest(const char* channelId, int32_t preset);
// The request that loads a channel's cruises from the server: 1403, text A the channel, w2 the
// data store's ticket for the load (CDataStore::CruiseLoadNeeded).
LogicMsgBody CruiseLoadRequest(const char* channelId, int32_t ticket);
