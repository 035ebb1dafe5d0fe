// Library start and clear-up, version, callbacks and the configuration setters.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

#include "sdk/api/AlarmHandler.h"
#include "sdk/api/ApiFrame.h"
#include "sdk/api/ApiSink.h"
#include "sdk/api/AppPTZProcessor.h"
#include "sdk/api/DealMsgProcessor.h"
#include "sdk/api/DeviceDataHandler.h"
#include "sdk/api/GetEMapXmlThread.h"
#include "sdk/api/MediaLayer.h"
#include "sdk/api/PlaybackHandler.h"
#include "sdk/api/RealPlayHandler.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/bus/SessionTimings.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/include/Sendral.h"
#include "sdk/protocol/base/SdkLog.h"

// Pointer-free records keep their layout across the interface.
static_assert(sizeof(P_Client_TIME) == 24, "P_Client_TIME");
// The check sees the total size only: a field added or widened stops the build, but two fields of
// equal size that change places still pass.
static_assert(sizeof(P_Client_QueryRecordParam) == 124, "P_Client_QueryRecordParam");
static_assert(sizeof(P_Client_RecordFileInfo) == 392, "P_Client_RecordFileInfo");
static_assert(sizeof(P_CLIENT_OSD_INFO_TXT) == 288, "P_CLIENT_OSD_INFO_TXT");
static_assert(sizeof(OrvDevice_Info) == 8504, "OrvDevice_Info");
static_assert(sizeof(OrvChannel_Info) == 324, "OrvChannel_Info");

namespace {
constexpr const char* kVersion = "V1.00.T.20150530";

// Serialises P_Client_Init and P_Client_ClearUp.
std::mutex g_lifecycleLock;
}  // namespace

// A second call while the library is up returns 0 early and ignores its arguments, so the first
// callback and user stay in force.
int P_Client_Init(P_Client_StatusCallBack callback, void* user) {
    std::lock_guard<std::mutex> lock(g_lifecycleLock);
    sdklog::Line("P_Client_Init\n");
    if (IsLibraryInitialised()) {
        return 0;
    }
    CSDKContext& context = CSDKContext::Instance();
    std::shared_ptr<CLogicMdl> core = context.CreateLogicMdl(medialayer::Start());
    // An empty result from CreateLogicMdl means that the core already held by the context is used.
    if (!core) {
        core = context.GetLogicMdl();
    }
    // The sink is set before Init so that whatever the core sends from then on has a receiver. The
    // raw pointer given with it does not keep the core alive.
    core->SetApiSink(&OnApiMessage, core.get());
    core->Init();
    context.SetStatusCallback(callback, user);
    CAlarmHandler::Instance().Start();
    medialayer::StartDecoding();
    DealMsgProcessor::Instance().Start();
    // Raised last: a caller that sees the flag set finds the alarm handler, decoding and the
    // message processor already started.
    SetLibraryInitialised(true);
    return 0;
}

// The flag is not tested, so a call without a preceding P_Client_Init still runs the stops; only
// the block that needs a core is skipped.
int P_Client_ClearUp(void) {
    std::lock_guard<std::mutex> lock(g_lifecycleLock);
    // Lowered before anything is stopped, the reverse of P_Client_Init, so calls that test the
    // flag are turned away during the teardown.
    SetLibraryInitialised(false);
    DealMsgProcessor::Instance().Stop();
    CDeviceDataHandler::Instance().ForgetStatusQueries();
    CSDKContext& context = CSDKContext::Instance();
    CGetEMapXmlThread::Instance().Stop();
    CAppPTZProcessor::Instance().Stop();
    CAppPTZCruiseProcess::Instance().Stop();
    if (std::shared_ptr<CLogicMdl> core = context.GetLogicMdl()) {
        // The platform hears the program go: the live and playback stops the caller asked for
        // without waiting are carried out (a centre play's CMS stop is then queued ahead of the
        // log-out), the stopped streams' TEARDOWNs and the log-out leave before the modules
        // stop. One bound covers the stops and the streams together, one the log-out.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(Timings().clearUpWaitMs);
        // Both waits get the same absolute deadline, so time used by the live stops is no longer
        // there for the playback stops.
        CRealPlayHandler::Instance().WaitStopsAnswered(deadline);
        CPlaybackHandler::Instance().WaitStopsAnswered(deadline);
        // WaitStreamsClosed takes a duration, so the rest is worked out here. With a bound of 2000
        // ms, stops that took 1200 leave 800 for the streams; stops that ended at 2100 give -100,
        // which is raised to 0.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        core->WaitStreamsClosed(static_cast<int>(std::max<int64_t>(0, left.count())));
        // The log-out gets the full bound again, whatever the waits above have used.
        core->Logout(Timings().clearUpWaitMs);
        core->UnInit();
    }
    medialayer::StopDeviceAccess();  // every processor that uses a recorder has stopped
    CAlarmHandler::Destroy();
    context.Destroy();
    // The play handlers are emptied only here because the waits above still work on their pending
    // stops.
    CRealPlayHandler::Instance().Reset();
    CPlaybackHandler::Instance().ResetStops();
    medialayer::StopDecoding();
    return 0;
}

// The text is a constant of the library: the pointer stays valid while the library is loaded, and
// the caller must not free it.
const char* P_Client_Version(void) {
    return kVersion;
}

// This goes straight to the context without AcquireCore, so it is also accepted before
// P_Client_Init.
int P_Client_SetAlarmCallBack(P_Client_AlarmCallBack callback, void* user) {
    CSDKContext::Instance().SetAlarmCallback(callback, user);
    return 0;
}

int P_Client_SetTransPortCallBack(P_Client_TransPortCallBack callback, void* user) {
    CSDKContext::Instance().SetTransportCallback(callback, user);
    return 0;
}

int P_Client_SetUploadDataCallBack(P_Client_UploadDataCallBack callback, void* user) {
    CSDKContext::Instance().SetUploadDataCallback(callback, user);
    return 0;
}

void P_Client_SetCustomerID(int id) {
    CSDKContext::Instance().SetCustomerId(id);
}

// The value lives in the core's store, hence the need for an initialised library. It is stored as
// given, with no range check.
int P_Client_SetVisitType(int visitType) {
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(ApiNeeds::kInitialised, &core)) {
        return r;
    }
    core->Store().visitType.store(visitType);
    return 0;
}

int P_Client_SetMediaProtocol(int protocol) {
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(ApiNeeds::kInitialised, &core)) {
        return r;
    }
    core->Store().mediaProtocol.store(protocol);
    return 0;
}

int P_Client_SetVolumeByID(int, int) {
    return 0;
}

int P_Client_GetVolumeByID(int, int*) {
    return 0;
}
