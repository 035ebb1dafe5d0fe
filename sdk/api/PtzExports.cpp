// The PTZ exports: movements, presets and cruises of a camera channel, and the reads of the
// presets and cruises the library holds.

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/api/ApiFrame.h"
#include "sdk/api/AppPTZProcessor.h"
#include "sdk/api/DeviceRequests.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/PtzCommands.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/include/Sendral.h"
#include "sdk/protocol/base/SyncPrimitives.h"

namespace {

constexpr int kTourDataSize = 7168;  // the buffer P_Client_GetPTZTourData fills
constexpr size_t kMaxPresetsOut = 256;
const char kNewCruiseName[] = "1";

// What a PTZ call works on.
struct PtzCall {
    CLogicMdl* core;
    CDataStore& store;
    const char* channel;
};

// The requests both paths send the same way: presets, and movements on the direct path.
// Returns 0, or -1 when the code has no such request.
int PostDeviceRequest(const PtzCall& call, int32_t internal, int p1, bool stop) {
    LogicMsgBody body;
    PtzView words(body);
    words.SetChannelId(call.channel);
    if (IsPtzHeldCode(internal)) {
        body.code = PtzHeldBusCode(internal);
        words.SetMove(internal, p1);  // the processor maps internal codes to the recorder's
        words.SetStopFlag(stop ? 1 : 0);
    } else if (internal == kPtzGotoPreset) {
        body.code = kCodeGotoPreset;
        words.SetPreset(p1);
        words.SetPresetAction(1);
        words.SetStopFlag(1);
    } else if (internal == kPtzSetPreset || internal == kPtzClearPreset) {
        const bool set = internal == kPtzSetPreset;
        body.code = kCodePresetAction;
        words.SetPreset(p1);
        words.SetPresetAction(set ? 2 : 3);
        words.SetStopFlag(set ? 1 : 0);
        words.SetPresetChannelId(call.channel);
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
    PtzView(body).SetChannelId(call.channel);
    const DeviceAnswer answer = AskBus(call.core, body, Timeouts().cruiseSaveMs);
    if (!answer.arrived) {
        return P_CLIENT_ERR_SAVE_TIMEOUT;
    }
    return answer.body.result == kBusOk ? 0 : P_CLIENT_ERR_CRUISE_REFUSED;
}

int StartCruise(const PtzCall& call, int cruiseId) {
    int preset = 0;
    const int r = call.store.ReadCruiseList(call.channel, [&](XMLCruiseConfigParser* list) -> int {
        CruiseRunInfo* cruise = list ? list->FindCruise(cruiseId) : nullptr;
        if (!cruise) {
            return P_CLIENT_ERR_NO_CRUISE;
        }
        int stay = 0;
        if (!cruise->FirstStep(&preset, &stay)) {
            return P_CLIENT_ERR_EMPTY_CRUISE;
        }
        // The cruise is dated before the cruise thread can see it.
        const int64_t dwellMs = static_cast<int64_t>(stay) * 1000;
        cruise->SetNextStepTime(CAppPTZCruiseProcess::Instance().Now() + dwellMs);
        call.store.SetRunningCruise(call.channel, cruise);
        return 0;
    });
    if (r != 0) {
        return r;
    }
    PostPtzRequest(CruiseStepRequest(call.channel, preset), call.core);
    CAppPTZCruiseProcess::Instance().Start();
    return 0;
}

// Asks the server for the channel's cruises and waits: 0 when its list is in the store.
int LoadCruises(const PtzCall& call) {
    const int32_t ticket = call.store.CruiseLoadTicket();
    const DeviceAnswer answer =
        AskBus(call.core, CruiseLoadRequest(call.channel, ticket), Timeouts().cruiseLoadMs);
    return answer.arrived && answer.body.result == kBusOk ? 0 : P_CLIENT_ERR_NO_CRUISE;
}

// Reads the channel's cruises from the server before an edit, so that the edit changes the list
// the server keeps now (another desk may have changed it since it was read here). 0 when the
// server holds what the store held (or the store held none: the edit then changes the server's
// list); -411 when it holds another list, which the store now holds: the caller shows it
// and edits nothing; -405 when the load failed (the store keeps its list).
int ReadCruisesBeforeEdit(const PtzCall& call) {
    const int32_t before = call.store.CruiseListVersion(call.channel);
    if (int r = LoadCruises(call)) {
        return r;
    }
    return before >= 0 && call.store.CruiseListVersion(call.channel) != before
               ? P_CLIENT_ERR_CRUISE_CHANGED
               : 0;
}

// Outcome of an edit of an existing cruise list.
enum EditOutcome { kEdited = 0, kNothingToEdit = 1 };

// Puts the list printed as `before` back as the channel's (none printed: an empty list).
void RestoreCruises(const PtzCall& call, const std::string& before) {
    auto restored = std::make_unique<XMLCruiseConfigParser>();
    if (before.empty() || restored->Parse(before.c_str()) != 0) {
        restored->Clear();
    }
    call.store.SetCruiseList(call.channel, std::move(restored));
}

// Runs an edit of the channel's cruises read from the server just before (ReadCruisesBeforeEdit)
// and saves them when `edit` changed them (kEdited). When the edit fails or the server does not
// take the list, the list as read (`before`) goes back into the store, so that the refused edit
// is not sent with the next one; an unanswered save is read back from the server as well. The
// read's, the edit's or the save's result (kNothingToEdit: nothing changed, nothing sent).
int EditServerCruises(const PtzCall& call, CDataStore::AbsentList absent,
                      const std::function<int(XMLCruiseConfigParser*)>& edit) {
    if (int r = ReadCruisesBeforeEdit(call)) {
        return r;
    }
    std::string before;
    call.store.PrintCruiseList(call.channel, &before);
    int r = call.store.EditCruiseList(call.channel, absent, edit);
    if (r == kEdited) {
        r = SaveCruises(call);
        if (r == 0) {
            return 0;
        }
    }
    if (r != kNothingToEdit) {
        RestoreCruises(call, before);
    }
    if (r == P_CLIENT_ERR_SAVE_TIMEOUT) {
        LoadCruises(call);  // the save may have been stored: the server's list, when it answers
    }
    return r;
}

int AddPoint(const PtzCall& call, int cruiseId, int preset, int dwell) {
    return EditServerCruises(
        call, CDataStore::AbsentList::kCreate, [&](XMLCruiseConfigParser* list) -> int {
            CruiseRunInfo* cruise = list->FindCruise(cruiseId);
            if (!cruise) {
                cruise = list->AddCruise(cruiseId, kNewCruiseName);
            }
            return cruise && cruise->AddPoint(preset, dwell) ? 0 : P_CLIENT_ERR_GENERAL;
        });
}

int RemovePoint(const PtzCall& call, int cruiseId, int pointId) {
    const int r =
        EditServerCruises(call, CDataStore::AbsentList::kSkip, [&](XMLCruiseConfigParser* list) {
            CruiseRunInfo* cruise = list ? list->FindCruise(cruiseId) : nullptr;
            if (!cruise) {
                return kNothingToEdit;
            }
            cruise->RemovePoint(pointId);
            return kEdited;
        });
    return r == kNothingToEdit ? 0 : r;
}

int DeleteCruise(const PtzCall& call, int cruiseId) {
    const int r =
        EditServerCruises(call, CDataStore::AbsentList::kSkip, [&](XMLCruiseConfigParser* list) {
            if (!list) {
                return kNothingToEdit;
            }
            // A running cruise stops before it is freed.
            call.store.StopRunningCruise(call.channel, list->FindCruise(cruiseId));
            list->RemoveCruise(cruiseId);
            return kEdited;
        });
    return r == kNothingToEdit ? 0 : r;
}

int ServerPath(const PtzCall& call, int32_t internal, int p1, int p2, int p3, bool stop) {
    CAppPTZProcessor& repeat = CAppPTZProcessor::Instance();
    if (IsPtzHeldCode(internal)) {
        if (stop) {
            repeat.Stop();
        } else {
            repeat.Hold(internal, p1, call.channel);
        }
        return 0;
    }
    repeat.Stop();
    switch (internal) {
        case kPtzCruiseRun:
            call.store.RemoveRunningCruise(call.channel);
            return stop ? 0 : StartCruise(call, p1);
        case kPtzServerCruise: {
            LogicMsgBody body;
            body.code = kCodeServerCruise;
            PtzView words(body);
            words.SetSwitchWord(p1);
            words.SetChannelId(call.channel);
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
            return PostDeviceRequest(call, internal, p1, stop) == 0 ? 0 : P_CLIENT_ERR_PTZ_ARGUMENT;
    }
}

}  // namespace

int P_Client_PTZControl(const char* channelId, int command, int p1, int p2, int p3, bool stop) {
    // The stop of a held move ends its repeats even while the server link is down: the
    // repeats go on reaching the DMS, and nothing else would end them.
    if (stop && IsPtzHeldCode(PtzInternalCode(command))) {
        CAppPTZProcessor::Instance().Stop();
    }
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(ApiNeeds::kLoggedIn, &core)) {
        return r;
    }
    const int32_t internal = PtzInternalCode(command);
    if (internal < 0 || !channelId || !PtzCruiseArgumentsValid(internal, p1, p2, p3)) {
        return P_CLIENT_ERR_PTZ_ARGUMENT;
    }
    PtzCall call{core.get(), core->Store(), channelId};
    const bool direct =
        call.store.visitType.load() != 0 && !call.store.IsServerOnlyDevice(channelId);
    if (!direct) {
        return ServerPath(call, internal, p1, p2, p3, stop);
    }
    // Cruises, and the server's own cruise, exist only on the server path.
    return PostDeviceRequest(call, internal, p1, stop) == 0 ? 0 : P_CLIENT_ERR_PTZ_ARGUMENT;
}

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

int P_Client_GetPTZTourData(const char* channelId, char* buffer) {
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(ApiNeeds::kLoggedIn, &core)) {
        return r;
    }
    if (!channelId) {
        return 0;
    }
    return core->Store().ReadCruiseList(channelId, [buffer](XMLCruiseConfigParser* list) -> int {
        if (!list) {
            return 0;
        }
        if (!buffer) {
            return kTourDataSize;
        }
        int length = 0;
        return list->Print(buffer, kTourDataSize, &length) == 0 ? length : P_CLIENT_ERR_GENERAL;
    });
}
