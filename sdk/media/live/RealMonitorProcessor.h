#pragma once
// The live-video processor (bus module 1): opens the live stream of a camera channel through
// the platform's media server (the CMS hands out an RTSP address) or straight from the recorder,
// shares one stream among every window that shows the channel, and carries out the per-window
// actions (snapshot, sound, colour, local recording, region, on-screen text) on that window's
// decoder.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "sdk/core/bus/ProcessorBase.h"
#include "sdk/media/live/LiveChannel.h"
#include "sdk/media/live/RealMonitorSession.h"
#include "sdk/media/live/RtspSessionParts.h"

class CLogicMdl;
class CDataStore;

// A process-wide 64-bit key for a media session's RTSP module (shared with playback).
int64_t NextMediaKey();

// Threads: every table is used on the processor's own thread only (one message at a time).
// Sessions are shared with the threads that deliver their data and lock inside. OnSessionEvent,
// OnUploadData and OnRecordWriteFailed run on those threads and only post or store. Status
// callbacks 8 (progress), 13 (snapshot) and 15 (a recording not written) are called on the
// processor's thread.
class CRealMonitorProcessor : public CProcessorBase,
                              public IRealListener,
                              private IRtspAnswerHandler {
public:
    // owner: the core whose store the processor reads; parent: where it sends (the owner unless
    // given, as for a test's own router).
    explicit CRealMonitorProcessor(CLogicMdl* owner, CProcessorBase* parent = nullptr);
    ~CRealMonitorProcessor() override;

    int Run() override;
    // When the next stopped session's wait for its TEARDOWN, or the next address request, is
    // over.
    int NextDutyInMs() override;
    int OnRequest(const LogicMsg& msg) override;
    int OnResponse(const LogicMsg& response, const LogicMsg& request) override;
    int OnNotify(const LogicMsg& msg) override;
    size_t StreamsClosing() const override { return m_closing.Kept(); }

    int OnSessionEvent(int code, CRealMonitorSession* session) override;
    int OnUploadData(const char* channelId, const char* data, int length) override;
    void OnRecordWriteFailed(HWND window, const std::string& path,
                             CRealMonitorSession* session) override;

private:
    using SessionPtr = std::unique_ptr<CRealMonitorSession>;
    struct ModuleAddress {
        std::string host, alternateHost;
        int port = 0, alternatePort = 0;
    };

    CDataStore& Store();
    // ---- starting ----
    void StartPlay(const LogicMsg& msg);
    void JoinChannel(LiveChannelRecord& record, const P_Client_RealPlayParam& request,
                     int32_t play);
    void StartNewChannel(const P_Client_RealPlayParam& request, int32_t play, int64_t protocol);
    void StartDevicePath(const P_Client_RealPlayParam& request, int32_t play);
    void StartServerPath(const P_Client_RealPlayParam& request, int32_t play, int64_t protocol);
    void OnVideoUrl(const LogicMsg& answer, const LogicMsg& request);
    // Address requests the CMS left unanswered past their deadline fail as refused.
    void FailUnansweredRequests();
    // A CMS answer that no request waits for any more: a video it grants is stopped.
    void OnUnmatchedResponse(const LogicMsg& response) override;
    // IRtspAnswerHandler
    void OnSetupAnswer(const LogicMsg& answer, const LogicMsg& request) override;
    void OnPlayAnswer(const LogicMsg& answer, const LogicMsg& request) override;
    void OnTeardownAnswer(const LogicMsg& answer) override;
    void AttachWaitingWindows(CRealMonitorSession& session, LiveChannelRecord& record);
    void FailServerSession(CRealMonitorSession* session, int32_t result);
    // ---- stopping ----
    int StopPlay(const LogicMsg& msg);
    void StopServerSession(CRealMonitorSession& session);
    void ReleaseSessionDecoders(CRealMonitorSession& session);
    // Removes a server session from the tables; it is freed once its TEARDOWN has gone out.
    void DropServerSession(CRealMonitorSession* session);
    void DropDeviceSession(CRealMonitorSession* session);
    void ChannelStopped(const std::string& channelId, bool clearPlayFlag);
    void OnMediaServerLost(const LogicMsg& msg);
    void OnServerStopVideo(const LogicMsg& msg);
    void RecheckRights();
    void OnStreamBroken(const LogicMsg& msg);
    // A SETUP answer for a session stopped while it was outstanding: the session it made is
    // torn down. False when the answer is not for a closing session.
    bool CloseLateSetup(const LogicMsg& answer);
    // ---- per-window actions ----
    int WindowAction(const LogicMsg& msg);
    // ---- lookups and messages ----
    LiveChannelRecord* FindChannel(const std::string& channelId);
    CRealMonitorSession* FindSession(const LiveChannelRecord& record);
    CRealMonitorSession* FindServerSession(int64_t key, int32_t sessionId);
    bool UsesDeviceTable(const LiveChannelRecord& record);
    void Report(int32_t result, int32_t extra, int32_t play);
    void ReportWaiting(LiveChannelRecord& record, int32_t result, int32_t extra);
    void ReportException(int32_t code, const std::string& channelId);
    void Progress(int param, int32_t play, HWND window);
    void SendStopVideo(uint32_t cmsVideoNumber);
    void SendRtsp(CRealMonitorSession& session, int32_t code);
    void Answer(const LogicMsg& request, int32_t result);

    CLogicMdl* m_owner;
    std::map<int64_t, CRTSPClientCommMdl*> m_rtspModules;
    std::map<int64_t, ModuleAddress> m_moduleAddresses;
    std::map<int64_t, std::map<int32_t, SessionPtr>> m_serverSessions;
    std::atomic<int32_t> m_sessionCounter{0};
    std::map<std::string, LiveChannelRecord> m_channels;
    std::map<int32_t, SessionPtr> m_deviceSessions;
    CClosingSessions<CRealMonitorSession> m_closing;  // by RTSP module key
};

// The processor of module 1 for the core (IMediaParts::CreateProcessor); null for other modules.
std::unique_ptr<CProcessorBase> CreateLiveVideoProcessor(int module, CLogicMdl* core);
