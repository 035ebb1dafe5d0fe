// The API sink's table: which handler sees each answer and notice before its waiting call.

#include "sdk/api/ApiSink.h"

#include <memory>

#include "sdk/api/AlarmHandler.h"
#include "sdk/api/DeviceDataHandler.h"
#include "sdk/api/PlaybackHandler.h"
#include "sdk/api/RealPlayHandler.h"
#include "sdk/api/SessionNotices.h"
#include "sdk/api/TalkHandler.h"
#include "sdk/core/bus/DmsCodes.h"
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

// One row of the sink: the messages of a kind whose code lies in [first, last] go to the
// handler of `route`. Answers reach their handler before the call that waits for them (the
// handler keeps its books whether or not a call still waits); notifications that no row takes
// are the session's.
struct SinkRow {
    int32_t kind;
    int32_t first;
    int32_t last;
    ApiSinkRoute route;
};

const SinkRow kSinkRows[] = {
    {kLogicResponse, kLiveStop, kLiveStopRecord, ApiSinkRoute::kLiveAnswer},
    {kLogicResponse, kCmsCenterRecordStart, kCmsCenterRecordStop, ApiSinkRoute::kLiveAnswer},
    {kLogicResponse, kTalkStart, kTalkStop, ApiSinkRoute::kTalkAnswer},
    {kLogicResponse, kCodePresetAction, kCodePresetAction, ApiSinkRoute::kPresetAnswer},
    {kLogicResponse, kPlaybackQueryRecord, kPlaybackSeek, ApiSinkRoute::kPlaybackAnswer},
    {kLogicNotify, kLiveEventResult, kLiveEventResult, ApiSinkRoute::kLiveEvent},
    {kLogicNotify, kLiveEventException, kLiveEventException, ApiSinkRoute::kLiveEvent},
    // Live's playback event and the talk's end share code 10: the source module tells them apart.
    {kLogicNotify, kTalkEventEnded, kTalkEventEnded, ApiSinkRoute::kTalkOrLiveEvent},
    {kLogicNotify, kPlaybackEvent, kPlaybackEvent, ApiSinkRoute::kPlaybackEvent},
    {kLogicNotify, kNoticeAlarm, kNoticeAlarm, ApiSinkRoute::kPushedData},
    {kLogicNotify, kNoticeSerialData, kNoticeUploadData, ApiSinkRoute::kPushedData},
};
static_assert(static_cast<int32_t>(kTalkEventEnded) == static_cast<int32_t>(kLiveEventPlayback),
              "the row of code 10 serves both");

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

// The handler of a row's answer; the answer then goes on to its waiting call.
void ObserveAnswer(ApiSinkRoute route, CLogicMdl& core, const LogicMsgBody& answer) {
    switch (route) {
        case ApiSinkRoute::kLiveAnswer:
            CRealPlayHandler::Instance().OnResponse(core, answer);
            break;
        case ApiSinkRoute::kTalkAnswer:
            OnTalkAnswer(core, answer);
            break;
        case ApiSinkRoute::kPresetAnswer:
            // Posted unkept: the answer carries its request back.
            CDeviceDataHandler::PresetAnswer(core.Store(), answer, answer);
            break;
        default:
            break;
    }
}

void OnApiResponse(const LogicMsg& msg, CLogicMdl* core) {
    if (core) {
        ObserveAnswer(ApiSinkRouteOf(kLogicResponse, msg.body.code, msg.src.module), *core,
                      msg.body);
    }
    LogicMsgBody request;
    std::shared_ptr<CRequestWaiter> waiter;
    if (CSDKContext::Instance().TakeRequest(msg.body.seq, &request, &waiter) != 0) {
        OnLateAnswer(msg.body);
        ReleaseMessage(msg.body);  // its caller has stopped waiting
        return;
    }
    // A playback answer is known by its request's code.
    if (core && ApiSinkRouteOf(kLogicResponse, request.code, msg.src.module) ==
                    ApiSinkRoute::kPlaybackAnswer) {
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

void OnApiNotice(const LogicMsg& msg, CLogicMdl* core) {
    const ApiSinkRoute route = ApiSinkRouteOf(kLogicNotify, msg.body.code, msg.src.module);
    switch (route) {
        case ApiSinkRoute::kPushedData:
            CAlarmHandler::Instance().Push(msg.body);
            break;
        case ApiSinkRoute::kTalkEnded:
            if (core) {
                OnTalkEnded(*core, msg.body);
            }
            break;
        case ApiSinkRoute::kLiveEvent:
            if (core) {
                CRealPlayHandler::Instance().OnNotify(*core, msg.body);
            }
            break;
        case ApiSinkRoute::kPlaybackEvent:
            if (core) {
                CPlaybackHandler::Instance().OnEvent(*core, msg.body);
            }
            break;
        default:
            OnSessionNotice(msg.body);
            break;
    }
}

}  // namespace

ApiSinkRoute ApiSinkRouteOf(int32_t kind, int32_t code, int32_t source) {
    for (const SinkRow& row : kSinkRows) {
        if (row.kind != kind || code < row.first || code > row.last) {
            continue;
        }
        if (row.route == ApiSinkRoute::kTalkOrLiveEvent) {
            return source == kModuleTalk ? ApiSinkRoute::kTalkEnded : ApiSinkRoute::kLiveEvent;
        }
        return row.route;
    }
    return kind == kLogicNotify ? ApiSinkRoute::kSession : ApiSinkRoute::kNone;
}

void OnApiMessage(int32_t, const LogicMsg& msg, void* user) {
    CLogicMdl* core = static_cast<CLogicMdl*>(user);
    if (msg.body.kind == kLogicResponse) {
        OnApiResponse(msg, core);
        return;
    }
    if (msg.body.kind == kLogicNotify) {
        OnApiNotice(msg, core);
    }
    ReleaseMessage(msg.body);
}
