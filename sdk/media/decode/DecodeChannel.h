#pragma once
// A decode channel: the one object through which the SDK hands a stream or a recorded file to a
// player family and has it drawn into a window (or decoded for the caller's frame callback).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/players/PlayerApi.h"
#include "sdk/media/decode/PlayerFamilies.h"

// On-screen text as the H264_PLAY family takes it (292 bytes, 32-bit words). The SDK
// interface's record carries its first kOsdInterfaceBytes bytes.
struct OsdTextRecord {
    int32_t x;
    int32_t y;
    int32_t color;
    char text[256];
    int32_t background;
    int32_t size;
    int32_t reserved1[2];
    int32_t visible;
    int32_t reserved2;
};
static_assert(sizeof(OsdTextRecord) == 292, "on-screen text record layout");
static_assert(sizeof(OsdTextRecord) == sizeof(PlayerOsdText), "same layout as the player's");
constexpr int kOsdInterfaceBytes = 288;

// Decoded pictures for a caller: (0, BGR24 picture, width, height, user word). Called on the
// player's decoding thread; the picture is valid during the call only.
using DecodedFrameFn = void (*)(int reserved, const unsigned char* bgr, int width, int height,
                                void* user);

// Frame buffer of a channel without display: room for one 1920 x 1080 BGR24 picture.
constexpr int64_t kFrameBufferBytes = 1920 * 1080 * 3;
// Source buffer of a live or played stream, and of the sound-only talk port.
constexpr int kStreamBufferBytes = 4096000;
constexpr int kAudioStreamBufferBytes = 2048000;
// The source buffer a stream opens with (kStreamBufferBytes unless a test shrinks it).
int& StreamBufferBytes();

// Threads: the owner (a live session under its decoder lock, or the playback/talk processor)
// serialises every operation; only the frame-callback triple is also read on the player's
// decoding thread, under the channel lock. The open flag and the player type are atomics, read
// on callers' threads (played time, data records) while the owner opens or closes the stream. After
// Stop or CloseStream returns no callback of the channel's port runs. Results of player calls pass
// back unchanged (non-zero = success).
class CDecodeChannel {
public:
    CDecodeChannel(int port, uint8_t displayFlag);
    virtual ~CDecodeChannel();
    CDecodeChannel(const CDecodeChannel&) = delete;
    CDecodeChannel& operator=(const CDecodeChannel&) = delete;

    virtual int OpenStream(int type, int realtime, const unsigned char* header,
                           int headerLength) = 0;
    virtual int CloseStream() = 0;
    virtual int OpenFile(int type, const char* path) = 0;
    virtual int CloseFile() = 0;
    virtual int Play() = 0;
    virtual int Stop() = 0;
    virtual int InputData(const unsigned char* data, int length) = 0;
    virtual int Fast() = 0;
    virtual int Slow() = 0;
    virtual int Pause(int flag) = 0;
    virtual int SetPlayPos(float position) = 0;
    virtual float GetPlayPos() = 0;
    virtual int StepForward() = 0;
    virtual int StepBack() = 0;
    virtual unsigned int GetBufferValue(int kind) = 0;
    virtual unsigned int GetSourceBufferRemain() = 0;
    virtual int ResetSourceBuffer() = 0;
    virtual int ResetAllBuffers() = 0;
    virtual int RefreshPlay() = 0;
    virtual int OpenSound() = 0;
    virtual int CloseSound() = 0;
    virtual int Capture(const char* path) = 0;
    virtual int SetColorValues(int brightness, int contrast, int saturation, int hue) = 0;
    virtual int GetColor(int* brightness, int* contrast, int* saturation, int* hue) = 0;
    // Writes six 32-bit ints (year, month 1..12, day, hour, minute, second; local time).
    virtual int GetPlayedTime(void* out, int size, int* outSize, int64_t start) = 0;
    virtual uint16_t GetVolume() = 0;
    virtual int SetVolume(int volume) = 0;
    virtual int StartDataRecord(const char* path, int kind) = 0;
    virtual int StopDataRecord() = 0;
    virtual int SetFileEndCallBack(PlayerFileEndCallback function, void* user) = 0;
    virtual int SetDisplayRegion(PlayerRect rect, uint8_t enable) = 0;
    virtual unsigned int GetPlayedSeconds() = 0;
    virtual int SetInfoFrameCallBack(PlayerInfoFrameCallback function, void* user) = 0;
    virtual int SetDisplayMode(uint8_t flag) = 0;
    virtual int SetPlayWnd(void* window) = 0;
    virtual int SetFrameCallBack(DecodedFrameFn function, void* user, int id) = 0;
    virtual int ClearFrameCallBack() = 0;
    // Keeps (enable non-zero) or drops the on-screen text; see CDecodeSoftChannel.
    virtual bool SetOsd(uint8_t enable, const OsdTextRecord* record) = 0;
    virtual int ApplyColor() = 0;

    int IsOpened() const { return m_opened.load(std::memory_order_acquire); }
    int Port() const { return m_port; }
    int Type() const { return m_playerType.load(std::memory_order_acquire); }
    uint8_t DisplayFlag() const { return m_displayFlag; }

protected:
    struct FrameCallback {
        DecodedFrameFn function = nullptr;
        void* user = nullptr;
        int id = 0;
    };

    std::atomic<int> m_opened{0};  // set once OpenStream has set the port up
    std::atomic<int> m_playerType{0};
    std::vector<uint8_t> m_frameBuffer;  // kFrameBufferBytes when the display flag was 0
    int m_port;
    void* m_playWnd = nullptr;
    uint8_t m_displayFlag;
    FrameCallback m_frameCallback;  // guarded by m_lock
    std::mutex m_lock;
};

// The decode channel over the player families, choosing the family by the player type of the
// last OpenStream/OpenFile. A type outside 0..2 calls nothing and answers 0 (CloseStream 1).
class CDecodeSoftChannel : public CDecodeChannel {
public:
    CDecodeSoftChannel(uint8_t displayFlag, int port,
                       const PlayerFamilyTable& families = EnginePlayerFamilies());
    ~CDecodeSoftChannel() override;

    int OpenStream(int type, int realtime, const unsigned char* header, int headerLength) override;
    int CloseStream() override;
    int OpenFile(int type, const char* path) override;
    int CloseFile() override;
    int Play() override;
    int Stop() override;
    int InputData(const unsigned char* data, int length) override;
    int Fast() override;
    int Slow() override;
    int Pause(int flag) override;
    int SetPlayPos(float position) override;
    float GetPlayPos() override;
    int StepForward() override;
    int StepBack() override;
    unsigned int GetBufferValue(int kind) override;
    unsigned int GetSourceBufferRemain() override;
    int ResetSourceBuffer() override;
    int ResetAllBuffers() override;
    int RefreshPlay() override;
    int OpenSound() override;
    int CloseSound() override;
    int Capture(const char* path) override;
    // Stores the values; the next InputData applies them (on the feeding thread). 1.
    int SetColorValues(int brightness, int contrast, int saturation, int hue) override;
    int GetColor(int* brightness, int* contrast, int* saturation, int* hue) override;
    int GetPlayedTime(void* out, int size, int* outSize, int64_t start) override;
    uint16_t GetVolume() override;
    int SetVolume(int volume) override;
    // A started data record hears from the player when a write to its file fails (on the
    // feeding thread, inside InputData); TakeDataRecordFailure tells the owner once.
    int StartDataRecord(const char* path, int kind) override;
    int StopDataRecord() override;
    // True, with the recording's file, once after a write to it failed; called by the owner
    // after InputData, on the feeding thread.
    bool TakeDataRecordFailure(std::string* path);
    // Stops the data record and says how it ended: saved, or why not (the players' last error
    // of the port, read through the H264_PLAY column: every family shares one port table).
    enum class DataRecordEnd { Saved, NoPicture, WriteFailed, Failed };
    DataRecordEnd FinishDataRecord();
    int SetFileEndCallBack(PlayerFileEndCallback function, void* user) override;
    int SetDisplayRegion(PlayerRect rect, uint8_t enable) override;
    unsigned int GetPlayedSeconds() override;
    int SetInfoFrameCallBack(PlayerInfoFrameCallback function, void* user) override;
    int SetDisplayMode(uint8_t flag) override;
    int SetPlayWnd(void* window) override;
    int SetFrameCallBack(DecodedFrameFn function, void* user, int id) override;
    int ClearFrameCallBack() override;
    // Keeps a copy of the record's first kOsdInterfaceBytes bytes (the rest zero); a null record
    // keeps the copy already held, so that a text hidden by a disable shows again when enabled.
    // The player (H264_PLAY only) shows the text while enabled: at once when the stream is open,
    // else from the next OpenStream; CloseStream removes it. Called with the session's decoder
    // lock held, as OpenStream is.
    bool SetOsd(uint8_t enable, const OsdTextRecord* record) override;
    int ApplyColor() override;

    bool OsdEnabled() const { return m_osdEnabled != 0; }
    const OsdTextRecord* Osd() const { return m_osd.get(); }

private:
    const PlayerFamily* Family() const { return m_families.Find(Type()); }
    int OpenFamilyStream(int realtime, const unsigned char* header, int headerLength);
    // The H264_PLAY display callback: converts the YV12 picture for the frame callback.
    static void DisplayFrameCallback(int port, const unsigned char* picture, int size, int width,
                                     int height, int64_t stampMs, int kind, void* channel);
    void OnPicture(const unsigned char* picture, int size, int width, int height);
    // Hands the held text to the open player's port, or takes it away when disabled.
    void ShowOsd();
    // The player's record error callback: notes the failure for TakeDataRecordFailure.
    static void RecordErrorCallback(int port, void* channel);

    const PlayerFamilyTable& m_families;
    std::unique_ptr<OsdTextRecord> m_osd;
    uint8_t m_osdEnabled = 0;
    int m_osdHandle = 0;
    int m_brightness = 64, m_contrast = 64, m_saturation = 64, m_hue = 64;
    int m_colorPending = 0;
    std::string m_recordPath;  // the data record's file, set and read by the owner
    std::atomic<bool> m_recordWriteFailed{false};
};

// Tells the application that the local recording of the window could not be written: status
// P_CLIENT_STATUS_LOCAL_RECORD with P_CLIENT_ERR_LOCAL_FILE and the recording's file. Called by
// the live and playback processors on their own threads, once a channel's
// TakeDataRecordFailure has said so.
void TellRecordNotWritten(void* window, const char* path);

// Opens a sound-only H264_PLAY port for voice talk; the PlaySoundShare result, or 0 on failure
// (the port is then stopped and closed again).
int OpenAudioPort(int port);
