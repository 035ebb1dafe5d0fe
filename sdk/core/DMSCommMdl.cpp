/*
 * Connects to a device management server on request 1802 and turns its answer into a bus reply.
 * Connect opens the socket and sends the connect message tied to the bus request; HandleAnswer
 * later finds that request again by the message's sequence number and replies to it. The session
 * from a successful answer is kept in the module.
 */
#include "sdk/core/DMSCommMdl.h"

#include <cstdio>

#include "sdk/core/DataStoreRecords.h"
#include "sdk/core/FieldText.h"
#include "sdk/core/LogicMdl.h"
#include "sdk/protocol/CYQDmsMessages.h"
#include "sdk/protocol/TPTCPClient.h"

CDMSCommMdl::CDMSCommMdl(int64_t key, CLogicMdl* logic, const DeviceServerRecord& server)
    : CProcessorBase(logic, kParticipant), CServerCommMdlBase(key, logic) {
    CreateClient();
    CopyField(m_host, server.address);
    m_port = server.port;
}

// The thread must end while the object is still whole, since it calls the overrides of this class.
CDMSCommMdl::~CDMSCommMdl() {
    Stop();
}

int CDMSCommMdl::Run() {
    return RunOnce(*this);
}

int CDMSCommMdl::Post(const LogicMsg& msg) {
    CProcessorBase::Post(msg);
    // Queuing alone is not enough: the module's thread may be waiting and has to be woken to see
    // the message.
    Wake();
    return 0;
}

int CDMSCommMdl::OnRequest(const LogicMsg& msg) {
    if (msg.body.code == 1802) {
        return Connect(msg);
    }
    DropMsg(msg);
    return kBusNotHandled;
}

int CDMSCommMdl::Connect(const LogicMsg& msg) {
    const LogicMsgBody& b = msg.body;
    m_token = static_cast<uint32_t>(b.W64(4));
    m_userId = static_cast<uint32_t>(b.W64(6));
    char address[64];
    bool connected =
        ResolveIPv4(b.textA, address, sizeof address) && ConnectTo(address, b.w[0]) >= 0;
    // The second address and port are tried when the first name does not resolve or its connection
    // fails.
    if (!connected) {
        connected =
            ResolveIPv4(b.textB, address, sizeof address) && ConnectTo(address, b.w[1]) >= 0;
    }
    if (!connected) {
        return kBusUnreachable;
    }
    auto* connect = new CYQCUConnectToDMSRequest;
    // This reference keeps the message valid until Release below, whether or not the send
    // succeeds.
    connect->AddRef();
    CopyField(connect->host, Host());
    connect->port = static_cast<uint32_t>(Port());
    connect->sequence = static_cast<uint32_t>(NextRequestId());
    connect->clientid = m_userId;
    connect->token = m_token;
    const int result = SendForRequest(*this, *this, connect, msg);
    connect->Release();
    return result;
}

int CDMSCommMdl::OnCmd(int, int, CYQMessage* msg) {
    if (msg->GetKind() == 2) {
        HandleAnswer(msg);
    }
    return 0;
}

int CDMSCommMdl::OnLargeCmd(int, int, CYQMessage*, const char*) {
    return 0;
}

void CDMSCommMdl::HandleAnswer(CYQMessage* msg) {
    LogicMsg request;
    if (!TakeRequestOfAnswer(*this, msg->sequence, &request)) {
        return;
    }
    LogicMsg reply;
    MakeResponseMsg(&reply, request, kBusOk);
    const int status = static_cast<const CYQMessageResponse*>(msg)->statusCode;
    // A status of 403, say, gives kBusHttpStatus with 403 in w[0]; 200 to 299 leaves kBusOk.
    if (status < 200 || status > 299) {
        reply.body.result = kBusHttpStatus;
        reply.body.w[0] = status;
    } else if (auto* connected = dynamic_cast<CYQCUConnectToDMSResponse*>(msg)) {
        m_session = connected->session;
    }
    Send(reply);
}
