// The bus hub: starting and stopping the participants, routing messages, the DMS module table.

#include "sdk/core/bus/LogicMdl.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "sdk/core/bus/MediaParts.h"
#include "sdk/core/bus/StandInProcessor.h"
#include "sdk/core/servers/AlarmSearchProcessor.h"
#include "sdk/core/servers/CMSCommMdl.h"
#include "sdk/core/servers/DMSCommMdl.h"
#include "sdk/core/store/DataStore.h"

// Connects the SDK's participants: a message's destination module decides whether it goes to a
// media, CMS or alarm-search participant, to a DMS module looked up by key, or to the API sink.
// Init starts the participants built here and UnInit stops them, while DMS modules come and go
// through CreateDMS and the remove calls. PostLogicMsgTo and PostLogicMsg bring the API's messages
// in. m_lifeLock guards starting and stopping, m_dmsLock the DMS table and m_sinkLock the sink.
CLogicMdl::CLogicMdl(int32_t value, IMediaParts* media)
    : CProcessorBase(nullptr, kRouter), m_value(value), m_media(media) {
    SetParent(this);
    m_cms = std::make_unique<CCMSCommMdl>(this);
    m_liveVideo = MakeProcessor(kModuleLiveVideo);
    m_playback = MakeProcessor(kModulePlayback);
    m_ptz = MakeProcessor(kModulePtz);
    m_talk = MakeProcessor(kModuleTalk);
    m_store = std::make_unique<CDataStore>();
    // Takes a reference to the store, so the store has to be built first.
    m_alarmSearch = std::make_unique<CAlarmSearchProcessor>(this, *m_store);
}

// UnInit comes first so that the participants are stopped before they are freed; it returns at
// once when the core is not running.
CLogicMdl::~CLogicMdl() {
    UnInit();
    m_cms.reset();
    m_liveVideo.reset();
    m_playback.reset();
    m_ptz.reset();
    m_talk.reset();
    m_store.reset();
    m_alarmSearch.reset();
    ClearDMS();
}

std::unique_ptr<CProcessorBase> CLogicMdl::MakeProcessor(int32_t module) {
    std::unique_ptr<CProcessorBase> processor;
    if (m_media) {
        processor = m_media->CreateProcessor(module, this);
    }
    if (!processor) {
        processor = std::make_unique<CStandInProcessor>(this);
    }
    return processor;
}

std::unique_ptr<CProcessorBase> CLogicMdl::MakeDmsModule(int64_t key,
                                                         const DeviceServerRecord& server) {
    return std::make_unique<CDMSCommMdl>(key, this, server);
}

// A second call while running changes nothing and also returns 0. The hub itself starts last, once
// the participants it routes to have been started.
int CLogicMdl::Init() {
    std::lock_guard<std::mutex> life(m_lifeLock);
    if (m_started) {
        return 0;
    }
    m_started = true;
    // Each media processor hears of the start before any participant is started below.
    for (CProcessorBase* media : {m_liveVideo.get(), m_playback.get(), m_ptz.get(), m_talk.get()}) {
        media->OnCoreStarting();
    }
    m_manager.Register(m_talk.get());
    m_manager.Register(m_ptz.get());
    m_manager.Register(m_alarmSearch.get());
    m_cms->Start();
    m_liveVideo->Start();
    m_playback->Start();
    m_manager.Start();
    {
        std::lock_guard<std::mutex> lock(m_dmsLock);
        // UnInit stops the DMS modules but leaves them in the table, so a later Init has to start
        // them again.
        for (auto& entry : m_dms) {
            entry.second.module->Start();
        }
    }
    Start();
    return 0;
}

bool CLogicMdl::Running() {
    std::lock_guard<std::mutex> life(m_lifeLock);
    return m_started;
}

// Returns false without asking the CMS module when the core is not running. The life lock is held
// during the wait, so UnInit cannot stop that module halfway through a logout.
bool CLogicMdl::Logout(int timeoutMs) {
    std::lock_guard<std::mutex> life(m_lifeLock);
    return m_started && static_cast<CCMSCommMdl*>(m_cms.get())->LogoutWithin(timeoutMs);
}

// Polls the live and playback counts until both are zero, and returns true at once when the core
// is not running. The deadline is checked only between sleeps: with 12 ms and a stream that stays
// open, it looks at about 0, 5, 10 and 15 ms and then returns false. Init, UnInit, Running and
// Logout block meanwhile on the life lock.
bool CLogicMdl::WaitStreamsClosed(int timeoutMs) {
    constexpr auto kLookAgain = std::chrono::milliseconds(5);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::lock_guard<std::mutex> life(m_lifeLock);
    while (m_started && m_liveVideo->StreamsClosing() + m_playback->StreamsClosing() != 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kLookAgain);
    }
    return true;
}

// Stops the hub first and then the participants, the reverse of Init. The DMS table keeps its
// entries; ClearDMS empties it.
int CLogicMdl::UnInit() {
    std::lock_guard<std::mutex> life(m_lifeLock);
    if (!m_started) {
        return 0;
    }
    m_started = false;
    Stop();
    for (CProcessorBase* media : {m_liveVideo.get(), m_playback.get(), m_ptz.get(), m_talk.get()}) {
        media->OnCoreStopping();
    }
    m_cms->Stop();
    m_liveVideo->Stop();
    m_playback->Stop();
    m_manager.Stop();
    {
        std::lock_guard<std::mutex> lock(m_dmsLock);
        for (auto& entry : m_dms) {
            entry.second.module->Stop();
        }
    }
    return 0;
}

// Gives null for a DMS or API destination too, because Route handles those before it asks here.
CProcessorBase* CLogicMdl::Participant(int32_t module) const {
    switch (module) {
        case kModuleLiveVideo:
            return m_liveVideo.get();
        case kModulePlayback:
            return m_playback.get();
        case kModulePtz:
            return m_ptz.get();
        case kModuleCms:
            return m_cms.get();
        case kModuleTalk:
            return m_talk.get();
        case kModuleAlarmSearch:
            return m_alarmSearch.get();
        default:
            return nullptr;
    }
}

// Always returns 0, even for a message that was dropped or rejected, so the result says nothing
// about delivery.
int CLogicMdl::Route(const LogicMsg& msg) {
    int32_t module = msg.dst.module;
    if (module == kModuleDms) {
        DeliverToDms(msg);
    } else if (module == kModuleApi) {
        DeliverToApi(msg);
    } else if (CProcessorBase* participant = Participant(module)) {
        participant->Post(msg);
    } else {
        RouteUnknown(msg);
    }
    return 0;
}

// Posting under the table lock keeps the module from being removed between the lookup and the
// Post.
void CLogicMdl::DeliverToDms(const LogicMsg& msg) {
    std::lock_guard<std::mutex> lock(m_dmsLock);
    auto it = m_dms.find(msg.dst.key);
    if (it == m_dms.end()) {
        DropMsg(msg);  // no answer: the requester runs into its time-out
        return;
    }
    it->second.module->Post(msg);
}

// Runs the sink under m_sinkLock, so the sink must not call SetApiSink or cause another delivery
// to the API on the same thread: the mutex is not recursive. Without a sink the message is dropped
// here; with one, there is no drop after the call.
void CLogicMdl::DeliverToApi(const LogicMsg& msg) {
    std::lock_guard<std::mutex> lock(m_sinkLock);
    if (!m_sink) {
        DropMsg(msg);
        return;
    }
    m_sink(m_value, msg, m_sinkUser);
}

// Handles messages whose destination has no participant. A request is answered so that its sender
// need not wait, a response only clears its pending entry, and a notification is dropped after the
// stop-all code has been acted on.
void CLogicMdl::RouteUnknown(const LogicMsg& msg) {
    switch (msg.body.kind) {
        case kLogicRequest:
            RejectRequest(msg);
            break;
        case kLogicResponse:
            TakePending(msg.body.seq, nullptr);
            DropMsg(msg);
            break;
        case kLogicNotify:
            if (msg.body.code == kCodeStopAllMedia) {
                StopAllMedia();
            }
            DropMsg(msg);
            break;
        default:
            DropMsg(msg);
            break;
    }
}

int CLogicMdl::RejectRequest(const LogicMsg& msg) {
    LogicMsg response;
    MakeResponseMsg(&response, msg, kBusNotHandled);
    Send(response, this);
    // The answer carries no message; the request's own reference ends here, as it would have in
    // the participant that took it.
    DropMsg(msg);
    return kBusNotHandled;
}

// Turns one stop-all notification into one for each of live video, playback and talk. PTZ and
// alarm search get none.
void CLogicMdl::StopAllMedia() {
    struct Target {
        int32_t code;
        int32_t module;
    };
    static const Target kTargets[] = {{kCodeStopAllLive, kModuleLiveVideo},
                                      {kCodeStopAllPlayback, kModulePlayback},
                                      {kCodeStopAllTalk, kModuleTalk}};
    for (const Target& t : kTargets) {
        LogicMsg msg;
        msg.body.code = t.code;
        msg.body.kind = kLogicNotify;
        msg.dst.module = t.module;
        Send(msg, Participant(t.module));
    }
}

// Waits for a delivery in progress, so once this returns the previous sink is no longer running
// and its user pointer is not used again.
void CLogicMdl::SetApiSink(ApiSink sink, void* user) {
    std::lock_guard<std::mutex> lock(m_sinkLock);
    m_sink = sink;
    m_sinkUser = user;
}

namespace {
// A null other address matches nothing; otherwise both the text and the port must agree.
bool SameServer(const std::string& address, uint16_t port, const char* other, uint16_t otherPort) {
    return other && address == other && port == otherPort;
}
}  // namespace

// Entries keep only the first address they were created with, but the server asked for is tried
// under both of its addresses. An entry for host A port 9000 is therefore found by a record that
// lists A:9000 second. Returns 0 when none matches.
int64_t CLogicMdl::FindDMS(const DeviceServerRecord& server) {
    std::lock_guard<std::mutex> lock(m_dmsLock);
    for (auto& entry : m_dms) {
        const DmsEntry& e = entry.second;
        if (SameServer(e.address, e.port, server.address, server.port) ||
            SameServer(e.address, e.port, server.address2, server.port2)) {
            return entry.first;
        }
    }
    return 0;
}

// Does not look for an existing entry, so callers that want one module per server must call
// FindDMS first.
int64_t CLogicMdl::CreateDMS(const DeviceServerRecord& server) {
    CProcessorBase* created;
    int64_t key;
    {
        std::lock_guard<std::mutex> lock(m_dmsLock);
        {
            std::lock_guard<std::mutex> keyLock(m_dmsKeyLock);
            // Keys only count up and are not reused after a removal, so a late message for a
            // removed server is dropped instead of reaching a newer one.
            key = ++m_dmsKey;
        }
        DmsEntry entry;
        // The length is bounded by the field size, so an address that fills its field without a
        // terminator is not read past the end.
        entry.address.assign(server.address, strnlen(server.address, sizeof(server.address)));
        entry.port = server.port;
        entry.module = MakeDmsModule(key, server);
        created = entry.module.get();
        m_dms[key] = std::move(entry);
    }
    created->Start();
    return key;
}

int64_t CLogicMdl::RemoveDMS(const char* address, uint16_t port, const char* address2,
                             uint16_t port2) {
    // Declared outside the lock's scope so that it outlives the lock; deleting the module then
    // does not hold up routing to the other servers.
    std::unique_ptr<CProcessorBase> removed;
    int64_t key = 0;
    {
        std::lock_guard<std::mutex> lock(m_dmsLock);
        for (auto it = m_dms.begin(); it != m_dms.end(); ++it) {
            const DmsEntry& e = it->second;
            if (SameServer(e.address, e.port, address, port) ||
                SameServer(e.address, e.port, address2, port2)) {
                key = it->first;
                removed = std::move(it->second.module);
                m_dms.erase(it);
                break;
            }
        }
    }
    return key;  // the module is stopped and deleted here, outside the lock
}

// Returns -1 for an unknown key and 0 after removal; the module is deleted on return, after the
// lock is released.
int CLogicMdl::RemoveDMSByKey(int64_t key) {
    std::unique_ptr<CProcessorBase> removed;
    {
        std::lock_guard<std::mutex> lock(m_dmsLock);
        auto it = m_dms.find(key);
        if (it == m_dms.end()) {
            return -1;
        }
        removed = std::move(it->second.module);
        m_dms.erase(it);
    }
    return 0;
}

void CLogicMdl::ClearDMS() {
    std::map<int64_t, DmsEntry> removed;
    {
        std::lock_guard<std::mutex> lock(m_dmsLock);
        // Swapping empties the table in one step under the lock, and the modules are destroyed
        // with the local map afterwards.
        removed.swap(m_dms);
    }
}

// The table keeps ownership: the pointer is good only while the entry stays in the table, and the
// lock no longer protects it after the return.
CProcessorBase* CLogicMdl::GetDMS(int64_t key) {
    std::lock_guard<std::mutex> lock(m_dmsLock);
    auto it = m_dms.find(key);
    return it == m_dms.end() ? nullptr : it->second.module.get();
}

size_t CLogicMdl::DMSCount() {
    std::lock_guard<std::mutex> lock(m_dmsLock);
    return m_dms.size();
}

// Posts a copy of the body with the API as its source, which is where an answer has to be
// addressed. Returns -1 for a null core, otherwise what Post returns.
int PostLogicMsgTo(const LogicMsgBody& body, CLogicMdl* core, int32_t module, int64_t key) {
    if (!core) {
        return -1;
    }
    LogicMsg msg;
    msg.body = body;
    msg.src.module = kModuleApi;
    msg.dst.module = module;
    msg.dst.key = key;
    return core->Post(msg);
}

// Picks the module from the code and passes key 0, the value FindDMS uses for no server. A request
// for a particular DMS module therefore needs PostLogicMsgTo with that module's key.
int PostLogicMsg(const LogicMsgBody& body, CLogicMdl* core) {
    return PostLogicMsgTo(body, core, ModuleForCode(body.code), 0);
}
