#pragma once
// The library-wide context: callbacks, play-window tables, the core and the request table.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/LogicMsg.h"
#include "sdk/include/Sendral.h"

class CLogicMdl;
class CRequestWaiter;
class IMediaParts;

// What the SDK keeps per play window (live or playback). Created on first use of a window and
// kept for the life of the library; the live and playback functions fill and read it.
struct PlayWindowRecord {
    explicit PlayWindowRecord(HWND w) : window(w) { Reset(); }
    // Clears every field except the window handle; colours back to neutral.
    void Reset();

    HWND window;
    int32_t active;
    int32_t kind;  // 1 live, 2 playback
    int32_t mode;
    int32_t streamType;
    uint8_t flag;
    int32_t playNumber;  // sequence number of the play the window shows
    int32_t state;       // 1 normal play, 4 single-frame
    int32_t speed;       // 1024 at normal speed
    int32_t bufferSize;
    int32_t sizeKb;
    int64_t start;
    int64_t end;
    uint8_t source;
    int32_t direct;
    bool startedByTime;
    int32_t brightness, contrast, saturation, hue;  // 64 = neutral
    std::string channelId;
    std::string fileName;
};

// A registered callback and its user word, read as a pair.
template <typename Fn>
struct CallbackSlot {
    Fn fn = nullptr;
    void* user = nullptr;
};

// One per library, reached through Instance(). Clear-up empties it (Destroy); its callbacks and
// tables then start anew. All members are safe to use from any thread.
class CSDKContext {
public:
    static CSDKContext& Instance();

    // Callbacks; a null function disables one.
    void SetStatusCallback(P_Client_StatusCallBack fn, void* user);
    void SetAlarmCallback(P_Client_AlarmCallBack fn, void* user);
    void SetTransportCallback(P_Client_TransPortCallBack fn, void* user);
    void SetUploadDataCallback(P_Client_UploadDataCallBack fn, void* user);
    CallbackSlot<P_Client_StatusCallBack> StatusCallback() const;
    CallbackSlot<P_Client_AlarmCallBack> AlarmCallback() const;
    CallbackSlot<P_Client_TransPortCallBack> TransportCallback() const;
    CallbackSlot<P_Client_UploadDataCallBack> UploadDataCallback() const;
    // Sends a status message when a status callback is registered (on the calling thread).
    void SendStatus(int msgType, int param, const char* text, int value, const void* extra) const;

    void SetCustomerId(int id);
    int CustomerId() const;
    void SetCurrentTalk(const std::string& channel);
    std::string CurrentTalk() const;

    // The core under the current id: created once (with the media layer's parts, see
    // CLogicMdl), null when one exists already.
    std::shared_ptr<CLogicMdl> CreateLogicMdl(IMediaParts* media = nullptr);
    std::shared_ptr<CLogicMdl> GetLogicMdl() const;

    // Request table. PutRequest takes the next sequence number, writes it into the body and keeps
    // a copy under it (with the waiting call's waiter, if any); the number is returned.
    // A request kept without a waiter, whose answer never comes, goes once no participant can
    // answer it any more: twice the bus's entry lifetime after it was put (or after its
    // deadline, when that is later). The waiting call drops its own entry.
    int32_t PutRequest(LogicMsgBody* body, std::shared_ptr<CRequestWaiter> waiter = nullptr);
    // Copies the kept request into out (and its waiter into *waiter) and removes it; -1 when none.
    int TakeRequest(int32_t seq, LogicMsgBody* out,
                    std::shared_ptr<CRequestWaiter>* waiter = nullptr);
    // Removes a kept request without answering it (its caller stopped waiting); false when none.
    bool DropRequest(int32_t seq);
    // Wakes every waiting call without an answer (the bus that would answer has stopped); the
    // calls drop their own requests.
    void CancelWaits();
    size_t RequestCount() const;
    // Replaces the clock that dates the kept requests (tests move it by hand; empty: the tick).
    void SetRequestClock(TickClock clock);
    // A fresh sequence number without a kept request.
    int32_t NextSeq();

    // Window tables: Find* answers null for an unknown window; Live/PlaybackWindow create the
    // record on first use. Records stay at the same address until Destroy.
    PlayWindowRecord* FindLiveWindow(HWND window);
    PlayWindowRecord* LiveWindow(HWND window);
    PlayWindowRecord* FindPlaybackWindow(HWND window);
    PlayWindowRecord* PlaybackWindow(HWND window);

    // Clear-up: wakes every waiting call without an answer, frees the window records, drops the
    // core (deleted once no call holds it any more) and the callbacks, resets the counters.
    void Destroy();

private:
    struct KeptRequest {
        LogicMsgBody body;
        std::shared_ptr<CRequestWaiter> waiter;
        int64_t expiresAt = 0;  // without a waiter; 0 for a waited one
    };
    using WindowTable = std::map<HWND, std::unique_ptr<PlayWindowRecord>>;
    static PlayWindowRecord* Find(WindowTable& table, HWND window);
    static PlayWindowRecord* FindOrCreate(WindowTable& table, HWND window);
    // The waiters of the kept requests, to be woken outside the lock. m_requestLock held.
    std::vector<std::shared_ptr<CRequestWaiter>> WaitersLocked() const;

    mutable std::mutex m_callbackLock;
    CallbackSlot<P_Client_StatusCallBack> m_status;
    CallbackSlot<P_Client_AlarmCallBack> m_alarm;
    CallbackSlot<P_Client_TransPortCallBack> m_transport;
    CallbackSlot<P_Client_UploadDataCallBack> m_upload;
    int m_customerId = 0;
    std::string m_currentTalk;

    mutable std::mutex m_coreLock;
    std::map<uint32_t, std::shared_ptr<CLogicMdl>> m_logicMdls;
    uint32_t m_currentId = 0;

    mutable std::mutex m_requestLock;  // taken before m_seqLock
    std::map<int32_t, KeptRequest> m_requests;
    int64_t m_nextRequestPurge = 0;
    TickClock m_requestClock;  // under m_requestLock
    std::mutex m_seqLock;
    int32_t m_seq = 0;

    std::mutex m_windowLock;
    WindowTable m_liveWindows;
    WindowTable m_playbackWindows;
};
