#pragma once
// The live-video side of the exported interface: turns the live exports into bus messages for
// the live-video processor and the CMS, keeps the play-window records of live windows, and
// takes the answers and live events that come back through the interface sink.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "sdk/core/bus/LogicMsg.h"
#include "sdk/include/Sendral.h"

class CLogicMdl;

// Threads: the export entry points run on the callers' threads; OnResponse and OnNotify run on
// the core's bus thread. Every live play-window record is read and written under the handler's
// window lock; the pending-stop set has a lock of its own. Status callbacks are called without
// either lock held.
class CRealPlayHandler {
public:
    static CRealPlayHandler& Instance();

    int ConnectRealPlay(CLogicMdl& core, const P_Client_RealPlayParam& request);
    int StopRealPlay(CLogicMdl& core, HWND window, bool wait);
    int StopRealPlayByID(CLogicMdl& core, int realPlayId, bool wait);

    // A per-window notification (1009, 1010, 1011, 1012, 1015, 1020, 1021): the live lookup
    // fills the channel id and the window, then the body is posted. -111 when the window shows
    // no live video, else 0.
    int PostToWindow(CLogicMdl& core, HWND window, LogicMsgBody& body);
    // Local recording (1006 / 1007): posted to the window's session and waited for; 0 when the
    // recording started (stopped), -111, -107 without an answer, else the mapped failure.
    int LocalRecord(CLogicMdl& core, HWND window, const char* path, bool start);
    // True when the window shows live video (the volume functions' test).
    bool IsLiveWindow(CLogicMdl& core, HWND window);
    int GetDeviceUploadData(CLogicMdl& core, HWND window, char* buffer, int size);
    // Centre recording at the CMS (1630 / 1631).
    int CenterRecord(CLogicMdl& core, const char* channelId, bool start);

    // From the interface sink: an answer to one of the live requests (the answer's body holds
    // its request's words), and the events 4, 7 and 10.
    void OnResponse(CLogicMdl& core, const LogicMsgBody& answer);
    void OnNotify(CLogicMdl& core, const LogicMsgBody& event);

    // Library clear-up: waits until every stop asked for without waiting has been carried out
    // by the live-video processor (its session then counts as closing), at most until the
    // deadline; true when none is left pending.
    bool WaitStopsAnswered(std::chrono::steady_clock::time_point deadline);
    // Library clear-up: forgets pending stops and results.
    void Reset();
    bool IsStopPending(int32_t number);
    int LastLiveResult() const { return m_lastLiveResult; }

private:
    CRealPlayHandler() = default;
    // The live lookup: 0 with the play number and channel of the window's live video, or -111.
    int LookupLive(CLogicMdl& core, HWND window, int32_t* number, std::string* channel);
    int SendStop(CLogicMdl& core, int32_t number, HWND window, bool wait);
    bool AddPendingStop(int32_t number);
    void RemovePendingStop(int32_t number);
    void OnLiveResult(CLogicMdl& core, const LogicMsgBody& event);
    void SendCaption(CLogicMdl& core, HWND window, const std::string& channelId);

    std::mutex m_windowLock;  // the live play-window records
    std::mutex m_pendingLock;
    std::condition_variable m_stopsAnswered;  // a pending stop went (under m_pendingLock)
    std::set<int32_t> m_pendingStops;
    int m_lastLiveResult = 0;  // written on the bus thread only
};
