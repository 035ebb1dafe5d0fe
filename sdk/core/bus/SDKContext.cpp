// The library-wide context: callbacks, play-window tables, the core and the request table.

#include "sdk/core/bus/SDKContext.h"

#include <algorithm>
#include <vector>

#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/RequestWaiter.h"

// Keeps the library's shared state in groups, each under its own mutex: callbacks and small
// settings, the core, the kept requests, the window records. A request enters through PutRequest
// under a fresh sequence number and leaves through TakeRequest, DropRequest, the expiry purge or
// Destroy. Callbacks and waiters are copied out under their lock and called after it is released,
// so the code they run can enter the context again.
void PlayWindowRecord::Reset() {
    // The constructor relies on this function for the first values, as the numeric fields have no
    // initialisers of their own; a field added to the record must be set here too.
    active = kind = mode = streamType = 0;
    flag = 0;
    playNumber = state = 0;
    speed = 1024;
    bufferSize = 1024;
    sizeKb = 0;
    start = end = 0;
    source = 0;
    direct = 0;
    startedByTime = false;
    brightness = contrast = saturation = hue = 64;
    channelId.clear();
    fileName.clear();
}

// The local static is built on the first call, and the language makes that safe when several
// threads arrive together. Destroy empties this same object; it does not replace it.
CSDKContext& CSDKContext::Instance() {
    static CSDKContext context;
    return context;
}

// Function and user word change under one lock, so a reader cannot pair a new function with the
// old user word.
void CSDKContext::SetStatusCallback(P_Client_StatusCallBack fn, void* user) {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_status = {fn, user};
}

void CSDKContext::SetAlarmCallback(P_Client_AlarmCallBack fn, void* user) {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_alarm = {fn, user};
}

void CSDKContext::SetTransportCallback(P_Client_TransPortCallBack fn, void* user) {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_transport = {fn, user};
}

void CSDKContext::SetUploadDataCallback(P_Client_UploadDataCallBack fn, void* user) {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_upload = {fn, user};
}

CallbackSlot<P_Client_StatusCallBack> CSDKContext::StatusCallback() const {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    return m_status;
}

CallbackSlot<P_Client_AlarmCallBack> CSDKContext::AlarmCallback() const {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    return m_alarm;
}

CallbackSlot<P_Client_TransPortCallBack> CSDKContext::TransportCallback() const {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    return m_transport;
}

CallbackSlot<P_Client_UploadDataCallBack> CSDKContext::UploadDataCallback() const {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    return m_upload;
}

// The slot is copied and the lock released before the call, so the callback may itself register
// callbacks or read settings without a deadlock. A callback replaced at that moment can therefore
// still be called once more with its old user word.
void CSDKContext::SendStatus(int msgType, int param, const char* text, int value,
                             const void* extra) const {
    CallbackSlot<P_Client_StatusCallBack> status = StatusCallback();
    if (status.fn) {
        status.fn(msgType, param, text, 0, value, extra, status.user);
    }
}

void CSDKContext::SetCustomerId(int id) {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_customerId = id;
}

int CSDKContext::CustomerId() const {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    return m_customerId;
}

void CSDKContext::SetCurrentTalk(const std::string& channel) {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_currentTalk = channel;
}

// Returns a copy, since a reference would be read after the lock is gone.
std::string CSDKContext::CurrentTalk() const {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    return m_currentTalk;
}

// The core is constructed with m_coreLock held, so two callers cannot both create one; its
// constructor must not call back into GetLogicMdl, as the mutex is not recursive.
std::shared_ptr<CLogicMdl> CSDKContext::CreateLogicMdl(IMediaParts* media) {
    std::lock_guard<std::mutex> lock(m_coreLock);
    if (m_logicMdls.count(m_currentId)) {
        return nullptr;
    }
    auto core = std::make_shared<CLogicMdl>(0, media);
    m_logicMdls[m_currentId] = core;
    return core;
}

// The returned reference keeps the core alive for the caller even if Destroy drops the table's own
// reference meanwhile.
std::shared_ptr<CLogicMdl> CSDKContext::GetLogicMdl() const {
    std::lock_guard<std::mutex> lock(m_coreLock);
    auto it = m_logicMdls.find(m_currentId);
    return it == m_logicMdls.end() ? nullptr : it->second;
}

namespace {
// How often the request table is searched for requests nobody answers any more.
constexpr int64_t kRequestPurgeIntervalMs = 1000;
}  // namespace

int32_t CSDKContext::PutRequest(LogicMsgBody* body, std::shared_ptr<CRequestWaiter> waiter) {
    std::lock_guard<std::mutex> lock(m_requestLock);
    const int64_t now = m_requestClock ? m_requestClock() : GetTickCountMs();
    // No timer runs the purge: it rides on a put, at most once per interval, so expired entries
    // stay while no new request comes.
    if (now >= m_nextRequestPurge) {
        for (auto it = m_requests.begin(); it != m_requests.end();) {
            const int64_t expiresAt = it->second.expiresAt;
            // The next position is taken from erase or std::next, because erasing invalidates the
            // iterator of the removed entry. An expiry of 0 marks a waited request, which the
            // purge leaves alone.
            it = expiresAt != 0 && expiresAt <= now ? m_requests.erase(it) : std::next(it);
        }
        m_nextRequestPurge = now + kRequestPurgeIntervalMs;
    }
    int32_t seq = NextSeq();
    // Written before the copy below, so that the kept body carries its number as well.
    body->seq = seq;
    // A participant keeps a request it answers later for the bus's entry lifetime (or up to the
    // requester's deadline) from when it took it; twice that outlasts any wait in its queue.
    const int64_t lifetimeMs = Timeouts().busEntryLifetimeMs;
    // With now 5000, a lifetime of 30000 and no deadline, the entry expires at 65000; a deadline
    // of 12000 moves that to 72000. A deadline already past counts as now.
    const int64_t expiresAt =
        waiter ? 0 : std::max<int64_t>(now, body->deadlineMs) + 2 * lifetimeMs;
    m_requests[seq] = KeptRequest{*body, std::move(waiter), expiresAt};
    return seq;
}

void CSDKContext::SetRequestClock(TickClock clock) {
    std::lock_guard<std::mutex> lock(m_requestLock);
    m_requestClock = std::move(clock);
    // The new clock may stand far behind the old one; without this reset the purge would pause
    // until it caught up.
    m_nextRequestPurge = 0;
}

// Lookup and removal share one lock, so of several threads that take or drop the same number only
// one gets the request. On -1 neither output is touched.
int CSDKContext::TakeRequest(int32_t seq, LogicMsgBody* out,
                             std::shared_ptr<CRequestWaiter>* waiter) {
    std::lock_guard<std::mutex> lock(m_requestLock);
    auto it = m_requests.find(seq);
    if (it == m_requests.end()) {
        return -1;
    }
    if (out) {
        *out = it->second.body;
    }
    if (waiter) {
        *waiter = std::move(it->second.waiter);
    }
    m_requests.erase(it);
    return 0;
}

// For a waited request, false means that someone else has already removed the entry, for instance
// by taking it to deliver its answer.
bool CSDKContext::DropRequest(int32_t seq) {
    std::lock_guard<std::mutex> lock(m_requestLock);
    return m_requests.erase(seq) != 0;
}

std::vector<std::shared_ptr<CRequestWaiter>> CSDKContext::WaitersLocked() const {
    std::vector<std::shared_ptr<CRequestWaiter>> waiters;
    for (const auto& entry : m_requests) {
        if (entry.second.waiter) {
            waiters.push_back(entry.second.waiter);
        }
    }
    return waiters;
}

// The entries stay in the table here. The copied references keep each waiter alive even if its
// call drops its entry before Cancel reaches it.
void CSDKContext::CancelWaits() {
    std::vector<std::shared_ptr<CRequestWaiter>> waiters;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        waiters = WaitersLocked();
    }
    for (auto& waiter : waiters) {
        waiter->Cancel();
    }
}

size_t CSDKContext::RequestCount() const {
    std::lock_guard<std::mutex> lock(m_requestLock);
    return m_requests.size();
}

// Increments first, so the first number after a start or a Destroy is 1. PutRequest calls this
// with m_requestLock held; code holding m_seqLock must not take m_requestLock.
int32_t CSDKContext::NextSeq() {
    std::lock_guard<std::mutex> lock(m_seqLock);
    return ++m_seq;
}

// Takes no lock itself, like FindOrCreate: the callers hold m_windowLock.
PlayWindowRecord* CSDKContext::Find(WindowTable& table, HWND window) {
    auto it = table.find(window);
    return it == table.end() ? nullptr : it->second.get();
}

PlayWindowRecord* CSDKContext::FindOrCreate(WindowTable& table, HWND window) {
    // Indexing inserts an empty slot for an unknown window, which the test below then fills.
    std::unique_ptr<PlayWindowRecord>& slot = table[window];
    if (!slot) {
        slot = std::make_unique<PlayWindowRecord>(window);
    }
    return slot.get();
}

PlayWindowRecord* CSDKContext::FindLiveWindow(HWND window) {
    std::lock_guard<std::mutex> lock(m_windowLock);
    return Find(m_liveWindows, window);
}

PlayWindowRecord* CSDKContext::LiveWindow(HWND window) {
    std::lock_guard<std::mutex> lock(m_windowLock);
    return FindOrCreate(m_liveWindows, window);
}

PlayWindowRecord* CSDKContext::FindPlaybackWindow(HWND window) {
    std::lock_guard<std::mutex> lock(m_windowLock);
    return Find(m_playbackWindows, window);
}

PlayWindowRecord* CSDKContext::PlaybackWindow(HWND window) {
    std::lock_guard<std::mutex> lock(m_windowLock);
    return FindOrCreate(m_playbackWindows, window);
}

void CSDKContext::Destroy() {
    std::vector<std::shared_ptr<CRequestWaiter>> waiters;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        waiters = WaitersLocked();
        // From here an answer still under way finds no entry and TakeRequest returns -1; the
        // waiters live on in the local list until they are cancelled.
        m_requests.clear();
        m_nextRequestPurge = 0;
        std::lock_guard<std::mutex> seqLock(m_seqLock);
        m_seq = 0;
    }
    for (auto& waiter : waiters) {
        waiter->Cancel();
    }
    {
        std::lock_guard<std::mutex> lock(m_windowLock);
        m_liveWindows.clear();
        m_playbackWindows.clear();
    }
    std::map<uint32_t, std::shared_ptr<CLogicMdl>> cores;
    {
        std::lock_guard<std::mutex> lock(m_coreLock);
        // Swapping empties the table under the lock but leaves the destruction of the core for
        // later.
        cores.swap(m_logicMdls);
        m_currentId = 0;
    }
    cores.clear();  // outside the lock: a core's destructor stops its threads
    // The callbacks go last, so a status sent while the core is being destroyed above can still
    // reach the user.
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_status = {};
    m_alarm = {};
    m_transport = {};
    m_upload = {};
    m_customerId = 0;
    m_currentTalk.clear();
}
