// Live windows: connect and stop, local and centre recording, captions, live answers and events.

#include "sdk/api/RealPlayHandler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sdk/api/ApiFrame.h"
#include "sdk/api/AppPTZProcessor.h"
#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/LiveCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/PtzCommands.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/core/store/LiveCaption.h"

namespace {

// Reads at most 31 of the 32 bytes, so an id that fills the whole field without a terminator is
// cut at 31 characters instead of being read past its end.
std::string ChannelText(const char (&id)[32]) {
    return std::string(id, strnlen(id, 31));
}

// Status code of a video exception as the interface reports it.
int ExceptionStatus(int32_t code) {
    // The numbers are not passed through: 3 becomes 5, 4 becomes 3 and 5 becomes 4, while 1 and 6
    // share status 1. A code outside 1 to 6 gives 0.
    switch (code) {
        case 1:
        case 6:
            return 1;
        case 2:
            return 2;
        case 3:
            return 5;
        case 4:
            return 3;
        case 5:
            return 4;
        default:
            return 0;
    }
}

// Waits for the call's answer; the decoded message that came with it (the CMS's answer object)
// is released here, the callers read only the result words.
bool WaitAnswer(CApiCall& call, LogicMsgBody* answer) {
    if (!call.Wait(answer)) {
        return false;
    }
    // Clearing the pointer after the release keeps the caller's copy of the answer from pointing
    // at an object that may be gone.
    if (answer->message) {
        answer->message->Release();
        answer->message = nullptr;
    }
    return true;
}

}  // namespace

CRealPlayHandler& CRealPlayHandler::Instance() {
    static CRealPlayHandler handler;
    return handler;
}

// Returns as soon as the requests are posted. The returned id says only that the start was asked
// for; whether the video runs is told later through OnLiveResult.
int CRealPlayHandler::ConnectRealPlay(CLogicMdl& core, const P_Client_RealPlayParam& request) {
    CSDKContext& context = CSDKContext::Instance();
    const std::string channel = ChannelText(request.channelId);
    if (request.window) {
        // Must run before m_windowLock is taken below, since StopRealPlay locks the same
        // non-recursive mutex. Its result is dropped: a window without live video is the ordinary
        // case here.
        StopRealPlay(core, request.window, false);  // the video shown there gives way
    }
    const int32_t number = context.NextSeq();
    // Stored before the start is posted, because OnLiveResult looks the play up by this number and
    // reports nothing when it is not found.
    core.Store().RealPlays().Put(number, request);
    if (request.window) {
        std::lock_guard<std::mutex> lock(m_windowLock);
        PlayWindowRecord* record = context.LiveWindow(request.window);
        record->Reset();
        record->active = 1;
        record->kind = 1;
        record->mode = 1;
        record->channelId = channel;
        record->streamType = request.streamType;
        record->flag = request.display;
        // Ties the window to this play; OnLiveResult compares it to tell whether a result still
        // belongs to what the window shows.
        record->playNumber = number;
    }
    LogicMsgBody start;
    start.code = kLiveStart;
    start.kind = kLogicNotify;
    LiveView started(start);
    started.SetPlayNumber(number);
    started.SetMediaProtocol(core.Store().mediaProtocol.load());
    PostLogicMsg(start, &core);

    LogicMsgBody presets;
    presets.code = kPtzLoadPresets;
    PtzView(presets).SetChannelId(channel.c_str());
    PostPtzRequest(presets, &core);
    int32_t ticket = 0;
    // Presets are requested at every connect, cruises only when the store asks for them. The
    // ticket it fills in travels with the load request.
    if (core.Store().CruiseLoadNeeded(channel, &ticket)) {
        PostPtzRequest(CruiseLoadRequest(channel.c_str(), ticket), &core);
    }
    // Callers see the play number shifted by the base: play 7 is returned as base + 7.
    // StopRealPlayByID subtracts the base again, and the status callbacks carry the same shifted
    // id.
    return number + P_CLIENT_LIVE_ID_BASE;
}

int CRealPlayHandler::StopRealPlay(CLogicMdl& core, HWND window, bool wait) {
    int32_t number;
    {
        std::lock_guard<std::mutex> lock(m_windowLock);
        PlayWindowRecord* record = CSDKContext::Instance().FindLiveWindow(window);
        if (record == nullptr) {
            return P_CLIENT_ERR_NOT_LIVE_WINDOW;
        }
        number = record->playNumber;
        // Takes m_pendingLock while m_windowLock is held. Code that holds m_pendingLock must
        // therefore never ask for m_windowLock, or two threads could block each other.
        if (IsStopPending(number)) {
            return P_CLIENT_ERR_STOP_PENDING;
        }
        record->Reset();  // the window shows nothing from now on, whatever the stop gives
    }
    return SendStop(core, number, window, wait);
}

// Also reaches plays that were started without a window. The window record is left as it is;
// LookupLive turns it down once the play has left the store.
int CRealPlayHandler::StopRealPlayByID(CLogicMdl& core, int realPlayId, bool wait) {
    const int32_t number = realPlayId - P_CLIENT_LIVE_ID_BASE;
    P_Client_RealPlayParam request;
    if (IsStopPending(number)) {
        return P_CLIENT_ERR_STOP_PENDING;
    }
    if (!core.Store().RealPlays().Get(number, &request)) {
        return P_CLIENT_ERR_NOT_LIVE_WINDOW;
    }
    return SendStop(core, number, request.window, wait);
}

int CRealPlayHandler::SendStop(CLogicMdl& core, int32_t number, HWND window, bool wait) {
    if (!core.Store().RealPlays().Has(number)) {
        return P_CLIENT_ERR_NOT_LIVE_WINDOW;
    }
    // The insertion decides between threads that stop the same play at once: the callers' earlier
    // IsStopPending checks can both pass, but only one insertion succeeds and only that thread
    // sends the stop.
    if (!AddPendingStop(number)) {
        return P_CLIENT_ERR_STOP_PENDING;
    }
    LogicMsgBody stop;
    stop.code = kLiveStop;
    LiveView(stop).SetPlayNumber(number);
    stop.window = window;
    // Without waiting, the stop goes out under its own sequence number and 0 means only that it
    // was posted. The number stays pending until OnResponse handles the answer.
    if (!wait) {
        stop.kind = kLogicRequest;
        stop.seq = CSDKContext::Instance().NextSeq();
        PostLogicMsg(stop, &core);
        return 0;
    }
    CApiCall call(&stop, Timeouts().liveStopMs);
    call.Post(&core);
    LogicMsgBody answer;
    if (!WaitAnswer(call, &answer)) {
        // The answer was lost: the number must not stay blocked for every later stop.
        RemovePendingStop(number);
        // The play is still in the store after a timeout, so the stop can be asked for again by
        // its id. When an answer does arrive, the pending entry is left for OnResponse to remove.
        return P_CLIENT_ERR_LIVE_STOP_TIMEOUT;
    }
    return 0;
}

bool CRealPlayHandler::AddPendingStop(int32_t number) {
    std::lock_guard<std::mutex> lock(m_pendingLock);
    return m_pendingStops.insert(number).second;
}

void CRealPlayHandler::RemovePendingStop(int32_t number) {
    std::lock_guard<std::mutex> lock(m_pendingLock);
    // Erasing a number that is no longer there does nothing, so an answer that arrives after
    // SendStop gave up is harmless here.
    m_pendingStops.erase(number);
    m_stopsAnswered.notify_all();
}

bool CRealPlayHandler::WaitStopsAnswered(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_pendingLock);
    // The wait gives up m_pendingLock while it sleeps, which lets the bus thread erase entries. An
    // empty set returns true at once, and stops that a caller is waiting for count as well.
    return m_stopsAnswered.wait_until(lock, deadline, [this] { return m_pendingStops.empty(); });
}

bool CRealPlayHandler::IsStopPending(int32_t number) {
    std::lock_guard<std::mutex> lock(m_pendingLock);
    return m_pendingStops.count(number) != 0;
}

void CRealPlayHandler::Reset() {
    std::lock_guard<std::mutex> lock(m_pendingLock);
    m_pendingStops.clear();
    m_lastLiveResult = 0;
    // The set is now empty, so a thread in WaitStopsAnswered wakes and returns true without
    // waiting for its deadline.
    m_stopsAnswered.notify_all();
}

int CRealPlayHandler::LookupLive(CLogicMdl& core, HWND window, int32_t* number,
                                 std::string* channel) {
    {
        // Number and channel are copied out under the lock, because another thread may reset the
        // record as soon as it is released.
        std::lock_guard<std::mutex> lock(m_windowLock);
        PlayWindowRecord* record = CSDKContext::Instance().FindLiveWindow(window);
        if (record == nullptr) {
            return P_CLIENT_ERR_NOT_LIVE_WINDOW;
        }
        *number = record->playNumber;
        *channel = record->channelId;
    }
    // A record can outlast its play, for example after a stop by id, so the play must also still
    // be in the store. On this failure the outputs have already been filled.
    return core.Store().RealPlays().Has(*number) ? 0 : P_CLIENT_ERR_NOT_LIVE_WINDOW;
}

int CRealPlayHandler::PostToWindow(CLogicMdl& core, HWND window, LogicMsgBody& body) {
    int32_t number;
    std::string channel;
    if (int r = LookupLive(core, window, &number, &channel)) {
        // The caller hands over its reference to the message: when the lookup fails it is released
        // here, so the caller must not release it again.
        if (body.message) {
            body.message->Release();
        }
        return r;
    }
    body.kind = kLogicNotify;
    body.window = window;
    LiveView(body).SetChannelId(channel.c_str());
    PostLogicMsg(body, &core);
    return 0;
}

int CRealPlayHandler::LocalRecord(CLogicMdl& core, HWND window, const char* path, bool start) {
    int32_t number;
    std::string channel;
    if (int r = LookupLive(core, window, &number, &channel)) {
        return r;
    }
    LogicMsgBody body;
    body.code = start ? kLiveStartRecord : kLiveStopRecord;
    body.window = window;
    LiveView words(body);
    words.SetChannelId(channel.c_str());
    if (start) {
        words.SetFilePath(path);
    }
    // The live processor always answers while the bus runs, once the file is open or closed: a
    // disk that makes that slow is waited for, so that a recording is never told failed while
    // it starts or is saved after all (nor left running unknown to the caller). A bus stopped by
    // the session's end (which wakes the calls kept before) or the library's clean-up answers
    // nothing.
    CApiCall call(&body, CApiCall::kUntilAnswered);
    // Checked after the call object is made: a bus that has already stopped would leave this
    // unlimited wait without an answer, while one that stops later wakes the call.
    if (!core.Running()) {
        return IsLibraryInitialised() ? P_CLIENT_ERR_NOT_LOGGED_IN : P_CLIENT_ERR_NOT_INITIALISED;
    }
    call.Post(&core);
    LogicMsgBody answer;
    if (!WaitAnswer(call, &answer)) {
        return IsLibraryInitialised() ? P_CLIENT_ERR_NOT_LOGGED_IN : P_CLIENT_ERR_NOT_INITIALISED;
    }
    return answer.result == kBusOk ? 0 : MapAnswerResult(answer);
}

bool CRealPlayHandler::IsLiveWindow(CLogicMdl& core, HWND window) {
    int32_t number;
    std::string channel;
    return LookupLive(core, window, &number, &channel) == 0;
}

int CRealPlayHandler::GetDeviceUploadData(CLogicMdl& core, HWND window, char* buffer, int size) {
    int32_t number;
    std::string channel;
    if (int r = LookupLive(core, window, &number, &channel)) {
        return r;
    }
    // The data is looked up by channel, so two windows showing the same channel read the same
    // entry.
    return core.Store().GetLiveUploadData(channel, buffer, size);
}

int CRealPlayHandler::CenterRecord(CLogicMdl& core, const char* channelId, bool start) {
    if (channelId == nullptr) {
        return P_CLIENT_ERR_BAD_ARGUMENT;
    }
    ChannelRecord channel;
    // The CMS request names the channel by index and device id, which come from the store's
    // record, so an unknown channel fails before anything is sent.
    if (core.Store().GetChannel(channelId, &channel) != 0) {
        return P_CLIENT_ERR_UNKNOWN_CHANNEL;
    }
    if (start) {
        CSDKContext::Instance().NextSeq();  // numbered like every start, the number unused
    }
    auto make = [&](int32_t code) {
        LogicMsgBody body;
        body.code = code;
        LiveView(body).SetCenterRecord(channel.index, channel.deviceId);
        return body;
    };
    LogicMsgBody body = make(start ? kCmsCenterRecordStart : kCmsCenterRecordStop);
    CApiCall call(&body, Timeouts().liveStopMs);
    call.Post(&core);
    LogicMsgBody answer;
    if (!WaitAnswer(call, &answer)) {
        // An unanswered start may still have taken effect, so a stop is posted after it without
        // waiting; otherwise the centre could go on recording after the caller was told of a
        // failure. An unanswered stop is not repeated.
        if (start) {
            LogicMsgBody stop = make(kCmsCenterRecordStop);
            stop.seq = CSDKContext::Instance().NextSeq();
            PostLogicMsg(stop, &core);
        }
        return P_CLIENT_ERR_LIVE_STOP_TIMEOUT;
    }
    // A failed start or stop answers a negative interface code, never the bus's result word.
    return answer.result == kBusOk ? 0 : MapAnswerResult(answer);
}

void CRealPlayHandler::OnResponse(CLogicMdl& core, const LogicMsgBody& answer) {
    if (answer.code != kLiveStop) {
        return;  // local and centre recording: the waiting call takes the result
    }
    const int32_t number = LiveView(answer).PlayNumber();
    RemovePendingStop(number);
    // Any answer to a stop drops the play, whatever its result word says. The status that follows
    // carries 1, where a successful start is reported with 0.
    core.Store().RealPlays().Remove(number);
    CSDKContext::Instance().SendStatus(P_CLIENT_STATUS_LIVE, 1, nullptr,
                                       number + P_CLIENT_LIVE_ID_BASE, answer.window);
}

void CRealPlayHandler::OnNotify(CLogicMdl& core, const LogicMsgBody& event) {
    if (event.code == kLiveEventResult) {
        OnLiveResult(core, event);
    } else if (event.code == kLiveEventException) {
        // An exception is reported by channel, not by play, hence the id 0. Event codes other than
        // these two are ignored.
        CSDKContext::Instance().SendStatus(P_CLIENT_STATUS_VIDEO_EXCEPTION,
                                           ExceptionStatus(LiveView(event).ExceptionCode()),
                                           nullptr, 0, LiveView(event).ChannelId());
    }
}

void CRealPlayHandler::OnLiveResult(CLogicMdl& core, const LogicMsgBody& event) {
    const LiveView result(event);
    const int32_t number = static_cast<int32_t>(result.ResultPlayNumber());
    P_Client_RealPlayParam request;
    // The play may have been stopped and removed before its result came; such a late result
    // changes nothing and sends no status.
    if (!core.Store().RealPlays().Get(number, &request)) {
        return;
    }
    HWND window = nullptr;
    bool shown = false;  // the window record still shows this play
    if (request.window) {
        std::lock_guard<std::mutex> lock(m_windowLock);
        if (PlayWindowRecord* record = CSDKContext::Instance().FindLiveWindow(request.window)) {
            window = record->window;
            // The window may have passed to a newer play. If play 5 gave way to play 6, a failure
            // of 5 finds 6 in the record and must not reset it, and a success of 5 sends no
            // caption.
            shown = record->playNumber == number;
            if (result.Result() != 0 && shown) {
                record->Reset();
            }
        }
    }
    if (result.Result() != 0) {
        m_lastLiveResult = MapAnswerResult(event);
        core.Store().RealPlays().Remove(number);
    } else {
        if (shown) {
            // Called with m_windowLock released, since SendCaption reaches LookupLive, which takes
            // that lock again.
            SendCaption(core, window, ChannelText(request.channelId));
        }
        m_lastLiveResult = 0;
    }
    CSDKContext::Instance().SendStatus(P_CLIENT_STATUS_LIVE, m_lastLiveResult, "",
                                       number + P_CLIENT_LIVE_ID_BASE, window);
}

void CRealPlayHandler::SendCaption(CLogicMdl& core, HWND window, const std::string& channelId) {
    P_CLIENT_OSD_INFO_TXT caption;
    if (!MakeChannelCaption(core.Store(), channelId, &caption)) {
        return;
    }
    LogicMsgBody body;
    body.code = kLiveOsd;
    LiveView(body).SetOsdAction(kOsdText);
    body.message = new COsdTextBlock(caption);
    // This is the reference that PostToWindow gives back when the window no longer shows live
    // video; the caption is then dropped without a report.
    body.message->AddRef();
    PostToWindow(core, window, body);
}
