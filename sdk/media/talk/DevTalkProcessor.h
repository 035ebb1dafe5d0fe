#pragma once
// The voice-talk processor (bus module 8): holds at most one talk session, starts it through the
// platform (CMS talk address, SETUP, PLAY on the media server) or straight at the recorder's
// voice channel, and ends it on request, on a stop of all media, when its media server goes
// away, and when the library stops.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/core/bus/Clock.h"
#include "sdk/core/store/DataStoreRecords.h"
#include "sdk/core/bus/ProcessorBase.h"
#include "sdk/media/talk/DevTalkSession.h"
#include "sdk/media/device/DeviceTarget.h"

class CLogicMdl;
class CDataStore;

// Threads: messages are handled on the processor manager's thread; StopSession may also be
// called from the thread that stops the library. The session lock makes the two one at a time.
class CDevTalkProcessor : public CProcessorBase {
public:
    // owner: the core whose store the processor reads; parent: where it sends (the owner unless
    // given, as for a test's own router).
    explicit CDevTalkProcessor(CLogicMdl* owner, CProcessorBase* parent = nullptr);
    ~CDevTalkProcessor() override;

    int ProcessOne() override;
    int OnRequest(const LogicMsg& msg) override;
    int OnResponse(const LogicMsg& response, const LogicMsg& request) override;
    int OnNotify(const LogicMsg& msg) override;

    // Ends the current session, if any: TEARDOWN and the CMS stop notice on the server path,
    // the voice channel stopped on the direct path. Capture and the talk port are stopped before
    // it returns.
    void StopSession();

    bool HasSession();
    // How long an ended server session waits for its TEARDOWN to go out before it is freed.
    void SetTeardownWaitMs(int ms) { m_teardownWaitMs = ms; }
    void SetClock(TickClock clock) { m_clock = std::move(clock); }

private:
    using SessionPtr = std::unique_ptr<CDevTalkSession>;
    struct Closing {
        int64_t deadlineMs;
        SessionPtr session;
    };

    CDataStore& Store();
    int StartTalk(const LogicMsg& msg);
    int StartDirect(const LogicMsg& msg, const std::string& target, const DeviceTarget& device,
                    const TalkRecord& record);
    int StopTalk(const LogicMsg& msg);
    void OnTalkAddress(const LogicMsg& answer, const LogicMsg& forwarded);
    void OnSetupAnswer(const LogicMsg& answer);
    void OnPlayAnswer(const LogicMsg& answer);
    void OnStopAll();
    void OnServerNotice(const LogicMsg& msg);
    // The session's media or recorder connection dropped (from the session's lost handler).
    void OnMediaLost(const LogicMsg& msg);
    // Makes a session whose lost handler posts kTalkMediaLost to this processor.
    SessionPtr MakeSession(const std::string& target, int makerCode, const LogicMsg& msg,
                           const TalkRecord& record);
    // Ends the session: TEARDOWN / 1625 (server) or StopVoice (direct) when `notify` is set.
    void EndSession(bool notifyPeers);
    void SendRtsp(CDevTalkSession& session, int32_t code);
    void SendStopTalk(int32_t cmsHandle, const std::string& target);
    void NotifyEnded(int32_t reason, const CDevTalkSession& session);
    void Answer(const LogicMsg& request, int32_t result, const int32_t* errorWord = nullptr);
    // Frees the closing session of a request (seq), or those whose wait is over (seq 0).
    void FreeClosing(int32_t seq);
    int64_t Now() const;

    CLogicMdl* m_owner;
    std::recursive_mutex m_sessionLock;
    SessionPtr m_session;
    std::vector<Closing> m_closing;  // ended server sessions until their TEARDOWN went out
    int m_teardownWaitMs = 3000;
    TickClock m_clock;
};

// The processor of module 8 for the core (CoreParts::createProcessor); null for other modules.
std::unique_ptr<CProcessorBase> CreateTalkProcessor(int module, CLogicMdl* core);
// CoreParts::stopTalkSession.
void StopTalkProcessorSession(CProcessorBase* talk);
