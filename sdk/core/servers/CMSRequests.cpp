// The CMS module's request path: the login request, the common send and answer steps, and the
// rows of the session, file and data-block operations.

#include <string.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/CmsCodes.h"
#include "sdk/core/bus/CmsDataView.h"
#include "sdk/core/bus/CmsDeviceView.h"
#include "sdk/core/bus/LiveCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/LoginCodes.h"
#include "sdk/core/bus/LoginCredentials.h"
#include "sdk/core/bus/PlaybackCodes.h"
#include "sdk/core/bus/TalkCodes.h"
#include "sdk/core/servers/AddressHelpers.h"
#include "sdk/core/servers/CMSRows.h"
#include "sdk/core/servers/ReLoginThread.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/protocol/base/FieldText.h"
#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "sdk/protocol/messages/CYQOperationTable.h"

namespace {

// Operations whose answers nobody waits for.
bool IsUnansweredOperation(int32_t operation) {
    switch (operation) {
        case CYQOP_cuLogout:
        case CYQOP_cuHeartbeat:
        case CYQOP_cuStopVideo:
        case CYQOP_cuStopPlayBack:
        case CYQOP_cuCancelGrant:
        case CYQOP_cuStopTalk:
            return true;
        default:
            return false;
    }
}

// Requests whose answers change the module whenever they come, also after their caller gave
// up: the password change is the only place the stored password (and so every automatic
// re-login) follows the server. Their kept copies live the bus lifetime, not the caller's wait.
bool AnswerOutlivesTheCall(int32_t code) {
    return code == kCmsChangePassword;
}

// Requests whose answer grants a media stream that runs until it is stopped: a grant that comes
// after its requester gave up must still reach the requester, which stops it, so their kept
// copies outlive the requester's entry.
bool GrantsAStream(int32_t code) {
    return code == kCmsRequestVideo || code == kCmsStartTalk || code == kCmsStartPlayback;
}

}  // namespace

// ---- the module's entry points ----

int CCMSCommMdl::OnRequest(const LogicMsg& msg) {
    if (msg.body.code == kCmsLogin) {
        const int result = HandleLogin(msg);
        DropMsg(msg);  // the credentials it carried are wiped with their block
        return result;
    }
    const CmsRows::Row* row = CmsRows::Find(msg.body.code);
    if (!row) {
        DropMsg(msg);
        return kBusNotHandled;
    }
    const int result = CmsRows::Send(*this, *row, msg);
    DropMsg(msg);  // a payload the request carried has been read
    return result;
}

int CCMSCommMdl::HandleLogin(const LogicMsg& msg) {
    const LoginView asked(msg.body);
    // cuLogin carries no session and no user id: what an earlier login (or a late answer to
    // one that gave up) left here belongs to no session of this login.
    m_userId = 0;
    m_session = 0;
    if (asked.Kind() == kLoginNew) {
        char host[64];
        fieldtext::CutToFit(host, asked.ServerAddress());
        if (!ResolveIPv4(host, host, sizeof host)) {
            return kBusUnreachable;
        }
        fieldtext::CutToFit(m_host, host);
        m_port = asked.Port();
        auto* given = dynamic_cast<CLoginCredentialsBlock*>(msg.body.message);
        m_credentials = given ? std::move(given->credentials) : LoginCredentials();
        // A new session: what the old one had running goes with it, and the states it read (a
        // re-login keeps them until its own answers replace them).
        Store().ClearStates();
        if (m_relogin) {
            m_relogin->Stop();
        }
        ++m_connection;
        m_pendingGrants.clear();
        m_sentGrants.clear();
        Store().ClearDeviceServers();
        m_logic->ClearDMS();
        CreateClient();  // the old client's timers went with it
        m_heartbeatTimer = m_grantTimer = m_reconnectTimer = -1;
        if (ConnectTo(host, asked.Port()) < 0) {
            return kBusUnreachable;
        }
    } else if (!m_client || !IsConnected()) {
        return kBusUnreachable;
    }
    CDataStore& store = Store();
    store.ClearOrganization();
    store.ClearOrganizationPieces();

    auto* login = NewCmsMessage<CYQCULoginRequest>();
    fieldtext::CutToFit(login->username, m_credentials.User());
    fieldtext::CutToFit(login->password, m_credentials.Password());
    fieldtext::CutToFit(login->host, Host());
    login->port = static_cast<uint32_t>(Port());
    login->sequence = static_cast<uint32_t>(NextRequestId());
    LogicMsg kept = msg;  // without the credentials, which go when the request is dropped
    kept.body.message = nullptr;
    const int result = SendForRequest(*this, *this, login, kept);
    explicit_bzero(login->password, sizeof login->password);
    login->Release();
    return result;
}

void CCMSCommMdl::HandleAnswer(CYQMessage* msg, const char* body, int length) {
    if (IsUnansweredOperation(msg->operation)) {
        return;
    }
    LogicMsg request;
    if (!TakeRequestOfAnswer(*this, msg->sequence, &request)) {
        GiveBackLateGrant(msg);
        return;
    }
    LogicMsg reply;
    MakeResponseMsg(&reply, request, kBusOk);
    const int status = static_cast<const CYQMessageResponse*>(msg)->statusCode;
    const CmsRows::Row* row = CmsRows::Find(request.body.code);
    if (status < 200 || status > 299) {
        reply.body.result = kBusHttpStatus;
        AnswerView(reply.body).SetStatusWord(status);
    } else if (row) {
        reply.body.result = row->answer(*this, request, *msg, body, length, &reply.body);
        if (reply.body.result == CmsRows::kDropAnswer) {
            DropMsg(reply);
            DropMsg(request);
            return;
        }
    } else if (request.body.code == kCmsLogin) {
        auto* answer = dynamic_cast<CYQCULoginResponse*>(msg);
        if (answer) {
            OnLoginAnswer(answer->id, answer->session, answer->expires);
        } else {
            reply.body.result = kBusNotParsable;
        }
    }
    DropMsg(request);  // what the request was kept with (the new password of a change)
    Send(reply);
}

// ---- the common steps ----

const CmsRows::Row* CmsRows::Find(int32_t code) {
    for (int i = 0; i < kSessionRowCount; ++i) {
        if (kSessionRows[i].code == code) {
            return &kSessionRows[i];
        }
    }
    for (int i = 0; i < kMediaRowCount; ++i) {
        if (kMediaRows[i].code == code) {
            return &kMediaRows[i];
        }
    }
    return nullptr;
}

int CmsRows::Send(CCMSCommMdl& cms, const Row& row, const LogicMsg& request) {
    CmsOutgoing out;
    const int built = row.build(cms, request, &out);
    out.withAddress = true;
    LogicMsg kept = request;
    if (AnswerOutlivesTheCall(row.code)) {
        kept.body.deadlineMs = 0;
    } else if (GrantsAStream(row.code)) {
        kept.body.deadlineMs = cms.Now() + Timeouts().mediaGrantKeepMs;
    }
    return SendRowOperation(cms, cms, built, out, kept);
}

int CmsRows::AnswerObject(CCMSCommMdl&, const LogicMsg&, CYQMessage& answer, const char*, int,
                          LogicMsgBody* reply) {
    answer.AddRef();
    reply->message = &answer;
    return kBusOk;
}

int CmsRows::AnswerStatus(CCMSCommMdl&, const LogicMsg&, CYQMessage& answer, const char*, int,
                          LogicMsgBody* reply) {
    AnswerView(*reply).SetStatusWord(answer.Http().GetMessageKind() == kMessageResponse
                                         ? static_cast<CYQMessageResponse&>(answer).statusCode
                                         : 0);
    return kBusOk;
}

void CmsRows::SetPassword(CCMSCommMdl& cms, const char* password) {
    cms.m_credentials.SetPassword(password);
}

// ---- session, file and data-block rows ----

namespace {

using Row = CmsRows::Row;

CYQCUGetFileRequest* NewGetFile(CCMSCommMdl& cms, uint32_t type, const char* name) {
    auto* get = NewCmsMessage<CYQCUGetFileRequest>();
    get->id = CmsRows::UserId(cms);
    get->type = type;
    fieldtext::CutToFit(get->filename, name);
    return get;
}

int BuildGetFile(CCMSCommMdl& cms, const LogicMsg&, CmsOutgoing* out) {
    out->msg = NewGetFile(cms, 0, "");
    return kBusOk;
}

int BuildUserGroups(CCMSCommMdl& cms, const LogicMsg&, CmsOutgoing* out) {
    auto* get = NewCmsMessage<CYQCUGetUsergroupRequest>();
    get->id = CmsRows::UserId(cms);
    out->msg = get;
    return kBusOk;
}

int AnswerUserGroups(CCMSCommMdl& cms, const LogicMsg&, CYQMessage& answer, const char*, int,
                     LogicMsgBody*) {
    auto* groups = dynamic_cast<CYQCUGetUsergroupResponse*>(&answer);
    if (!groups) {
        return kBusNotParsable;
    }
    CmsRows::Store(cms).SetServerList(static_cast<int32_t>(groups->groups), groups->groupid);
    return kBusOk;
}

int BuildOrganisation(CCMSCommMdl& cms, const LogicMsg& request, CmsOutgoing* out) {
    char name[16];
    snprintf(name, sizeof name, "%d", LoginView(request.body).ServerId());
    out->msg = NewGetFile(cms, 1, name);
    return kBusOk;
}

// The text is read where it arrived when a zero ends it there (every large answer), else from a
// terminated copy.
int AnswerOrganisation(CCMSCommMdl& cms, const LogicMsg& request, CYQMessage&, const char* body,
                       int length, LogicMsgBody*) {
    if (!body || length <= 0) {
        return kBusNotParsable;
    }
    std::string copy;
    const char* text = body;
    if (body[length] != '\0') {
        copy.assign(body, static_cast<size_t>(length));
        text = copy.c_str();
    }
    auto piece = std::make_unique<CYQOrganization>(OrgDialect::kSdk);
    if (piece->Parse(text) != 0) {
        return kBusNotParsable;
    }
    CmsRows::Store(cms).AddServerOrganization(
        static_cast<uint32_t>(LoginView(request.body).ServerId()), std::move(piece), length);
    return kBusOk;
}

int BuildUserData(CCMSCommMdl& cms, const LogicMsg&, CmsOutgoing* out) {
    out->msg = NewGetFile(cms, 4, "");
    return kBusOk;
}

int AnswerUserData(CCMSCommMdl& cms, const LogicMsg& request, CYQMessage&, const char* body,
                   int length, LogicMsgBody*) {
    if ((!body || length <= 0) && LoginView(request.body).ReplacesKept()) {
        CmsRows::Store(cms).ClearDataBlob(1);
    }
    CmsRows::Store(cms).SetDataBlob(1, body, length);
    return kBusOk;
}

// A held block longer than the upload takes is refused unsent: sent empty, it would wipe the
// server's copy of the user's data.
int BuildUploadUserData(CCMSCommMdl& cms, const LogicMsg&, CmsOutgoing* out) {
    constexpr size_t kMaxUserData = 1048576;
    const std::string data = CmsRows::Store(cms).PeekDataBlob(1);
    if (data.size() > kMaxUserData) {
        return kBusFailed;
    }
    auto* upload = NewCmsMessage<CYQCUUploadMonitorRequest>();
    upload->id = CmsRows::UserId(cms);
    out->msg = upload;
    if (upload->SetData(static_cast<int>(data.size()), data.data()) != 0 ||
        upload->BuildBody() != 0) {
        return kBusNotEncodable;
    }
    out->largeBody = upload->GetLargeBody();
    out->largeLength = upload->GetLargeBodyLength();
    return kBusOk;
}

// The configuration block a data-block name selects: the name after the first '-' (within the
// first 16 characters); 0 for none.
int BlobTypeOfName(const char* text) {
    static const struct {
        const char* name;
        int type;
    } kBlobs[] = {
        {"global.xml", 3}, {"enable.xml", 4}, {"link.xml", 5}, {"nvrscreenLayout.xml", 6}};
    const char* dash = static_cast<const char*>(memchr(text, '-', strnlen(text, 16)));
    if (!dash) {
        return 0;
    }
    for (const auto& blob : kBlobs) {
        if (strcmp(dash + 1, blob.name) == 0) {
            return blob.type;
        }
    }
    return 0;
}

int BuildLoadData(CCMSCommMdl& cms, const LogicMsg& request, CmsOutgoing* out) {
    auto* load = NewCmsMessage<CYQCULoadDataRequest>();
    load->clientid = CmsRows::UserId(cms);
    fieldtext::CutToFit(load->filename, LoginView(request.body).ConfigFile());
    out->msg = load;
    return kBusOk;
}

int AnswerLoadData(CCMSCommMdl& cms, const LogicMsg& request, CYQMessage& answer, const char* body,
                   int length, LogicMsgBody*) {
    auto* data = dynamic_cast<CYQCULoadDataResponse*>(&answer);
    if (!data || data->ParseBody(body, length) != 0) {
        return kBusNotParsable;
    }
    const int type = BlobTypeOfName(LoginView(request.body).ConfigFile());
    const char* xml = data->GetXml();
    if (type != 0 && xml[0] != '\0') {
        CmsRows::Store(cms).SetDataBlob(type, xml, static_cast<int>(strlen(xml)));
    } else if (type != 0 && LoginView(request.body).ReplacesKept()) {
        CmsRows::Store(cms).ClearDataBlob(type);
    }
    return kBusOk;
}

int BuildSaveData(CCMSCommMdl& cms, const LogicMsg& request, CmsOutgoing* out) {
    CDataStore& store = CmsRows::Store(cms);
    const CmsDataView file(request.body);
    const int type = file.BlockType();
    if (store.GetDataBlob(0, type, nullptr) <= 0) {
        return kBusFailed;
    }
    const std::string data = store.PeekDataBlob(type);
    auto* save = NewCmsMessage<CYQCUSaveDataRequest>();
    save->clientid = CmsRows::UserId(cms);
    fieldtext::CutToFit(save->filename, file.FileName());
    out->msg = save;
    if (save->SetData(static_cast<int>(data.size()), data.data()) != 0 || save->BuildBody() != 0) {
        return kBusNotEncodable;
    }
    out->largeBody = save->GetLargeBody();
    out->largeLength = save->GetLargeBodyLength();
    return kBusOk;
}

int BuildDeviceStatus(CCMSCommMdl&, const LogicMsg& request, CmsOutgoing* out) {
    const CmsDeviceView asked(request.body);
    auto* get = NewCmsMessage<CYQCUGetDeviceStatusRequest>();
    fieldtext::CutToFit(get->id, asked.Id());
    get->type = static_cast<uint32_t>(asked.StatusKind());
    out->msg = get;
    return kBusOk;
}

int AnswerDeviceStatus(CCMSCommMdl& cms, const LogicMsg& request, CYQMessage& answer, const char*,
                       int, LogicMsgBody* reply) {
    auto* status = dynamic_cast<CYQCUGetDeviceStatusResponse*>(&answer);
    if (!status) {
        return kBusNotParsable;
    }
    CDataStore& store = CmsRows::Store(cms);
    const CmsDeviceView asked(request.body);
    const std::string id = asked.Id();
    switch (asked.StatusKind()) {
        case kCmsStatusOfServer:  // a server's word is answered, not kept
            break;
        case kCmsStatusOfDecoder:
            store.SetDecoderStatus(id, status->status);
            break;
        default:
            store.SetDeviceStatus(id, status->status);
            break;
    }
    AnswerView(*reply).SetStatusWord(status->status);
    return kBusOk;
}

// The channel flags of one right code.
void CopyRightChannels(const CYQRights& rights, int code, uint8_t (&out)[32]) {
    for (int channel = 1; channel <= 32; ++channel) {
        out[channel - 1] = rights.HasChannel(code, channel) ? 1 : 0;
    }
}

int BuildDeviceGrant(CCMSCommMdl& cms, const LogicMsg& request, CmsOutgoing* out) {
    CDataStore& store = CmsRows::Store(cms);
    // The device record carries a node of the organisation: read both under the organisation
    // lock, so a reload cannot free the node between the copy and its use.
    std::lock_guard<std::recursive_mutex> lock(store.OrganizationLock());
    DeviceRecord device;
    if (store.GetDevice(CmsDeviceView(request.body).Id(), &device) != 0) {
        return kBusFailed;
    }
    auto* grant = NewCmsMessage<CYQCUDeviceGrantRequest>();
    grant->clientid = CmsRows::UserId(cms);
    fieldtext::CutToFit(grant->id, device.id);
    grant->level = static_cast<uint8_t>(store.Organization().grade & 0xff);
    if (device.node) {
        // Video is the live right, PTZ 9003, configuration 9004, alarms 9007.
        const CYQRights& rights = device.node->rights;
        grant->videoRight = rights.Has(9001) ? 1 : 0;
        grant->ptzRight = rights.Has(9003) ? 1 : 0;
        grant->configRight = rights.Has(9004) ? 1 : 0;
        grant->alarmRight = rights.Has(9007) ? 1 : 0;
        CopyRightChannels(rights, 9001, grant->videoChannel);
        CopyRightChannels(rights, 9003, grant->ptzChannel);
        CopyRightChannels(rights, 9007, grant->alarmChannel);
    }
    grant->statusRight = 1;
    grant->diskspace = 1;
    grant->diskfailed = 1;
    out->msg = grant;
    return kBusOk;
}

// The passwords of a change request's block (empty ones when it carries none).
const LoginCredentials& PasswordsOf(const LogicMsg& request) {
    static const LoginCredentials kNone;
    const auto* block = dynamic_cast<const CLoginCredentialsBlock*>(request.body.message);
    return block ? block->credentials : kNone;
}

// The wire message holds both passwords until its row is written and it is released (it wipes
// them then); the request is kept with a block of the new password alone, for the answer. A
// change without its block is refused: sent, it would set an empty password on the server and
// for every re-login.
int BuildChangePassword(CCMSCommMdl& cms, const LogicMsg& request, CmsOutgoing* out) {
    if (dynamic_cast<const CLoginCredentialsBlock*>(request.body.message) == nullptr) {
        return kBusFailed;
    }
    const LoginCredentials& given = PasswordsOf(request);
    auto* change = NewCmsMessage<CYQCUChangePasswordRequest>();
    change->unitId = CmsRows::UserId(cms);
    fieldtext::CutToFit(change->oldpassword, passwordchange::OldPassword(given));
    fieldtext::CutToFit(change->newpassword, passwordchange::NewPassword(given));
    out->msg = change;
    out->keep = new CLoginCredentialsBlock(
        passwordchange::Make(nullptr, passwordchange::NewPassword(given)));
    out->keep->AddRef();
    return kBusOk;
}

int AnswerChangePassword(CCMSCommMdl& cms, const LogicMsg& request, CYQMessage&, const char*, int,
                         LogicMsgBody*) {
    CmsRows::SetPassword(cms, passwordchange::NewPassword(PasswordsOf(request)));
    return kBusOk;
}

int BuildEmap(CCMSCommMdl& cms, const LogicMsg&, CmsOutgoing* out) {
    CDataStore& store = CmsRows::Store(cms);
    char name[16];
    {
        std::lock_guard<std::recursive_mutex> lock(store.OrganizationLock());
        const CYQDepartment* first = store.Organization().GetFirstDepartment();
        if (!first) {
            return kCmsNoOrganization;
        }
        snprintf(name, sizeof name, "%d", static_cast<int>(first->id));
    }
    out->msg = NewGetFile(cms, 3, name);
    return kBusOk;
}

int AnswerEmap(CCMSCommMdl& cms, const LogicMsg&, CYQMessage&, const char* body, int length,
               LogicMsgBody*) {
    if (body && length > 0) {
        CmsRows::Store(cms).SetDataBlob(2, body, length);
    }
    return kBusOk;
}

int BuildNamedFile(CCMSCommMdl& cms, const LogicMsg& request, CmsOutgoing* out) {
    const char* name = CmsDeviceView(request.body).FileName();
    if (name[0] == '\0') {
        return kBusFailed;
    }
    out->msg = NewGetFile(cms, 5, name);
    return kBusOk;
}

int BuildQueryFile(CCMSCommMdl& cms, const LogicMsg&, CmsOutgoing* out) {
    auto* query = NewCmsMessage<CYQCUQueryFileRequest>();
    query->id = CmsRows::UserId(cms);
    out->msg = query;
    return kBusOk;
}

// The file-server addresses: nothing of the client uses them, so nothing is kept of them (no
// file is written into the host's current folder).
int AnswerQueryFile(CCMSCommMdl&, const LogicMsg&, CYQMessage& answer, const char*, int,
                    LogicMsgBody*) {
    return dynamic_cast<CYQCUQueryFileResponse*>(&answer) ? kBusOk : kBusNotParsable;
}

}  // namespace

const CmsRows::Row CmsRows::kSessionRows[] = {
    {kCmsGetFile, BuildGetFile, AnswerOk},
    {kCmsGetUserData, BuildUserGroups, AnswerUserGroups},
    {kCmsGetOrganization, BuildOrganisation, AnswerOrganisation},
    {kCmsGetUserBlock, BuildUserData, AnswerUserData},
    {kCmsSaveUserData, BuildUploadUserData, AnswerOk},
    {kCmsGetConfigFile, BuildLoadData, AnswerLoadData},
    {kCmsSaveDataFile, BuildSaveData, AnswerOk},
    {kCmsDeviceStatus, BuildDeviceStatus, AnswerDeviceStatus},
    {kCmsDeviceGrant, BuildDeviceGrant, AnswerObject},
    {kCmsChangePassword, BuildChangePassword, AnswerChangePassword},
    {kCmsGetEmap, BuildEmap, AnswerEmap},
    {kCmsGetNamedFile, BuildNamedFile, AnswerOk},
    {kCmsQueryFileServers, BuildQueryFile, AnswerQueryFile},
};
const int CmsRows::kSessionRowCount = sizeof kSessionRows / sizeof kSessionRows[0];
