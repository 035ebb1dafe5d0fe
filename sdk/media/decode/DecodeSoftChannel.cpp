// The decode channel over the player families: streams, files, control, pictures, frame calls.

#include <time.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "sdk/core/bus/SDKContext.h"
#include "sdk/include/Sendral.h"
#include "sdk/media/decode/DecodeChannel.h"
#include "sdk/media/decode/YuvConvert.h"

namespace {

// Calls one column of the family with the port first; 0 (or 0.0) when there is no family for
// the player type or the family lacks the operation.
template <typename R, typename... P, typename... A>
R CallColumn(const PlayerFamily* family, R (*PlayerFamily::*column)(int, P...), int port,
             A&&... args) {
    // A missing family and a missing column both give a zero, which callers cannot tell from a
    // player call that failed.
    if (family == nullptr || family->*column == nullptr) {
        return R{};
    }
    return (family->*column)(port, std::forward<A>(args)...);
}

}  // namespace

CDecodeChannel::CDecodeChannel(int port, uint8_t displayFlag)
    : m_port(port), m_displayFlag(displayFlag) {
    // The buffer is allocated here rather than on the decoding thread: 1920 x 1080 x 3 = 6220800
    // bytes, so channels that draw into a window are spared it.
    if (displayFlag == 0) {
        m_frameBuffer.assign(static_cast<size_t>(kFrameBufferBytes), 0);
    }
}

CDecodeChannel::~CDecodeChannel() = default;

CDecodeSoftChannel::CDecodeSoftChannel(uint8_t displayFlag, int port,
                                       const PlayerFamilyTable& families)
    : CDecodeChannel(port, displayFlag), m_families(families) {}

// Makes no player call, so the owner must Stop and CloseStream first: the port's callbacks carry a
// raw pointer to this channel.
CDecodeSoftChannel::~CDecodeSoftChannel() = default;

// Returns a reference, so an assignment through it changes the size for each channel that opens a
// stream afterwards; ports already open keep theirs.
int& StreamBufferBytes() {
    static int bytes = kStreamBufferBytes;
    return bytes;
}

// Looks the family up anew at each use, so a call follows the type of the last open. The ## drops
// the comma when a column takes nothing beyond the port.
#define SENDRAL_CALL(column, ...) CallColumn(Family(), &PlayerFamily::column, m_port, ##__VA_ARGS__)

int CDecodeSoftChannel::OpenStream(int type, int realtime, const unsigned char* header,
                                   int headerLength) {
    // Must come before the open, because Family() picks the player by this type.
    m_playerType = type;
    const int result = OpenFamilyStream(realtime, header, headerLength);
    // Published once the player's port is ready: a caller's thread that sees the channel open
    // (played time, a data record) finds its family and port set up.
    m_opened.store(1, std::memory_order_release);
    return result;
}

int CDecodeSoftChannel::OpenFamilyStream(int realtime, const unsigned char* header,
                                         int headerLength) {
    const PlayerFamily* f = Family();
    if (f == nullptr) {
        return 0;
    }
    const int mode = realtime != 0 ? PLAYER_STREAM_REALTIME : PLAYER_STREAM_FILE;
    // The families disagree on the order. One kind takes the stream header with the open and the
    // mode afterwards; the other wants the mode set first and is opened without a header.
    if (f->openOrder == StreamOpenOrder::kOpenWithHeaderThenMode) {
        if (SENDRAL_CALL(openStream, header, headerLength, StreamBufferBytes()) == 0) {
            return 0;
        }
        return SENDRAL_CALL(setStreamOpenMode, mode);
    }
    SENDRAL_CALL(setStreamOpenMode, mode);
    const int opened = SENDRAL_CALL(openStream, nullptr, 0, StreamBufferBytes());
    // Without a display the pictures come back through the callback, with this channel as its user
    // word. The text step below is then passed over.
    if (f->setDisplayCallBack != nullptr && m_displayFlag == 0) {
        return f->setDisplayCallBack(m_port, &DisplayFrameCallback, this);
    }
    // Text that was set while the stream was closed reaches the player here. The handle is kept
    // because ShowOsd and CloseStream need it to remove the text again.
    if (f->setOsdTex != nullptr && m_osdEnabled != 0 && m_osd) {
        PlayerOsdText text;
        std::memcpy(&text, m_osd.get(), sizeof text);
        m_osdHandle = f->setOsdTex(m_port, &text);
    }
    return opened;
}

int CDecodeSoftChannel::CloseStream() {
    // Cleared before the port is closed, so that a caller's thread stops seeing an open channel
    // before its port goes away.
    m_opened.store(0, std::memory_order_release);
    const PlayerFamily* f = Family();
    if (f == nullptr) {
        return 1;
    }
    // The text is removed while the port is still open. Zeroing the handle keeps a later call from
    // deleting it a second time, and m_osd stays, so the next OpenStream can show the text again.
    if (f->deleteOsdTex != nullptr && m_osdHandle != 0) {
        f->deleteOsdTex(m_port, m_osdHandle);
        m_osdHandle = 0;
    }
    return SENDRAL_CALL(closeStream);
}

int CDecodeSoftChannel::OpenFile(int type, const char* path) {
    m_playerType = type;
    if (Family() == nullptr) {
        return 0;
    }
    // The file index callback is not needed; the family still wants one registered.
    SENDRAL_CALL(
        setFileRefCallBack, [](int, void*) {}, static_cast<void*>(this));
    return SENDRAL_CALL(openFile, path);
}

int CDecodeSoftChannel::CloseFile() {
    return SENDRAL_CALL(closeFile);
}

int CDecodeSoftChannel::Play() {
    // A null window makes the player decode without drawing; the window stored by SetPlayWnd is
    // used only while the display flag is set.
    return SENDRAL_CALL(play, m_displayFlag != 0 ? m_playWnd : nullptr);
}

// Takes the display callback off after stopping the port. Only OpenStream registers it, so a
// channel without display needs a new OpenStream, not just Play, before pictures arrive again.
int CDecodeSoftChannel::Stop() {
    const int result = SENDRAL_CALL(stop);
    const PlayerFamily* f = Family();
    if (f != nullptr && f->setDisplayCallBack != nullptr) {
        f->setDisplayCallBack(m_port, nullptr, this);
    }
    return result;
}

int CDecodeSoftChannel::InputData(const unsigned char* data, int length) {
    if (Family() == nullptr) {
        return 0;
    }
    // Colour values wait here for the feeding thread. The flag is cleared whatever the player
    // answers, so one SetColorValues leads to one attempt, not one per packet.
    if (m_colorPending != 0) {
        ApplyColor();
        m_colorPending = 0;
    }
    return SENDRAL_CALL(inputData, data, length);
}

int CDecodeSoftChannel::Fast() {
    return SENDRAL_CALL(fast);
}
int CDecodeSoftChannel::Slow() {
    return SENDRAL_CALL(slow);
}

// The player is paused in either case; for a family marked pauseAnswersZero only the answer is
// replaced by 0.
int CDecodeSoftChannel::Pause(int flag) {
    const int result = SENDRAL_CALL(pause, flag);
    const PlayerFamily* f = Family();
    return f != nullptr && f->pauseAnswersZero ? 0 : result;
}

int CDecodeSoftChannel::SetPlayPos(float position) {
    return SENDRAL_CALL(setPlayPos, position);
}
float CDecodeSoftChannel::GetPlayPos() {
    return SENDRAL_CALL(getPlayPos);
}
int CDecodeSoftChannel::StepForward() {
    return SENDRAL_CALL(stepForward);
}
int CDecodeSoftChannel::StepBack() {
    return SENDRAL_CALL(stepBack);
}
unsigned int CDecodeSoftChannel::GetBufferValue(int kind) {
    return SENDRAL_CALL(getBufferValue, kind);
}
unsigned int CDecodeSoftChannel::GetSourceBufferRemain() {
    return SENDRAL_CALL(getSourceBufferRemain);
}
int CDecodeSoftChannel::ResetSourceBuffer() {
    return SENDRAL_CALL(resetSourceBuffer);
}

int CDecodeSoftChannel::ResetAllBuffers() {
    const PlayerFamily* f = Family();
    if (f == nullptr) {
        return 0;
    }
    // The results are not combined: the last reset made decides the answer. That is the video
    // frame buffer, or the source buffer for families whose full reset includes it.
    int result = SENDRAL_CALL(resetBuffer, PLAYER_BUF_DECODER);
    result = SENDRAL_CALL(resetBuffer, PLAYER_BUF_VIDEO_FRAMES);
    if (f->resetAllResetsSource) {
        result = SENDRAL_CALL(resetSourceBuffer);
    }
    return result;
}

int CDecodeSoftChannel::RefreshPlay() {
    return SENDRAL_CALL(refreshPlay);
}
int CDecodeSoftChannel::OpenSound() {
    return SENDRAL_CALL(playSoundShare);
}
int CDecodeSoftChannel::CloseSound() {
    return SENDRAL_CALL(stopSoundShare);
}
int CDecodeSoftChannel::Capture(const char* path) {
    return SENDRAL_CALL(catchPic, path);
}

int CDecodeSoftChannel::SetColorValues(int brightness, int contrast, int saturation, int hue) {
    m_brightness = brightness;
    m_contrast = contrast;
    m_saturation = saturation;
    m_hue = hue;
    m_colorPending = 1;
    return 1;
}

int CDecodeSoftChannel::GetColor(int* brightness, int* contrast, int* saturation, int* hue) {
    return SENDRAL_CALL(getColor, 0, brightness, contrast, saturation, hue);
}

// Adds the seconds played to the start time and splits the sum into local date and time. With
// start 1700000000 and 90 seconds played the sum is 1700000090, which in a UTC zone gives 2023,
// 11, 14, 22, 14, 50. The caller's buffer must hold six 32-bit values, hence the 24 bytes; on
// failure neither out nor outSize is written.
int CDecodeSoftChannel::GetPlayedTime(void* out, int size, int* outSize, int64_t start) {
    const PlayerFamily* f = Family();
    if (out == nullptr || size < 24 || f == nullptr) {
        return 0;
    }
    int64_t total = 0;
    if (f->playedTimeFromStamp && start == 0) {
        // No base given: only the stream's own time stamp can say when the picture was taken.
        total = SENDRAL_CALL(getCurTimeStamp);
    } else {
        total = static_cast<int64_t>(SENDRAL_CALL(getPlayedTime)) + start;
    }
    if (total < 0) {
        return 0;
    }
    const time_t seconds = static_cast<time_t>(total);
    struct tm local;
    // The variant that fills a struct of the caller's: played time is read on several threads,
    // which would otherwise share one static result.
    if (localtime_r(&seconds, &local) == nullptr) {
        return 0;
    }
    // The C library counts years from 1900 and months from 0, so 123 and 10 become 2023 and 11.
    const int32_t fields[6] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                               local.tm_hour,        local.tm_min,     local.tm_sec};
    std::memcpy(out, fields, sizeof fields);
    if (outSize != nullptr) {
        *outSize = 24;
    }
    return 1;
}

uint16_t CDecodeSoftChannel::GetVolume() {
    return SENDRAL_CALL(getVolume);
}

int CDecodeSoftChannel::SetVolume(int volume) {
    // Only the low 16 bits reach the player, so callers must stay within 0..65535; 65536 would
    // arrive as 0.
    return SENDRAL_CALL(setVolume, static_cast<unsigned short>(volume));
}

int CDecodeSoftChannel::StartDataRecord(const char* path, int kind) {
    // Forgets a failure left from an earlier recording, which would otherwise be reported against
    // the new file.
    m_recordWriteFailed.store(false);
    const int started = SENDRAL_CALL(startDataRecord, path, kind);
    if (started != 0) {
        // Stored before the error callback is registered, so a failure that is reported finds the
        // path of its own recording.
        m_recordPath = path != nullptr ? path : "";
        // Every family records on the one port table: the H264_PLAY column hears for all.
        CallColumn(m_families.Find(kPlayerH264Play), &PlayerFamily::setRecordErrorCallBack, m_port,
                   &CDecodeSoftChannel::RecordErrorCallback, this);
    }
    return started;
}

// The callback is taken off before the flag is cleared; in the other order a late write error
// could set the flag again after the recording has ended.
int CDecodeSoftChannel::StopDataRecord() {
    CallColumn(m_families.Find(kPlayerH264Play), &PlayerFamily::setRecordErrorCallBack, m_port,
               static_cast<PlayerRecordErrorCallback>(nullptr), nullptr);
    m_recordWriteFailed.store(false);
    return SENDRAL_CALL(stopDataRecord);
}

// Runs inside the player, so it only sets a flag; the owner picks that up after InputData and does
// the telling.
void CDecodeSoftChannel::RecordErrorCallback(int, void* channel) {
    static_cast<CDecodeSoftChannel*>(channel)->m_recordWriteFailed.store(true);
}

bool CDecodeSoftChannel::TakeDataRecordFailure(std::string* path) {
    // Reads and clears in one step, so a failure is handed out once and one noted at the same
    // moment is not lost.
    if (!m_recordWriteFailed.exchange(false)) {
        return false;
    }
    *path = m_recordPath;
    return true;
}

void TellRecordNotWritten(void* window, const char* path) {
    CSDKContext::Instance().SendStatus(P_CLIENT_STATUS_LOCAL_RECORD, P_CLIENT_ERR_LOCAL_FILE, path,
                                       0, window);
}

CDecodeSoftChannel::DataRecordEnd CDecodeSoftChannel::FinishDataRecord() {
    if (StopDataRecord() > 0) {
        return DataRecordEnd::Saved;
    }
    // With no family the stop above made no stopDataRecord call, so the port's last error would
    // say nothing about this recording.
    if (Family() == nullptr) {
        return DataRecordEnd::Failed;
    }
    // Read straight after the stop, before another call on the port can replace the error.
    switch (CallColumn(m_families.Find(kPlayerH264Play), &PlayerFamily::getLastError, m_port)) {
        case PLAYER_ERR_NO_PICTURE:
            return DataRecordEnd::NoPicture;
        case PLAYER_ERR_FILE:
            return DataRecordEnd::WriteFailed;
        default:
            return DataRecordEnd::Failed;
    }
}

int CDecodeSoftChannel::SetFileEndCallBack(PlayerFileEndCallback function, void* user) {
    return SENDRAL_CALL(setFileEndCallBack, function, user);
}

int CDecodeSoftChannel::SetDisplayRegion(PlayerRect rect, uint8_t enable) {
    return SENDRAL_CALL(setDisplayRegion, 0, &rect, nullptr, enable);
}

unsigned int CDecodeSoftChannel::GetPlayedSeconds() {
    // Whatever the family, the played seconds come from the H264_PLAY column (one port table).
    if (Family() == nullptr) {
        return 0;
    }
    return CallColumn(m_families.Find(kPlayerH264Play), &PlayerFamily::getPlayedTime, m_port);
}

int CDecodeSoftChannel::SetInfoFrameCallBack(PlayerInfoFrameCallback function, void* user) {
    return SENDRAL_CALL(setInfoFrameCallBack, function, user);
}

// A running stream keeps its mode: the flag is looked at by the next OpenStream, for the display
// callback, and by the next Play, for the window. A buffer once allocated is kept when the channel
// goes back to drawing.
int CDecodeSoftChannel::SetDisplayMode(uint8_t flag) {
    m_displayFlag = flag;
    if (flag == 0 && m_frameBuffer.empty()) {
        // A channel made to draw now decodes for a frame callback: it needs the picture buffer.
        m_frameBuffer.assign(static_cast<size_t>(kFrameBufferBytes), 0);
    }
    return 1;
}

int CDecodeSoftChannel::SetPlayWnd(void* window) {
    m_playWnd = window;
    return 1;
}

int CDecodeSoftChannel::SetFrameCallBack(DecodedFrameFn function, void* user, int id) {
    // The lock makes function and user word change together, so a picture is not delivered to a
    // new function with the old user word. The frame callback must not call this or
    // ClearFrameCallBack itself: it runs with this non-recursive lock held and would block
    // forever.
    std::lock_guard<std::mutex> guard(m_lock);
    m_frameCallback = FrameCallback{function, user, id};
    return 0;
}

int CDecodeSoftChannel::ClearFrameCallBack() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_frameCallback = FrameCallback{};
    return 0;
}

bool CDecodeSoftChannel::SetOsd(uint8_t enable, const OsdTextRecord* record) {
    m_osdEnabled = enable;
    // Disabling a channel that has no text allocates nothing, while enabling without a record
    // creates an all-zero one. Past this point a non-null record has a place to be copied to.
    if (!m_osd && (enable != 0 || record != nullptr)) {
        m_osd = std::make_unique<OsdTextRecord>();
        std::memset(m_osd.get(), 0, sizeof(OsdTextRecord));
    }
    if (record != nullptr) {
        // The copy covers 288 of the 292 bytes, up to and including visible; zeroing first gives
        // reserved2 a defined value.
        std::memset(m_osd.get(), 0, sizeof(OsdTextRecord));
        std::memcpy(m_osd.get(), record, kOsdInterfaceBytes);
        // The caller's text may fill all 256 bytes, so the last one is forced to end the string.
        m_osd->text[sizeof m_osd->text - 1] = '\0';
    }
    ShowOsd();
    return true;
}

void CDecodeSoftChannel::ShowOsd() {
    const PlayerFamily* f = Family();
    if (f == nullptr || f->setOsdTex == nullptr || m_opened.load(std::memory_order_acquire) == 0) {
        return;  // the next OpenStream hands the text over
    }
    // The old text goes first, since the new handle overwrites m_osdHandle and the old text could
    // then no longer be removed.
    if (m_osdHandle != 0 && f->deleteOsdTex != nullptr) {
        f->deleteOsdTex(m_port, m_osdHandle);
        m_osdHandle = 0;
    }
    if (m_osdEnabled != 0 && m_osd) {
        PlayerOsdText text;
        std::memcpy(&text, m_osd.get(), sizeof text);
        m_osdHandle = f->setOsdTex(m_port, &text);
    }
}

int CDecodeSoftChannel::ApplyColor() {
    const PlayerFamily* f = Family();
    const int result = SENDRAL_CALL(setColor, 0, m_brightness, m_contrast, m_saturation, m_hue);
    if (f != nullptr && f->getLastError != nullptr && result == 0) {
        std::fprintf(stderr, "SetColor failed, dwErr = %u\n", f->getLastError(m_port));
        return 0;
    }
    return result;
}

#undef SENDRAL_CALL

// The player knows only a plain function; the last argument is the channel that OpenFamilyStream
// registered.
void CDecodeSoftChannel::DisplayFrameCallback(int, const unsigned char* picture, int size,
                                              int width, int height, int64_t, int, void* channel) {
    static_cast<CDecodeSoftChannel*>(channel)->OnPicture(picture, size, width, height);
}

void CDecodeSoftChannel::OnPicture(const unsigned char* picture, int size, int width, int height) {
    // Sizes in 64 bits with absolute values: a hostile width or height cannot wrap the checks.
    const int64_t needIn = Yv12Size(width, height);
    const int64_t needOut = Bgr24Size(width, height);
    // Drops a picture that is shorter than its size claims or too large for the buffer. 1920 x
    // 1080 needs 6220800 bytes and just fits; 2560 x 1440 would need 11059200 and is skipped.
    if (m_frameBuffer.empty() || picture == nullptr || width < 2 || needIn == 0 || needIn > size ||
        needOut > static_cast<int64_t>(m_frameBuffer.size())) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // Tested before the conversion, so pictures without a listener cost no colour conversion.
    if (m_frameCallback.function == nullptr) {
        return;
    }
    Yv12ToBgr24(picture, width, height, m_frameBuffer.data());
    // Held across the call: once ClearFrameCallBack returns, the old callback is not running.
    m_frameCallback.function(0, m_frameBuffer.data(), width, height, m_frameCallback.user);
}

int OpenAudioPort(int port) {
    if (H264_PLAY_OpenStream(port, nullptr, 0, kAudioStreamBufferBytes) == 0) {
        return 0;
    }
    // The steps run in order and stop at the first that fails, so played is true only when the
    // port is really playing.
    const bool played = H264_PLAY_SetStreamOpenMode(port, PLAYER_STREAM_REALTIME) != 0 &&
                        H264_PLAY_SetDisplayBuf(port, 6) != 0 && H264_PLAY_Play(port, nullptr) != 0;
    if (played) {
        const int sound = H264_PLAY_PlaySoundShare(port);
        if (sound != 0) {
            return sound;
        }
        // Undoes just what was done: a port that did not start playing is closed without a stop,
        // and one whose sound failed is stopped first.
        H264_PLAY_Stop(port);
    }
    H264_PLAY_CloseStream(port);
    return 0;
}
