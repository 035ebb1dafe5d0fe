#pragma once
// One playback, download or picture fetch of recorded media: its source is a media server
// (through the session's own RTSP module) or a recorder reached directly; its sink is a decode
// channel of the shared pool drawing into the caller's window, a local file, or the caller's
// stream-data callback. Between source and player a block buffer, fed to the player by the
// session's pump thread, whose fill level pauses and resumes the source.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "sdk/core/servers/IRTSPCommListener.h"
#include "sdk/core/servers/RTSPClientCommMdl.h"
#include "sdk/core/store/DataStoreRecords.h"
#include "sdk/include/Sendral.h"
#include "sdk/media/device/DeviceListeners.h"
#include "sdk/media/playback/ListBuffer.h"
#include "sdk/protocol/base/ThreadBase.h"

class CDecodeSoftChannel;
class CPlaybackSession;

// What a playback session reports to its owner (the playback processor). Threads: called on
// the source's thread or on the session's pump thread; the owner only posts or stores.
class IPlaybackListener {
public:
    virtual ~IPlaybackListener() = default;
    // An event of the session (PlaybackEvent); value: the byte position of event 12.
    virtual int OnSessionEvent(int event, CPlaybackSession* session, int64_t value) = 0;
    // Asks the source to pause (1) or resume (0); above 0 when the request went out.
    virtual int OnFlowControl(CPlaybackSession* session, int pause) = 0;
    virtual int OnUploadData(int32_t playNumber, const char* data, int length) = 0;
    // A write to the local recording of the session's window failed (its file given), the
    // first time; on the pump thread.
    virtual void OnRecordWriteFailed(CPlaybackSession* session, const std::string& path) {
        (void)session;
        (void)path;
    }
};

// The sizes and pauses of a session; tests shorten them.
struct PlaybackSessionLimits {
    unsigned freeBlocks = 20;
    unsigned maxBlocks = 2000;
    size_t pauseBlocks = CListBuffer::kPauseBlocks;
    size_t resumeBlocks = CListBuffer::kResumeBlocks;
    int writeRetryMs = 100;  // a writer waits this long for room in a full buffer
    int pumpIdleMs = 10;     // a pump pass that handed nothing over
};
PlaybackSessionLimits& PlaybackLimits();

// Called on the source's thread when a playing session's first packet is about to open the
// decode channel, before the session looks whether it is stopping; tests stop the session there.
// Empty unless a test sets it.
using PlaybackOpenHook = std::function<void(CPlaybackSession&)>;
PlaybackOpenHook& PlaybackBeforeOpenHook();

// How many sources wait for room in a full session buffer now (all sessions of the process).
int PlaybackWritersWaiting();

// True when the stream packet descriptor carries the end mark (bit 7 of its byte 53).
bool IsEndPacket(const void* packet);

// Threads: data arrives on the source's thread (OnData and the listener operations) and only
// goes into the buffer there; the pump runs on the session's own thread and hands the buffer to
// the player or to the stream-data callback of a play, so a slow callback holds the pump, never
// the source. Reset and Stop run on the processor's thread; the callback lock makes the pump's
// hand-over and Reset exclusive, the session lock guards the books, the end and the file. After
// Stop returns, the pump has left and neither the stream-data callback nor the decode channel is
// called by it, and no decode channel opened for the session stays open.
class CPlaybackSession : public ThreadBase, public IRTSPCommListener, public IDevPlaybackListener {
public:
    // Bytes of the stream header that leads every packet of stream type 2.
    static constexpr int kStreamHeaderBytes = 40;

    // mediaKey: the RTSP module's number (NextMediaKey); processor: where the module answers.
    CPlaybackSession(const std::string& channelId, int streamType, int32_t key, bool saveToFile,
                     int64_t mediaKey, CProcessorBase* processor, IPlaybackListener* owner);
    ~CPlaybackSession() override;
    CPlaybackSession(const CPlaybackSession&) = delete;
    CPlaybackSession& operator=(const CPlaybackSession&) = delete;

    // Starts the pump unless the session is stopping.
    bool Start() override;
    // Stops the pump, forgets the stream callback and, when the session opened the decode
    // channel's stream, stops and closes it.
    bool Stop() override;
    // The first step of a stop, before the source is stopped: a writer waiting for room in the
    // buffer gives up, and data that still arrives is dropped. Any thread.
    void BeginStop();
    int Run() override;

    // Takes the open local file (closed by the session).
    void SetFile(int fd);
    // Seek preparation: 2 when the stream had ended before, else 1.
    int Reset(int64_t position);
    // The data entry of both sources; -1 when a playing session has no decode channel.
    int OnData(const char* data, int length);
    void EndOfStream();

    // IRTSPCommListener
    int OnRTSPData(int kind, const char* data, int length, const void* packet) override;
    // A media connection that closes before the stream's end is a failure (event 9).
    int OnRTSPEvent(int value) override;
    // IDevPlaybackListener
    int OnDevData(int handle, const char* data, int length) override;
    void OnDevProgress(int handle, int total, int done) override;
    void OnDevEvent(int code) override;

    int32_t Key() const { return m_key; }
    const std::string& ChannelId() const { return m_channelId; }
    CRTSPClientCommMdl* RtspModule() { return m_rtsp.get(); }
    bool Paused() const { return m_paused.load(); }
    void SetPaused(bool paused) { m_paused = paused; }
    bool Ended() const { return m_ended.load(); }
    int64_t BytesReceived() const { return m_received.load(); }

    // Set by the processor before the source is asked for data.
    int32_t playNumber = 0;
    int32_t mode = 0;
    int32_t fileIndex = 0;
    int decodeSlot = -1;
    HWND window = nullptr;
    uint8_t display = 1;  // 1 draws into the window, 0 decodes for the frame callback only
    P_Client_StreamDataCallBack streamCallback = nullptr;
    P_Client_DecodedFrameCallBack frameCallback = nullptr;
    void* user = nullptr;
    // Server path.
    std::string url;
    std::string rtspSession;
    int32_t setupContext = 0;  // the context id of the unanswered SETUP; 0: none
    uint32_t token = 0;
    uint32_t cmsHandle = 0;  // 0: none
    int64_t begin = 0;
    int64_t end = 0;
    // Recorder path.
    std::string deviceId;
    std::atomic<int> streamHandle{0};  // read by flow control on the source's threads
    int deviceChannel = 0;
    RecordFileEntry entry{};
    bool hasEntry = false;

private:
    CDecodeSoftChannel* Channel() const;
    int SaveData(const char* data, int length);
    int PlayData(CDecodeSoftChannel& channel, const char* data, int length);
    bool OpenChannelStream(CDecodeSoftChannel& channel, const char* data, int length);
    void Event(int event, int64_t value = 0);
    // The source dropped or broke off before the end: a saved file is closed and the owner gets
    // event 9, once; nothing after the end or a stop.
    void SourceLost();
    static void OnInfoFrame(int port, const char* data, int length, void* user);

    const std::string m_channelId;
    const int m_streamType;
    const int32_t m_key;
    const bool m_saveToFile;
    IPlaybackListener* const m_owner;
    const PlaybackSessionLimits m_limits;
    int m_fd = -1;
    bool m_writeFailed = false;

    std::atomic<int64_t> m_received{0};
    int64_t m_handed = 0;
    int64_t m_positionBase = 0;
    int64_t m_lastReported = 0;
    std::atomic<int> m_reportCalls{0};  // shared by every progress report

    // The first packet and Stop both use m_firstPacket and m_channelClosed: the callback lock.
    bool m_sinkChosen = false;     // the first packet chose the callback or the player
    bool m_firstPacket = true;     // set until the player's stream is opened
    bool m_channelClosed = false;  // Stop has closed the decode channel
    bool m_headerWritten = false;
    std::atomic<bool> m_ended{false};
    bool m_endHandled = false;
    std::atomic<bool> m_seeking{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_stopping{false};

    // Locks, taken in this order: the callback lock guards the stream callback while it is called
    // and the block being handed over, and the first packet's opening of the decode channel; the
    // session lock the hand-over's books, the end and the file.
    std::mutex m_callbackLock;
    std::mutex m_lock;
    CListBuffer m_buffer;
    std::unique_ptr<CRTSPClientCommMdl> m_rtsp;
};
