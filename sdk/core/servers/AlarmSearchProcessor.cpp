// Bus module 9: forwards alarm searches and the alarm-output command, and answers the requester.

#include "sdk/core/servers/AlarmSearchProcessor.h"

#include "sdk/core/bus/AlarmSearchCodes.h"
#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/CmsCodes.h"
#include "sdk/core/bus/DmsCodes.h"
#include "sdk/core/store/DataStore.h"

namespace {

// What each request of the module is forwarded as.
struct ForwardRow {
    int32_t code;
    int32_t forwardedCode;
    int32_t module;
};
constexpr ForwardRow kForwardRows[] = {
    {kAlarmSearchQuery, kCmsQueryAlarm, kModuleCms},
    {kAlarmSearchRecords, kCmsRecordsByAlarm, kModuleCms},
    {kAlarmSearchOutput, kDmsAlarmOutput, kModuleDms},
};

// Works in both directions: OnRequest looks up the code as it arrived, and OnResponse looks up the
// code it was forwarded under. A null result means the code has no row.
const ForwardRow* FindRow(int32_t code, bool byForwarded) {
    for (const ForwardRow& row : kForwardRows) {
        if ((byForwarded ? row.forwardedCode : row.code) == code) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

CAlarmSearchProcessor::CAlarmSearchProcessor(CProcessorBase* parent, CDataStore& store)
    : CProcessorBase(parent, kParticipant), m_store(store) {}

CAlarmSearchProcessor::~CAlarmSearchProcessor() {
    Stop();
}

int CAlarmSearchProcessor::OnRequest(const LogicMsg& msg) {
    const ForwardRow* row = FindRow(msg.body.code, false);
    if (!row) {
        DropMsg(msg);
        return kBusNotHandled;
    }
    LogicMsg forward;
    forward.body.code = row->forwardedCode;
    forward.body.kind = kLogicRequest;
    forward.body.deadlineMs = msg.body.deadlineMs;
    forward.src.module = kModuleAlarmSearch;
    forward.dst.module = row->module;
    const AlarmSearchView asked(msg.body);
    AlarmSearchView forwarded(forward.body);
    if (row->module == kModuleDms) {
        DeviceServerRecord server;
        // The device's stored server record supplies the key of its DMS connection. Without a
        // record there is nowhere to forward to, so the request ends here with kBusFailed.
        if (m_store.GetDeviceServer(asked.DeviceId(), &server) != 0) {
            return kBusFailed;
        }
        forward.dst.key = server.moduleKey;
        forwarded.SetOutput(asked.DeviceId(), asked.Output(), asked.Command());
    } else {
        forwarded.SetSearchNumber(asked.SearchNumber());
    }
    // The requester's message is kept under an id that travels in the forwarded request. It must
    // be set before Send, because AnswerOrigin finds the requester again through this id alone.
    forward.body.contextId = PushContext(msg);
    Send(forward);
    return kBusOk;
}

int CAlarmSearchProcessor::OnResponse(const LogicMsg& response, const LogicMsg& request) {
    // The request is the one this module sent, so it carries the forwarded code and is looked up
    // by that column.
    if (FindRow(request.body.code, true)) {
        AnswerOrigin(response, request);
    }
    DropMsg(response);
    return 0;
}

int CAlarmSearchProcessor::OnNotify(const LogicMsg& msg) {
    DropMsg(msg);
    return 0;
}

int CAlarmSearchProcessor::AnswerOrigin(const LogicMsg& response, const LogicMsg& forwarded) {
    LogicMsg origin;
    // Popping takes the kept request out. When it is gone, nobody is left to answer and no message
    // is sent.
    if (PopContext(forwarded.body.contextId, &origin) != 0) {
        return -1;
    }
    LogicMsg answer;
    MakeResponseMsg(&answer, origin, response.body.result);
    // The status word is copied apart from the bus result, so the requester also gets what the
    // server itself reported.
    AnswerView(answer.body).SetStatusWord(AnswerView(response.body).StatusWord());
    Send(answer);
    return 0;
}
