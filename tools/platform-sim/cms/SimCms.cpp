// The simulated CMS: its scripting for tests, and its answer to each operation it serves.
// It is past 600 lines: the scripting and the answers share the CMS's state and lock; the
// answers are one table, an operation a row.

#include "tools/platform-sim/cms/SimCms.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "sdk/protocol/base/TextHelpers.h"
#include "sdk/protocol/messages/CYQCmsMediaMessages.h"
#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "sdk/protocol/messages/CYQOperationTable.h"
#include "tools/platform-sim/server/SimForm.h"
#include "tools/platform-sim/server/SimReply.h"

namespace {

// A reply of the CMS built for a request, released when it goes out of scope.
class Reply : public SimReply {
public:
    explicit Reply(CYQMessageRequest& request) : SimReply(request, CYQUnitVMS) {}
};

void SetStatus(CYQMessageResponse& reply, int status) {
    SetSimStatus(reply, status);
}

// N is deduced from the array, so the copy is cut to the field and still ends in a zero byte: a
// 16-byte field keeps at most 15 characters. The text is passed as an argument rather than as the
// format, so a percent sign in it is copied as it stands.
template <size_t N>
void Fill(char (&field)[N], const std::string& text) {
    std::snprintf(field, N, "%s", text.c_str());
}

}  // namespace

// OnRequest scans this table from the top and the first matching row wins; an operation without a
// row is answered 501. Refusals and scripted answers are looked up before the table, so they also
// work for operations that have no row.
const CSimCms::HandlerRow CSimCms::kHandlers[] = {
    {CYQOP_cuLogin, &CSimCms::Login},
    {CYQOP_cuLogout, &CSimCms::Logout},
    {CYQOP_cuHeartbeat, &CSimCms::Heartbeat},
    {CYQOP_cuGetUserGroups, &CSimCms::UserGroups},
    {CYQOP_cuGetFile, &CSimCms::GetFile},
    {CYQOP_cuLoadData, &CSimCms::LoadData},
    {CYQOP_cuSaveData, &CSimCms::SaveData},
    {CYQOP_cuUploadMonitorPlay, &CSimCms::UploadUserData},
    {CYQOP_cuDeviceGrant, &CSimCms::DeviceGrant},
    {CYQOP_cuCancelGrant, &CSimCms::CancelGrant},
    {CYQOP_cuGetDeviceStatus, &CSimCms::DeviceStatus},
    {CYQOP_cuQueryFile, &CSimCms::QueryFile},
    {CYQOP_cuChangePassword, &CSimCms::ChangePassword},
    {CYQOP_cuRequestVideo, &CSimCms::RequestVideo},
    {CYQOP_cuStopVideo, &CSimCms::StopVideo},
    {CYQOP_cuStartTalk, &CSimCms::StartTalk},
    {CYQOP_cuStopTalk, &CSimCms::StopTalk},
    {CYQOP_cuQueryPoint, &CSimCms::QueryPoint},
    {CYQOP_cuLoadCruise, &CSimCms::LoadCruise},
    {CYQOP_cuSaveCruise, &CSimCms::SaveCruise},
    {CYQOP_cuGetAllFences, &CSimCms::GetAllFences},
    {CYQOP_cuGetFence, &CSimCms::GetFence},
    {CYQOP_cuModifyFence, &CSimCms::ModifyFence},
    {CYQOP_cuGetFenceInfo, &CSimCms::GetFenceInfo},
    {CYQOP_cuSetFenceInfo, &CSimCms::SetFenceInfo},
    {CYQOP_cuQueryRecord, &CSimCms::QueryRecord},
    {CYQOP_cuStartPlayBack, &CSimCms::StartPlayBack},
    {CYQOP_cuStartTimePlayback, &CSimCms::StartTimePlayback},
    {CYQOP_cuStopPlayBack, &CSimCms::StopPlayBack},
};

// The organisation texts are moved out of the config into shared strings, so that an answer can
// hold on to one while SetOrganisation replaces it.
CSimCms::CSimCms(SimCmsConfig config) : CSimServer("sim-cms"), m_config(std::move(config)) {
    for (auto& organisation : m_config.organisations) {
        m_organisations[organisation.first] =
            std::make_shared<const std::string>(std::move(organisation.second));
    }
    // The strings in this map were moved from and no longer hold usable text; clearing it leaves
    // m_organisations as the only place to look up an organisation.
    m_config.organisations.clear();
}

// Stop has to be called here and not left to the base class: by the time the base destructor runs,
// the members and the overrides OnRequest and OnClosed no longer exist.
CSimCms::~CSimCms() {
    Stop();
}

// Binary mode keeps the bytes, line ends included, as they are in the file. When the file can't be
// opened, the organisation set before stays in place; an empty file is stored as an empty text.
// SetOrganisation takes m_lock itself, so it must not be held here.
bool CSimCms::LoadOrganisationFile(uint32_t serverId, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    SetOrganisation(serverId, text.str());
    return true;
}

// The status waits until a login reaches Login, which uses it once and sets it back to 0. Only one
// is kept, so a second call before that login replaces the first; 0 withdraws it.
void CSimCms::RefuseNextLogin(int status) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_refuseNextLogin = status;
}

// Replaces a refusal still pending for the operation instead of adding to its count. Status 0
// means no refusal to OnRequest, so setting it lets the requests through again.
void CSimCms::RefuseNext(int32_t operation, int status, int count) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_refusals[operation] = GrantRefusal{status, count};
}

// Shares m_refusals with RefuseNext, so for one operation the later of the two calls decides both
// the count and whether the answer has a body.
void CSimCms::RefuseNextWithoutBody(int32_t operation, int status, int count) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_refusals[operation] = GrantRefusal{status, count, true};
}

// Answers are appended here and taken from the front by OnRequest, one per request. The status
// must not be 0, which OnRequest reads as no scripted answer.
void CSimCms::ScriptAnswer(int32_t operation, const std::string& body, int status) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_scripted[operation].emplace_back(status, body);
}

// Kept apart from the refusals by operation: this one is looked up by device id, and only when a
// grant request gets as far as DeviceGrant.
void CSimCms::RefuseGrant(const std::string& deviceId, int status, int count) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_grantRefusals[deviceId] = GrantRefusal{status, count};
}

void CSimCms::SetDeviceStatus(const std::string& deviceId, int status) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_config.deviceStatus[deviceId] = status;
}

// A new string is put in place and the old one is not modified, so an answer that still holds the
// old text goes on sending it unchanged.
void CSimCms::SetOrganisation(uint32_t serverId, const std::string& xml) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_organisations[serverId] = std::make_shared<const std::string>(xml);
}

void CSimCms::SetDataBlock(const std::string& name, const std::string& content) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_config.dataBlocks[name] = content;
}

void CSimCms::SetUserData(const std::string& content) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_config.userData = content;
}

void CSimCms::SetEmap(const std::string& content) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_config.emap = content;
}

void CSimCms::SetExpires(uint32_t seconds) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_config.expires = seconds;
}

// The password is copied before the lock is released, because the found user lies inside m_config.
// An unknown user and an empty password both give an empty string.
std::string CSimCms::Password(const std::string& user) const {
    std::lock_guard<std::mutex> lock(m_lock);
    const SimCmsUser* u = FindUserLocked(user);
    return u ? u->password : std::string();
}

std::string CSimCms::DataBlock(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_config.dataBlocks.find(name);
    return it == m_config.dataBlocks.end() ? std::string() : it->second;
}

std::string CSimCms::UserData() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_config.userData;
}

// Returns a copy made under the lock, so the caller can walk through it while the server thread
// goes on adding sessions. The list getters below do the same.
std::vector<uint32_t> CSimCms::GrantedSessions() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_granted;
}

std::vector<uint32_t> CSimCms::CancelledSessions() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_cancelled;
}

std::vector<uint32_t> CSimCms::LoginSessions() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_loginSessions;
}

std::vector<uint32_t> CSimCms::VideoSessions() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_videos;
}

std::vector<uint32_t> CSimCms::StoppedVideos() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stoppedVideos;
}

std::vector<CSimCms::Talk> CSimCms::Talks() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_talks;
}

std::vector<CSimCms::Talk> CSimCms::StoppedTalks() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stoppedTalks;
}

// Builds a separate message for each logged-in connection and counts the sends that succeed. The
// function given to Call works on this method's locals by reference and the count is read right
// afterwards, so this relies on Call returning only once that function has finished.
int CSimCms::PushFunMessage(int code, uint32_t param1, uint32_t param2, const std::string& msg1,
                            const std::string& msg2) {
    int pushed = 0;
    Call([&] {
        // The connection numbers are copied first so that nothing is sent while m_lock is held;
        // OnClosed needs the same lock, and it changes the map that would otherwise be walked
        // here.
        std::vector<int> targets;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            for (const auto& entry : m_loggedIn) {
                targets.push_back(entry.first);
            }
        }
        for (int connection : targets) {
            auto* push = new CYQCUMessageRequest;
            // Takes this method's own reference, given back by Release after the send; the message
            // must not be touched after that.
            push->AddRef();
            push->unit = CYQUnitVMS;
            // The counter also numbers the messages. A failed send takes its number back, and the
            // next connection gets it: with three connections of which the second fails, the
            // sequences are 1, 2, 2 and the result is 2.
            push->sequence = static_cast<uint32_t>(++pushed);
            Fill(push->host, "127.0.0.1");
            push->port = static_cast<uint32_t>(Port());
            // The message carries the code in 16 bits, so only values from -32768 to 32767 arrive
            // unchanged.
            push->code = static_cast<int16_t>(code);
            push->param1 = param1;
            push->param2 = param2;
            Fill(push->msg1, msg1);
            Fill(push->msg2, msg2);
            if (!SendPush(connection, *push)) {
                --pushed;
            }
            push->Release();
        }
    });
    return pushed;
}

// The caller must hold m_lock and must not use the pointer after releasing it, since it points
// into m_config.users. Names are compared exactly, and the first of several equal names is found.
const SimCmsUser* CSimCms::FindUserLocked(const std::string& name) const {
    for (const SimCmsUser& u : m_config.users) {
        if (u.name == name) {
            return &u;
        }
    }
    return nullptr;
}

// Tries a pending refusal first, then a scripted answer, then the handler table. A refused request
// leaves the scripted answers queued: after RefuseNext with count 2 and one ScriptAnswer for the
// same operation, requests one and two are refused, the third gets the scripted answer and the
// fourth goes to its handler.
void CSimCms::OnRequest(int connection, CYQMessageRequest& request, const char* body, int length) {
    GrantRefusal refusal{0, 0};
    {
        // The lock covers only this lookup. The handlers lock m_lock themselves and it is not
        // recursive, so holding it while calling one would deadlock.
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_refusals.find(request.operation);
        if (it != m_refusals.end()) {
            // Copied before the count goes down, because the last use erases the entry. A count of
            // 2 goes to 1 and then to 0, where it is erased; a negative count doesn't reach 0 by
            // counting down, so its refusal stays until it is replaced.
            refusal = it->second;
            if (--it->second.remaining == 0) {
                m_refusals.erase(it);
            }
        }
    }
    if (refusal.status != 0 && refusal.withoutBody) {
        Reply reply(request);
        if (reply.get()) {
            SetStatus(*reply.get(), refusal.status);
            SendHeadOnly(connection, *reply.get());
        }
        return;
    }
    if (refusal.status != 0) {
        Answer(connection, request, refusal.status);
        return;
    }
    std::pair<int, std::string> scripted{0, {}};
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_scripted.find(request.operation);
        // A queue that has been used up stays in the map as an empty vector, so finding the
        // operation is not enough.
        if (it != m_scripted.end() && !it->second.empty()) {
            scripted = std::move(it->second.front());
            it->second.erase(it->second.begin());
        }
    }
    // Status 0 is the starting value and means that nothing was taken from the queue.
    if (scripted.first != 0) {
        AnswerRaw(connection, request, scripted.first, scripted.second);
        return;
    }
    for (const HandlerRow& row : kHandlers) {
        if (row.operation == request.operation) {
            (this->*row.handler)(connection, request, body, length);
            return;
        }
    }
    // 501 is HTTP's Not Implemented.
    Answer(connection, request, 501);
}

// Forgets the login so that PushFunMessage no longer addresses the closed connection. Erasing does
// nothing for a connection that had not logged in or had already logged out.
void CSimCms::OnClosed(int connection) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_loggedIn.erase(connection);
}

// Sends the reply made for the request with only its status set; the other fields stay as they
// were built. If no reply can be made, nothing is sent.
void CSimCms::Answer(int connection, CYQMessageRequest& request, int status) {
    Reply reply(request);
    if (reply.get()) {
        SetStatus(*reply.get(), status);
        SendAnswer(connection, *reply.get());
    }
}

void CSimCms::AnswerRaw(int connection, CYQMessageRequest& request, int status,
                        const std::string& body) {
    AnswerRaw(connection, request, status, std::make_shared<const std::string>(body));
}

// A small body is copied into the reply, while a large one is handed to SendAnswer as the shared
// string, which avoids copying a big organisation. A null body sends no answer at all, so callers
// pass an empty string when they have no content.
void CSimCms::AnswerRaw(int connection, CYQMessageRequest& request, int status,
                        std::shared_ptr<const std::string> body) {
    Reply reply(request);
    CYQMessageResponse* r = reply.get();
    if (!r || !body) {
        return;
    }
    SetStatus(*r, status);
    const int size = static_cast<int>(body->size());
    // A body of exactly kMaxBodyLength already counts as large.
    const bool large = size >= HTTPCommon::kMaxBodyLength;
    if (!large) {
        r->SetBody(body->data(), size);
    }
    // Set by hand because a large body is not put into the reply, which must still tell the full
    // length.
    r->contentLength = size;
    r->contentTypeCode = size ? kContentTypeTextXml : kContentTypeNone;
    if (large) {
        SendAnswer(connection, *r, std::move(body));
    } else {
        SendAnswer(connection, *r);
    }
}

// The checks run in a fixed order: a scripted refusal, an unknown name, a wrong password, then the
// user's own loginStatus. Only a login that passes them all gets a session number and is entered
// in m_loggedIn; a refused one is answered with session 0.
void CSimCms::Login(int connection, CYQMessageRequest& request, const char*, int) {
    auto* req = dynamic_cast<CYQCULoginRequest*>(&request);
    Reply reply(request);
    auto* answer = reply.as<CYQCULoginResponse>();
    if (!req || !answer) {
        return;
    }
    int status = kSimLoginOk;
    uint32_t session = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const SimCmsUser* user = FindUserLocked(req->username);
        // Comes before the name and password checks, so it is used up by whichever login arrives
        // next, even one that would have failed anyway. After RefuseNextLogin(426), a correct
        // login gets 426 and its repetition is judged normally.
        if (m_refuseNextLogin != 0) {
            status = m_refuseNextLogin;
            m_refuseNextLogin = 0;
        } else if (!user) {
            status = kSimUserUnknown;
        } else if (user->password != req->password) {
            status = kSimWrongPassword;
        } else {
            status = user->loginStatus;
        }
        if (status == kSimLoginOk) {
            // Counted up before use, so the first session is 5001. Refused logins use up no
            // number.
            session = ++m_nextSession;
            m_loginSessions.push_back(session);
            // A second login on the same connection replaces the user there; UserGroups and
            // ChangePassword then act for the new one.
            m_loggedIn[connection] = user->name;
            answer->id = user->id;
            answer->expires = m_config.expires;
        }
    }
    SetStatus(*answer, status);
    answer->session = session;
    answer->time = static_cast<int32_t>(time(nullptr));
    Fill(answer->sessionkey, "simkey");
    Fill(answer->addr, "127.0.0.1");
    SendAnswer(connection, *answer);
}

// Only the link between connection and user goes; the session number stays in m_loginSessions,
// which is a record of all logins. A connection that was not logged in gets 200 as well.
void CSimCms::Logout(int connection, CYQMessageRequest& request, const char*, int) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_loggedIn.erase(connection);
    }
    Answer(connection, request, 200);
}

// Reads the lifetime afresh, so a value given to SetExpires reaches clients already logged in with
// their next heartbeat. The login state is not checked.
void CSimCms::Heartbeat(int connection, CYQMessageRequest& request, const char*, int) {
    Reply reply(request);
    auto* answer = reply.as<CYQCUHeartBeatResponse>();
    if (!answer) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        answer->expires = m_config.expires;
    }
    answer->time = static_cast<uint32_t>(time(nullptr));
    answer->unit = CYQUnitVMS;
    SendAnswer(connection, *answer);
}

// The user is the one who logged in on this connection; nothing in the request names them. Without
// a login, or when that name is not among the users, the answer is 403.
void CSimCms::UserGroups(int connection, CYQMessageRequest& request, const char*, int) {
    Reply reply(request);
    auto* answer = reply.as<CYQCUGetUsergroupResponse>();
    if (!answer) {
        return;
    }
    int status = 200;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto who = m_loggedIn.find(connection);
        const SimCmsUser* user = who == m_loggedIn.end() ? nullptr : FindUserLocked(who->second);
        if (!user) {
            status = 403;
        } else {
            answer->groups = static_cast<uint32_t>(user->servers.size());
            for (size_t i = 0; i < user->servers.size() && i < 32; ++i) {
                answer->groupid[i] = user->servers[i];
            }
        }
    }
    SetStatus(*answer, status);
    SendAnswer(connection, *answer);
}

// The request's type selects the source: 0 gives an empty document, 1 an organisation, 3 the
// picture map, 4 the user data, and other values a data block by file name. An empty picture map
// or user data counts as missing, whereas a data block that exists but is empty is answered 200.
void CSimCms::GetFile(int connection, CYQMessageRequest& request, const char*, int) {
    auto* req = dynamic_cast<CYQCUGetFileRequest*>(&request);
    if (!req) {
        return;
    }
    std::shared_ptr<const std::string> content;
    std::string copied;
    bool found = true;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        switch (req->type) {
            case 0:
                break;
            case 1: {
                // The file name holds the server id in decimal. Reading stops at the first
                // character that is not a digit, so "12.xml" means server 12, and a name without a
                // leading number means server 0.
                auto it = m_organisations.find(
                    static_cast<uint32_t>(std::strtoul(req->filename, nullptr, 10)));
                found = it != m_organisations.end();
                if (found) {
                    // Only the pointer is copied under the lock, not the text.
                    content = it->second;
                }
                break;
            }
            case 3:
                copied = m_config.emap;
                found = !copied.empty();
                break;
            case 4:
                copied = m_config.userData;
                found = !copied.empty();
                break;
            default: {
                auto it = m_config.dataBlocks.find(req->filename);
                found = it != m_config.dataBlocks.end();
                copied = found ? it->second : std::string();
                break;
            }
        }
    }
    // Reached for all types but a found organisation. A missing document also needs an empty
    // string here, since AnswerRaw sends nothing for a null body and the client would get no 531.
    if (!content) {
        content = std::make_shared<const std::string>(std::move(copied));
    }
    AnswerRaw(connection, request, found ? 200 : kSimNoSuchFile, std::move(content));
}

// Serves the same blocks as the default case of GetFile, but wrapped in a form.
void CSimCms::LoadData(int connection, CYQMessageRequest& request, const char*, int) {
    auto* req = dynamic_cast<CYQCULoadDataRequest*>(&request);
    if (!req) {
        return;
    }
    std::string document;
    bool found;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_config.dataBlocks.find(req->filename);
        found = it != m_config.dataBlocks.end();
        if (found) {
            document = it->second;
        }
    }
    if (!found) {
        AnswerRaw(connection, request, kSimNoSuchFile, "");
        return;
    }
    // The size counts the bytes of the document alone: "abcd" is sent as "size=4&xml=abcd". The
    // document comes last and is not escaped, so the size tells where it ends even when it
    // contains an ampersand.
    AnswerRaw(connection, request, 200,
              "size=" + std::to_string(document.size()) + "&xml=" + document);
}

// Replaces the whole block of that name; LoadData and GetFile serve the new content from the next
// request on. The form is read before locking, as that needs no shared state.
void CSimCms::SaveData(int connection, CYQMessageRequest& request, const char* body, int length) {
    SimForm form = ReadLargeForm(body, length, "data", "count");
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_config.dataBlocks[form.pairs["filename"]] = form.payload;
    }
    Answer(connection, request, 200);
}

// The payload becomes what GetFile serves as type 4. Uploading an empty one makes that fetch
// answer 531 again.
void CSimCms::UploadUserData(int connection, CYQMessageRequest& request, const char* body,
                             int length) {
    SimForm form = ReadLargeForm(body, length, "xml");
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_config.userData = form.payload;
    }
    Answer(connection, request, 200);
}

// A refusal scripted for the device is looked up first; such a request gets only the status, uses
// up no grant number and is not listed in GrantedSessions. Otherwise the answer carries the
// address of the device's own DMS or, without one, the common one.
void CSimCms::DeviceGrant(int connection, CYQMessageRequest& request, const char*, int) {
    auto* req = dynamic_cast<CYQCUDeviceGrantRequest*>(&request);
    Reply reply(request);
    auto* answer = reply.as<CYQCUDeviceGrantResponse>();
    if (!req || !answer) {
        return;
    }
    int status = 200;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto refusal = m_grantRefusals.find(req->id);
        if (refusal != m_grantRefusals.end()) {
            status = refusal->second.status;
            // The test for a positive count keeps -1 from being counted, so that refusal lasts
            // until RefuseGrant replaces it. A count of 2 refuses two grants, and the second one
            // erases the entry.
            if (refusal->second.remaining > 0 && --refusal->second.remaining == 0) {
                m_grantRefusals.erase(refusal);
            }
        } else {
            auto own = m_config.dmsOfDevice.find(req->id);
            const SimDmsAddress& dms =
                own == m_config.dmsOfDevice.end() ? m_config.dms : own->second;
            answer->session = ++m_nextGrant;
            m_granted.push_back(answer->session);
            Fill(answer->ip, dms.ip);
            answer->port = dms.port;
            answer->token = dms.token;
            Fill(answer->devip, dms.altIp);
            answer->devport = dms.altPort;
        }
    }
    SetStatus(*answer, status);
    SendAnswer(connection, *answer);
}

// Notes the session as the client sent it, without comparing it with the granted ones, so a test
// can see a wrong or repeated cancellation in CancelledSessions.
void CSimCms::CancelGrant(int connection, CYQMessageRequest& request, const char*, int) {
    if (auto* req = dynamic_cast<CYQCUCancelGrantRequest*>(&request)) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_cancelled.push_back(req->session);
    }
    Answer(connection, request, 200);
}

void CSimCms::DeviceStatus(int connection, CYQMessageRequest& request, const char*, int) {
    auto* req = dynamic_cast<CYQCUGetDeviceStatusRequest*>(&request);
    Reply reply(request);
    auto* answer = reply.as<CYQCUGetDeviceStatusResponse>();
    if (!req || !answer) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_config.deviceStatus.find(req->id);
        // A device without an entry is reported as 1, online. The answer has 8 bits for the
        // status, so values from 0 to 255 pass unchanged.
        answer->status = static_cast<uint8_t>(it == m_config.deviceStatus.end() ? 1 : it->second);
    }
    SendAnswer(connection, *answer);
}

void CSimCms::QueryFile(int connection, CYQMessageRequest& request, const char*, int) {
    Reply reply(request);
    auto* answer = reply.as<CYQCUQueryFileResponse>();
    if (!answer) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Fill(answer->lanUrl, m_config.lanUrl);
        Fill(answer->wanUrl, m_config.wanUrl);
    }
    SendAnswer(connection, *answer);
}

// Needs a login on this connection and the matching old password; if either is missing, the answer
// is kSimWrongPassword. Connections already logged in stay so, and the new password counts from
// the next login.
void CSimCms::ChangePassword(int connection, CYQMessageRequest& request, const char*, int) {
    auto* req = dynamic_cast<CYQCUChangePasswordRequest*>(&request);
    if (!req) {
        return;
    }
    int status = kSimWrongPassword;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto who = m_loggedIn.find(connection);
        // Walks the users itself because FindUserLocked gives only a const pointer and the
        // password is changed in place.
        for (SimCmsUser& u : m_config.users) {
            if (who != m_loggedIn.end() && u.name == who->second &&
                u.password == req->oldpassword) {
                u.password = req->newpassword;
                status = 200;
            }
        }
    }
    Answer(connection, request, status);
}

void CSimCms::RequestVideo(int connection, CYQMessageRequest& request, const char*, int) {
    auto* req = dynamic_cast<CYQCUVideoRequest*>(&request);
    Reply reply(request);
    auto* answer = reply.as<CYQCUVideoResponse>();
    if (!req || !answer) {
        return;
    }
    int status = 404;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto url = m_config.videoUrls.find(req->cameraid);
        // The camera's own address comes first, then the default one; null means neither exists
        // and leaves the status at 404.
        const std::string* address = url != m_config.videoUrls.end()    ? &url->second
                                     : m_config.defaultVideoUrl.empty() ? nullptr
                                                                        : &m_config.defaultVideoUrl;
        if (address) {
            // Videos and talks draw from the same counter, so their session numbers don't collide:
            // a video started first gets 701 and a talk after it 702.
            answer->session = ++m_nextVideo;
            m_videos.push_back(answer->session);
            Fill(answer->url, *address);
            answer->token = m_config.videoToken;
            status = 200;
        }
    }
    SetStatus(*answer, status);
    SendAnswer(connection, *answer);
}

// Only records the number. The session also stays in m_videos, so a test finds the videos still
// running by comparing VideoSessions with StoppedVideos.
void CSimCms::StopVideo(int connection, CYQMessageRequest& request, const char*, int) {
    if (auto* req = dynamic_cast<CYQCUStopVideoRequest*>(&request)) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stoppedVideos.push_back(req->session);
    }
    Answer(connection, request, 200);
}

// Works like RequestVideo but without a default address: a target missing from talkUrls is
// answered 404.
void CSimCms::StartTalk(int connection, CYQMessageRequest& request, const char*, int) {
    auto* req = dynamic_cast<CYQCUStartTalkRequest*>(&request);
    Reply reply(request);
    auto* answer = reply.as<CYQCUStartTalkResponse>();
    if (!req || !answer) {
        return;
    }
    int status = 404;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto url = m_config.talkUrls.find(req->cameraid);
        if (url != m_config.talkUrls.end()) {
            answer->session = ++m_nextVideo;
            // Keeps the audio type the client asked for, while the answer below tells the
            // configured one. A request for type 5 with talkAudioType 2 is listed as 5 and
            // answered with 2.
            m_talks.push_back({req->cameraid, answer->session, req->autiotype});
            Fill(answer->url, url->second);
            answer->token = m_config.talkToken;
            answer->autiotype = m_config.talkAudioType;
            answer->audiobit = m_config.talkAudioBits;
            answer->auSampleRate = m_config.talkSampleRate;
            status = 200;
        }
    }
    SetStatus(*answer, status);
    SendAnswer(connection, *answer);
}

void CSimCms::StopTalk(int connection, CYQMessageRequest& request, const char*, int) {
    if (auto* req = dynamic_cast<CYQCUStopTalkRequest*>(&request)) {
        std::lock_guard<std::mutex> lock(m_lock);
        // The asked type is entered as 0 because it is not taken from a stop request; compare
        // stopped talks with started ones by target and session.
        m_stoppedTalks.push_back({req->cameraid, req->session, 0});
    }
    Answer(connection, request, 200);
}
