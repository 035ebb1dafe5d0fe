#pragma once
// The visitor of a recorder reached through the recorder network library (DeviceNetApi.h).
//
// Threads: operations run on the callers' threads (processors); data, position, voice and serial
// callbacks on the library's callback thread of the login. Locks: the playback-stream lock and
// the live-stream lock guard their tables and the channel flags of their kind; the callback lock
// is held by the position callback while it reports. No lock is held while the library stops a
// stream (a stop waits for that stream's running callback).

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/netdev/NetDev.h"
#include "sdk/media/device/DeviceVisitor.h"

constexpr int kDevHeaderBytes = 10240;

// A header packet that the recorder sent before a stream's data, kept to go before every piece.
struct DevKeptHeader {
    std::unique_ptr<char[]> buffer;  // kDevHeaderBytes, absent until a header arrives
    int length = 0;
};

struct PlaybackStreamRecord {
    int handle = 0;
    IDevPlaybackListener* listener = nullptr;
    int channel = -1;
    int totalSize = 0;
    int64_t begin = 0;
    int64_t end = 0;
    DevKeptHeader header;
    // Deliveries running outside the table lock; the record is freed only when none runs.
    int inUse = 0;
    std::thread::id deliverer;
    bool orphaned = false;  // removed by its own delivering thread: the delivery frees it
};

struct LiveStreamRecord {
    int handle = 0;
    IDevMonitorListener* listener = nullptr;
    int channel = -1;
    DevKeptHeader header;
};

// Data types of the library's data callback.
constexpr int kDevDataHeader = 1;

// The header rule: a header packet (type 1) is kept (-1 returned); other packets go to the
// listener unchanged while no header is kept, else in pieces of the kept header followed by at
// most kDevHeaderBytes - header bytes of the packet. Returns 1 when the listener accepted the
// (last) piece, else 0. A header of kDevHeaderBytes or more is refused and leaves the kept one.
template <class Listener>
int DeliverWithHeader(DevKeptHeader& kept, Listener* listener, int handle, int type,
                      const char* data, int length);

class CDHDeviceVisitor : public CDeviceVisitor {
public:
    CDHDeviceVisitor() = default;
    ~CDHDeviceVisitor() override;

    int IsLoggedIn() const override;
    int Login() override;
    int Logout() override;
    int FindFile(int channel, int recordType, int64_t begin, int64_t end, const char* nameFilter,
                 RecordFileEntry* entries, int maxEntries, int* count) override;
    int PlayBackByName(const RecordFileEntry& entry, IDevPlaybackListener* listener,
                       int* handle) override;
    int PlayBackByTime(int channel, int32_t begin, int32_t end, IDevPlaybackListener* listener,
                       int* handle) override;
    int DownloadByName(int channel, int32_t begin, int32_t end, int fileSize, const char* fileName,
                       const char* localPath, IDevPlaybackListener* listener, int* handle) override;
    int StopDownload(int handle) override;
    int StopPlayBack(int handle) override;
    int PausePlayBack(int handle, int pause) override;
    int SeekPlayBack(int handle, int value, int ignored) override;
    int ControlPlayBack(int handle, int code, int value) override;
    int ReleasePlaybackChannel(PlaybackStreamRecord* record) override;
    int RealPlay(int channel, int ignored, IDevMonitorListener* listener, int* handle) override;
    int StopRealPlay(int handle) override;
    int ReleaseLiveChannel(LiveStreamRecord* record) override;
    int StartVoice(IDevVoiceListener* listener, long* handle) override;
    int SendVoice(long handle, const char* data, int length) override;
    int StopVoice(long handle) override;
    int PTZControl(int channel, int command, int stop, int speed) override;
    int PTZControlEx(int channel, int command, int param1, int param2, int param3,
                     int stop) override;
    int OpenSerial(int baudRate, int dataBits, int stopBits, int parity, int portKind,
                   CProcessorBase* listener) override;
    int CloseSerial(int portKind) override;
    int WriteSerial(int portKind, const char* data, int length) override;
    void StopAllStreams() override;

    // Channel flags, for tests and diagnostics.
    int LiveFlag(int channel) const;
    int PlaybackFlag(int channel) const;

    // Library callbacks (user word: the visitor, or the live record, or the voice listener).
    static int OnPlaybackData(long stream, int type, const unsigned char* data, int length,
                              void* user);
    static int OnLiveData(long stream, int type, const unsigned char* data, int length, void* user);
    static void OnPosition(long stream, long total, long done, void* user);
    // The record of a playback or download stream, or null. The library may report a stream's
    // first data or position before its opening call has returned: while opens are pending the
    // caller waits for them. `lock` holds m_playLock.
    PlaybackStreamRecord* FindPlayback(std::unique_lock<std::mutex>& lock, long stream);
    static void OnVoice(long voice, const unsigned char* data, int length, int type, void* user);
    static void OnSerial(long login, int kind, const unsigned char* data, int length, void* user);

private:
    // Opens a playback or download stream of a free channel through `open` (the library call).
    // The channel is taken under the playback-stream lock, the call runs without it, and the
    // record enters the table under it again; data that comes first waits for the entry.
    template <class OpenFn>
    int OpenPlayback(int channel, int64_t begin, int64_t end, int totalSize,
                     IDevPlaybackListener* listener, int* handle, OpenFn open);
    int RemovePlayback(int handle);
    void FreeTables();

    NetDevDeviceInfo m_deviceInfo{};

    mutable std::mutex m_playLock;  // m_play, m_playFlags, records' inUse, m_opening
    std::condition_variable m_playIdle;
    int m_opening = 0;  // opens waiting for the recorder's answer
    std::condition_variable m_playOpened;
    std::map<int, PlaybackStreamRecord*> m_play;
    int m_playFlags[kDevChannels] = {};
    std::mutex m_callbackLock;

    mutable std::mutex m_liveLock;  // m_live, m_liveFlags
    std::map<int, LiveStreamRecord*> m_live;
    int m_liveFlags[kDevChannels] = {};

    std::atomic<CProcessorBase*> m_serialListener{nullptr};

    std::mutex m_voiceLock;  // m_voices
    // The voice listeners by voice handle, told when the login drops.
    std::map<long, IDevVoiceListener*> m_voices;
};

// The visitor result for a login error word of the library.
int MapDeviceLoginError(int vendorError);

// Record types of a search (10..14 recordings, 20..24 pictures) -> the library's file type, or
// -1 for any other record type.
int DeviceFileTypeForRecordType(int recordType);

// Seconds since 1970 <-> the recorder's local wall-clock time (the process's time zone).
bool DeviceLocalTime(int64_t seconds, NetDevTime* out);
int64_t DeviceSeconds(const NetDevTime& time);

// The file key of a found file: "%d#%d#%s#%d#%d" with channel, file size, file name, begin and
// end seconds; and its parsing (false for a missing separator or an over-long field).
void FormatDeviceFileKey(char (&key)[256], int channel, int size, const char* name, int32_t begin,
                         int32_t end);
struct DeviceFileKey {
    int channel = 0;
    int size = 0;
    char name[kDevFileNameBytes] = {};
    int32_t begin = 0;
    int32_t end = 0;
};
bool ParseDeviceFileKey(const char* key, DeviceFileKey* out);

template <class Listener>
int DeliverWithHeader(DevKeptHeader& kept, Listener* listener, int handle, int type,
                      const char* data, int length) {
    if (type == kDevDataHeader) {
        if (length < 0 || length >= kDevHeaderBytes) {
            return -1;  // no room for stream bytes after it: refused
        }
        if (!kept.buffer) {
            kept.buffer.reset(new char[kDevHeaderBytes]);
        }
        if (length > 0) {
            memcpy(kept.buffer.get(), data, static_cast<size_t>(length));
        }
        kept.length = length;
        return -1;
    }
    if (!kept.buffer) {
        return listener->OnDevData(handle, data, length) == 0 ? 1 : 0;
    }
    const int room = kDevHeaderBytes - kept.length;
    int result = 0;
    int offset = 0;
    do {
        const int piece = std::min(room, length - offset);
        if (piece > 0) {
            memcpy(kept.buffer.get() + kept.length, data + offset, static_cast<size_t>(piece));
        }
        result = listener->OnDevData(handle, kept.buffer.get(), kept.length + std::max(piece, 0));
        offset += std::max(piece, 0);
    } while (offset < length);
    return result == 0 ? 1 : 0;
}
