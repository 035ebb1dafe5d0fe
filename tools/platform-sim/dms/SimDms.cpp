// The simulated DMS: connect, PTZ, configuration, serial and vehicle answers, and its pushes.

#include "tools/platform-sim/dms/SimDms.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "sdk/protocol/messages/CYQOperationTable.h"
#include "tools/platform-sim/server/SimForm.h"
#include "tools/platform-sim/server/SimReply.h"

namespace {

// cuDevSet with this type writes to a serial channel; other types are configuration blocks.
constexpr uint32_t kSerialWriteType = 0;

// The holder fields every PTZ-family answer has (the arrange answer has them too).
void SetHolder(CYQMessageResponse& reply, const std::string& holder, uint8_t level) {
    // The cast lets PtzCommand pass any reply here: an answer type without holder fields is left
    // as it is, and only its status tells of the refusal.
    if (auto* r = dynamic_cast<CYQCUHolderResponse*>(&reply)) {
        std::snprintf(r->clientname, sizeof r->clientname, "%s", holder.c_str());
        r->level = level;
    }
}

// The array reference makes the compiler supply the field's size, so a plain pointer cannot be
// passed by mistake. Text longer than N - 1 characters is cut and the result still ends in a NUL:
// 40 characters into a char[32] leave 31.
template <size_t N>
void Fill(char (&field)[N], const std::string& text) {
    std::snprintf(field, N, "%s", text.c_str());
}

// The push comes back with one reference for the caller to drop. Broadcast drops it for the Push
// methods; DeviceSet, which sends to a single connection, calls Release itself.
template <class T>
T* NewPush() {
    T* push = new T;
    push->AddRef();
    push->unit = CYQUnitDMS;
    return push;
}

}  // namespace

CSimDms::CSimDms(uint32_t token) : CSimServer("sim-dms"), m_token(token) {}

CSimDms::~CSimDms() {
    // Stop has to run here, while m_lock, the maps and this class's overrides still exist; once
    // the base destructor runs, OnRequest and OnClosed no longer dispatch to this class.
    Stop();
}

std::vector<uint32_t> CSimDms::Sessions() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sessions;
}

void CSimDms::RefusePtz(int status, const std::string& holder, uint8_t level, int count) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Replaces what was left of an earlier refusal instead of adding to it. PtzCommand tests for
    // nonzero, so a count of 0 cancels the refusal and a negative one keeps refusing.
    m_ptzRefusal = PtzRefusal{status, holder, level, count};
}

void CSimDms::RefuseConfig(int status, int count, int passing) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_configRefusalStatus = status;
    m_configRefusals = count;
    m_configPassing = passing;
}

// The caller must already hold m_lock, which is not recursive, so this method does not take it.
// After RefuseConfig(503, 2, 1), successive calls return 0, 503, 503 and then 0 again.
int CSimDms::TakeConfigRefusal() {
    if (m_configRefusals <= 0) {
        return 0;
    }
    // Passes are spent before refusals, and only while a refusal is pending; a request that comes
    // with none pending changes neither counter.
    if (m_configPassing > 0) {
        --m_configPassing;
        return 0;
    }
    --m_configRefusals;
    return m_configRefusalStatus;
}

void CSimDms::SetConfig(const std::string& deviceId, uint32_t type, int channel,
                        std::string block) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_configs[ConfigKey{deviceId, type, channel}] = std::move(block);
}

std::string CSimDms::Config(const std::string& deviceId, uint32_t type, int channel) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_configs.find(ConfigKey{deviceId, type, channel});
    // An absent block and an empty stored one both come back as an empty string; QuerySetting
    // tells them apart, as 404 and 200.
    return it == m_configs.end() ? std::string() : it->second;
}

void CSimDms::DropConfig(const std::string& deviceId, uint32_t type, int channel) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_configs.erase(ConfigKey{deviceId, type, channel});
}

void CSimDms::SetSerialEcho(bool echo) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_serialEcho = echo;
}

bool CSimDms::SerialOpen(const std::string& deviceId, uint32_t type) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_openSerials.count({deviceId, type}) != 0;
}

int CSimDms::UploadSwitch(const std::string& deviceId) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_uploadSwitch.find(deviceId);
    return it == m_uploadSwitch.end() ? -1 : it->second;
}

// Each branch sends its own answer, so nothing is sent after the chain. Body and length go only to
// DeviceSet, the one handler that reads the form.
void CSimDms::OnRequest(int connection, CYQMessageRequest& request, const char* body, int length) {
    const int32_t operation = request.operation;
    if (operation == CYQOP_cuConnectToDMS) {
        Connect(connection, request);
    } else if (CYQIsPtzFamily(operation)) {
        PtzCommand(connection, request);
    } else if (operation == CYQOP_cuDevSet) {
        DeviceSet(connection, request, body, length);
    } else if (operation == CYQOP_cuQueryDevSetting) {
        QuerySetting(connection, request);
    } else if (operation == CYQOP_cuTransPortCtrl) {
        SerialControl(connection, request);
    } else if (operation == CYQOP_cuCtrlCarInfo) {
        CarControl(connection, request);
    } else {
        AnswerStatus(connection, request, 200);
    }
}

void CSimDms::OnClosed(int connection) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Only the push target goes: the session number, open serial channels and stored blocks
    // outlive the connection, so a client that connects again finds them as they were.
    m_connected.erase(connection);
}

void CSimDms::AnswerStatus(int connection, CYQMessageRequest& request, int status) {
    SimReply reply(request, CYQUnitDMS);
    if (reply.get()) {
        SetSimStatus(*reply.get(), status);
        SendAnswer(connection, *reply.get());
    }
}

void CSimDms::Connect(int connection, CYQMessageRequest& request) {
    auto* req = dynamic_cast<CYQCUConnectToDMSRequest*>(&request);
    SimReply reply(request, CYQUnitDMS);
    auto* answer = reply.as<CYQCUConnectToDMSResponse>();
    if (!answer) {
        return;
    }
    if (req && req->token == m_token) {
        std::lock_guard<std::mutex> lock(m_lock);
        // The increment comes first, so the initial 3000 is never handed out and the first session
        // is 3001.
        answer->session = ++m_nextSession;
        m_sessions.push_back(answer->session);
        m_connected.insert(connection);
    } else {
        SetSimStatus(*answer, 403);
    }
    SendAnswer(connection, *answer);
}

void CSimDms::PtzCommand(int connection, CYQMessageRequest& request) {
    SimReply reply(request, CYQUnitDMS);
    if (!reply.get()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_ptzRefusal.remaining != 0) {
            SetSimStatus(*reply.get(), m_ptzRefusal.status);
            SetHolder(*reply.get(), m_ptzRefusal.holder, m_ptzRefusal.level);
            --m_ptzRefusal.remaining;
        }
    }
    SendAnswer(connection, *reply.get());
}

void CSimDms::DeviceSet(int connection, CYQMessageRequest& request, const char* body, int length) {
    SimForm form = ReadLargeForm(body, length, "data", "count");
    const std::string device = form.pairs["devid"];
    // strtoul turns an absent or non-numeric value into 0, and type 0 takes the serial branch
    // below.
    const uint32_t type =
        static_cast<uint32_t>(std::strtoul(form.pairs["type"].c_str(), nullptr, 10));
    const uint32_t subtype =
        static_cast<uint32_t>(std::strtoul(form.pairs["subtype"].c_str(), nullptr, 10));
    const int channel = static_cast<int>(std::strtol(form.pairs["channelno"].c_str(), nullptr, 10));
    bool echo = false;
    int refusal = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (type == kSerialWriteType) {
            // For a serial write, subtype is looked up against the type SerialControl stored when
            // the channel was opened. Serial writes do not touch the refusal counters.
            echo = m_serialEcho && m_openSerials.count({device, subtype}) != 0;
        } else if ((refusal = TakeConfigRefusal()) == 0) {
            m_configs[ConfigKey{device, type, channel}] = form.payload;
        }
    }
    // The answer goes out before the echo, so the client sees its write acknowledged before data
    // comes back on the channel.
    AnswerStatus(connection, request, refusal ? refusal : 200);
    if (echo) {
        auto* push = NewPush<CYQCUTransPortInfoRequest>();
        Fill(push->id, device);
        push->type = subtype;
        push->len = static_cast<uint32_t>(std::min(form.payload.size(), sizeof push->message));
        std::memcpy(push->message, form.payload.data(), push->len);
        SendPush(connection, *push);
        push->Release();
    }
}

void CSimDms::QuerySetting(int connection, CYQMessageRequest& request) {
    auto* req = dynamic_cast<CYQCUQueryDeviceSettingRequest*>(&request);
    SimReply reply(request, CYQUnitDMS);
    CYQMessageResponse* r = reply.get();
    if (!req || !r) {
        return;
    }
    std::string block;
    bool found = false;
    int refusal = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Taken before the lookup, so a read of a block that does not exist also uses up a pass or
        // a refusal.
        refusal = TakeConfigRefusal();
        auto it = m_configs.find(ConfigKey{req->devid, req->type, req->channelno});
        if (refusal == 0 && it != m_configs.end()) {
            block = it->second;
            found = true;
        }
    }
    // A refusal wins over the lookup. A block that exists but is empty gives 200 with length 0 and
    // no content type.
    SetSimStatus(*r, refusal ? refusal : found ? 200 : 404);
    const int size = static_cast<int>(block.size());
    // A block of kMaxBodyLength bytes or more is not set as the reply's body but handed to
    // SendAnswer beside it; contentLength carries the full size either way.
    const bool large = size >= HTTPCommon::kMaxBodyLength;
    if (!large && size > 0) {
        r->SetBody(block.data(), size);
    }
    r->contentLength = size;
    r->contentTypeCode = size ? kContentTypeOctetStream : kContentTypeNone;
    SendAnswer(connection, *r, large ? block.data() : nullptr);
}

void CSimDms::SerialControl(int connection, CYQMessageRequest& request) {
    if (auto* req = dynamic_cast<CYQCUTransPortCtrlRequest*>(&request)) {
        std::lock_guard<std::mutex> lock(m_lock);
        // Any status other than 1 closes the channel, and closing one that is not open does
        // nothing.
        if (req->status == 1) {
            m_openSerials.insert({req->id, req->type});
        } else {
            m_openSerials.erase({req->id, req->type});
        }
    }
    AnswerStatus(connection, request, 200);
}

void CSimDms::CarControl(int connection, CYQMessageRequest& request) {
    if (auto* req = dynamic_cast<CYQCUControlCarInfoRequest*>(&request)) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_uploadSwitch[req->id] = static_cast<int>(req->command);
    }
    AnswerStatus(connection, request, 200);
}

int CSimDms::Broadcast(CYQMessage& push) {
    int reached = 0;
    // The function captures by reference and reached is read right after, so this relies on Call
    // having run it to the end before returning.
    Call([&] {
        std::set<int> targets;
        {
            // targets is a copy so that the sends run without m_lock, which OnClosed also takes.
            // The sequence number is taken once, so the clients reached by one broadcast see the
            // same number.
            std::lock_guard<std::mutex> lock(m_lock);
            targets = m_connected;
            push.sequence = m_nextPush++;
        }
        for (int connection : targets) {
            reached += SendPush(connection, push) ? 1 : 0;
        }
    });
    // Drops the reference from NewPush, also when nobody was connected; callers must not touch the
    // push afterwards.
    push.Release();
    return reached;
}

int CSimDms::PushAlarm(const std::string& deviceId, uint8_t channel, uint8_t type, uint8_t status,
                       uint32_t alarmTime) {
    auto* push = NewPush<CYQCUAlarmRequest>();
    Fill(push->id, deviceId);
    push->channelno = channel;
    push->type = type;
    push->status = status;
    push->alarmTime = alarmTime;
    return Broadcast(*push);
}

int CSimDms::PushDeviceStatus(const std::string& deviceId, uint8_t status) {
    auto* push = NewPush<CYQCUDeviceStatusRequest>();
    Fill(push->id, deviceId);
    push->status = status;
    return Broadcast(*push);
}

int CSimDms::PushPtzNotify(const std::string& deviceId, uint8_t channel,
                           const std::string& clientName, uint8_t level) {
    auto* push = NewPush<CYQCUPtzNotifyRequest>();
    Fill(push->id, deviceId);
    push->channelno = channel;
    Fill(push->clientname, clientName);
    push->level = level;
    return Broadcast(*push);
}

int CSimDms::PushTransport(const std::string& deviceId, uint32_t type, const std::string& data) {
    auto* push = NewPush<CYQCUTransPortInfoRequest>();
    Fill(push->id, deviceId);
    push->type = type;
    push->len = static_cast<uint32_t>(std::min(data.size(), sizeof push->message));
    // Copied by count, not as a string, so the data may contain zero bytes; len tells the receiver
    // where it ends.
    std::memcpy(push->message, data.data(), push->len);
    return Broadcast(*push);
}

int CSimDms::PushCarInfo(const std::string& deviceId, uint32_t type, const std::string& data) {
    auto* push = NewPush<CYQCUCarInfoRequest>();
    Fill(push->id, deviceId);
    push->type = type;
    push->len = static_cast<uint32_t>(std::min(data.size(), sizeof push->message));
    std::memcpy(push->message, data.data(), push->len);
    return Broadcast(*push);
}
