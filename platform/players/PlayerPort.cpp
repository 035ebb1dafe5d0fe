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
    std::deque<AVFrame*> history;  // pictures shown in step mode, oldest first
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

PlayerPort::~PlayerPort() { Close(); }

bool PlayerPort::Fail(PortError e) const {
    lastError_ = e;
    return false;
}

bool PlayerPort::SetStreamOpenMode(int mode) {
    if (mode != PLAYER_STREAM_REALTIME && mode != PLAYER_STREAM_FILE) {
        return Fail(PortError::BadArgument);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    openMode_ = mode;
    clockValid_ = false;
    wake_.notify_all();
    return true;
}

bool PlayerPort::OpenStream(const uint8_t* header, int headerLength, int bufferSize,
                            bool headerRequired) {
    std::lock_guard<std::mutex> lifecycle(lifecycle_);
    std::lock_guard<std::mutex> lock(mutex_);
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
    buffer_ = std::make_unique<SourceBuffer>(static_cast<size_t>(bufferSize));
    source_ = Source::Stream;
    hints_ = hints;
    return true;
}

bool PlayerPort::OpenFile(const std::string& path) {
    std::lock_guard<std::mutex> lifecycle(lifecycle_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (IsOpenLocked()) {
        return Fail(PortError::AlreadyOpen);
    }
    if (!MakeFileSource(path)) {
        return Fail(PortError::FileError);
    }
    source_ = Source::File;
    filePath_ = path;
    openMode_ = PLAYER_STREAM_FILE;
    return true;
}

bool PlayerPort::Close() {
    std::unique_lock<std::mutex> lifecycle(lifecycle_);
    if (!StopLocked(lifecycle)) {
        return Fail(PortError::BadArgument);
    }
    {
        std::lock_guard<std::mutex> record(recordMutex_);
        recorder_.Stop();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    bool wasOpen = IsOpenLocked();
    source_ = Source::None;
    buffer_.reset();
    filePath_.clear();
    openMode_ = PLAYER_STREAM_REALTIME;
    hints_ = StreamHints();
    paused_ = stepMode_ = refreshPending_ = dropPicture_ = resetPending_ = false;
    forwardSteps_ = backSteps_ = speedStep_ = displayBuf_ = 0;
    seekTo_ = -1.0f;
    soundOn_ = false;
    volume_ = PLAYER_VOLUME_MAX;
    color_ = ColorValues();
    regionEnabled_ = false;
    osd_.clear();
    callbacks_ = PortCallbacks();
    havePts_ = false;
    av_frame_free(&lastFrame_);
    readerPending_ = 0;
    audioQueued_ = 0;
    position_ = 0.0f;
    return wasOpen || Fail(PortError::NotOpen);
}

bool PlayerPort::Play(void* window) {
    std::lock_guard<std::mutex> lifecycle(lifecycle_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    window_ = window;
    speedStep_ = 0;
    paused_ = stepMode_ = false;
    forwardSteps_ = backSteps_ = 0;
    clockValid_ = false;
    if (!playing_) {
        playing_ = true;
        stopping_ = false;
        workerBusy_ = true;
        worker_ = std::thread(&PlayerPort::Run, this);
    }
    wake_.notify_all();
    return true;
}

bool PlayerPort::Stop() {
    std::unique_lock<std::mutex> lifecycle(lifecycle_);
    if (!StopLocked(lifecycle)) {
        return Fail(PortError::BadArgument);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return IsOpenLocked() || Fail(PortError::NotOpen);
}

// Ends the decoding thread and waits for it. Refused on the decoding thread itself (a callback
// stopping its own port), which could not wait for itself.
bool PlayerPort::StopLocked(std::unique_lock<std::mutex>&) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!playing_) {
            return true;
        }
        if (worker_.get_id() == std::this_thread::get_id()) {
            return false;
        }
        stopping_ = true;
        if (buffer_) {
            buffer_->Abort();
        }
    }
    wake_.notify_all();
    worker_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
    playing_ = false;
    window_ = nullptr;
    pictureWaiting_ = false;
    if (buffer_ && !resetPending_) {
        buffer_->ClearAbort();
    }
    return true;
}

bool PlayerPort::InputData(const uint8_t* data, int length) {
    if (data == nullptr || length <= 0) {
        return Fail(PortError::BadArgument);
    }
    std::lock_guard<std::mutex> record(recordMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (source_ != Source::Stream) {
            return Fail(PortError::NotOpen);
        }
        if (!buffer_->Write(data, static_cast<size_t>(length))) {
            return Fail(PortError::BufferFull);
        }
    }
    recorder_.Write(data, static_cast<size_t>(length));
    return true;
}

bool PlayerPort::Pause(bool pause) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    paused_ = pause;
    if (pause) {
        stepMode_ = true;
    } else {
        forwardSteps_ = 0;
        clockValid_ = false;
    }
    wake_.notify_all();
    return true;
}

bool PlayerPort::Fast() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    if (speedStep_ >= kMaxSpeedStep) {
        return Fail(PortError::BadArgument);
    }
    ++speedStep_;
    clockValid_ = false;
    wake_.notify_all();
    return true;
}

bool PlayerPort::Slow() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    if (speedStep_ <= -kMaxSpeedStep) {
        return Fail(PortError::BadArgument);
    }
    --speedStep_;
    clockValid_ = false;
    wake_.notify_all();
    return true;
}

bool PlayerPort::StepForward() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    paused_ = stepMode_ = true;
    ++forwardSteps_;
    wake_.notify_all();
    return true;
}

bool PlayerPort::StepBack() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    paused_ = stepMode_ = true;
    ++backSteps_;
    wake_.notify_all();
    return true;
}

bool PlayerPort::Refresh() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    refreshPending_ = true;
    wake_.notify_all();
    return true;
}

bool PlayerPort::SetPlayPos(float position) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (source_ != Source::File) {
        return Fail(PortError::NotOpen);
    }
    if (!(position >= 0.0f && position <= 1.0f)) {
        return Fail(PortError::BadArgument);
    }
    seekTo_ = position;
    wake_.notify_all();
    return true;
}

float PlayerPort::PlayPos() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return source_ == Source::File ? position_.load() : 0.0f;
}

unsigned PlayerPort::PlayedSeconds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!havePts_ || lastPtsMs_ < firstPtsMs_) {
        return 0;
    }
    return static_cast<unsigned>((lastPtsMs_ - firstPtsMs_) / 1000);
}

unsigned PlayerPort::CurrentTimeStamp() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return havePts_ && lastPtsMs_ > 0 ? static_cast<unsigned>(lastPtsMs_ / 1000) : 0u;
}

unsigned PlayerPort::BufferValue(int kind) const {
    switch (kind) {
        case PLAYER_BUF_VIDEO_FRAMES: return pictureWaiting_ ? 1u : 0u;
        case PLAYER_BUF_AUDIO_FRAMES: return static_cast<unsigned>(audioQueued_.load());
        case PLAYER_BUF_DECODER: return DecoderHeld();
        default: Fail(PortError::BadArgument); return 0;
    }
}

// Counted from the moment the worker takes bytes out of the source until what they carry has been
// shown or dropped: while the worker is neither waiting on the empty source nor idle it holds at
// least one byte. So "source empty, nothing held, no picture waiting", read one after another,
// is true only once every byte fed has been played: a picture between the reader and the display
// is always counted here.
unsigned PlayerPort::DecoderHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!workerBusy_ || (buffer_ && buffer_->ReaderWaiting())) {
        return 0;
    }
    return static_cast<unsigned>(std::max<uint64_t>(1, readerPending_.load()));
}

unsigned PlayerPort::SourceRemain() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!buffer_) {
        return 0;
    }
    // A reader that waits for more has nothing left it can play: what it holds (a partial
    // pack) needs the bytes that have not come.
    if (buffer_->ReaderWaiting()) {
        return 0;
    }
    return static_cast<unsigned>(buffer_->Size() + readerPending_.load());
}

bool PlayerPort::ResetSource() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    if (buffer_) {
        buffer_->Clear();
        buffer_->Abort();
    }
    resetPending_ = true;
    readerPending_ = 0;
    wake_.notify_all();
    return true;
}

bool PlayerPort::ResetBuffer(int kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    switch (kind) {
        case PLAYER_BUF_VIDEO_FRAMES: dropPicture_ = pictureWaiting_.load(); break;
        case PLAYER_BUF_AUDIO_FRAMES: break;
        case PLAYER_BUF_DECODER:
            if (buffer_) {
                buffer_->Abort();
            }
            resetPending_ = true;
            break;
        default: return Fail(PortError::BadArgument);
    }
    wake_.notify_all();
    return true;
}

bool PlayerPort::SetDisplayBuf(int pictures) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pictures < 0) {
        return Fail(PortError::BadArgument);
    }
    displayBuf_ = pictures;
    return true;
}

bool PlayerPort::SetSound(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    soundOn_ = on;
    return true;
}

bool PlayerPort::SetVolume(unsigned short volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    volume_ = volume;
    return true;
}

unsigned short PlayerPort::Volume() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return volume_;
}

bool PlayerPort::SetColor(const ColorValues& c) {
    for (int v : {c.brightness, c.contrast, c.saturation, c.hue}) {
        if (v < 0 || v > PLAYER_COLOR_MAX) {
            return Fail(PortError::BadArgument);
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    color_ = c;
    return true;
}

bool PlayerPort::GetColor(ColorValues* c) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    *c = color_;
    return true;
}

bool PlayerPort::CatchPic(const std::string& path) {
    AVFrame* picture = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!IsOpenLocked()) {
            return Fail(PortError::NotOpen);
        }
        if (lastFrame_ == nullptr) {
            return Fail(PortError::NoPicture);
        }
        picture = av_frame_clone(lastFrame_);
    }
    bool ok = picture != nullptr && WriteBmp(picture, path);
    av_frame_free(&picture);
    return ok || Fail(PortError::FileError);
}

bool PlayerPort::StartRecord(const std::string& path) {
    std::lock_guard<std::mutex> record(recordMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (source_ != Source::Stream) {
            return Fail(PortError::NotOpen);
        }
    }
    return recorder_.Start(path) || Fail(PortError::FileError);
}

bool PlayerPort::StopRecord() {
    std::lock_guard<std::mutex> record(recordMutex_);
    return recorder_.Stop() || Fail(PortError::NotOpen);
}

bool PlayerPort::SetRegion(const PlayerRect* rect, bool enable) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked()) {
        return Fail(PortError::NotOpen);
    }
    if (enable && rect == nullptr) {
        return Fail(PortError::BadArgument);
    }
    regionEnabled_ = enable;
    if (enable) {
        region_ = *rect;
    }
    return true;
}

int PlayerPort::AddOsd(const PlayerOsdText& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked()) {
        Fail(PortError::NotOpen);
        return 0;
    }
    PlayerOsdText copy = text;
    copy.text[sizeof copy.text - 1] = '\0';
    int handle = nextOsdHandle_++;
    osd_[handle] = copy;
    return handle;
}

bool PlayerPort::DeleteOsd(int handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    return osd_.erase(handle) > 0 || Fail(PortError::BadArgument);
}

void PlayerPort::SetCallbacks(const PortCallbacks& callbacks) {
    std::lock_guard<std::mutex> lock(mutex_);
    callbacks_ = callbacks;
}

PortCallbacks PlayerPort::Callbacks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return callbacks_;
}

// ---- decoding thread ---------------------------------------------------------------------

void PlayerPort::Run() {
    WorkerState w;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (stopping_) {
                workerBusy_ = false;
                break;
            }
            if (resetPending_) {
                resetPending_ = false;
                w.ResetDecoding();
                if (buffer_) {
                    buffer_->ClearAbort();
                }
                clockValid_ = false;
            }
            if (seekTo_ >= 0.0f && w.reader) {
                float to = seekTo_;
                seekTo_ = -1.0f;
                lock.unlock();
                w.reader->SeekFraction(to);
                for (auto& [key, d] : w.decoders) {
                    avcodec_flush_buffers(d->context);
                }
                w.ClearSteps();
                w.endReported = false;
                lock.lock();
                clockValid_ = false;
            }
        }
        if (!w.reader && !OpenReader(w)) {
            WaitIdle(w);
            continue;
        }
        MediaFrame frame;
        StreamReader::Status status = w.reader->Next(&frame);
        readerPending_ = w.reader->PendingBytes();
        if (status == StreamReader::Status::Ok) {
            Decode(w, frame);
            position_ = static_cast<float>(w.reader->PositionFraction());
            continue;
        }
        if (status == StreamReader::Status::Interrupted) {
            continue;
        }
        Drain(w);
        position_ = static_cast<float>(w.reader->PositionFraction());
        PortCallbacks cb = Callbacks();
        if (!w.endReported && cb.fileEnd != nullptr) {
            cb.fileEnd(number_, cb.fileEndUser);
        }
        w.endReported = true;
        WaitIdle(w);
    }
}

void PlayerPort::WaitIdle(WorkerState& w) {
    std::unique_lock<std::mutex> lock(mutex_);
    workerBusy_ = false;
    wake_.wait(lock, [&] { return stopping_ || resetPending_ || (seekTo_ >= 0.0f && w.reader); });
    workerBusy_ = !stopping_;
}

bool PlayerPort::OpenReader(WorkerState& w) {
    std::unique_ptr<ByteSource> source;
    StreamHints hints;
    bool file = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hints = w.foundValid ? w.found : hints_;
        file = source_ == Source::File;
        source = file ? MakeFileSource(filePath_) : MakeBufferSource(*buffer_);
    }
    if (!source) {
        return false;
    }
    w.reader = std::make_unique<StreamReader>(
        std::move(source), hints, [this](const uint8_t* d, size_t n) { OnInfo(d, n); });
    if (w.reader->Open() != StreamReader::Status::Ok) {
        w.reader.reset();
        return false;
    }
    w.found = w.reader->Found();
    w.foundValid = true;
    w.frameDurationMs = w.found.frameRate > 0 ? 1000 / w.found.frameRate : 40;
    PortCallbacks cb = Callbacks();
    if (file && cb.fileRef != nullptr) {
        cb.fileRef(number_, cb.fileRefUser);
    }
    return true;
}

void PlayerPort::OnInfo(const uint8_t* data, size_t length) {
    PortCallbacks cb = Callbacks();
    if (cb.info != nullptr) {
        cb.info(number_, reinterpret_cast<const char*>(data), static_cast<int>(length), cb.infoUser);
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
    pictureWaiting_ = true;
    Wait result = WaitToShow(w, pts);
    pictureWaiting_ = false;
    if (result != Wait::Show) {
        return;
    }
    Show(w, frame, pts);
    bool keep = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        keep = stepMode_;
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
        std::lock_guard<std::mutex> lock(mutex_);
        on = soundOn_;
        volume = volume_;
    }
    if (on) {
        w.audio.Play(ToS16Interleaved(frame), frame->sample_rate, frame->ch_layout.nb_channels,
                     volume);
    }
    audioQueued_ = w.audio.QueuedBlocks();
}

PlayerPort::Wait PlayerPort::WaitToShow(WorkerState& w, int64_t ptsMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stopping_ || resetPending_ || seekTo_ >= 0.0f) {
            return Wait::Interrupted;
        }
        if (dropPicture_) {
            dropPicture_ = false;
            return Wait::Interrupted;
        }
        AVFrame* again = nullptr;  // a picture shown again: refresh or a step back or forward
        if (refreshPending_) {
            refreshPending_ = false;
            again = lastFrame_ ? av_frame_clone(lastFrame_) : nullptr;
        } else if (backSteps_ > 0) {
            --backSteps_;
            if (w.history.size() >= 2) {
                w.forward.push_back(w.history.back());
                w.history.pop_back();
                again = av_frame_clone(w.history.back());
            }
        } else if (paused_ && forwardSteps_ > 0 && !w.forward.empty()) {
            --forwardSteps_;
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
        if (paused_) {
            if (forwardSteps_ > 0) {
                --forwardSteps_;
                return Wait::Show;
            }
            wake_.wait(lock);
            continue;
        }
        if (openMode_ == PLAYER_STREAM_REALTIME) {
            return Wait::Show;
        }
        auto now = std::chrono::steady_clock::now();
        if (!clockValid_) {
            clockValid_ = true;
            w.clockBase = now;
            w.ptsBase = ptsMs;
            return Wait::Show;
        }
        double scale = std::ldexp(1.0, -speedStep_);
        auto due = w.clockBase + std::chrono::microseconds(static_cast<int64_t>(
                                     static_cast<double>(ptsMs - w.ptsBase) * 1000.0 * scale));
        if (ptsMs < w.ptsBase || due > now + kMaxEarly || now > due + kMaxLate) {
            clockValid_ = false;  // a jump in the timestamps: start pacing again from here
            continue;
        }
        if (now >= due) {
            return Wait::Show;
        }
        wake_.wait_until(lock, due);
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
        std::lock_guard<std::mutex> lock(mutex_);
        if (lastFrame_ == nullptr) {
            lastFrame_ = av_frame_alloc();
        }
        if (lastFrame_ != frame) {
            av_frame_unref(lastFrame_);
            av_frame_ref(lastFrame_, frame);
        }
        if (!havePts_) {
            havePts_ = true;
            firstPtsMs_ = ptsMs;
        }
        lastPtsMs_ = ptsMs;
        cb = callbacks_;
        window = window_;
        color = color_;
        regionOn = regionEnabled_;
        region = region_;
        for (const auto& [handle, text] : osd_) {
            texts.push_back(text);
        }
    }
    if (!w.output.Prepare(frame, color)) {
        return;
    }
    if (cb.display != nullptr) {
        int width = 0, height = 0;
        const std::vector<uint8_t>& yv12 = w.output.Yv12(&width, &height);
        cb.display(number_, yv12.data(), static_cast<int>(yv12.size()), width, height, ptsMs,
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
