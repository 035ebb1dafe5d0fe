// The voice-talk exports: start and stop the one talk of the library, and the answers of the
// talk processor (status message 11 for a start; the talk record goes with the stop).

#include <cstring>
#include <memory>
#include <mutex>

#include "sdk/api/ApiFrame.h"
#include "sdk/api/TalkHandler.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/bus/TalkCodes.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/include/Sendral.h"
#include "sdk/protocol/base/FieldText.h"

namespace {
// Makes the test of the running talk and the start one step for concurrent callers.
std::mutex g_startLock;
}  // namespace

int P_Client_StartTalk(const char* deviceId, P_Client_TalkAudioCallBack callback, void* user) {
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(ApiNeeds::kLoggedIn, &core)) {
        return r;
    }
    CSDKContext& context = CSDKContext::Instance();
    std::lock_guard<std::mutex> lock(g_startLock);
    if (!context.CurrentTalk().empty()) {
        return P_CLIENT_ERR_TALK_RUNNING;
    }
    TalkRecord record;
    fieldtext::CutToFitZeroed(record.deviceId, deviceId);
    record.callback = callback;
    record.user = user;
    LogicMsgBody body;
    body.code = kTalkStart;
    const int32_t number = context.PutRequest(&body);
    TalkView(body).SetNumber(number);
    core->Store().Talks().Put(number, record);
    context.SetCurrentTalk(record.deviceId);
    PostLogicMsg(body, core.get());
    return number + P_CLIENT_TALK_ID_BASE;
}

int P_Client_StopTalk(int talkId) {
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(ApiNeeds::kInitialised, &core)) {
        return r;
    }
    CSDKContext& context = CSDKContext::Instance();
    const int32_t number = talkId - P_CLIENT_TALK_ID_BASE;
    TalkRecord record;
    int result = P_CLIENT_ERR_NO_SUCH_TALK;
    if (core->Store().Talks().Get(number, &record)) {
        LogicMsgBody body;
        body.code = kTalkStop;
        context.PutRequest(&body);
        TalkView(body).SetNumber(number);
        PostLogicMsg(body, core.get());
        result = 0;
    }
    std::lock_guard<std::mutex> lock(g_startLock);
    context.SetCurrentTalk("");
    return result;
}

void OnTalkAnswer(CLogicMdl& core, const LogicMsgBody& answer) {
    if (answer.code == kTalkStop) {
        core.Store().Talks().Remove(TalkView(answer).Number());
        return;
    }
    // A start's talk number is its sequence number (w0 may carry a CMS status by now).
    const int32_t number = answer.seq;
    TalkRecord record;
    if (answer.code != kTalkStart || !core.Store().Talks().Get(number, &record)) {
        return;
    }
    const int result = answer.result == kBusOk ? 0 : MapAnswerResult(answer);
    CSDKContext::Instance().SendStatus(P_CLIENT_STATUS_TALK, result, "",
                                       number + P_CLIENT_TALK_ID_BASE, "");
}

void OnTalkEnded(CLogicMdl& core, const LogicMsgBody& event) {
    const TalkView ended(event);
    const int32_t number = ended.EndedNumber();
    TalkRecord record;
    if (!core.Store().Talks().Get(number, &record)) {
        return;  // stopped meanwhile
    }
    core.Store().Talks().Remove(number);
    {
        std::lock_guard<std::mutex> lock(g_startLock);
        CSDKContext& context = CSDKContext::Instance();
        if (context.CurrentTalk() == record.deviceId) {
            context.SetCurrentTalk("");
        }
    }
    CSDKContext::Instance().SendStatus(P_CLIENT_STATUS_TALK, MapAnswerResult(event),
                                       ended.TargetId(), number + P_CLIENT_TALK_ID_BASE, "");
}
