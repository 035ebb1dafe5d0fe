#pragma once
// One player port: a source buffer or a file, a decoding thread, pacing, and what it shows.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/players/AudioOutput.h"
#include "platform/players/PictureOutput.h"
#include "platform/players/PlayerApi.h"
#include "platform/players/SourceBuffer.h"
#include "platform/players/StreamHeader.h"
#include "platform/players/StreamReader.h"
#include "platform/players/StreamRecorder.h"

namespace sendral::players {

// Error codes kept for GetLastError.
enum class PortError : unsigned {
    None = 0,
    NotOpen = 1,
    BadArgument = 2,
    BufferFull = 3,
    FileError = 4,
    NoPicture = 5,
    AlreadyOpen = 6,
    BadHeader = 7,
};
static_assert(static_cast<unsigned>(PortError::FileError) == PLAYER_ERR_FILE &&
                  static_cast<unsigned>(PortError::NoPicture) == PLAYER_ERR_NO_PICTURE,
              "the errors the player interface names");

// Callbacks of a port; see PlayerApi.h for their threads and guarantees.
struct PortCallbacks {
    PlayerDisplayCallback display = nullptr;
    void* displayUser = nullptr;
    PlayerInfoFrameCallback info = nullptr;
    void* infoUser = nullptr;
    PlayerFileRefCallback fileRef = nullptr;
    void* fileRefUser = nullptr;
    PlayerFileEndCallback fileEnd = nullptr;
    void* fileEndUser = nullptr;
    PlayerRecordErrorCallback recordError = nullptr;
    void* recordErrorUser = nullptr;
};

// Thread: every public operation may be called from any thread. Open/Close/Play/Stop are
// serialised among themselves; Stop and Close join the decoding thread, after which no callback
// of the port runs.
class PlayerPort {
public:
    explicit PlayerPort(int number) : m_number(number) {}
    ~PlayerPort();
    PlayerPort(const PlayerPort&) = delete;
    PlayerPort& operator=(const PlayerPort&) = delete;

    bool SetStreamOpenMode(int mode);
    // headerRequired: the header must be PLAYER_HEADER_SIZE bytes (the PlayM4 family).
    bool OpenStream(const uint8_t* header, int headerLength, int bufferSize, bool headerRequired);
    bool OpenFile(const std::string& path);
    bool Close();
    bool Play(void* window);
    bool Stop();
    bool InputData(const uint8_t* data, int length);
    bool Pause(bool pause);
    bool Fast();
    bool Slow();
    bool StepForward();
    bool StepBack();
    bool Refresh();
    bool SetPlayPos(float position);
    float PlayPos() const;
    unsigned PlayedSeconds() const;
    // The shown picture's presentation time in seconds (never the wall clock).
    unsigned CurrentTimeStamp() const;
    unsigned BufferValue(int kind) const;
    unsigned SourceRemain() const;
    bool ResetSource();
    bool ResetBuffer(int kind);
    bool SetDisplayBuf(int pictures);
    bool SetSound(bool on);
    bool SetVolume(unsigned short volume);
    unsigned short Volume() const;
    bool SetColor(const ColorValues& color);
    bool GetColor(ColorValues* color) const;
    bool CatchPic(const std::string& path);
    bool StartRecord(const std::string& path);
    bool StopRecord();
    bool SetRegion(const PlayerRect* rect, bool enable);
    int AddOsd(const PlayerOsdText& text);
    bool DeleteOsd(int handle);
    void SetCallbacks(const PortCallbacks& callbacks);
    PortCallbacks Callbacks() const;
    unsigned LastError() const { return static_cast<unsigned>(m_lastError.load()); }

private:
    enum class Source { None, Stream, File };
    enum class Wait { Show, Interrupted };
    struct Decoder;
    struct WorkerState;

    bool Fail(PortError e) const;
    // What PLAYER_BUF_DECODER reports.
    unsigned DecoderHeld() const;
    bool IsOpenLocked() const { return m_source != Source::None; }
    bool StopLocked(std::unique_lock<std::mutex>& lifecycle);
    void Run();
    bool OpenReader(WorkerState& w);
    void Decode(WorkerState& w, const MediaFrame& frame);
    void Drain(WorkerState& w);
    void HandleVideoFrame(WorkerState& w, AVFrame* frame);
    void HandleAudioFrame(WorkerState& w, const AVFrame* frame);
    // A picture to show again (a refresh, or a step back or forward), a clone the caller frees;
    // null when none is asked for. Called with m_mutex held.
    AVFrame* TakeShownAgain(WorkerState& w);
    Wait WaitToShow(WorkerState& w, int64_t ptsMs);
    void Show(WorkerState& w, const AVFrame* frame, int64_t ptsMs);
    void WaitIdle(WorkerState& w);
    void OnInfo(const uint8_t* data, size_t length);

    const int m_number;
    mutable std::atomic<PortError> m_lastError{PortError::None};
    std::mutex m_lifecycle;  // Open/Close/Play/Stop; held while joining the worker

    mutable std::mutex m_mutex;  // everything below unless noted
    std::condition_variable m_wake;
    Source m_source = Source::None;
    int m_openMode = PLAYER_STREAM_REALTIME;
    StreamHints m_hints;
    std::string m_filePath;
    std::unique_ptr<SourceBuffer> m_buffer;
    std::thread m_worker;
    bool m_playing = false;
    bool m_workerBusy = false;  // the worker is neither idle nor waiting on the empty source
    bool m_stopping = false;
    bool m_resetPending = false;
    bool m_dropPicture = false;
    float m_seekTo = -1.0f;
    void* m_window = nullptr;
    bool m_paused = false;
    bool m_stepMode = false;
    int m_forwardSteps = 0;
    int m_backSteps = 0;
    bool m_refreshPending = false;
    int m_speedStep = 0;  // speed = 2^m_speedStep
    bool m_clockValid = false;
    int m_displayBuf = 0;
    bool m_soundOn = false;
    unsigned short m_volume = PLAYER_VOLUME_MAX;
    ColorValues m_color;
    bool m_regionEnabled = false;
    PlayerRect m_region{0, 0, PLAYER_REGION_SPACE, PLAYER_REGION_SPACE};
    std::map<int, PlayerOsdText> m_osd;
    int m_nextOsdHandle = 1;
    PortCallbacks m_callbacks;
    bool m_havePts = false;
    int64_t m_firstPtsMs = 0;
    int64_t m_lastPtsMs = 0;
    AVFrame* m_lastFrame = nullptr;  // the picture shown last, for snapshots

    std::atomic<bool> m_pictureWaiting{false};
    std::atomic<uint64_t> m_readerPending{0};
    std::atomic<size_t> m_audioQueued{0};
    std::atomic<float> m_position{0.0f};

    std::mutex m_recordMutex;
    StreamRecorder m_recorder;
};

// The process-wide port table; ports live until the process ends. Null outside 0..MAX.
PlayerPort* FindPort(int port);

}  // namespace sendral::players
