#include "sdk/api/ApiSink.h"

#include <memory>

#include "sdk/api/AlarmHandler.h"
#include "sdk/api/DeviceDataHandler.h"
#include "sdk/api/PlaybackHandler.h"
#include "sdk/api/RealPlayHandler.h"
#include "sdk/api/SessionNotices.h"
#include "sdk/api/TalkHandler.h"
#include "sdk/core/bus/LiveCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/PlaybackCodes.h"
#include "sdk/core/bus/PtzCommands.h"
#include "sdk/core/bus/RequestWaiter.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/bus/TalkCodes.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/protocol/base/SyncPrimitives.h"

namespace {

void ReleaseMessage(const LogicMsgBody& body) {
    if (body.message) {
        body.message->Release();
    }
}

// Answers whose bookkeeping the live handler keeps, whether or not a call still waits.
bool IsLiveAnswer(int32_t code) {
    return (code >= kLiveStop && code <= kLiveStopRecord) || code == kCmsCenterRecordStart ||
           code == kCmsCenterRecordStop;
}

// Pushed data the alarm handler delivers to the callbacks.
bool IsPushedData(int32_t code) {
    return code == 2002 || code == 2004 || code == 2005;
}

bool IsLiveEvent(int32_t code) {
    return code == kLiveEventResult || code == kLiveEventException || code == kLiveEventPlayback;
}

bool IsPlaybackAnswer(int32_t code) {
    return code >= kPlaybackQueryRecord && code <= kPlaybackSeek;
}

// A playback answer: the handler keeps its books and decides the result a waiting call gets.
void OnPlaybackAnswer(CLogicMdl& core, const LogicMsgBody& answer, const LogicMsgBody& request,
                      const std::shared_ptr<CRequestWaiter>& waiter) {
    LogicMsgBody result = answer;
    result.result =
        CPlaybackHandler::Instance().OnResponse(core, answer, request, waiter != nullptr);
    if (waiter) {
        waiter->Complete(result);
    }
}

void OnApiResponse(const LogicMsg& msg, CLogicMdl* core) {
    if (core && IsLiveAnswer(msg.body.code)) {
        CRealPlayHandler::Instance().OnResponse(*core, msg.body);
    }
    if (core && IsTalkAnswer(msg.body.code)) {
        OnTalkAnswer(*core, msg.body);
    }
    if (core && msg.body.code == kCodePresetAction) {
        // Posted unkept: the answer carries its request back.
        CDeviceDataHandler::PresetAnswer(core->Store(), msg.body, msg.body);
    }
    LogicMsgBody request;
    std::shared_ptr<CRequestWaiter> waiter;
    if (CSDKContext::Instance().TakeRequest(msg.body.seq, &request, &waiter) != 0) {
        ReleaseMessage(msg.body);  // its caller has stopped waiting
        return;
    }
    if (core && IsPlaybackAnswer(request.code)) {
        OnPlaybackAnswer(*core, msg.body, request, waiter);
        ReleaseMessage(msg.body);
        return;
    }
    if (core) {
        CDeviceDataHandler::OnResponse(core->Store(), request, msg.body);
    }
    if (!waiter) {
        OnUnwaitedAnswer(request, msg.body);
        ReleaseMessage(msg.body);
    } else if (!waiter->Complete(msg.body)) {
        ReleaseMessage(msg.body);
    }
}

}  // namespace

void OnApiMessage(int32_t, const LogicMsg& msg, void* user) {
    CLogicMdl* core = static_cast<CLogicMdl*>(user);
    if (msg.body.kind == kLogicResponse) {
        OnApiResponse(msg, core);
        return;
    }
    if (msg.body.kind == kLogicNotify && IsPushedData(msg.body.code)) {
        CAlarmHandler::Instance().Push(msg.body);
    }
    if (core && msg.body.kind == kLogicNotify && msg.body.code == kTalkEventEnded &&
        msg.src.module == kModuleTalk) {
        OnTalkEnded(*core, msg.body);
    } else if (core && msg.body.kind == kLogicNotify && IsLiveEvent(msg.body.code)) {
        CRealPlayHandler::Instance().OnNotify(*core, msg.body);
    } else if (core && msg.body.kind == kLogicNotify && msg.body.code == kPlaybackEvent) {
        CPlaybackHandler::Instance().OnEvent(*core, msg.body);
    } else if (msg.body.kind == kLogicNotify) {
        OnSessionNotice(msg.body);
    }
    ReleaseMessage(msg.body);
}
