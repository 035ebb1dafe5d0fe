#pragma once
// The three player function families that the decode channels call, all served by one
// FFmpeg-based engine (platform/players/PlayerEngine.h).
//
// Families and prefixes:
//   H264_PLAY_*  the family with display and info-frame callbacks, on-screen text, display
//                region, file-end callback, sound-only ports and microphone capture;
//   PLAY_*       the plain family;
//   PlayM4_*     the family whose streams are opened with a 40-byte stream header
//                (PlayerStreamHeader below); it has no snapshot, data record, volume setting
//                or sound start of its own.
// A function that a family lacks is simply not declared for it.
//
// Common rules:
// - A port is a number 0..PLAYER_MAX_PORT; every family addresses the same port table, so a
//   port must be used through one family at a time.
// - Results: non-zero for success, 0 for failure (bad port, port not open, bad argument),
//   except where a function says otherwise.
// - Input: an MPEG program stream (H.264 or H.265 video; MPEG audio, G.711 A-law or mu-law
//   audio declared in the stream map as 0x90 / 0x91; info frames as private-stream-2 packets
//   whose payload starts with "INFO"), a raw Annex-B H.264/H.265 elementary stream, or talk
//   audio frames (8-byte header 00 00 01 FA codec 02 length-LE). The kind is probed from the
//   data; a leading 40-byte stream header in the data is skipped.
// - InputData copies the bytes into the port's source buffer (size given at OpenStream) and
//   refuses (returns 0, copies nothing) a block that does not fit: the caller retries later.
// - Callbacks run on the port's decoding thread. Pointers handed to a callback are valid only
//   during the call. After Stop or CloseStream/CloseFile returns for a port, no callback of
//   that port runs and none follows, and no frame reaches the window's render sink. Do not
//   call Stop/Close of a port from inside one of its own callbacks.
// - Pictures drawn into a window go to the render sink registered for that window handle in
//   sendral::render::FrameRegistry (BGRA, with colour, display region and on-screen text
//   applied). A null window decodes without drawing.

#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

#define PLAYER_MAX_PORT 1023

// Stream open modes (SetStreamOpenMode): realtime shows each picture as soon as it is decoded;
// file mode paces pictures by their timestamps and honours Fast/Slow.
#define PLAYER_STREAM_REALTIME 0
#define PLAYER_STREAM_FILE 1

// GetBufferValue kinds and ResetBuffer kinds.
#define PLAYER_BUF_VIDEO_FRAMES 1  // decoded pictures waiting to be shown
#define PLAYER_BUF_AUDIO_FRAMES 2  // decoded sound blocks waiting for the sound device
#define PLAYER_BUF_DECODER 3       // compressed data held by the stream reader and decoders

// Picture kind passed to the display callback.
#define PLAYER_PICTURE_YV12 3

// Colour values (SetColor/GetColor): 0..128 each, 64 = unchanged picture.
#define PLAYER_COLOR_NEUTRAL 64
#define PLAYER_COLOR_MAX 128

// Volume range of SetVolume/GetVolume.
#define PLAYER_VOLUME_MAX 0xFFFF

// H264_PLAY_GetLastError of a port after a failed StopDataRecord: the recording held no whole
// picture (no file is left under its name), or a write to its file failed (the file is short).
#define PLAYER_ERR_FILE 4
#define PLAYER_ERR_NO_PICTURE 5

// Display region, in the 8192 x 8192 picture space (left/top inclusive, right/bottom
// exclusive). Disabled (enable 0) shows the whole picture again.
#define PLAYER_REGION_SPACE 8192
typedef struct PlayerRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} PlayerRect;

// On-screen text of the H264_PLAY family, drawn on the pictures of the port's window.
typedef struct PlayerOsdText {
    int32_t x;           // left edge, pixels of the shown picture
    int32_t y;           // top edge
    uint32_t color;      // 0x00BBGGRR
    char text[256];      // zero-terminated, 8-bit; bytes >= 0x80 draw as a box per pair
    int32_t background;  // non-zero: black box behind the text
    int32_t size;        // glyph height in pixels (7 per scale step; below 14 draws at scale 1)
    int32_t reserved1[2];
    int32_t visible;  // 0: kept but not drawn
    int32_t reserved2;
} PlayerOsdText;

// The 40-byte stream header of the PlayM4 family (little-endian words). A header that does not
// start with PLAYER_HEADER_MAGIC is accepted and the stream is probed; one with the magic gives
// the container and codecs, and one with the magic but an unknown container or codec is refused.
#define PLAYER_HEADER_SIZE 40
#define PLAYER_HEADER_MAGIC "SNDH"
#define PLAYER_CONTAINER_PS 1      // MPEG program stream
#define PLAYER_CONTAINER_ANNEXB 2  // raw Annex-B elementary stream
#define PLAYER_VIDEO_NONE 0
#define PLAYER_VIDEO_H264 1
#define PLAYER_VIDEO_H265 2
#define PLAYER_AUDIO_NONE 0
#define PLAYER_AUDIO_MPEG 1
#define PLAYER_AUDIO_ALAW 2
#define PLAYER_AUDIO_MULAW 3
typedef struct PlayerStreamHeader {
    char magic[4];             // "SNDH"
    uint16_t version;          // 1
    uint16_t container;        // PLAYER_CONTAINER_*
    uint16_t videoCodec;       // PLAYER_VIDEO_*
    uint16_t audioCodec;       // PLAYER_AUDIO_*
    uint32_t audioSampleRate;  // Hz, 0 when unknown
    uint16_t audioChannels;
    uint16_t width;  // 0 when unknown
    uint16_t height;
    uint16_t frameRate;  // pictures per second, 0 when unknown
    uint8_t reserved[16];
} PlayerStreamHeader;

// Fills a header in our layout; false for an unknown container or codec.
int PlayerMakeStreamHeader(PlayerStreamHeader* out, int container, int videoCodec, int audioCodec,
                           int width, int height, int frameRate);

// Callbacks.
// Display: one decoded picture as YV12 (Y plane width*height, then V and U planes of
// (width/2)*(height/2)), `size` bytes; `stampMs` is its stream time; kind PLAYER_PICTURE_YV12.
typedef void (*PlayerDisplayCallback)(int port, const unsigned char* picture, int size, int width,
                                      int height, int64_t stampMs, int kind, void* user);
// Info frame: the payload after "INFO" of one info packet of the stream.
typedef void (*PlayerInfoFrameCallback)(int port, const char* data, int length, void* user);
// File index built (OpenFile) and file played to its end.
typedef void (*PlayerFileRefCallback)(int port, void* user);
typedef void (*PlayerFileEndCallback)(int port, void* user);
// Data record: a write to the recording's file failed (a full disk, a file-size limit). Called
// once per recording, on the thread that feeds the port, inside its InputData, with the port's
// record lock held (no call on the port from here); the recording writes nothing more, and its
// StopDataRecord fails with PLAYER_ERR_FILE.
typedef void (*PlayerRecordErrorCallback)(int port, void* user);
// Microphone capture: `length` bytes of signed 16-bit (or unsigned 8-bit) mono PCM.
typedef void (*PlayerAudioCaptureCallback)(const unsigned char* data, int length, void* user);

// ---- H264_PLAY family -------------------------------------------------------------------
int H264_PLAY_SetStreamOpenMode(int port, int mode);  // before OpenStream
int H264_PLAY_OpenStream(int port, const unsigned char* header, int headerLength, int bufferSize);
int H264_PLAY_CloseStream(int port);
int H264_PLAY_OpenFile(int port, const char* path);
int H264_PLAY_CloseFile(int port);
int H264_PLAY_SetFileRefCallBack(int port, PlayerFileRefCallback callback, void* user);
int H264_PLAY_SetFileEndCallBack(int port, PlayerFileEndCallback callback, void* user);
int H264_PLAY_SetDisplayCallBack(int port, PlayerDisplayCallback callback, void* user);
int H264_PLAY_SetInfoFrameCallBack(int port, PlayerInfoFrameCallback callback, void* user);
// For the data record of the port, whichever family started it (the families share the ports).
int H264_PLAY_SetRecordErrorCallBack(int port, PlayerRecordErrorCallback callback, void* user);
int H264_PLAY_Play(int port, void* window);  // also: back to normal speed, leaves pause/step
int H264_PLAY_Stop(int port);
int H264_PLAY_InputData(int port, const unsigned char* data, int length);
int H264_PLAY_Pause(int port, int pause);
int H264_PLAY_Fast(int port);       // speed x2 per call, up to x16
int H264_PLAY_Slow(int port);       // speed /2 per call, down to /16
int H264_PLAY_NextFrame(int port);  // step mode: shows the next picture and holds
int H264_PLAY_PrevFrame(int port);  // step mode: shows the picture before the current one
int H264_PLAY_RefreshPlay(int port);
int H264_PLAY_SetPlayPos(int port, float position);  // files only, 0..1
float H264_PLAY_GetPlayPos(int port);                // files: 0..1; streams: 0
unsigned int H264_PLAY_GetPlayedTime(int port);      // seconds shown since the first picture
// Seconds of the shown picture's own time stamp: calendar time only when the stream carries it.
unsigned int H264_PLAY_GetCurTimeStamp(int port);
unsigned int H264_PLAY_GetBufferValue(int port, int kind);
unsigned int H264_PLAY_GetSourceBufferRemain(int port);  // fed bytes not yet read
int H264_PLAY_ResetSourceBuffer(int port);
int H264_PLAY_ResetBuffer(int port, int kind);
int H264_PLAY_SetDisplayBuf(int port, int pictures);
int H264_PLAY_PlaySoundShare(int port);
int H264_PLAY_StopSoundShare(int port);
int H264_PLAY_SetVolume(int port, unsigned short volume);
unsigned short H264_PLAY_GetVolume(int port);
int H264_PLAY_SetColor(int port, int region, int brightness, int contrast, int saturation, int hue);
int H264_PLAY_GetColor(int port, int region, int* brightness, int* contrast, int* saturation,
                       int* hue);
int H264_PLAY_CatchPic(int port, const char* path, int kind);         // 24-bit BMP; kind 0
int H264_PLAY_StartDataRecord(int port, const char* path, int kind);  // raw stream; kind 0
int H264_PLAY_StopDataRecord(int port);
int H264_PLAY_SetDisplayRegion(int port, int region, const PlayerRect* rect, void* window,
                               int enable);
int H264_PLAY_SetOsdTex(int port, const PlayerOsdText* text);  // handle > 0, or 0
int H264_PLAY_DeleteOsdTex(int port, int handle);
unsigned int H264_PLAY_GetLastError(int port);
// Capture: fails (0) until a capture source exists; Stop always succeeds.
int H264_PLAY_StartAudioCapture(PlayerAudioCaptureCallback callback, int bitsPerSample,
                                int sampleRate, int length, void* user);
int H264_PLAY_StopAudioCapture(void);

// ---- PLAY family ------------------------------------------------------------------------
int PLAY_SetStreamOpenMode(int port, int mode);  // before OpenStream
int PLAY_OpenStream(int port, const unsigned char* header, int headerLength, int bufferSize);
int PLAY_CloseStream(int port);
int PLAY_OpenFile(int port, const char* path);
int PLAY_CloseFile(int port);
int PLAY_SetFileRefCallBackEx(int port, PlayerFileRefCallback callback, void* user);
int PLAY_Play(int port, void* window);
int PLAY_Stop(int port);
int PLAY_InputData(int port, const unsigned char* data, int length);
int PLAY_Pause(int port, int pause);
int PLAY_Fast(int port);
int PLAY_Slow(int port);
int PLAY_OneByOne(int port);
int PLAY_OneByOneBack(int port);
int PLAY_RefreshPlay(int port);
int PLAY_SetPlayPos(int port, float position);
float PLAY_GetPlayPos(int port);
unsigned int PLAY_GetPlayedTime(int port);
unsigned int PLAY_GetBufferValue(int port, int kind);
unsigned int PLAY_GetSourceBufferRemain(int port);
int PLAY_ResetSourceBuffer(int port);
int PLAY_ResetBuffer(int port, int kind);
int PLAY_PlaySoundShare(int port);
int PLAY_StopSoundShare(int port);
int PLAY_SetVolume(int port, unsigned short volume);
unsigned short PLAY_GetVolume(int port);
int PLAY_SetColor(int port, int region, int brightness, int contrast, int saturation, int hue);
int PLAY_GetColor(int port, int region, int* brightness, int* contrast, int* saturation, int* hue);
int PLAY_CatchPic(int port, const char* path);
int PLAY_StartDataRecord(int port, const char* path, int kind);
int PLAY_StopDataRecord(int port);

// ---- PlayM4 family ----------------------------------------------------------------------
// OpenStream needs a header of exactly PLAYER_HEADER_SIZE bytes; SetStreamOpenMode follows it.
int PlayM4_OpenStream(int port, const unsigned char* header, int headerLength, int bufferSize);
int PlayM4_SetStreamOpenMode(int port, int mode);
int PlayM4_CloseStream(int port);
int PlayM4_OpenFile(int port, const char* path);
int PlayM4_CloseFile(int port);
int PlayM4_SetFileRefCallBack(int port, PlayerFileRefCallback callback, void* user);
int PlayM4_Play(int port, void* window);
int PlayM4_Stop(int port);
int PlayM4_InputData(int port, const unsigned char* data, int length);
int PlayM4_Pause(int port, int pause);
int PlayM4_Fast(int port);
int PlayM4_Slow(int port);
int PlayM4_OneByOne(int port);
int PlayM4_OneByOneBack(int port);
int PlayM4_RefreshPlay(int port);
int PlayM4_SetPlayPos(int port, float position);
float PlayM4_GetPlayPos(int port);
unsigned int PlayM4_GetPlayedTime(int port);
unsigned int PlayM4_GetBufferValue(int port, int kind);
unsigned int PlayM4_GetSourceBufferRemain(int port);
int PlayM4_ResetSourceBuffer(int port);
int PlayM4_ResetBuffer(int port, int kind);
int PlayM4_StopSoundShare(int port);
unsigned short PlayM4_GetVolume(int port);
int PlayM4_SetColor(int port, int region, int brightness, int contrast, int saturation, int hue);
int PlayM4_GetColor(int port, int region, int* brightness, int* contrast, int* saturation,
                    int* hue);

#ifdef __cplusplus
}
#endif
