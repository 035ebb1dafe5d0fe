#pragma once
// The playback processor (bus module 2): record search, playback, download and picture fetch of
// recorded media, through the CMS and a media server (one RTSP module per session) or straight
// from the recorder. It creates, seeks and stops playback sessions and reports their events to
// the interface as notification 15.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sdk/core/bus/ProcessorBase.h"
#include "sdk/media/live/RtspSessionParts.h"
#include "sdk/media/playback/PlaybackSession.h"

class CLogicMdl;
class CDataStore;
class CDeviceVisitor;
struct FilePlaybackRecord;
struct TimePlaybackRecord;

// The processor's record of one accepted play.
struct PlaybackInfo {
    int32_t playNumber = 0;
    int32_t mode = 0;
    std::string localPath;
    std::string channelId;
    int32_t isDevice = 0;
    int32_t state = 0;  // 0 created, 1 set up at the server, 2 SETUP answered, 3 playing
    int64_t moduleKey = 0;
    int32_t sessionKey = 0;
    int32_t direct = 0;
    int32_t speedStep = 0;
    uint8_t display = 1;  // 1 draws into the window, 0 decodes for the frame callback only
    // While the CMS's playback address is awaited (state 0, server path): when the start is
    // given up, and the id under which the start request is kept.
    int64_t addressDeadlineMs = 0;
    int32_t startContext = 0;
};

// Threads: every request, answer and notification runs on the processor's own thread, and so
// do the tables. Sessions call OnSessionEvent and OnFlowControl on their threads; both only
// post. The decode slots have a lock of their own.
class CPlaybackProcessor : public CProcessorBase,
                           public IPlaybackListener,
                           private IRtspAnswerHandler {
public:
    static constexpr int kDecodeSlots = 10;
    static constexpr int kMaxFoundFiles = 2000;

    // owner: the core whose store the processor reads; parent: where it sends (the owner unless
    // given).
    explicit CPlaybackProcessor(CLogicMdl* owner, CProcessorBase* parent = nullptr);
    ~CPlaybackProcessor() override;

    int Run() override;
    // When the next stopped session's wait for its TEARDOWN, or the next address request, is
    // over.
    int NextDutyInMs() override;
    int OnRequest(const LogicMsg& msg) override;
    int OnResponse(const LogicMsg& response, const LogicMsg& request) override;
    int OnNotify(const LogicMsg& msg) override;
    size_t StreamsClosing() const override { return m_closing.Kept(); }

    int OnSessionEvent(int event, CPlaybackSession* session, int64_t value) override;
    int OnFlowControl(CPlaybackSession* session, int pause) override;
    int OnUploadData(int32_t playNumber, const char* data, int length) override;
    void OnRecordWriteFailed(CPlaybackSession* session, const std::string& path) override;

private:
    using SessionPtr = std::unique_ptr<CPlaybackSession>;
    // What a start needs of the stored play record, whichever kind it is.
    struct PlayRecordView {
        std::string channelId;
        HWND window = nullptr;
        int32_t direct = 0;
        int32_t isDevice = 0;
        uint8_t display = 1;
        int32_t fileIndex = 0;
        int64_t begin = 0;
        int64_t end = 0;
        int32_t totalKb = 0;
        P_Client_StreamDataCallBack streamCallback = nullptr;
        P_Client_DecodedFrameCallBack frameCallback = nullptr;
        void* user = nullptr;
        RecordFileEntry entry{};  // by file: the current file
        bool hasEntry = false;
        // By time: its time seeks count seconds from `begin` (else they are calendar seconds).
        bool seeksFromBegin = false;
    };

    CDataStore& Store();
    // ---- queries and starts (PlaybackProcessor.cpp) ----
    int HandleQueryRecord(const LogicMsg& msg);
    int HandleStart(const LogicMsg& msg);
    bool ReadPlayRecord(int32_t number, int32_t mode, PlayRecordView* view);
    bool UsesServer(const std::string& channelId, int32_t direct);
    int StartOnRecorder(const LogicMsg& msg, const PlayRecordView& view);
    int OpenOnRecorder(CDeviceVisitor& visitor, CPlaybackSession& session, const LogicMsg& msg,
                       const PlayRecordView& view);
    void OnCmsQueryAnswer(const LogicMsg& answer, const LogicMsg& request);
    void OnCmsStartAnswer(const LogicMsg& answer, const LogicMsg& request);
    int StartServerSession(const LogicMsg& start, const char* url, uint32_t token,
                           uint32_t cmsHandle, SessionPtr* made);
    // Starts whose address the CMS left unanswered past their deadline fail as refused.
    void FailUnansweredStarts();
    // A CMS answer that no request waits for any more: a playback it grants is stopped.
    void OnUnmatchedResponse(const LogicMsg& response) override;
    // IRtspAnswerHandler
    void OnSetupAnswer(const LogicMsg& answer, const LogicMsg& request) override;
    void OnPlayAnswer(const LogicMsg& answer, const LogicMsg& request) override;
    void OnTeardownAnswer(const LogicMsg& answer) override;
    // ---- stops, seeks, speed and notices (PlaybackControl.cpp) ----
    int HandleStop(const LogicMsg& msg);
    int HandleSeek(const LogicMsg& msg);
    int HandleSpeed(const LogicMsg& msg);
    void RecheckRights();
    void OnCmsEnded(const LogicMsg& msg);
    // Frees the slot, stops the session, sends TEARDOWN and the CMS stop; the session is freed
    // once its TEARDOWN has gone out.
    void StopServerSession(SessionPtr session);
    void StopDeviceSession(SessionPtr session);
    SessionPtr TakeSession(const PlaybackInfo& info);
    // The one session of an RTSP module (each server session has a module of its own), or null.
    CPlaybackSession* SessionOfModule(int64_t moduleKey);
    // A server play that failed on its way: its record goes and its session stops.
    void DropServerPlay(CPlaybackSession& session);
    CPlaybackSession* FindSession(const PlaybackInfo& info);
    // Frees the closing sessions whose wait is over, or all; no SETUP answer comes for them.
    void FreeClosingSessions(bool all);
    // A SETUP answer for a session stopped while it was outstanding: the session it made is
    // torn down. False when the answer is not for a closing session.
    bool CloseLateSetup(const LogicMsg& answer, int32_t contextId);
    // ---- helpers ----
    int TakeSlot();
    void FreeSlot(int slot);
    int OpenLocalFile(const std::string& path, int32_t mode, bool append);
    void Answer(const LogicMsg& request, int32_t result, int32_t sessionKey = 0, int32_t w0 = 0);
    // Sends an RTSP request to the session's module: the body's range words with the session's
    // URL, token and RTSP session; context: the request the answer completes (or null).
    void SendRtsp(CPlaybackSession& session, int32_t code, LogicMsgBody body,
                  const LogicMsg* context);
    // A window's play takes the lowest free decode slot, draws through its channel and writes
    // the slot into the stored record; false when no slot is free. Nothing without a window.
    bool AttachSlot(CPlaybackSession& session, HWND window, uint8_t display, int32_t mode);
    void SendCmsStop(uint32_t cmsHandle);
    void PostEvent(int32_t event, int32_t mode, int32_t fileIndex, int32_t playNumber,
                   int64_t value);

    CLogicMdl* m_owner;
    std::map<int64_t, std::map<int32_t, SessionPtr>> m_serverSessions;  // by module key
    std::map<int32_t, SessionPtr> m_deviceSessions;                     // by session key
    std::map<int32_t, PlaybackInfo> m_plays;                            // by play number
    CClosingSessions<CPlaybackSession> m_closing;                       // by module key
    std::atomic<int32_t> m_sessionCounter{0};
    std::mutex m_slotLock;
    bool m_slots[kDecodeSlots] = {};
};

// The processor of module 2 for the core (IMediaParts::CreateProcessor); null for other modules.
std::unique_ptr<CProcessorBase> CreatePlaybackProcessor(int module, CLogicMdl* core);
