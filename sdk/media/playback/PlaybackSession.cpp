// A playback session: data from its source, the file or player it feeds, its pump, end and seek.
// It runs past 60 lines: Run, the pump, hands the buffer over under the callback lock and pauses
// or resumes the source in one pass, which the comments inside walk through.

#include "sdk/media/playback/PlaybackSession.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "sdk/core/bus/PlaybackCodes.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/media/decode/DecodeChannel.h"
#include "sdk/media/decode/DecodeChannelPool.h"

namespace {

std::atomic<int> g_waitingWriters{0};

constexpr int kReportEvery = 10;        // progress: every tenth counted call reports
constexpr int64_t kReportStep = 10240;  // the pump reports a position grown by this much

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Writes the whole block; false when the file refused part of it.
bool WriteAll(int fd, const char* data, int length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(length));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        length -= static_cast<int>(n);
    }
    return true;
}

}  // namespace

PlaybackSessionLimits& PlaybackLimits() {
    static PlaybackSessionLimits limits;
    return limits;
}

PlaybackOpenHook& PlaybackBeforeOpenHook() {
    static PlaybackOpenHook hook;
    return hook;
}

int PlaybackWritersWaiting() {
    return g_waitingWriters.load();
}

bool IsEndPacket(const void* packet) {
    constexpr int kMarkByte = 53;
    return packet != nullptr && (static_cast<const unsigned char*>(packet)[kMarkByte] & 0x80) != 0;
}

CPlaybackSession::CPlaybackSession(const std::string& channelId, int streamType, int32_t key,
                                   bool saveToFile, int64_t mediaKey, CProcessorBase* processor,
                                   IPlaybackListener* owner)
    : m_channelId(channelId),
      m_streamType(streamType),
      m_key(key),
      m_saveToFile(saveToFile),
      m_owner(owner),
      m_limits(PlaybackLimits()),
      m_buffer(m_limits.freeBlocks, m_limits.maxBlocks, m_limits.pauseBlocks,
               m_limits.resumeBlocks),
      m_rtsp(std::make_unique<CRTSPClientCommMdl>(
          static_cast<uint32_t>(static_cast<uint64_t>(mediaKey) & 0xffffffffu),
          static_cast<uint32_t>(static_cast<uint64_t>(mediaKey) >> 32), processor)) {
    m_rtsp->SetListener(this);
    // A stalled stream fails the playback or download (event 9).
    m_rtsp->WatchReceiving(CRTSPClientCommMdl::WatchedStream::kRecording);
}

CPlaybackSession::~CPlaybackSession() {
    m_rtsp->Stop();  // no more data from the server
    Stop();
    m_rtsp.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_buffer.Clear();
}

CDecodeSoftChannel* CPlaybackSession::Channel() const {
    return decodeSlot < 0 ? nullptr : CDecodeChannelPool::Instance().GetChannel(decodeSlot);
}

void CPlaybackSession::SetFile(int fd) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
}

bool CPlaybackSession::Start() {
    std::lock_guard<std::mutex> lock(m_lock);
    return !m_stopping && ThreadBase::Start();
}

void CPlaybackSession::BeginStop() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stopping = true;
}

bool CPlaybackSession::Stop() {
    BeginStop();
    // The first packet opens the channel under the callback lock and only while the session is
    // not stopping: once Stop holds the lock, the channel is either open already (and closed
    // below) or never opened.
    bool closeChannel = false;
    {
        std::lock_guard<std::mutex> lock(m_callbackLock);
        streamCallback = nullptr;
        // The channel is closed once: a session kept until the server answers its TEARDOWN is
        // stopped again when it is destroyed, and by then its slot may serve another play.
        closeChannel = !m_saveToFile && !m_firstPacket && !m_channelClosed;
        if (closeChannel) {
            m_channelClosed = true;
        }
    }
    ThreadBase::Stop();
    if (closeChannel) {
        if (CDecodeSoftChannel* channel = Channel()) {
            channel->Stop();
            channel->CloseStream();
            channel->ClearFrameCallBack();
            channel->SetInfoFrameCallBack(nullptr, nullptr);
        }
    }
    return true;
}

void CPlaybackSession::Event(int event, int64_t value) {
    if (m_owner) {
        m_owner->OnSessionEvent(event, this, value);
    }
}

// ---- data in ------------------------------------------------------------------------------

int CPlaybackSession::OnData(const char* data, int length) {
    if (m_stopping) {
        return 0;  // stopped: what the source still sends goes nowhere
    }
    if (m_saveToFile) {
        return SaveData(data, length);
    }
    CDecodeSoftChannel* channel = Channel();
    if (channel == nullptr) {
        return -1;
    }
    if (m_streamType < 0 || m_streamType > 2) {
        return 0;  // no player for this stream
    }
    return PlayData(*channel, data, length);
}

int CPlaybackSession::SaveData(const char* data, int length) {
    std::lock_guard<std::mutex> callback(m_callbackLock);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_writeFailed || m_endHandled) {
        return 0;
    }
    if (m_streamType == 2) {
        if (length < kStreamHeaderBytes) {
            return 0;
        }
        if (!m_headerWritten && m_fd >= 0) {
            m_headerWritten = true;
            if (!WriteAll(m_fd, data, kStreamHeaderBytes)) {
                m_writeFailed = true;
            }
        }
        data += kStreamHeaderBytes;
        length -= kStreamHeaderBytes;
    }
    if (m_fd >= 0) {
        if (m_writeFailed || !WriteAll(m_fd, data, length)) {
            // A full or broken disk ends the download as a failure, never as complete.
            m_writeFailed = true;
            ::close(m_fd);
            m_fd = -1;
            Event(kEventWriteFailed);
            return 0;
        }
    } else if (streamCallback) {
        streamCallback(playNumber + P_CLIENT_PLAY_ID_BASE, 0, data, length, user);
    }
    m_received += length;
    if (++m_reportCalls % kReportEvery == 0) {
        Event(kEventProgress, m_received.load());
    }
    return 0;
}

bool CPlaybackSession::OpenChannelStream(CDecodeSoftChannel& channel, const char* data,
                                         int length) {
    channel.SetDisplayMode(display);
    if (frameCallback) {
        channel.SetFrameCallBack(frameCallback, user, playNumber + P_CLIENT_PLAY_ID_BASE);
    }
    const unsigned char* header = nullptr;
    int headerLength = 0;
    if (m_streamType == 2 && length >= kStreamHeaderBytes) {
        header = reinterpret_cast<const unsigned char*>(data);
        headerLength = kStreamHeaderBytes;
    }
    const bool opened =
        channel.OpenStream(m_streamType, 0, header, headerLength) != 0 && channel.Play() != 0;
    if (opened) {
        channel.SetInfoFrameCallBack(&OnInfoFrame, this);
    }
    return opened;
}

int CPlaybackSession::PlayData(CDecodeSoftChannel& channel, const char* data, int length) {
    if (!m_sinkChosen) {
        // The first packet decides: the stream callback takes the data, or the player does. The
        // pump has not started yet, so the callback lock is free here. The channel is opened
        // under it, and not at all once a stop has begun, so that Stop (which takes the lock
        // after marking the stop) never misses a channel opened meanwhile.
        if (const PlaybackOpenHook& hook = PlaybackBeforeOpenHook()) {
            hook(*this);
        }
        bool failed = false;
        {
            std::lock_guard<std::mutex> callback(m_callbackLock);
            if (m_stopping) {
                return 0;
            }
            m_sinkChosen = true;
            if (m_streamType == 2 || streamCallback == nullptr) {
                m_firstPacket = false;
                failed = !OpenChannelStream(channel, data, length);
            }
        }
        if (failed) {
            Event(kEventDecodeFailed);
        }
    }
    if (m_streamType == 2) {
        if (length < kStreamHeaderBytes) {
            return 0;
        }
        data += kStreamHeaderBytes;
        length -= kStreamHeaderBytes;
    }
    if (m_buffer.Write(data, length) == 0) {
        ++g_waitingWriters;
        while (!m_stopping && m_buffer.Write(data, length) == 0) {
            SleepMs(m_limits.writeRetryMs);
        }
        --g_waitingWriters;
        if (m_stopping) {
            return 0;
        }
    }
    m_received += length;
    Start();
    if (!m_paused && m_buffer.FillLevel() == CListBuffer::kFillHigh && m_owner &&
        m_owner->OnFlowControl(this, 1) > 0) {
        m_paused = true;
    }
    return 0;
}

void CPlaybackSession::OnInfoFrame(int, const char* data, int length, void* user) {
    auto* self = static_cast<CPlaybackSession*>(user);
    CallbackSlot<P_Client_UploadDataCallBack> upload = CSDKContext::Instance().UploadDataCallback();
    if (upload.fn) {
        upload.fn(self->m_channelId.c_str(), 1, data, length, upload.user);
    }
}

// ---- pump ---------------------------------------------------------------------------------

int CPlaybackSession::Run() {
    CDecodeSoftChannel* channel = Channel();
    if (channel == nullptr) {
        return -1;
    }
    if (m_seeking) {
        if (channel->GetSourceBufferRemain() > 0) {
            SleepMs(m_limits.pumpIdleMs);
            return 0;
        }
        m_seeking = false;
    }
    if (++m_reportCalls % kReportEvery == 0) {
        const int64_t position =
            m_handed + m_positionBase - static_cast<int64_t>(channel->GetSourceBufferRemain());
        if (position - m_lastReported >= kReportStep) {
            m_lastReported = position;
            Event(kEventProgress, position);
        }
    }
    // The hand-over holds the callback lock (Stop and Reset wait for it) but not the session
    // lock: the source goes on writing into the buffer, and pausing it, while a slow stream
    // callback holds the pump.
    bool taken = false;
    bool empty = false;
    {
        std::lock_guard<std::mutex> callback(m_callbackLock);
        if (const char* block = m_buffer.Peek()) {
            const int length = m_buffer.PeekLength();
            if (streamCallback) {
                streamCallback(playNumber + P_CLIENT_PLAY_ID_BASE, 0, block, length, user);
                taken = true;
            } else {
                taken =
                    channel->InputData(reinterpret_cast<const unsigned char*>(block), length) != 0;
                std::string recording;
                if (channel->TakeDataRecordFailure(&recording) && m_owner) {
                    m_owner->OnRecordWriteFailed(this, recording);
                }
            }
            if (taken) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_handed += length;
                m_buffer.PopBlock();
            }
        } else {
            empty = true;
        }
    }
    if (empty) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_ended && m_buffer.Peek() == nullptr && channel->GetSourceBufferRemain() == 0 &&
            channel->GetBufferValue(PLAYER_BUF_DECODER) == 0 &&
            channel->GetBufferValue(PLAYER_BUF_VIDEO_FRAMES) == 0) {
            Event(kEventComplete);
            return -1;
        }
    }
    if (!taken) {
        SleepMs(m_limits.pumpIdleMs);
    }
    if (m_paused && m_buffer.FillLevel() == CListBuffer::kFillLow && m_owner &&
        m_owner->OnFlowControl(this, 0) > 0) {
        m_paused = false;
    }
    return 0;
}

// ---- end and seek -------------------------------------------------------------------------

void CPlaybackSession::EndOfStream() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_endHandled) {
        return;
    }
    m_endHandled = true;
    if (m_saveToFile) {
        if (m_fd >= 0) {
            // The file is complete only once it is on the disk and closed: a sync or close that
            // fails (a disk that filled late) fails the download, and nothing renames the file.
            const bool synced = ::fsync(m_fd) == 0 || errno == EINVAL;
            const bool closed = ::close(m_fd) == 0;
            m_fd = -1;
            if (!synced || !closed) {
                m_writeFailed = true;
                Event(kEventWriteFailed);
            }
        }
        if (!m_writeFailed) {
            Event(kEventComplete);
        }
    } else {
        Event(kEventSourceEnded);
        if (!IsRunning()) {
            Event(kEventComplete);
        }
    }
    m_ended = true;
}

int CPlaybackSession::Reset(int64_t position) {
    std::lock_guard<std::mutex> callback(m_callbackLock);  // no hand-over runs meanwhile
    std::lock_guard<std::mutex> lock(m_lock);
    if (CDecodeSoftChannel* channel = Channel(); channel && !m_saveToFile) {
        channel->ResetAllBuffers();
    }
    m_buffer.Clear();
    m_handed = 0;
    m_lastReported = 0;
    const bool wasEnded = m_ended.exchange(false);
    m_endHandled = false;
    if (position != 0) {
        m_positionBase = position;
    }
    m_seeking = true;
    return wasEnded ? 2 : 1;
}

// ---- sources --------------------------------------------------------------------------------

int CPlaybackSession::OnRTSPData(int, const char* data, int length, const void* packet) {
    if (length > 0) {
        return OnData(data, length);
    }
    if (IsEndPacket(packet)) {
        Event(kEventEndMark);
    } else {
        EndOfStream();
    }
    return 0;
}

int CPlaybackSession::OnDevData(int, const char* data, int length) {
    return OnData(data, length);
}

void CPlaybackSession::OnDevProgress(int, int, int done) {
    constexpr int kDevStreamEnd = -1;
    constexpr int kDevStreamBrokenOff = -2;  // the recorder failed, or the library's file write
    if (done == kDevStreamEnd) {
        EndOfStream();
    } else if (done == kDevStreamBrokenOff) {
        SourceLost();  // a failure, never the end: the download is not complete
    } else if (++m_reportCalls % kReportEvery == 0) {
        Event(kEventProgress, static_cast<int64_t>(done) * 1024);
    }
}

int CPlaybackSession::OnRTSPEvent(int value) {
    if (value == kRtspEventConnectionClosed) {
        SourceLost();
    }
    return 0;
}

void CPlaybackSession::OnDevEvent(int code) {
    if (code == 1) {
        SourceLost();
    }
}

void CPlaybackSession::SourceLost() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_endHandled || m_stopping) {
        return;
    }
    m_endHandled = true;  // no end follows a loss
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    Event(kEventRecorderDropped);
}
