// One DMS module: connect on request, send device requests, turn the DMS's pushes into notices.

#include "sdk/core/servers/DMSCommMdl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/DevicePushView.h"
#include "sdk/core/bus/DeviceRequestView.h"
#include "sdk/core/bus/DmsCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/MediaParts.h"
#include "sdk/core/servers/AddressHelpers.h"
#include "sdk/core/servers/DMSRows.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/core/store/DataStoreRecords.h"
#include "sdk/protocol/base/FieldText.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "sdk/protocol/messages/CYQOperationTable.h"
#include "sdk/protocol/tcp/TPTCPClient.h"

namespace {

// Both ends count as success: 200 and 299 pass, 199 and 300 do not.
bool IsOk(int status) {
    return status >= 200 && status <= 299;
}

}  // namespace

CDMSCommMdl::CDMSCommMdl(int64_t key, CLogicMdl* logic, const DeviceServerRecord& server)
    : CProcessorBase(logic, kParticipant), CServerCommMdlBase(key, logic) {
    CreateClient();
    fieldtext::CutToFit(m_host, server.address);
    m_port = server.port;
}

CDMSCommMdl::~CDMSCommMdl() {
    // Stopped here, while the members and overrides of this class still exist. Once the base
    // destructors run, a thread still in Run or HandleAnswer would work on a half-destroyed
    // object.
    Stop();
}

CDataStore& CDMSCommMdl::Store() {
    return m_logic->Store();
}

int CDMSCommMdl::Run() {
    return RunOnce(*this);
}

int CDMSCommMdl::Post(const LogicMsg& msg) {
    // Posted before Wake, so that the woken thread finds the message. The other way round it could
    // wake, see nothing and go back to waiting.
    CProcessorBase::Post(msg);
    Wake();
    return 0;
}

bool CDMSCommMdl::Kill(int unused) {
    CProcessorBase::Kill(unused);
    Wake();
    return true;
}

// Connect requests have no row in the table and are handled apart. Other codes go through
// FindDmsRow, and a code without a row returns kBusNotHandled.
int CDMSCommMdl::OnRequest(const LogicMsg& msg) {
    if (msg.body.code == kDmsConnect) {
        return Connect(msg);
    }
    const DmsRow* row = FindDmsRow(msg.body.code);
    int result = kBusNotHandled;
    if (row) {
        // The direct way needs all three: a row that allows it, a visit type other than 0 and a
        // device id that is not server-only. With visit type 1, kDmsSerialOpen can go direct,
        // while kDmsConfigGet still goes to the DMS because its row says false.
        const bool direct = row->hasDirectPath && Store().visitType.load() != 0 &&
                            !Store().IsServerOnlyDeviceId(DeviceRequestView(msg.body).DeviceId());
        result = direct ? Direct(msg) : SendRow(*row, msg);
    }
    // Must come after SendRow and Direct, since both read the payload or message of the request.
    // BuildReady takes its own reference, so a ready message outlives this drop.
    DropMsg(msg);  // the request's payload or ready message
    return result;
}

int CDMSCommMdl::Connect(const LogicMsg& msg) {
    const DeviceRequestView asked(msg.body);
    m_token = static_cast<uint32_t>(asked.Token());
    m_userId = static_cast<uint32_t>(asked.UserId());
    char address[64];
    // A host that does not resolve skips ConnectTo, and a negative result from ConnectTo is a
    // failure. The second address is tried only when the first failed at either step.
    bool connected = ResolveIPv4(asked.ServerHost(), address, sizeof address) &&
                     ConnectTo(address, asked.ServerPort()) >= 0;
    if (!connected) {
        connected = ResolveIPv4(asked.SecondHost(), address, sizeof address) &&
                    ConnectTo(address, asked.SecondPort()) >= 0;
    }
    if (!connected) {
        return kBusUnreachable;
    }
    auto* connect = new CYQCUConnectToDMSRequest;
    connect->AddRef();
    fieldtext::CutToFit(connect->host, Host());
    connect->port = static_cast<uint32_t>(Port());
    // HandleAnswer finds the waiting request again by the sequence number in the answer.
    connect->sequence = static_cast<uint32_t>(NextRequestId());
    connect->clientid = m_userId;
    connect->token = m_token;
    const int result = SendForRequest(*this, *this, connect, msg);
    // Gives back the reference taken above, whether or not the send worked.
    connect->Release();
    return result;
}

int CDMSCommMdl::SendRow(const DmsRow& row, const LogicMsg& msg) {
    DmsOutgoing out;
    const int built = row.build(*this, msg.body, &out);
    return SendRowOperation(*this, *this, built, out, msg);  // the payload goes in OnRequest
}

// Hands the request to the media layer instead of the DMS. No DMS answer will follow, so a success
// is answered here at once, while a failure is only returned as the result.
int CDMSCommMdl::Direct(const LogicMsg& msg) {
    IMediaParts* media = m_logic->Media();
    // Without the media layer every device is unknown to it.
    const int result =
        media ? media->DirectDeviceRequest(m_logic, ModuleKey(), msg.body) : kBusUnknownDevice;
    if (result != kBusOk) {
        return result;
    }
    LogicMsg reply;
    MakeResponseMsg(&reply, msg, kBusOk);
    Send(reply);
    return kBusOk;
}

void CDMSCommMdl::HandleAnswer(CYQMessage* msg, const char* body, int length) {
    LogicMsg request;
    // An answer that matches no waiting request is dropped without a notice.
    if (!TakeRequestOfAnswer(*this, msg->sequence, &request)) {
        return;
    }
    LogicMsg reply;
    MakeResponseMsg(&reply, request, kBusOk);
    const int status = static_cast<const CYQMessageResponse*>(msg)->statusCode;
    // A status of 404, for example, gives the result kBusHttpStatus with 404 in the status word.
    // The session and the stored configuration then stay as they were.
    if (!IsOk(status)) {
        reply.body.result = kBusHttpStatus;
        AnswerView(reply.body).SetStatusWord(status);
    } else if (auto* connected = dynamic_cast<CYQCUConnectToDMSResponse*>(msg)) {
        m_session = connected->session;
    } else if (msg->operation == CYQOP_cuQueryDevSetting) {
        ConfigAnswer block;
        // An answer without a body still stores an empty block under the request's seq.
        if (body && length > 0) {
            block.bytes.assign(body, body + length);
        }
        // Stored before the reply is sent, so the block is already there when the receiver learns
        // of the result.
        Store().SetConfigAnswer(request.body.seq, std::move(block));
    }
    // Stands outside the status chain, so a refused PTZ request carries its answer message too.
    if (CYQIsPtzFamily(msg->operation)) {
        msg->AddRef();  // the receiver's: it names who holds the camera
        reply.body.message = msg;
    }
    Send(reply);
}

void CDMSCommMdl::Notify(LogicMsg& msg) {
    msg.body.kind = kLogicNotify;
    msg.src.module = kModuleDms;
    msg.src.key = ModuleKey();
    msg.dst.module = kModuleApi;
    Send(msg);
}

void CDMSCommMdl::OnPush(CYQMessage* msg) {
    auto* push = static_cast<CYQMessageRequest*>(msg);
    LogicMsg notice;
    // The view writes into this same body. A code still 0 after the chain means there is nothing
    // to post.
    LogicMsgBody& b = notice.body;
    DevicePushView words(b);
    bool reply = false;
    if (auto* alarm = dynamic_cast<CYQCUAlarmRequest*>(push)) {
        b.code = kNoticeAlarm;
        words.SetAlarm(alarm->channelno, alarm->type, alarm->status, alarm->alarmTime);
        words.SetDeviceId(alarm->id);
    } else if (auto* status = dynamic_cast<CYQCUDeviceStatusRequest*>(push)) {
        reply = true;
        // Only a change is stored and posted. If the store holds 1 and 1 is pushed again, no
        // notice goes out, but the DMS still gets its reply.
        if (status->status != Store().GetDeviceStatus(status->id)) {
            Store().SetDeviceStatus(status->id, status->status);
            b.code = kNoticeDeviceStatus;
            words.SetStatus(status->status, kDeviceStatusOfDevice);
            words.SetDeviceId(status->id);
        }
    } else if (auto* ptz = dynamic_cast<CYQCUPtzNotifyRequest*>(push)) {
        reply = true;
        b.code = kNoticePtz;
        words.SetPtzHolder(ptz->level, ptz->channelno, ptz->clientname);
        words.SetDeviceId(ptz->id);
    } else if (auto* data = dynamic_cast<CYQCUTransPortInfoRequest*>(push)) {
        // The length is what text B really holds, never more than arrived.
        b.code = kNoticeSerialData;
        words.SetTransport(data->type, data->message,
                           std::min<size_t>(data->len, sizeof data->message));
        words.SetDeviceId(data->id);
    } else if (auto* car = dynamic_cast<CYQCUCarInfoRequest*>(push)) {
        b.code = kNoticeUploadData;
        words.SetUpload(static_cast<int32_t>(car->type), car->message,
                        std::min<size_t>(car->len, sizeof car->message));
        words.SetDeviceId(car->id);
    }
    if (b.code != 0) {
        Notify(notice);
    }
    if (reply) {
        // Only device status and PTZ pushes are answered, and only if a reply can be created. The
        // reference keeps the answer alive across SendMessage.
        if (CYQMessageResponse* answer = CreateCYQReply(*push)) {
            answer->AddRef();
            SendMessage(answer);
            answer->Release();
        }
    }
}
