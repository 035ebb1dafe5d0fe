#pragma once
// The voice-talk processor (bus module 8): holds at most one talk session, starts it through the
// platform (CMS talk address, SETUP, PLAY on the media server) or straight at the recorder's
// voice channel, and ends it on request, on a stop of all media, when its media server goes
// away, and when the library stops.

#include <memory>
#include <mutex>
#include <string>

#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/ProcessorBase.h"
#include "sdk/core/store/DataStoreRecords.h"
#include "sdk/media/device/DeviceTarget.h"
#include "sdk/media/live/RtspSessionParts.h"
#include "sdk/media/talk/DevTalkSession.h"

class CLogicMdl;
class CDataStore;

// Threads: messages are handled on the processor manager's thread; OnCoreStopping runs on the
// thread that stops the library. The session lock makes the two one at a time.
class CDevTalkProcessor : public CProcessorBase, private IRtspAnswerHandler {
public:
    // owner: the core whose store the processor reads; parent: where it sends (the owner unless
    // given, as for a test's own router).
    explicit CDevTalkProcessor(CLogicMdl* owner, CProcessorBase* parent = nullptr);
    ~CDevTalkProcessor() override;

    int ProcessOne() override;
    // When the next ended session's wait for its TEARDOWN, or the CMS's answer to a start, is
    // over.
    int NextDutyInMs() override;
    int OnRequest(const LogicMsg& msg) override;
    int OnResponse(const LogicMsg& response, const LogicMsg& request) override;
    int OnNotify(const LogicMsg& msg) override;

    // Opens the library's AMR-NB encoder state (AmrState.h).
    void OnCoreStarting() override;
    // Ends the current session, if any: TEARDOWN and the CMS stop notice on the server path,
    // the voice channel stopped on the direct path. Capture and the talk port are stopped before
    // it returns; then the encoder state is closed.
    void OnCoreStopping() override;

    void SetClock(TickClock clock) { m_closing.SetClock(std::move(clock)); }

private:
    using SessionPtr = std::unique_ptr<CDevTalkSession>;

    CDataStore& Store();
    int StartTalk(const LogicMsg& msg);
    int StartDirect(const LogicMsg& msg, const std::string& target, const DeviceTarget& device,
                    const TalkRecord& record);
    int StopTalk(const LogicMsg& msg);
    void OnTalkAddress(const LogicMsg& answer, const LogicMsg& forwarded);
    // A start whose talk address the CMS left unanswered past its deadline fails as refused.
    void FailUnansweredStart();
    // A CMS answer that no request waits for any more (it came after the start's entry expired):
    // a talk it grants is stopped at the CMS, named by the target the answer still carries.
    void OnUnmatchedResponse(const LogicMsg& response) override;
    // IRtspAnswerHandler
    void OnSetupAnswer(const LogicMsg& answer, const LogicMsg& request) override;
    void OnPlayAnswer(const LogicMsg& answer, const LogicMsg& request) override;
    void OnTeardownAnswer(const LogicMsg& answer) override;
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
    // What event 10 names of a session, kept across its end: the notice goes out only once the
    // session no longer counts, so that a talk started from it is not refused.
    struct EndedTalk {
        int32_t number;
        std::string targetId;
    };
    static EndedTalk Ended(const CDevTalkSession& session);
    void NotifyEnded(int32_t reason, const EndedTalk& talk);
    void Answer(const LogicMsg& request, int32_t result, const int32_t* errorWord = nullptr);

    CLogicMdl* m_owner;
    std::recursive_mutex m_sessionLock;
    SessionPtr m_session;
    // While a start waits for the CMS's talk address: when it is given up (0: none).
    int64_t m_addressDeadlineMs = 0;
    // Ended server sessions until their TEARDOWN went out, by the sequence of their 2102.
    CClosingSessions<CDevTalkSession> m_closing;
};

// The processor of module 8 for the core (IMediaParts::CreateProcessor); null for other modules.
std::unique_ptr<CProcessorBase> CreateTalkProcessor(int module, CLogicMdl* core);
