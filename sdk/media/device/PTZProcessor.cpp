// The PTZ processor: requests to the CMS, the DMS or the recorder, and their answers.

#include "sdk/media/device/PTZProcessor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/xml/CruiseConfig.h"
#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/LoginCodes.h"
#include "sdk/core/bus/PtzCommands.h"
#include "sdk/core/servers/AddressHelpers.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/media/device/DeviceTarget.h"
#include "sdk/media/device/DeviceVisitor.h"
#include "sdk/media/device/DeviceVisitorLookup.h"
#include "sdk/protocol/messages/CYQCmsFenceMessages.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"

namespace {

// The preset action that stores a position; RunOnRecorder treats any other value as clear.
constexpr int32_t kPresetActionSet = 2;
constexpr int32_t kHeldByOther = 524;  // the DMS: another user holds the camera

// The holder's name and level of a refused PTZ-family answer.
bool Holder(const LogicMsgBody& answer, const char** name, uint32_t* level) {
    // A null message fails both casts, so an answer without a holder gives false and leaves the
    // outputs unset. The name is borrowed from the message and must be copied before OnResponse
    // drops the answer.
    if (auto* h = dynamic_cast<CYQCUHolderResponse*>(answer.message)) {
        *name = h->clientname;
        *level = h->level;
        return true;
    }
    if (auto* h = dynamic_cast<CYQCUHolder32Response*>(answer.message)) {
        *name = h->clientname;
        *level = h->level;
        return true;
    }
    return false;
}

}  // namespace

CPTZProcessor::CPTZProcessor(CLogicMdl* owner, CProcessorBase* parent)
    : CProcessorBase(parent ? parent : owner, kParticipant), m_owner(owner) {}

CPTZProcessor::~CPTZProcessor() {
    // Stopped while this class's overrides still exist; once the base destructor runs, a virtual
    // call would no longer reach them.
    Stop();
}

CDataStore& CPTZProcessor::Store() {
    return m_owner->Store();
}

// Splits the codes by who keeps the data: preset and cruise lists go through CmsRequest, commands
// that act on the camera through DeviceRequest. Other codes are returned as not handled.
int CPTZProcessor::OnRequest(const LogicMsg& msg) {
    switch (msg.body.code) {
        case kCodeLoadPresets:
        case kCodeLoadCruises:
        case kCodeSaveCruises:
            return CmsRequest(msg);
        case kCodePresetAction:
        case kCodePtzMove:
        case kCodePtzLens:
        case kCodeGotoPreset:
        case kCodeServerCruise:
            return DeviceRequest(msg);
        default:
            return kBusNotHandled;
    }
}

// Returns kBusOk once the request has been answered here or forwarded. A target that cannot be
// resolved gives kBusFailed, with no answer sent from this method.
int CPTZProcessor::CmsRequest(const LogicMsg& msg) {
    DeviceTarget target;
    if (!ResolveDeviceTarget(Store(), PtzView(msg.body).TargetId(), PtzView(msg.body).NamesDevice(),
                             &target)) {
        return kBusFailed;
    }
    if (!UsesServerPath(Store(), target)) {
        Answer(msg, kBusOk);  // a recorder reached directly keeps no presets or cruises for us
        return kBusOk;
    }
    Forward(msg, kModuleCms, 0, target);
    return kBusOk;
}

// Chooses between the DMS and the recorder itself. A forwarded request is answered later from
// OnResponse; a direct one is answered before this returns.
int CPTZProcessor::DeviceRequest(const LogicMsg& msg) {
    DeviceTarget target;
    if (!ResolveDeviceTarget(Store(), PtzView(msg.body).TargetId(), PtzView(msg.body).NamesDevice(),
                             &target)) {
        return kBusFailed;
    }
    DeviceServerRecord server;
    if (Store().GetDeviceServer(target.deviceId, &server) != 0) {
        return kBusFailed;
    }
    if (UsesServerPath(Store(), target)) {
        // The server's moduleKey picks the DMS module that serves this device among those of the
        // same module number.
        Forward(msg, kModuleDms, server.moduleKey, target);
        return kBusOk;
    }
    const int result = RunOnRecorder(msg, target);
    // The recorder's result travels in the answer. The return value just says that the request was
    // dealt with, so it is kBusOk even when the recorder refused.
    Answer(msg, result);
    return kBusOk;
}

int CPTZProcessor::RunOnRecorder(const LogicMsg& msg, const DeviceTarget& target) {
    const LogicMsgBody& b = msg.body;
    const PtzView words(b);
    CDeviceVisitor* visitor = nullptr;
    // Uses the default VisitorLogin, so a device whose maker code is not 0 works here just when
    // the table already has its visitor; otherwise the request is answered with
    // kVisitorLoginFailed.
    if (int error = GetDeviceVisitor(&visitor, target.deviceId, Store())) {
        return error;
    }
    int done = 0;
    switch (b.code) {
        case kCodePtzMove:
        case kCodePtzLens:
            done = visitor->PTZControl(target.channel, PtzApiToDeviceCode(words.Command()),
                                       static_cast<int>(words.StopFlag()), words.Speed());
            break;
        case kCodeGotoPreset:
            done =
                visitor->PTZControlEx(target.channel, kRecorderGotoPreset, words.Preset(), 0, 0, 0);
            break;
        case kCodePresetAction:
            // Action 2 sends code 17 (set) and any other action sends 18 (clear), both with the
            // preset number.
            done = visitor->PTZControlEx(target.channel,
                                         words.PresetAction() == kPresetActionSet
                                             ? kRecorderSetPreset
                                             : kRecorderClearPreset,
                                         words.Preset(), 0, 0, 0);
            break;
        case kCodeServerCruise:
            // A nonzero switch word sends code 24 and zero sends 25; the two remaining arguments
            // are unused for a switch and stay 0.
            done = visitor->PTZControl(
                target.channel, words.SwitchWord() != 0 ? kRecorderSwitchOn : kRecorderSwitchOff, 0,
                0);
            break;
        // The codes that reach DeviceRequest each have a case above. One added there without a
        // case here would leave done at 0 and be answered with kBusFailed.
        default:
            break;
    }
    // Gives back the reference from GetDeviceVisitor. The cases must leave the switch by break,
    // not return, or the visitor would stay referenced.
    visitor->Release();
    // The visitor's calls return nonzero for success, the reverse of the bus codes.
    return done ? kBusOk : kBusFailed;
}

// Sends a copy of the request to a server, with the device id and channel index that the target
// was resolved to. The CMS and DMS messages keep the channel in different words, hence the two
// setters.
void CPTZProcessor::Forward(const LogicMsg& msg, int32_t module, int64_t key,
                            const DeviceTarget& target) {
    LogicMsg forward = msg;
    forward.body.kind = kLogicRequest;
    PtzView words(forward.body);
    words.SetDeviceId(target.deviceId.c_str());
    if (module == kModuleCms) {
        words.SetCmsChannel(target.channel);
    } else {
        words.SetDmsChannel(target.channel);
    }
    // Saves the untouched request, not the copy, so that OnResponse can address the reply to the
    // original sender and read the caller's own words.
    forward.body.contextId = PushContext(msg);
    // The server's answer returns to the source, so the copy names this processor instead of the
    // original sender.
    forward.src.module = kModulePtz;
    forward.src.key = 0;
    forward.dst.module = module;
    forward.dst.key = key;
    Send(forward);
}

int CPTZProcessor::OnResponse(const LogicMsg& response, const LogicMsg& request) {
    LogicMsg origin;
    // Without a saved context nobody can be answered, so the response is just dropped.
    if (PopContext(response.body.contextId, &origin) == 0) {
        if (response.src.module == kModuleCms) {
            OnCmsAnswer(response, origin);
        } else {
            OnDmsAnswer(response, request, origin);
        }
    }
    // Comes last because both handlers read the message object without taking a reference.
    DropMsg(response);  // releases the server's answer object
    return 0;
}

// Stores the presets or cruises the CMS delivered before replying, so that a caller told of
// success finds them in the store.
void CPTZProcessor::OnCmsAnswer(const LogicMsg& answer, const LogicMsg& origin) {
    int32_t result = answer.body.result;
    const std::string channel = PtzView(origin.body).TargetId();
    if (result == kBusOk && origin.body.code == kCodeLoadPresets) {
        if (auto* points = dynamic_cast<CYQCUQueryPointResponse*>(answer.body.message)) {
            std::vector<PresetRecord> presets;
            // The count comes from the server, so it is capped at the array size; a negative value
            // runs the loop zero times.
            const int count = std::min<int>(points->count, CYQCUQueryPointResponse::kMaxRecords);
            for (int i = 0; i < count; ++i) {
                PresetRecord preset;
                // Copies the raw record, so PresetRecord has to stay plain data laid out like the
                // server's record. The number and the name's terminator are then set separately.
                memcpy(&preset, points->records[i], sizeof preset);
                preset.number = points->records[i][0];  // keyed by the first byte
                preset.name[sizeof preset.name - 1] = '\0';
                presets.push_back(preset);
            }
            Store().SetPresets(channel, presets);
        }
    } else if (origin.body.code == kCodeLoadCruises) {
        // Called for failed loads too, since one kind of failure means an empty list and becomes
        // kBusOk.
        result = TakeCruises(answer, origin, channel);
    }
    LogicMsg reply;
    MakeResponseMsg(&reply, origin, result);
    // The status word explains a failure, so it is passed on just then.
    if (result != kBusOk) {
        AnswerView(reply.body).SetStatusWord(AnswerView(answer.body).StatusWord());
    }
    Send(reply);
}

int32_t CPTZProcessor::TakeCruises(const LogicMsg& answer, const LogicMsg& origin,
                                   const std::string& channel) {
    auto list = std::make_unique<XMLCruiseConfigParser>();
    const LogicMsgBody& b = answer.body;
    if (b.result == kBusHttpStatus && AnswerView(b).StatusWord() == kLoginErrorNoSuchFile) {
        // The camera has no cruise document on the server yet: it has no cruises.
    } else if (b.result != kBusOk) {
        return b.result;
    } else if (auto* cruises = dynamic_cast<CYQCULoadCruiseResponse*>(b.message)) {
        // Terminated in place before parsing, as the text may fill the buffer. An empty text skips
        // the parser and counts as an empty list.
        cruises->xml[sizeof cruises->xml - 1] = '\0';
        if (cruises->xml[0] != '\0' && list->Parse(cruises->xml) != 0) {
            return kBusFailed;  // unreadable: the store keeps what it has
        }
    } else {
        return kBusFailed;
    }
    // The ticket was issued with the original request, so it is read from there and not from the
    // answer.
    Store().PutLoadedCruiseList(channel, PtzView(origin.body).CruiseTicket(), std::move(list));
    return kBusOk;
}

// Passes the server's result on. A refusal because another user holds the camera (524) also
// carries that user's name and level.
void CPTZProcessor::OnDmsAnswer(const LogicMsg& answer, const LogicMsg& forwarded,
                                const LogicMsg& origin) {
    const int32_t result = answer.body.result;
    LogicMsg reply;
    MakeResponseMsg(&reply, origin, result);
    const char* holder = nullptr;
    uint32_t level = 0;
    if (result != kBusOk) {
        PtzView words(reply.body);
        const int32_t word = AnswerView(answer.body).StatusWord();
        AnswerView(reply.body).SetStatusWord(word);
        if (word == kHeldByOther && Holder(answer.body, &holder, &level)) {
            // Takes at most 63 characters, so a name without a terminator is not read past that
            // length.
            words.SetHolder(std::string(holder, strnlen(holder, 63)).c_str(),
                            static_cast<int32_t>(level));
            // The channel is looked up from the forwarded copy, because Forward wrote the resolved
            // device id and DMS channel there and not into the original. A failed lookup leaves
            // the holder's channel name unset.
            if (origin.body.code == kCodeGotoPreset) {
                const PtzView sent(forwarded.body);
                char channelName[32] = {};
                if (GetChannelNameByIndex(channelName, sent.DeviceId(), Store(),
                                          sent.DmsChannel()) == 0) {
                    words.SetHolderChannelName(channelName);
                }
            }
        }
    }
    Send(reply);
}

void CPTZProcessor::Answer(const LogicMsg& request, int32_t result) {
    LogicMsg response;
    MakeResponseMsg(&response, request, result);
    Send(response);
}

std::unique_ptr<CProcessorBase> CreatePtzProcessor(int module, CLogicMdl* core) {
    if (module != kModulePtz) {
        return nullptr;
    }
    return std::make_unique<CPTZProcessor>(core);
}
