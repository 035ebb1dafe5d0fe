// A player port's operations; its decoding thread is in PlayerPortWorker.cpp.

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

constexpr int kMaxSpeedStep = 4;  // x16 faster or slower at most

}  // namespace

// Close joins the decoding thread, which has to happen before m_worker is destroyed: destroying a
// std::thread that is still joinable ends the process.
PlayerPort::~PlayerPort() {
    Close();
}

// Returns false so that callers can end with "ok || Fail(...)". It must not lock m_mutex, because
// many callers already hold it. Success does not clear the stored error.
bool PlayerPort::Fail(PortError e) const {
    m_lastError = e;
    return false;
}

// There is no open check, so the mode can be chosen before OpenStream, which leaves it alone.
// OpenFile overrides it with file mode and Close puts it back to realtime.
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

// Lock order is m_lifecycle, then m_mutex. An optional header that is missing or shorter than 40
// bytes is ignored and the port still opens. With headerRequired the length must be exactly 40 and
// the check must not say Invalid, while NotOurs is accepted. For example, 39 bytes open an
// optional-header port but give BadHeader on the other kind. The checks come before the buffer is
// made, so a refusal leaves the port closed.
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
    // Only tests that the path can be used as a source; the result is not kept here, and the path
    // goes into m_filePath.
    if (!MakeFileSource(path)) {
        return Fail(PortError::FileError);
    }
    m_source = Source::File;
    m_filePath = path;
    m_openMode = PLAYER_STREAM_FILE;
    return true;
}

// The order matters: the thread is joined first, then the recorder is stopped, and only then are
// the fields it could have used reset. On the decoding thread itself it fails before changing
// anything. A port that was not open is still reset, but the call reports NotOpen. m_nextOsdHandle
// is left out of the reset, so a handle from an earlier opening does not name a new text.
bool PlayerPort::Close() {
    std::unique_lock<std::mutex> lifecycle(m_lifecycle);
    if (!StopLocked(lifecycle)) {
        return Fail(PortError::BadArgument);
    }
    {
        // InputData writes to the recorder under this lock, so a block being recorded is finished
        // before the recording ends. It is released before m_mutex is taken below.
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
    // A negative value means no seek is waiting, since 0 is a valid position.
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

// On a port that is already playing this only changes the window and goes back to normal speed
// without pause or steps; the running thread is kept. Otherwise it starts the thread, and
// m_lifecycle keeps a Stop or Close from running in between.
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
        // Set before the thread exists, so that DecoderHeld does not report an idle worker during
        // the time the thread takes to start.
        m_workerBusy = true;
        m_worker = std::thread(&PlayerPort::Run, this);
    }
    m_wake.notify_all();
    return true;
}

// Keeps the source and its buffer, so Play can follow without opening again. An open port that is
// not playing also gives success.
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
        // m_mutex is held for this block only. Joining with it held would hang as soon as the
        // worker, or a callback running on it, needed the same lock. The caller's m_lifecycle lock
        // keeps Play away from m_worker meanwhile.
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
    // ResetSource and ResetBuffer abort the buffer too. While their reset is still pending the
    // abort is left in place, so that a later worker does not read on as if no reset had been
    // asked for.
    if (m_buffer && !m_resetPending) {
        m_buffer->ClearAbort();
    }
    return true;
}

// m_recordMutex is taken before m_mutex, as in StartRecord, and is held to the end so that the
// recording gets the blocks in the same order as the buffer. m_mutex is released before the file
// write, so a slow disk does not hold up the port's other calls.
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
        // A refused block returns before it reaches the recorder, so the caller's retry does not
        // record it twice. m_buffer is set whenever the source is Stream, because both change
        // under m_mutex.
        if (!m_buffer->Write(data, static_cast<size_t>(length))) {
            return Fail(PortError::BufferFull);
        }
    }
    if (m_recorder.Write(data, static_cast<size_t>(length))) {
        // The first write the recording's file refused: told as it happens.
        const PortCallbacks callbacks = Callbacks();
        if (callbacks.recordError) {
            callbacks.recordError(m_number, callbacks.recordErrorUser);
        }
    }
    return true;
}

// Resuming drops forward steps that were not yet served, so they do not carry over into the next
// pause. m_stepMode stays set after resuming; Play or Close clears it.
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

// Shares one counter with Slow, so the two undo each other: after two Slow calls (-2, a quarter of
// normal speed), three Fast calls give +1, double speed. At +4 a further call is refused and the
// speed stays.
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

// Only counts the request for the worker; three quick calls leave three steps to serve. Refresh,
// in contrast, sets a flag, so repeated calls before it is served merge into one.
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
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well.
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
    // Whole seconds, rounded down: a first stamp of 4000 ms and a last one of 6999 ms give 2.
    // Stamps that ran backwards were answered with 0 above, as the unsigned cast would turn a
    // negative difference into a huge number.
    return static_cast<unsigned>((m_lastPtsMs - m_firstPtsMs) / 1000);
}

unsigned PlayerPort::CurrentTimeStamp() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_havePts && m_lastPtsMs > 0 ? static_cast<unsigned>(m_lastPtsMs / 1000) : 0u;
}

// Must not hold m_mutex here, because DecoderHeld locks it itself. An unknown kind also returns 0,
// so only the last error tells it from an empty buffer.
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
    // A busy worker with 0 pending bytes counts as 1, and one with 1500 pending counts as 1500.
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
    // Bytes still in the buffer plus those the reader took but has not used up: 4096 and 500 give
    // 4596. File ports have no buffer and returned 0 above.
    return static_cast<unsigned>(m_buffer->Size() + m_readerPending.load());
}

// Throws away the fed bytes, and Abort releases a reader that is waiting for more. m_resetPending
// leaves the rest of the reset to the worker.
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
            // Set only if a picture is waiting now; otherwise the flag would linger and drop a
            // later one.
            m_dropPicture = m_pictureWaiting.load();
            break;
        case PLAYER_BUF_AUDIO_FRAMES:
            break;
        case PLAYER_BUF_DECODER:
            // Unlike ResetSource, this does not clear the bytes still in the source buffer.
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
    // Needs no range check: PLAYER_VOLUME_MAX is 0xFFFF, the largest value of a 16-bit unsigned
    // short.
    m_volume = volume;
    return true;
}

unsigned short PlayerPort::Volume() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_volume;
}

// All four values are checked before any is stored, so one bad value leaves the old colours whole.
// Both 0 and 128 are accepted.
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
        // The clone is a new reference to the same picture data. The worker can replace
        // m_lastFrame while the file is written without m_mutex held. A failed clone gives null
        // and ends as FileError.
        picture = av_frame_clone(m_lastFrame);
    }
    bool ok = picture != nullptr && WriteBmp(picture, path);
    av_frame_free(&picture);
    return ok || Fail(PortError::FileError);
}

// Streams only, since the recorder is fed from InputData. m_mutex is released before the file is
// opened.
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
    // Finish reports how the recording ended, and each outcome gets its own error; with no
    // recording running the call fails with NotOpen.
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
    // Disabling keeps the old rectangle in m_region but the flag makes it unused. Enabling copies
    // the caller's rectangle, which need not outlive the call.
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
    // Forces a terminator, so a text that fills all 256 bytes loses its last one and 255 remain.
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
    // Replaces the whole set, so a caller that changes one callback has to pass the others along
    // too.
    m_callbacks = callbacks;
}

// Returns a copy so that a callback can be called without m_mutex held, as InputData does.
PortCallbacks PlayerPort::Callbacks() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callbacks;
}

// ---- decoding thread ---------------------------------------------------------------------

PlayerPort* FindPort(int port) {
    // Damaged or cut streams are normal for a player fed from the network: keep the codec
    // libraries' complaints out of the program's output.
    // The registry is made first so that it outlives the ports, whose threads may still
    // deliver while the process ends.
    static const bool quiet = [] {
        // Applies to the whole process, not to one port. The static initialiser runs once, even
        // when several threads arrive together.
        av_log_set_level(AV_LOG_FATAL);
        render::FrameRegistry::Instance();
        return true;
    }();
    (void)quiet;
    static std::mutex mutex;
    // Has 1024 slots for ports 0..1023, each filled on first use and kept until the process ends,
    // so a returned pointer stays valid after the lock is released. The lock covers the lookup
    // only; each port guards its own state.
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
