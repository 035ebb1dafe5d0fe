// The PTZ exports: movements, presets and cruises of a camera channel, and the reads of the
// presets and cruises the library holds.

#include <cstring>
#include <memory>
#include <vector>

#include "sdk/core/ApiFrame.h"
#include "sdk/core/AppPTZProcessor.h"
#include "sdk/core/DataStore.h"
#include "sdk/core/LogicMdl.h"
#include "sdk/core/PtzCommands.h"
#include "sdk/include/Sendral.h"
#include "sdk/protocol/SyncPrimitives.h"

namespace {

// Turns PTZ calls into bus requests and edits of the stored cruise lists. P_Client_PTZControl
// translates and checks the command, then picks a path: the direct one only posts device requests,
// while the server path also repeats held movements, runs cruises and edits them. A cruise edit
// changes the list in the store first and then blocks until the server answers the save. The two
// read exports send nothing and copy out what the store holds.
constexpr int kTourDataSize = 7168;  // the buffer P_Client_GetPTZTourData fills
constexpr size_t kMaxPresetsOut = 256;
const char kNewCruiseName[] = "1";

// What a PTZ call works on.
struct PtzCall {
    CLogicMdl* core;
    CDataStore& store;
    // The caller's own string, not a copy; the struct is meant to live only as long as the call
    // that built it.
    const char* channel;
};

// The requests both paths send the same way: presets, and movements on the direct path.
// Returns 0, or -1 when the code has no such request.
int PostDeviceRequest(const PtzCall& call, int32_t internal, int p1, bool stop) {
    LogicMsgBody body;
    body.SetTextA(call.channel);
    if (IsPtzHeldCode(internal)) {
        body.code = PtzHeldBusCode(internal);
        body.w[0] = internal;  // the processor maps internal codes to the recorder's
        body.w[1] = p1;
        // Only held movements carry the stop flag; the preset branches below ignore it.
        body.SetW64(6, stop ? 1 : 0);
    } else if (internal == kPtzGotoPreset) {
        body.code = kCodeGotoPreset;
        body.w[0] = p1;
        body.w[1] = 1;
        body.SetW64(6, 1);
    } else if (internal == kPtzSetPreset || internal == kPtzClearPreset) {
        const bool set = internal == kPtzSetPreset;
        body.code = kCodePresetAction;
        body.w[0] = p1;
        body.w[1] = set ? 2 : 3;
        body.SetW64(6, set ? 1 : 0);
        body.SetTextB(call.channel);
    } else {
        return -1;
    }
    PostPtzRequest(body, call.core);
    return 0;
}

// Sends the channel's cruise list to the server and waits for the answer.
int SaveCruises(const PtzCall& call) {
    LogicMsgBody body;
    body.code = kCodeSaveCruises;
    body.SetTextA(call.channel);
    CApiCall save(&body, Timeouts().cruiseSaveMs);
    save.Post(call.core);
    LogicMsgBody answer;
    if (!save.Wait(&answer)) {
        return P_CLIENT_ERR_SAVE_TIMEOUT;
    }
    // The answer arrives with a reference to its message, which is given back here because only
    // the result is used.
    if (answer.message) {
        answer.message->Release();
    }
    return answer.result == 0 ? 0 : P_CLIENT_ERR_CRUISE_REFUSED;
}

// Sends the move to the first point itself and leaves the later steps to the cruise thread. A
// missing cruise and a cruise without points give different errors, and neither touches the
// running table.
int StartCruise(const PtzCall& call, int cruiseId) {
    XMLCruiseConfigParser* list = call.store.GetCruiseList(call.channel);
    CruiseRunInfo* cruise = list ? list->FindCruise(cruiseId) : nullptr;
    if (!cruise) {
        return P_CLIENT_ERR_NO_CRUISE;
    }
    const PrePointInfo* first = cruise->FirstPoint();
    if (!first) {
        return P_CLIENT_ERR_EMPTY_CRUISE;
    }
    const int32_t preset = first->GetCode();
    // Widened before multiplying, so a long stay cannot overflow an int: a stay of 5 gives 5000
    // ms.
    const int64_t dwellMs = static_cast<int64_t>(first->GetStay()) * 1000;
    // The cruise is dated before the cruise thread can see it.
    cruise->SetNextStepTime(CAppPTZCruiseProcess::Instance().Now() + dwellMs);
    call.store.SetRunningCruise(call.channel, cruise);
    LogicMsgBody step = CruiseStepRequest(call.channel, preset);
    PostPtzRequest(step, call.core);
    CAppPTZCruiseProcess::Instance().Start();
    return 0;
}

// Takes a cruise out of the running table when it is the one about to change or go.
void StopIfRunning(const PtzCall& call, const CruiseRunInfo* cruise) {
    if (cruise && call.store.GetRunningCruise(call.channel) == cruise) {
        call.store.RemoveRunningCruise(call.channel);
    }
}

int AddPoint(const PtzCall& call, int cruiseId, int preset, int dwell) {
    XMLCruiseConfigParser* list = call.store.GetCruiseList(call.channel);
    if (!list) {
        call.store.SetCruiseList(call.channel, std::make_unique<XMLCruiseConfigParser>());
        // The store now owns the new list, so its pointer is fetched again.
        list = call.store.GetCruiseList(call.channel);
    }
    CruiseRunInfo* cruise = list->FindCruise(cruiseId);
    if (!cruise) {
        cruise = list->AddCruise(cruiseId, kNewCruiseName);
    }
    cruise->AddPoint(preset, dwell);
    return SaveCruises(call);
}

int RemovePoint(const PtzCall& call, int cruiseId, int pointId) {
    XMLCruiseConfigParser* list = call.store.GetCruiseList(call.channel);
    CruiseRunInfo* cruise = list ? list->FindCruise(cruiseId) : nullptr;
    if (!cruise) {
        // A cruise that does not exist counts as already done: 0 is returned and no save is sent.
        return 0;
    }
    cruise->RemovePoint(pointId);
    return SaveCruises(call);
}

int DeleteCruise(const PtzCall& call, int cruiseId) {
    XMLCruiseConfigParser* list = call.store.GetCruiseList(call.channel);
    if (!list) {
        return 0;
    }
    // Must come before RemoveCruise, since the running table would otherwise keep a pointer to a
    // removed cruise. An unknown id gives null, which StopIfRunning ignores.
    StopIfRunning(call, list->FindCruise(cruiseId));
    list->RemoveCruise(cruiseId);
    return SaveCruises(call);
}

int ServerPath(const PtzCall& call, int32_t internal, int p1, int p2, int p3,
               bool stop) {
    CAppPTZProcessor& repeat = CAppPTZProcessor::Instance();
    if (IsPtzHeldCode(internal)) {
        if (stop) {
            repeat.Stop();
        } else {
            repeat.Hold(internal, p1, call.channel);
        }
        return 0;
    }
    // Any command that is not a held movement first ends the repeating one.
    repeat.Stop();
    switch (internal) {
        case kPtzCruiseRun:
            // Done for a start as well as a stop, so a start that fails with
            // P_CLIENT_ERR_NO_CRUISE leaves no cruise running on the channel.
            call.store.RemoveRunningCruise(call.channel);
            return stop ? 0 : StartCruise(call, p1);
        case kPtzServerCruise: {
            LogicMsgBody body;
            body.code = kCodeServerCruise;
            body.w[0] = p1;
            body.SetTextA(call.channel);
            PostPtzRequest(body, call.core);
            return 0;
        }
        case kPtzAddPoint:
            return AddPoint(call, p1, p2, p3);
        case kPtzRemovePoint:
            return RemovePoint(call, p1, p2);
        case kPtzDeleteCruise:
            return DeleteCruise(call, p1);
        default:
            return PostDeviceRequest(call, internal, p1, stop) == 0
                       ? 0
                       : P_CLIENT_ERR_PTZ_ARGUMENT;
    }
}

}  // namespace

int P_Client_PTZControl(const char* channelId, int command, int p1, int p2, int p3, bool stop) {
    std::shared_ptr<CLogicMdl> core;
    // The shared pointer keeps the core alive for the whole call, as PtzCall holds only a raw
    // pointer and a reference.
    if (int r = AcquireCore(ApiNeeds::kLoggedIn, &core)) {
        return r;
    }
    const int32_t internal = PtzInternalCode(command);
    if (internal < 0 || !channelId || !PtzCruiseArgumentsValid(internal, p1, p2, p3)) {
        return P_CLIENT_ERR_PTZ_ARGUMENT;
    }
    PtzCall call{core.get(), core->Store(), channelId};
    // Direct needs both a non-zero visitType and a device that is not server-only; a visitType of
    // 0 sends everything down the server path.
    const bool direct = call.store.visitType.load() != 0 && !call.store.IsServerOnlyDevice(channelId);
    if (!direct) {
        return ServerPath(call, internal, p1, p2, p3, stop);
    }
    // Cruises, and the server's own cruise, exist only on the server path.
    return PostDeviceRequest(call, internal, p1, stop) == 0 ? 0
                                                                     : P_CLIENT_ERR_PTZ_ARGUMENT;
}

// Fills out with a count followed by the records, so the caller needs room for one int and up to
// kMaxPresetsOut records. For an unknown or null channel it returns 0 and leaves out unwritten, so
// the count is not set to zero.
int P_Client_GetPrePonitData(const char* channelId, int* out) {
    if (!out) {
        return P_CLIENT_ERR_BAD_ARGUMENT;
    }
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(ApiNeeds::kInitialised, &core)) {
        return r;
    }
    std::vector<PresetRecord> presets;
    if (!channelId || !core->Store().CopyPresets(channelId, kMaxPresetsOut, &presets)) {
        return 0;
    }
    out[0] = static_cast<int>(presets.size());
    if (!presets.empty()) {
        std::memcpy(out + 1, presets.data(), presets.size() * sizeof(PresetRecord));
    }
    return 0;
}

// Returns a length, not just a status: 0 when the channel has no list, kTourDataSize (7168) when
// the buffer is null so that the caller can allocate it, and otherwise the length Print reports.
int P_Client_GetPTZTourData(const char* channelId, char* buffer) {
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(ApiNeeds::kLoggedIn, &core)) {
        return r;
    }
    XMLCruiseConfigParser* list = channelId ? core->Store().GetCruiseList(channelId) : nullptr;
    if (!list) {
        return 0;
    }
    if (!buffer) {
        return kTourDataSize;
    }
    int length = 0;
    if (list->Print(buffer, kTourDataSize, &length) != 0) {
        return P_CLIENT_ERR_GENERAL;
    }
    return length;
}
