// P_Client_LoginServer: runs the login steps on a login run's thread and waits for them.

#include <cstdio>
#include <memory>

#include "sdk/api/ApiFrame.h"
#include "sdk/api/ApiSink.h"
#include "sdk/api/DeviceDataHandler.h"
#include "sdk/api/LoginProcessor.h"
#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/LoginCodes.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/include/Sendral.h"
#include "sdk/protocol/base/SdkLog.h"
#include "sdk/protocol/tcp/TPTCPClient.h"

int P_Client_LoginServer(const char* server, int port, const char* user, const char* password,
                         int /*timeoutMs: the whole login has a wait of its own*/) {
    sdklog::Line("P_Client_LoginServer %s:%d\n", server ? server : "", port);
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(ApiNeeds::kInitialised, &core)) {
        return r;
    }
    // A port outside 1..65535 is refused as it is, never taken modulo 65536 for another one;
    // the session that runs goes on.
    if (!server || !user || !password || !IsTcpPort(port)) {
        return P_CLIENT_ERR_BAD_ARGUMENT;
    }
    // After the server ended the session the modules were stopped: a new login starts them
    // again (nothing happens when they run).
    core->Init();
    CDataStore& store = core->Store();
    // The login ends the session that is running; from here on the library is not logged in.
    const bool endsSession = store.loggedIn.exchange(0) != 0;
    auto run = std::make_unique<LoginProcessor>(core, server, port, user, password);
    core->SetApiSink(&LoginSink, run.get());
    int code = P_CLIENT_ERR_LOGIN_TIMEOUT;
    if (run->Begin() && run->WaitResult(Timeouts().loginOverallMs)) {
        code = run->Code();
    } else {
        sdklog::Line("Login timeout, m_SemResult try acquire failed\n");
    }
    if (code >= 0) {
        store.BuildIndex();
    }
    // The login sink goes before the run does: no late answer reaches a freed run.
    core->SetApiSink(&OnApiMessage, core.get());
    if (code >= 0) {
        store.loggedIn = 1;
        CDeviceDataHandler& handler = CDeviceDataHandler::Instance();
        handler.QueryFileServers();
        handler.QueryDeviceStatus();
        LogicMsgBody start;
        start.code = kCmsStartTimers;
        start.kind = kLogicNotify;
        PostLogicMsg(start, core.get());
    } else if (endsSession) {
        // The old session is gone and no new one came: the client hears that the link is lost.
        CSDKContext::Instance().SendStatus(P_CLIENT_STATUS_CMS_LINK, 0, nullptr, 0, nullptr);
    }
    run->Stop();
    return code;
}
