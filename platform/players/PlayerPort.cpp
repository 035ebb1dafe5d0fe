// A player port's operations, and its decoding thread that paces, decodes and shows frames.

#include "platform/players/PlayerPort.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/render/FrameRegistry.h"

extern "C" {
#include <libavutil/log.h>
}

namespace sendral::players {
namespace {

constexpr size_t kMaxStepHistory = 16;
constexpr int kMaxSpeedStep = 4;  // x16 faster or slower at most
constexpr auto kMaxEarly = std::chrono::seconds(5);
constexpr auto kMaxLate = std::chrono::seconds(1);

}  // namespace

struct PlayerPort::Decoder {
    AVCodecContext* context = nullptr;
    AVCodecID codec = AV_CODEC_ID_NONE;
    ~Decoder() { avcodec_free_context(&context); }
};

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
    void ResetDecoding() {
        reader.reset();
        decoders.clear();
        ClearSteps();
        audio.Reset();
        endReported = false;
    }
};

PlayerPort::~PlayerPort() {
    Close();
}

bool PlayerPort::Fail(PortError e) const {
    m_lastError = e;
    return false;
}

bool PlayerPort::SetStreamOpenMode(int mode) {
    if (mode != PLAYER_STREAM_REALTIME && mode != PLAYER_STREAM_FILE) {
        return Fail(PortError::BadArgument);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_openMode = mode;
    m_clockValid = false;
    m_wake.notify_all();
    return true;
}

bool PlayerPort::OpenStream(const uint8_t* header, int headerLength, int bufferSize,
                            bool headerRequired) {
    std::lock_guard<std::mutex> lifecycle(m_lifecycle);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (IsOpenLocked()) {
        return Fail(PortError::AlreadyOpen);
    }
    if (bufferSize <= 0) {
        return Fail(PortError::BadArgument);
    }
    StreamHints hints;
    HeaderCheck check = HeaderCheck::NotOurs;
    if (header != nullptr && headerLength >= PLAYER_HEADER_SIZE) {
        check = ParseStreamHeader(header, static_cast<size_t>(headerLength), &hints);
    }
    if (headerRequired && (header == nullptr || headerLength != PLAYER_HEADER_SIZE ||
                           check == HeaderCheck::Invalid)) {
        return Fail(PortError::BadHeader);
    }
    m_buffer = std::make_unique<SourceBuffer>(static_cast<size_t>(bufferSize));
    m_source = Source::Stream;
    m_hints = hints;
    return true;
}

bool PlayerPort::OpenFile(const std::string& path) {
    std::lock_guard<std::mutex> lifecycle(m_lifecycle);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (IsOpenLocked()) {
        return Fail(PortError::AlreadyOpen);
    }
    if (!MakeFileSource(path)) {
        return Fail(PortError::FileError);
    }
    m_source = Source::File;
    m_filePath = path;
    m_openMode = PLAYER_STREAM_FILE;
    return true;
}

bool PlayerPort::Close() {
    std::unique_lock<std::mutex> lifecycle(m_lifecycle);
    if (!StopLocked(lifecycle)) {
        return Fail(PortError::BadArgument);
    }
    {
        std::lock_guard<std::mutex> record(m_recordMutex);
        m_recorder.Stop();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    bool wasOpen = IsOpenLocked();
    m_source = Source::None;
    m_buffer.reset();
    m_filePath.clear();
    m_openMode = PLAYER_STREAM_REALTIME;
    m_hints = StreamHints();
    m_paused = m_stepMode = m_refreshPending = m_dropPicture = m_resetPending = false;
    m_forwardSteps = m_backSteps = m_speedStep = m_displayBuf = 0;
    m_seekTo = -1.0f;
    m_soundOn = false;
    m_volume = PLAYER_VOLUME_MAX;
    m_color = ColorValues();
    m_regionEnabled = false;
    m_osd.clear();
    m_callbacks = PortCallbacks();
    m_havePts = false;
    av_frame_free(&m_lastFrame);
    m_readerPending = 0;
    m_audioQueued = 0;
    m_position = 0.0f;
    return wasOpen || Fail(PortError::NotOpen);
}

bool PlayerPort::Play(void* window) {
    std::lock_guard<std::mutex> lifecycle(m_lifecycle);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    m_window = window;
    m_speedStep = 0;
    m_paused = m_stepMode = false;
    m_forwardSteps = m_backSteps = 0;
    m_clockValid = false;
    if (!m_playing) {
        m_playing = true;
        m_stopping = false;
        m_workerBusy = true;
        m_worker = std::thread(&PlayerPort::Run, this);
    }
    m_wake.notify_all();
    return true;
}

bool PlayerPort::Stop() {
    std::unique_lock<std::mutex> lifecycle(m_lifecycle);
    if (!StopLocked(lifecycle)) {
        return Fail(PortError::BadArgument);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return IsOpenLocked() || Fail(PortError::NotOpen);
}

// Ends the decoding thread and waits for it. Refused on the decoding thread itself (a callback
// stopping its own port), which could not wait for itself.
bool PlayerPort::StopLocked(std::unique_lock<std::mutex>&) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_playing) {
            return true;
        }
        if (m_worker.get_id() == std::this_thread::get_id()) {
            return false;
        }
        m_stopping = true;
        if (m_buffer) {
            m_buffer->Abort();
        }
    }
    m_wake.notify_all();
    m_worker.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = false;
    m_playing = false;
    m_window = nullptr;
    m_pictureWaiting = false;
    if (m_buffer && !m_resetPending) {
        m_buffer->ClearAbort();
    }
    return true;
}

bool PlayerPort::InputData(const uint8_t* data, int length) {
    if (data == nullptr || length <= 0) {
        return Fail(PortError::BadArgument);
    }
    std::lock_guard<std::mutex> record(m_recordMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_source != Source::Stream) {
            return Fail(PortError::NotOpen);
        }
        if (!m_buffer->Write(data, static_cast<size_t>(length))) {
            return Fail(PortError::BufferFull);
        }
    }
    m_recorder.Write(data, static_cast<size_t>(length));
    return true;
}

bool PlayerPort::Pause(bool pause) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    m_paused = pause;
    if (pause) {
        m_stepMode = true;
    } else {
        m_forwardSteps = 0;
        m_clockValid = false;
    }
    m_wake.notify_all();
    return true;
}

bool PlayerPort::Fast() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    if (m_speedStep >= kMaxSpeedStep) {
        return Fail(PortError::BadArgument);
    }
    ++m_speedStep;
    m_clockValid = false;
    m_wake.notify_all();
    return true;
}

bool PlayerPort::Slow() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    if (m_speedStep <= -kMaxSpeedStep) {
        return Fail(PortError::BadArgument);
    }
    --m_speedStep;
    m_clockValid = false;
    m_wake.notify_all();
    return true;
}

bool PlayerPort::StepForward() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    m_paused = m_stepMode = true;
    ++m_forwardSteps;
    m_wake.notify_all();
    return true;
}

bool PlayerPort::StepBack() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    m_paused = m_stepMode = true;
    ++m_backSteps;
    m_wake.notify_all();
    return true;
}

bool PlayerPort::Refresh() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    m_refreshPending = true;
    m_wake.notify_all();
    return true;
}

bool PlayerPort::SetPlayPos(float position) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_source != Source::File) {
        return Fail(PortError::NotOpen);
    }
    if (!(position >= 0.0f && position <= 1.0f)) {
        return Fail(PortError::BadArgument);
    }
    m_seekTo = position;
    m_wake.notify_all();
    return true;
}

float PlayerPort::PlayPos() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_source == Source::File ? m_position.load() : 0.0f;
}

unsigned PlayerPort::PlayedSeconds() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_havePts || m_lastPtsMs < m_firstPtsMs) {
        return 0;
    }
    return static_cast<unsigned>((m_lastPtsMs - m_firstPtsMs) / 1000);
}

unsigned PlayerPort::CurrentTimeStamp() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_havePts && m_lastPtsMs > 0 ? static_cast<unsigned>(m_lastPtsMs / 1000) : 0u;
}

unsigned PlayerPort::BufferValue(int kind) const {
    switch (kind) {
        case PLAYER_BUF_VIDEO_FRAMES:
            return m_pictureWaiting ? 1u : 0u;
        case PLAYER_BUF_AUDIO_FRAMES:
            return static_cast<unsigned>(m_audioQueued.load());
        case PLAYER_BUF_DECODER:
            return DecoderHeld();
        default:
            Fail(PortError::BadArgument);
            return 0;
    }
}

// Counted from the moment the worker takes bytes out of the source until what they carry has been
// shown or dropped: while the worker is neither waiting on the empty source nor idle it holds at
// least one byte. So "source empty, nothing held, no picture waiting", read one after another,
// is true only once every byte fed has been played: a picture between the reader and the display
// is always counted here.
unsigned PlayerPort::DecoderHeld() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_workerBusy || (m_buffer && m_buffer->ReaderWaiting())) {
        return 0;
    }
    return static_cast<unsigned>(std::max<uint64_t>(1, m_readerPending.load()));
}

unsigned PlayerPort::SourceRemain() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_buffer) {
        return 0;
    }
    // A reader that waits for more has nothing left it can play: what it holds (a partial
    // pack) needs the bytes that have not come.
    if (m_buffer->ReaderWaiting()) {
        return 0;
    }
    return static_cast<unsigned>(m_buffer->Size() + m_readerPending.load());
}

bool PlayerPort::ResetSource() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    if (m_buffer) {
        m_buffer->Clear();
        m_buffer->Abort();
    }
    m_resetPending = true;
    m_readerPending = 0;
    m_wake.notify_all();
    return true;
}

bool PlayerPort::ResetBuffer(int kind) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    switch (kind) {
        case PLAYER_BUF_VIDEO_FRAMES:
            m_dropPicture = m_pictureWaiting.load();
            break;
        case PLAYER_BUF_AUDIO_FRAMES:
            break;
        case PLAYER_BUF_DECODER:
            if (m_buffer) {
                m_buffer->Abort();
            }
            m_resetPending = true;
            break;
        default:
            return Fail(PortError::BadArgument);
    }
    m_wake.notify_all();
    return true;
}

bool PlayerPort::SetDisplayBuf(int pictures) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (pictures < 0) {
        return Fail(PortError::BadArgument);
    }
    m_displayBuf = pictures;
    return true;
}

bool PlayerPort::SetSound(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    m_soundOn = on;
    return true;
}

bool PlayerPort::SetVolume(unsigned short volume) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    m_volume = volume;
    return true;
}

unsigned short PlayerPort::Volume() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_volume;
}

bool PlayerPort::SetColor(const ColorValues& c) {
    for (int v : {c.brightness, c.contrast, c.saturation, c.hue}) {
        if (v < 0 || v > PLAYER_COLOR_MAX) {
            return Fail(PortError::BadArgument);
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    m_color = c;
    return true;
}

bool PlayerPort::GetColor(ColorValues* c) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    *c = m_color;
    return true;
}

bool PlayerPort::CatchPic(const std::string& path) {
    AVFrame* picture = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!IsOpenLocked()) {
            return Fail(PortError::NotOpen);
        }
        if (m_lastFrame == nullptr) {
            return Fail(PortError::NoPicture);
        }
        picture = av_frame_clone(m_lastFrame);
    }
    bool ok = picture != nullptr && WriteBmp(picture, path);
    av_frame_free(&picture);
    return ok || Fail(PortError::FileError);
}

bool PlayerPort::StartRecord(const std::string& path) {
    std::lock_guard<std::mutex> record(m_recordMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_source != Source::Stream) {
            return Fail(PortError::NotOpen);
        }
    }
    return m_recorder.Start(path) || Fail(PortError::FileError);
}

bool PlayerPort::StopRecord() {
    std::lock_guard<std::mutex> record(m_recordMutex);
    switch (m_recorder.Finish()) {
        case StreamRecorder::End::Saved:
            return true;
        case StreamRecorder::End::NothingRecorded:
            return Fail(PortError::NoPicture);
        case StreamRecorder::End::WriteFailed:
            return Fail(PortError::FileError);
        case StreamRecorder::End::NotRecording:
            break;
    }
    return Fail(PortError::NotOpen);
}

bool PlayerPort::SetRegion(const PlayerRect* rect, bool enable) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    if (enable && rect == nullptr) {
        return Fail(PortError::BadArgument);
    }
    m_regionEnabled = enable;
    if (enable) {
        m_region = *rect;
    }
    return true;
}

int PlayerPort::AddOsd(const PlayerOsdText& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenLocked()) {
        Fail(PortError::NotOpen);
        return 0;
    }
    PlayerOsdText copy = text;
    copy.text[sizeof copy.text - 1] = '\0';
    int handle = m_nextOsdHandle++;
    m_osd[handle] = copy;
    return handle;
}

bool PlayerPort::DeleteOsd(int handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_osd.erase(handle) > 0 || Fail(PortError::BadArgument);
}

void PlayerPort::SetCallbacks(const PortCallbacks& callbacks) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callbacks = callbacks;
}

PortCallbacks PlayerPort::Callbacks() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callbacks;
}

// ---- decoding thread ---------------------------------------------------------------------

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
                if (m_buffer) {
                    m_buffer->ClearAbort();
                }
                m_clockValid = false;
            }
            if (m_seekTo >= 0.0f && w.reader) {
                float to = m_seekTo;
                m_seekTo = -1.0f;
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
        if (status == StreamReader::Status::Interrupted) {
            continue;
        }
        Drain(w);
        m_position = static_cast<float>(w.reader->PositionFraction());
        PortCallbacks cb = Callbacks();
        if (!w.endReported && cb.fileEnd != nullptr) {
            cb.fileEnd(m_number, cb.fileEndUser);
        }
        w.endReported = true;
        WaitIdle(w);
    }
}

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
    if (!d || d->codec != f.codec) {
        d = std::make_unique<Decoder>();
        d->codec = f.codec;
        const AVCodec* codec = avcodec_find_decoder(f.codec);
        d->context = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (d->context == nullptr) {
            return;
        }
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
        avcodec_flush_buffers(d->context);
    }
}

void PlayerPort::HandleVideoFrame(WorkerState& w, AVFrame* frame) {
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) {
        pts = w.nextPtsMs;
    }
    w.nextPtsMs = pts + w.frameDurationMs;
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
    if (on) {
        w.audio.Play(ToS16Interleaved(frame), frame->sample_rate, frame->ch_layout.nb_channels,
                     volume);
    }
    m_audioQueued = w.audio.QueuedBlocks();
}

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
        AVFrame* again = nullptr;  // a picture shown again: refresh or a step back or forward
        if (m_refreshPending) {
            m_refreshPending = false;
            again = m_lastFrame ? av_frame_clone(m_lastFrame) : nullptr;
        } else if (m_backSteps > 0) {
            --m_backSteps;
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
        if (again != nullptr) {
            lock.unlock();
            Show(w, again, again->pts);
            av_frame_free(&again);
            lock.lock();
            continue;
        }
        if (m_paused) {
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
        if (!m_clockValid) {
            m_clockValid = true;
            w.clockBase = now;
            w.ptsBase = ptsMs;
            return Wait::Show;
        }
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
        if (m_lastFrame != frame) {
            av_frame_unref(m_lastFrame);
            av_frame_ref(m_lastFrame, frame);
        }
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
    if (!w.output.Prepare(frame, color)) {
        return;
    }
    if (cb.display != nullptr) {
        int width = 0, height = 0;
        const std::vector<uint8_t>& yv12 = w.output.Yv12(&width, &height);
        cb.display(m_number, yv12.data(), static_cast<int>(yv12.size()), width, height, ptsMs,
                   PLAYER_PICTURE_YV12, cb.displayUser);
    }
    if (window != nullptr) {
        render::VideoFrame picture = w.output.Bgra(regionOn ? &region : nullptr, texts, ptsMs);
        if (picture.data != nullptr) {
            render::FrameRegistry::Instance().Deliver(window, picture);
        }
    }
}

PlayerPort* FindPort(int port) {
    // Damaged or cut streams are normal for a player fed from the network: keep the codec
    // libraries' complaints out of the program's output.
    // The registry is made first so that it outlives the ports, whose threads may still
    // deliver while the process ends.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_FATAL);
        render::FrameRegistry::Instance();
        return true;
    }();
    (void)quiet;
    static std::mutex mutex;
    static std::array<std::unique_ptr<PlayerPort>, PLAYER_MAX_PORT + 1> ports;
    if (port < 0 || port > PLAYER_MAX_PORT) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (!ports[port]) {
        ports[port] = std::make_unique<PlayerPort>(port);
    }
    return ports[port].get();
}

}  // namespace sendral::players
