// The session's notices and unwaited answers: login state, device status and server changes.

#include "sdk/api/SessionNotices.h"

#include <memory>

#include "sdk/api/DealMsgProcessor.h"
#include "sdk/api/DeviceDataHandler.h"
#include "sdk/api/DeviceRequests.h"
#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/CmsCodes.h"
#include "sdk/core/bus/CmsDeviceView.h"
#include "sdk/core/bus/DevicePushView.h"
#include "sdk/core/bus/DmsCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/LoginCodes.h"
#include "sdk/core/bus/NoticeCodes.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"

namespace {

void SendStatus(int type, int param, const char* text = nullptr, int value = 0) {
    CSDKContext::Instance().SendStatus(type, param, text, value, nullptr);
}

void SetLoggedIn(int value, bool rebuildIndex) {
    std::shared_ptr<CLogicMdl> core = CSDKContext::Instance().GetLogicMdl();
    if (!core) {
        return;
    }
    if (rebuildIndex) {
        core->Store().BuildIndex();
    }
    core->Store().loggedIn = value;
}

}  // namespace

void OnSessionNotice(const LogicMsgBody& notice) {
    switch (notice.code) {
        case kNoticeGrantResult: {
            const SessionNoticeView grant(notice);
            SendStatus(P_CLIENT_STATUS_GRANT, grant.GrantResult(), grant.DeviceId(),
                       grant.GrantStatus());
            break;
        }
        case kNoticeCmsConnection:
            if (SessionNoticeView(notice).Connected() == 0) {
                SetLoggedIn(0, false);
                SendStatus(P_CLIENT_STATUS_CMS_LINK, 0);
            }
            break;
        case kNoticeReloginResult:
            if (ReloginResultView(notice).Result() == kBusOk) {
                SetLoggedIn(1, true);
                CDeviceDataHandler::Instance().OnNotify(notice);
                SendStatus(P_CLIENT_STATUS_CMS_LINK, 1);
            }
            break;
        case kNoticeDeviceStatus:  // a device's or decoder's online status
            CDeviceDataHandler::Instance().StatusPushed(DevicePushView(notice).DeviceId());
            SendStatus(P_CLIENT_STATUS_DEVICE, DevicePushView(notice).Status() == 1 ? 1 : 0,
                       DevicePushView(notice).DeviceId());
            break;
        case kNoticeDataChanged:
            DealMsgProcessor::Instance().Push(notice);
            break;
        default:
            break;
    }
}

void OnLateAnswer(const LogicMsgBody& answer) {
    // The server and the re-login may use the new password now: the caller, which heard only
    // that no answer came, learns the outcome.
    if (answer.code == kCmsChangePassword) {
        SendStatus(P_CLIENT_STATUS_PASSWORD, CmsDataResult(answer));
    }
}

// A status query the CMS refused (an HTTP failure puts its status where the state would be)
// tells nothing of the device: its state stays as the store holds it, no change is told, and
// the device is asked again after a back-off.
void OnUnwaitedAnswer(const LogicMsgBody& request, const LogicMsgBody& answer) {
    if (answer.code != kCmsDeviceStatus ||
        CmsDeviceView(request).StatusKind() != kCmsStatusOfDevice) {
        return;
    }
    const bool readable = answer.result == kBusOk;
    CDeviceDataHandler::Instance().StatusQueryAnswered(CmsDeviceView(request).Id(), readable);
    if (readable) {
        SendStatus(P_CLIENT_STATUS_DEVICE, AnswerView(answer).StatusWord() == 1 ? 1 : 0,
                   CmsDeviceView(request).Id());
    }
}
