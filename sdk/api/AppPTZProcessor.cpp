// The PTZ repeat and cruise threads, and the interval thread they both run on.

#include "sdk/api/AppPTZProcessor.h"

#include <chrono>
#include <memory>

#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/PtzCommands.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"

// Runs two workers that post PTZ requests at intervals: one repeats the held command, the other
// moves running cruises on when their dwell is over. Each Run does one pass and then waits in
// WaitInterval, whose false becomes the -1 that ends the thread. Start clears the wake flag before
// the thread runs, or an earlier Stop would end it at its first wait. Stop sets the flag under the
// wait's lock before notifying, so the wake-up cannot be missed.
bool CIntervalThread::Start() {
    {
        std::lock_guard<std::mutex> lock(m_waitLock);
        m_wake = false;
    }
    return ThreadBase::Start();
}

bool CIntervalThread::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_waitLock);
        m_wake = true;
    }
    m_waitCond.notify_all();
    return ThreadBase::Stop();
}

bool CIntervalThread::WaitInterval(int intervalMs) {
    std::unique_lock<std::mutex> lock(m_waitLock);
    m_waitCond.wait_for(lock, std::chrono::milliseconds(intervalMs > 0 ? intervalMs : 0),
                        [this] { return m_wake; });
    return !m_wake;
}

int PostPtzRequest(LogicMsgBody body, CLogicMdl* core) {
    if (!core) {
        return -1;
    }
    body.kind = kLogicRequest;
    body.seq = CSDKContext::Instance().NextSeq();
    return PostLogicMsg(body, core);
}

// ---- repeat thread ----

CAppPTZProcessor& CAppPTZProcessor::Instance() {
    static CAppPTZProcessor processor;
    return processor;
}

CAppPTZProcessor::~CAppPTZProcessor() {
    // Stops here, while the members that Run reads still exist.
    Stop();
}

void CAppPTZProcessor::Hold(int32_t internal, int32_t speed, const char* channelId) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_command = internal;
        m_speed = speed;
        m_channelId = channelId ? channelId : "";
    }
    Start();
}

LogicMsgBody CAppPTZProcessor::HeldRequest() const {
    std::lock_guard<std::mutex> lock(m_lock);
    LogicMsgBody body;
    body.code = PtzHeldBusCode(m_command);
    PtzView words(body);
    words.SetMove(m_command, m_speed);
    words.SetChannelId(m_channelId.c_str());
    return body;
}

int CAppPTZProcessor::Run() {
    LogicMsgBody body = HeldRequest();
    if (body.code != 0) {
        // The temporary shared_ptr lasts to the end of this statement and so keeps the core alive
        // during the post; without a core the pointer is null and nothing is sent.
        PostPtzRequest(body, CSDKContext::Instance().GetLogicMdl().get());
    }
    return WaitInterval(Timeouts().ptzRepeatMs) ? 0 : -1;
}

// ---- cruise thread ----

LogicMsgBody CruiseStepRequest(const char* channelId, int32_t preset) {
    LogicMsgBody body;
    body.code = kCodeGotoPreset;
    PtzView words(body);
    words.SetPreset(preset);
    words.SetStopFlag(2);
    words.SetChannelId(channelId);
    return body;
}

LogicMsgBody CruiseLoadRequest(const char* channelId, int32_t ticket) {
    LogicMsgBody body;
    body.code = kCodeLoadCruises;
    PtzView words(body);
    words.SetCruiseTicket(ticket);
    words.SetChannelId(channelId);
    return body;
}

CAppPTZCruiseProcess& CAppPTZCruiseProcess::Instance() {
    static CAppPTZCruiseProcess process;
    return process;
}

CAppPTZCruiseProcess::~CAppPTZCruiseProcess() {
    Stop();
}

void CAppPTZCruiseProcess::SetClock(TickClock clock) {
    std::lock_guard<std::mutex> lock(m_clockLock);
    m_clock = std::move(clock);
}

int CAppPTZCruiseProcess::Pass(CDataStore& store, CLogicMdl* core, const TickClock& clock) {
    int posted = 0;
    store.ForEachRunningCruise([&](const std::string& channel, CruiseRunInfo* cruise) {
        const int64_t now = clock();
        // A step due exactly now is taken; only a later one waits.
        if (cruise->GetNextStepTime() > now) {
            return;
        }
        int preset = 0;
        int stay = 0;
        if (!cruise->NextStep(&preset, &stay)) {
            return;
        }
        // Widened before multiplying: a stay of 3000000 s is 3000000000 ms, more than a 32-bit int
        // holds.
        const int64_t dwellMs = static_cast<int64_t>(stay) * 1000;
        PostPtzRequest(CruiseStepRequest(channel.c_str(), preset), core);
        // Reads the clock again, so the dwell counts from after the post: at 10000 ms with a stay
        // of 5, the next step is due at 15000.
        cruise->SetNextStepTime(clock() + dwellMs);
        ++posted;
    });
    return posted;
}

int64_t CAppPTZCruiseProcess::Now() {
    TickClock clock;
    {
        std::lock_guard<std::mutex> lock(m_clockLock);
        // Copied out so that the clock runs without the lock; a clock that calls SetClock would
        // otherwise deadlock.
        clock = m_clock;
    }
    return clock ? clock() : GetTickCountMs();
}

int CAppPTZCruiseProcess::Run() {
    const TickClock clock = [this] { return Now(); };
    if (std::shared_ptr<CLogicMdl> core = CSDKContext::Instance().GetLogicMdl()) {
        Pass(core->Store(), core.get(), clock);
    }
    return WaitInterval(Timeouts().cruisePassMs) ? 0 : -1;
}
