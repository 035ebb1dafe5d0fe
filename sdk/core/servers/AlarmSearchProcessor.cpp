#include "sdk/core/servers/AlarmSearchProcessor.h"

#include "sdk/core/store/DataStore.h"

namespace {

// What each request of the module is forwarded as.
struct ForwardRow {
    int32_t code;
    int32_t forwardedCode;
    int32_t module;
};
constexpr ForwardRow kForwardRows[] = {
    {2302, 1628, kModuleCms},  // alarm search at the CMS (w0: search id)
    {2303, 1629, kModuleCms},  // record search by alarm (w0: search id)
    {2304, 1803, kModuleDms},  // alarm output of a device (w0 output, w1 command, text A device)
};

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
    if (row->module == kModuleDms) {
        DeviceServerRecord server;
        if (m_store.GetDeviceServer(msg.body.textA, &server) != 0) {
            return kBusFailed;
        }
        forward.dst.key = server.moduleKey;
        forward.body.w[1] = msg.body.w[1];
        forward.body.SetTextA(msg.body.textA);
    }
    forward.body.w[0] = msg.body.w[0];
    forward.body.contextId = PushContext(msg);
    Send(forward);
    return 0;
}

int CAlarmSearchProcessor::OnResponse(const LogicMsg& response, const LogicMsg& request) {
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
    if (PopContext(forwarded.body.contextId, &origin) != 0) {
        return -1;
    }
    LogicMsg answer;
    MakeResponseMsg(&answer, origin, response.body.result);
    answer.body.w[0] = response.body.w[0];
    Send(answer);
    return 0;
}
