// Device status and file-server queries, and organisation reloads when the CMS reports a change.

#include "sdk/api/DeviceDataHandler.h"

#include <chrono>
#include <thread>

#include "sdk/api/ApiFrame.h"
#include "sdk/core/bus/CmsCodes.h"
#include "sdk/core/bus/CmsDeviceView.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/LoginCodes.h"
#include "sdk/core/bus/NoticeCodes.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/bus/SessionTimings.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/protocol/base/SyncPrimitives.h"

// Keeps the store's device and organisation data in step with the CMS. OnNotify sorts the notices:
// a successful re-login restarts timers and status queries, while a data change goes to
// OnDataChanged, which reloads the organisation, reports the change or ends the session. Requests
// wait for their answer in Ask or go out through PostUnwaited, and m_statusRetry holds the status
// queries to repeat. A reload must clear, then load, and then call FinishReload, which builds the
// index before the application is told. The shared instance is created on first use.
CDeviceDataHandler& CDeviceDataHandler::Instance() {
    static CDeviceDataHandler handler;
    return handler;
}

std::shared_ptr<CLogicMdl> CDeviceDataHandler::Core() const {
    return CSDKContext::Instance().GetLogicMdl();
}

void CDeviceDataHandler::PostUnwaited(LogicMsgBody body) {
    std::shared_ptr<CLogicMdl> core = Core();
    if (!core) {
        return;
    }
    body.kind = kLogicRequest;
    // Registered before it is posted, since an answer that came back first would find no request
    // to match.
    CSDKContext::Instance().PutRequest(&body);
    PostLogicMsg(body, core.get());
}

void CDeviceDataHandler::PostNotify(int32_t code) {
    std::shared_ptr<CLogicMdl> core = Core();
    if (!core) {
        return;
    }
    LogicMsgBody body;
    body.code = code;
    body.kind = kLogicNotify;
    PostLogicMsg(body, core.get());
}

// Blocks the calling thread for up to timeoutMs. No core, no answer and a refusal all give false,
// so a caller cannot tell them apart.
bool CDeviceDataHandler::Ask(LogicMsgBody body, int timeoutMs) {
    std::shared_ptr<CLogicMdl> core = Core();
    if (!core) {
        return false;
    }
    CApiCall call(&body, timeoutMs);
    call.Post(core.get());
    LogicMsgBody answer;
    if (!call.Wait(&answer)) {
        return false;
    }
    // The answer brings a message reference with it. Only the result is used here, but the
    // reference must still be released or the message would leak.
    if (answer.message) {
        answer.message->Release();
    }
    return answer.result == kBusOk;
}

void CDeviceDataHandler::OnNotify(const LogicMsgBody& notice) {
    if (notice.code == kNoticeReloginResult && ReloginResultView(notice).Result() == kBusOk) {
        RestartAfterLogin();
    } else if (notice.code == kNoticeDataChanged) {
        OnDataChanged(notice);
    }
}

void CDeviceDataHandler::RestartAfterLogin() {
    PostNotify(kCmsStartTimers);
    QueryDeviceStatus();
}

namespace {

// A clock set in the timings replaces the system tick count. The retry times are compared with one
// another, so they must all come from this function.
int64_t StatusClockMs() {
    const SharedClock::Fn clock = Timings().timerMs.get();
    return clock ? clock() : GetTickCountMs();
}

}  // namespace

void CDeviceDataHandler::QueryDeviceStatus() {
    std::shared_ptr<CLogicMdl> core = Core();
    if (!core) {
        return;
    }
    // A new round: the devices of the organisation now, each back-off from its start.
    m_statusRetry.Clear();
    for (const std::string& id : core->Store().DeviceIds()) {
        // Noted before the query is posted, so that a quick answer finds the entry it has to
        // settle.
        m_statusRetry.Asked(id, StatusClockMs(), true);
        PostStatusQuery(id);
    }
}

void CDeviceDataHandler::PostStatusQuery(const std::string& deviceId) {
    LogicMsgBody body;
    body.code = kCmsDeviceStatus;
    CmsDeviceView(body).SetStatusQuery(kCmsStatusOfDevice, deviceId.c_str());
    PostUnwaited(body);
}

// An answer that cannot be read counts as a refusal, which leaves the device to be asked again by
// AskStatusAgain once its wait is over.
void CDeviceDataHandler::StatusQueryAnswered(const std::string& deviceId, bool readable) {
    if (readable) {
        m_statusRetry.Answered(deviceId);
    } else {
        m_statusRetry.Refused(deviceId, StatusClockMs());
    }
}

// A status the server sends unasked settles the device just as an answer would.
void CDeviceDataHandler::StatusPushed(const std::string& deviceId) {
    m_statusRetry.Answered(deviceId);
}

void CDeviceDataHandler::AskStatusAgain() {
    std::shared_ptr<CLogicMdl> core = Core();
    if (!core || core->Store().loggedIn == 0) {
        return;  // the re-login asks every device afresh
    }
    for (const std::string& id : m_statusRetry.TakeDue(StatusClockMs())) {
        PostStatusQuery(id);
    }
}

void CDeviceDataHandler::ForgetStatusQueries() {
    m_statusRetry.Clear();
}

int CDeviceDataHandler::QueryFileServers() {
    LogicMsgBody body;
    body.code = kCmsQueryFileServers;
    PostUnwaited(body);
    // The 1 is no sign of success: without a core PostUnwaited drops the request silently.
    return 1;
}

void CDeviceDataHandler::ClearOrganization(bool keepPieces) {
    std::shared_ptr<CLogicMdl> core = Core();
    if (!core) {
        return;
    }
    core->Store().ClearOrganization();
    // The pieces are kept when a single server's part changes, so that the rest can be rebuilt
    // from them. A full reload fetches them all and drops the old ones.
    if (!keepPieces) {
        core->Store().ClearOrganizationPieces();
    }
}

void CDeviceDataHandler::AfterReload() {
    if (std::shared_ptr<CLogicMdl> core = Core()) {
        // Built before the two notices are posted, so that what they set off finds the new index.
        core->Store().BuildIndex();
    }
    PostNotify(kCmsStartTimers);
    PostNotify(kCodeStopAllMedia);
}

bool CDeviceDataHandler::ReloadOrganization() {
    std::shared_ptr<CLogicMdl> core = Core();
    if (!core) {
        return false;
    }
    // This bounds each request and not the whole reload: with 3 servers, four requests may wait in
    // turn.
    const int timeoutMs = Timings().reloadStepMs;
    LogicMsgBody servers;
    servers.code = kCmsGetUserData;
    // Must succeed first, because the loop takes the number of servers and their ids from the
    // store.
    if (!Ask(servers, timeoutMs)) {
        return false;
    }
    const int32_t count = core->Store().ServerCount();
    // Starts as false, so a list without servers counts as a failed reload. The first piece that
    // fails ends the loop, and pieces loaded before it stay in the store.
    bool ok = false;
    for (int32_t i = 0; i < count; ++i) {
        LogicMsgBody piece;
        piece.code = kCmsGetOrganization;
        LoginView(piece).SetServerId(static_cast<int32_t>(core->Store().ServerId(i)));
        ok = Ask(piece, timeoutMs);
        if (!ok) {
            return false;
        }
    }
    return ok;
}

void CDeviceDataHandler::FinishReload(bool loaded) {
    CSDKContext& context = CSDKContext::Instance();
    if (loaded) {
        // The index and the status queries come before the status is sent, so an application that
        // reads its devices on that signal meets the new data.
        AfterReload();
        QueryDeviceStatus();
        context.SendStatus(P_CLIENT_STATUS_DEVICES_CHANGED, 0, nullptr, 0, nullptr);
    } else {
        context.SendStatus(P_CLIENT_STATUS_RELOAD_FAILED, 0, nullptr, 0, nullptr);
    }
}

void CDeviceDataHandler::OnDataChanged(const LogicMsgBody& notice) {
    std::shared_ptr<CLogicMdl> core = Core();
    if (!core) {
        return;
    }
    CSDKContext& context = CSDKContext::Instance();
    CDataStore& store = core->Store();
    const SessionNoticeView changed(notice);
    switch (changed.NoticeCode()) {
        case kCmsNoticeUserChanged:
        case kCmsNoticeGroupChanged:
        case kCmsNoticeRightsChanged:
        case kCmsNoticeDevicesChanged:
        case kCmsNoticeDeviceServersChanged:
        case kCmsNoticeServerChanged:
        case kCmsNoticeServerStateChanged:
            // The old organisation is gone before the reload starts, so a failed one leaves the
            // store without it and the application gets the failure status.
            ClearOrganization(false);
            FinishReload(ReloadOrganization());
            break;
        case kCmsNoticeSessionEnded:
        case kCmsNoticeUserRemoved:
            // Cleared first, so that AskStatusAgain sends nothing during the pause and the
            // shutdown. The pause blocks the thread that delivers the notice.
            store.loggedIn = 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(Timings().sessionEndPauseMs));
            core->UnInit();
            // Nothing answers a call that still waits: it returns now (a local recording's,
            // which waits without a bound, would never return).
            context.CancelWaits();
            context.SendStatus(P_CLIENT_STATUS_SESSION_ENDED, 0, nullptr, 0, nullptr);
            break;
        case kCmsNoticePieceChanged: {
            // Just the piece named in the notice is dropped and asked for again. The organisation
            // is first rebuilt from the others, so those remain available if the request fails.
            ClearOrganization(true);
            store.RemoveOrganizationPiece(static_cast<uint32_t>(changed.NoticeDetail()));
            store.RebuildOrganization();
            LogicMsgBody piece;
            piece.code = kCmsGetOrganization;
            LoginView(piece).SetServerId(changed.NoticeDetail());
            FinishReload(Ask(piece, Timings().loginStepMs));
            break;
        }
        case kCmsNoticePieceRemoved:
            ClearOrganization(true);
            store.RemoveOrganizationPiece(static_cast<uint32_t>(changed.NoticeDetail()));
            // The index is renewed only when the rebuild returns 0, but the application is told of
            // the change either way.
            if (store.RebuildOrganization() == 0) {
                AfterReload();
            }
            context.SendStatus(P_CLIENT_STATUS_DEVICES_CHANGED, 0, nullptr, 0, nullptr);
            break;
        case kCmsNoticeDepartmentAdded:
        case kCmsNoticeDepartmentChanged:
        case kCmsNoticeDepartmentRemoved:
            // Departments are only reported; the store is not changed here.
            context.SendStatus(P_CLIENT_STATUS_SERVER_DATA, 0, nullptr, 0, nullptr);
            break;
        default:
            break;
    }
}
