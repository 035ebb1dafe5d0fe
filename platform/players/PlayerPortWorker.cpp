// A player port's decoding thread: reads the source, decodes, paces and shows frames, and keeps
// the pictures of step mode.

#include "platform/players/PlayerPort.h"

#include <cmath>

#include "platform/render/FrameRegistry.h"

namespace sendral::players {
namespace {

// Runs one port's playback on a worker thread. Run serves stop, reset and seek requests, opens a
// reader when there is none, and hands each frame it reads to Decode, whose output goes to
// HandleVideoFrame or HandleAudioFrame. Video then passes through WaitToShow, which paces it and
// serves pause, stepping and refresh, and through Show, which delivers it to the callback and the
// window. Requests are fields guarded by m_mutex, and the worker waits for them on m_wake.
// WorkerState belongs to the worker alone and needs no lock.
constexpr size_t kMaxStepHistory = 16;
constexpr auto kMaxEarly = std::chrono::seconds(5);
constexpr auto kMaxLate = std::chrono::seconds(1);

}  // namespace

// One decoder per stream key. A null context with codec set records that opening failed, so Decode
// skips later frames of that codec instead of trying again for each one.
struct PlayerPort::Decoder {
    AVCodecContext* context = nullptr;
    AVCodecID codec = AV_CODEC_ID_NONE;
    ~Decoder() { avcodec_free_context(&context); }
};

// Lives on Run's stack, so leaving Run frees everything in it. The raw frame pointers in history
// and forward are owned here.
struct PlayerPort::WorkerState {
    std::unique_ptr<StreamReader> reader;
    StreamHints found;  // what the first open found, reused after a reset
    bool foundValid = false;
    std::map<int, std::unique_ptr<Decoder>> decoders;
    PictureOutput output;
    AudioOutput audio;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    int64_t nextPtsMs = 0;
    int64_t frameDurationMs = 40;
    // clockBase and ptsBase form a pair: the moment at which the picture stamped ptsBase was
    // shown. They count only while m_clockValid is true.
    std::chrono::steady_clock::time_point clockBase;
    int64_t ptsBase = 0;
    std::deque<AVFrame*> history;   // pictures shown in step mode, oldest first
    std::vector<AVFrame*> forward;  // pictures stepped back over
    bool endReported = false;

    ~WorkerState() {
        ClearSteps();
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    // av_frame_free clears only the loop's copy of each pointer, so both containers must be
    // emptied afterwards or they would keep dangling pointers.
    void ClearSteps() {
        for (AVFrame* f : history) {
            av_frame_free(&f);
        }
        for (AVFrame* f : forward) {
            av_frame_free(&f);
        }
        history.clear();
        forward.clear();
    }
    // Keeps found and foundValid for the next open. As the reader is gone, Run opens a new one in
    // the same round.
    void ResetDecoding() {
        reader.reset();
        decoders.clear();
        ClearSteps();
        audio.Reset();
        endReported = false;
    }
};

// Each round checks the requests first and then handles at most one media frame, so a request
// waits no longer than the current read and decode.
void PlayerPort::Run() {
    WorkerState w;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_stopping) {
                m_workerBusy = false;
                break;
            }
            if (m_resetPending) {
                m_resetPending = false;
                w.ResetDecoding();
                // The abort is lifted only once the old reader is gone; the new reader can then
                // block for data again.
                if (m_buffer) {
                    m_buffer->ClearAbort();
                }
                m_clockValid = false;
            }
            // Without a reader the request stays pending until one has been opened.
            if (m_seekTo >= 0.0f && w.reader) {
                float to = m_seekTo;
                m_seekTo = -1.0f;
                // Seeking runs unlocked so that other threads are not held up. m_seekTo was
                // cleared before, so a request made meanwhile is kept for the next round.
                lock.unlock();
                w.reader->SeekFraction(to);
                for (auto& [key, d] : w.decoders) {
                    avcodec_flush_buffers(d->context);
                }
                w.ClearSteps();
                w.endReported = false;
                lock.lock();
                m_clockValid = false;
            }
        }
        if (!w.reader && !OpenReader(w)) {
            WaitIdle(w);
            continue;
        }
        MediaFrame frame;
        StreamReader::Status status = w.reader->Next(&frame);
        m_readerPending = w.reader->PendingBytes();
        if (status == StreamReader::Status::Ok) {
            Decode(w, frame);
            m_position = static_cast<float>(w.reader->PositionFraction());
            continue;
        }
        // An interrupted read is not the end of the source: go back to the request checks without
        // draining or reporting.
        if (status == StreamReader::Status::Interrupted) {
            continue;
        }
        Drain(w);
        m_position = static_cast<float>(w.reader->PositionFraction());
        PortCallbacks cb = Callbacks();
        if (!w.endReported && cb.fileEnd != nullptr) {
            cb.fileEnd(m_number, cb.fileEndUser);
        }
        // Set even when no callback was installed, so the same end is not reported later. A seek
        // or reset clears it.
        w.endReported = true;
        WaitIdle(w);
    }
}

// A seek ends the wait only if a reader exists; otherwise Run could not serve it and would spin,
// trying to open again and again.
void PlayerPort::WaitIdle(WorkerState& w) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_workerBusy = false;
    m_wake.wait(lock,
                [&] { return m_stopping || m_resetPending || (m_seekTo >= 0.0f && w.reader); });
    m_workerBusy = !m_stopping;
}

bool PlayerPort::OpenReader(WorkerState& w) {
    std::unique_ptr<ByteSource> source;
    StreamHints hints;
    bool file = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After the first successful open its findings replace the caller's hints.
        hints = w.foundValid ? w.found : m_hints;
        file = m_source == Source::File;
        source = file ? MakeFileSource(m_filePath) : MakeBufferSource(*m_buffer);
    }
    if (!source) {
        return false;
    }
    w.reader = std::make_unique<StreamReader>(std::move(source), hints,
                                              [this](const uint8_t* d, size_t n) { OnInfo(d, n); });
    if (w.reader->Open() != StreamReader::Status::Ok) {
        w.reader.reset();
        return false;
    }
    w.found = w.reader->Found();
    w.foundValid = true;
    // Whole milliseconds: 25 frames per second give 40, 30 give 33. An unknown rate counts as 25.
    w.frameDurationMs = w.found.frameRate > 0 ? 1000 / w.found.frameRate : 40;
    PortCallbacks cb = Callbacks();
    if (file && cb.fileRef != nullptr) {
        cb.fileRef(m_number, cb.fileRefUser);
    }
    return true;
}

void PlayerPort::OnInfo(const uint8_t* data, size_t length) {
    PortCallbacks cb = Callbacks();
    if (cb.info != nullptr) {
        cb.info(m_number, reinterpret_cast<const char*>(data), static_cast<int>(length),
                cb.infoUser);
    }
}

void PlayerPort::Decode(WorkerState& w, const MediaFrame& f) {
    if (f.codec == AV_CODEC_ID_NONE || f.data.empty()) {
        return;
    }
    std::unique_ptr<Decoder>& d = w.decoders[f.streamKey];
    // A stream that changes its codec gets a fresh decoder; pictures still inside the old one are
    // dropped.
    if (!d || d->codec != f.codec) {
        d = std::make_unique<Decoder>();
        d->codec = f.codec;
        const AVCodec* codec = avcodec_find_decoder(f.codec);
        d->context = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (d->context == nullptr) {
            return;
        }
        // Timestamps are passed in milliseconds, so the decoder must be told that its time base is
        // 1/1000 s.
        d->context->pkt_timebase = AVRational{1, 1000};
        d->context->thread_count = 1;
        if (!f.video && f.sampleRate > 0) {
            d->context->sample_rate = f.sampleRate;
            av_channel_layout_default(&d->context->ch_layout, std::max(1, f.channels));
        }
        if (avcodec_open2(d->context, codec, nullptr) < 0) {
            avcodec_free_context(&d->context);
            return;
        }
    }
    if (d->context == nullptr) {
        return;
    }
    if (av_new_packet(w.packet, static_cast<int>(f.data.size())) < 0) {
        return;
    }
    std::copy(f.data.begin(), f.data.end(), w.packet->data);
    w.packet->pts = f.ptsMs;
    int sent = avcodec_send_packet(d->context, w.packet);
    av_packet_unref(w.packet);
    if (sent < 0) {
        return;
    }
    // One packet may yield no frame or several. Taking them all here leaves the decoder ready to
    // accept the next packet.
    while (avcodec_receive_frame(d->context, w.frame) == 0) {
        if (f.video) {
            HandleVideoFrame(w, w.frame);
        } else {
            HandleAudioFrame(w, w.frame);
        }
        av_frame_unref(w.frame);
    }
}

// At the end of a file or stream: the pictures still inside the decoders are shown too.
void PlayerPort::Drain(WorkerState& w) {
    for (auto& [key, d] : w.decoders) {
        // A null packet tells the decoder that no more input follows, which makes it release the
        // frames it holds back.
        if (d->context == nullptr || avcodec_send_packet(d->context, nullptr) < 0) {
            continue;
        }
        bool video = d->context->codec_type == AVMEDIA_TYPE_VIDEO;
        while (avcodec_receive_frame(d->context, w.frame) == 0) {
            if (video) {
                HandleVideoFrame(w, w.frame);
            } else {
                HandleAudioFrame(w, w.frame);
            }
            av_frame_unref(w.frame);
        }
        // A drained decoder refuses new packets until it is flushed, and a later seek may carry on
        // with this one.
        avcodec_flush_buffers(d->context);
    }
}

void PlayerPort::HandleVideoFrame(WorkerState& w, AVFrame* frame) {
    int64_t pts = frame->best_effort_timestamp;
    // A picture without a stamp follows its predecessor by one frame duration: after 1000 at 25
    // frames per second it gets 1040.
    if (pts == AV_NOPTS_VALUE) {
        pts = w.nextPtsMs;
    }
    w.nextPtsMs = pts + w.frameDurationMs;
    // Clones carry this value along, and WaitToShow reads it back when it shows a picture again.
    frame->pts = pts;
    m_pictureWaiting = true;
    Wait result = WaitToShow(w, pts);
    m_pictureWaiting = false;
    if (result != Wait::Show) {
        return;
    }
    Show(w, frame, pts);
    bool keep = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        keep = m_stepMode;
    }
    // Only pictures really shown are kept, so the newest history entry is the one on display.
    // Beyond 16 the oldest is freed.
    if (keep) {
        w.history.push_back(av_frame_clone(frame));
        if (w.history.size() > kMaxStepHistory) {
            av_frame_free(&w.history.front());
            w.history.pop_front();
        }
    }
}

void PlayerPort::HandleAudioFrame(WorkerState& w, const AVFrame* frame) {
    bool on = false;
    int volume = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        on = m_soundOn;
        volume = m_volume;
    }
    // With sound off the audio is still decoded but discarded, and the queue count is published
    // either way.
    if (on) {
        w.audio.Play(ToS16Interleaved(frame), frame->sample_rate, frame->ch_layout.nb_channels,
                     volume);
    }
    m_audioQueued = w.audio.QueuedBlocks();
}

// Refresh goes before back steps, and those before forward steps. With history A B C, a back step
// moves C to forward and shows B; a forward step then returns C to history and shows it.
AVFrame* PlayerPort::TakeShownAgain(WorkerState& w) {
    AVFrame* again = nullptr;
    if (m_refreshPending) {
        m_refreshPending = false;
        again = m_lastFrame ? av_frame_clone(m_lastFrame) : nullptr;
    } else if (m_backSteps > 0) {
        --m_backSteps;
        // The last entry is already on display, so going back needs one before it. Otherwise the
        // step is used up without effect.
        if (w.history.size() >= 2) {
            w.forward.push_back(w.history.back());
            w.history.pop_back();
            again = av_frame_clone(w.history.back());
        }
    } else if (m_paused && m_forwardSteps > 0 && !w.forward.empty()) {
        --m_forwardSteps;
        w.history.push_back(w.forward.back());
        w.forward.pop_back();
        again = av_frame_clone(w.history.back());
    }
    return again;
}

// Holds a decoded picture until it is due. Interrupted means the caller must discard it. Every
// wake-up runs all checks again, since any of the guarded fields may have changed.
PlayerPort::Wait PlayerPort::WaitToShow(WorkerState& w, int64_t ptsMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_stopping || m_resetPending || m_seekTo >= 0.0f) {
            return Wait::Interrupted;
        }
        if (m_dropPicture) {
            m_dropPicture = false;
            return Wait::Interrupted;
        }
        AVFrame* again = TakeShownAgain(w);
        if (again != nullptr) {
            // Show locks m_mutex itself, and the mutex is not recursive.
            lock.unlock();
            Show(w, again, again->pts);
            av_frame_free(&again);
            lock.lock();
            continue;
        }
        if (m_paused) {
            // With no stepped-back picture left to show, a forward step lets this new picture
            // through while the port stays paused.
            if (m_forwardSteps > 0) {
                --m_forwardSteps;
                return Wait::Show;
            }
            m_wake.wait(lock);
            continue;
        }
        if (m_openMode == PLAYER_STREAM_REALTIME) {
            return Wait::Show;
        }
        auto now = std::chrono::steady_clock::now();
        // The first picture after a clock reset is shown at once and becomes the reference for
        // those that follow.
        if (!m_clockValid) {
            m_clockValid = true;
            w.clockBase = now;
            w.ptsBase = ptsMs;
            return Wait::Show;
        }
        // At m_speedStep 1 the scale is 0.5, so a picture stamped 400 ms after the base is due
        // after 200 ms; at -1 it is due after 800 ms.
        double scale = std::ldexp(1.0, -m_speedStep);
        auto due = w.clockBase + std::chrono::microseconds(static_cast<int64_t>(
                                     static_cast<double>(ptsMs - w.ptsBase) * 1000.0 * scale));
        if (ptsMs < w.ptsBase || due > now + kMaxEarly || now > due + kMaxLate) {
            m_clockValid = false;  // a jump in the timestamps: start pacing again from here
            continue;
        }
        if (now >= due) {
            return Wait::Show;
        }
        // Sleeps until the due time, but a notification on m_wake ends the wait early so that
        // requests are seen.
        m_wake.wait_until(lock, due);
    }
}

void PlayerPort::Show(WorkerState& w, const AVFrame* frame, int64_t ptsMs) {
    PortCallbacks cb;
    void* window = nullptr;
    ColorValues color;
    bool regionOn = false;
    PlayerRect region{};
    std::vector<PlayerOsdText> texts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_lastFrame == nullptr) {
            m_lastFrame = av_frame_alloc();
        }
        // Takes a reference to the picture's buffers, so it outlives the caller's frame.
        // Unreferencing first would destroy the picture if both were the same frame.
        if (m_lastFrame != frame) {
            av_frame_unref(m_lastFrame);
            av_frame_ref(m_lastFrame, frame);
        }
        // With first 0 and last 10000, a picture stamped 500 sets first to -9500, so last minus
        // first stays 10000.
        if (!m_havePts) {
            m_havePts = true;
            m_firstPtsMs = ptsMs;
        } else if (ptsMs < m_lastPtsMs) {
            // The stamps jumped back (the source started again): the played time goes on from
            // where it was.
            m_firstPtsMs = ptsMs - (m_lastPtsMs - m_firstPtsMs);
        }
        m_lastPtsMs = ptsMs;
        cb = m_callbacks;
        window = m_window;
        color = m_color;
        regionOn = m_regionEnabled;
        region = m_region;
        for (const auto& [handle, text] : m_osd) {
            texts.push_back(text);
        }
    }
    // The settings were copied under the lock; conversion and delivery run without it, so a
    // callback may call port methods that take m_mutex.
    if (!w.output.Prepare(frame, color)) {
        return;
    }
    if (cb.display != nullptr) {
        int width = 0, height = 0;
        const std::vector<uint8_t>& yv12 = w.output.Yv12(&width, &height);
        cb.display(m_number, yv12.data(), static_cast<int>(yv12.size()), width, height, ptsMs,
                   PLAYER_PICTURE_YV12, cb.displayUser);
    }
    // Region and texts apply only to the window's picture; the display callback gets the YV12
    // picture without them.
    if (window != nullptr) {
        render::VideoFrame picture = w.output.Bgra(regionOn ? &region : nullptr, texts, ptsMs);
        if (picture.data != nullptr) {
            render::FrameRegistry::Instance().Deliver(window, picture);
        }
    }
}

}  // namespace sendral::players
