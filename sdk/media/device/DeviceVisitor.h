#pragma once
// Direct access to one recorder: the handle on one logged-in recorder, shared by every session
// that uses it (reference counted), with the record search, playback, download, live video,
// voice, PTZ and transparent serial operations over that login.

#include <atomic>
#include <cstdint>

#include "sdk/core/store/DataStoreRecords.h"
#include "sdk/media/device/DeviceListeners.h"
#include "sdk/protocol/base/SyncPrimitives.h"

class CProcessorBase;

// Results of the visitor operations besides 0 (success).
enum DeviceVisitorResult : int {
    kDevFailed = 1,
    kDevTimeout = 3,      // FindFile: the recorder did not answer in time
    kDevPlayBusy = 4,     // a playback or download of the channel is open
    kDevLiveBusy = 5,     // a live stream of the channel is open
    kDevNotInTable = -1,  // the stream handle is not open on this visitor
};

constexpr int kDevChannels = 32;
constexpr int kDevFileNameBytes = 108;  // the recorder's file-name field, terminator included

struct PlaybackStreamRecord;
struct LiveStreamRecord;

class CDeviceVisitor : public PQ_IAddRefAble {
public:
    CDeviceVisitor();
    ~CDeviceVisitor() override;

    virtual int IsLoggedIn() const = 0;
    virtual int Login() = 0;
    virtual int Logout() = 0;
    virtual int FindFile(int channel, int recordType, int64_t begin, int64_t end,
                         const char* nameFilter, RecordFileEntry* entries, int maxEntries,
                         int* count) = 0;
    virtual int PlayBackByName(const RecordFileEntry& entry, IDevPlaybackListener* listener,
                               int* handle) = 0;
    virtual int PlayBackByTime(int channel, int32_t begin, int32_t end,
                               IDevPlaybackListener* listener, int* handle) = 0;
    virtual int DownloadByName(int channel, int32_t begin, int32_t end, int fileSize,
                               const char* fileName, const char* localPath,
                               IDevPlaybackListener* listener, int* handle);
    virtual int StopDownload(int handle);
    virtual int StopPlayBack(int handle) = 0;
    virtual int PausePlayBack(int handle, int pause) = 0;
    virtual int SeekPlayBack(int handle, int value, int ignored) = 0;
    virtual int ControlPlayBack(int handle, int code, int value) = 0;
    virtual int ReleasePlaybackChannel(PlaybackStreamRecord* record) = 0;
    virtual int RealPlay(int channel, int ignored, IDevMonitorListener* listener, int* handle) = 0;
    virtual int StopRealPlay(int handle) = 0;
    virtual int ReleaseLiveChannel(LiveStreamRecord* record) = 0;
    virtual int StartVoice(IDevVoiceListener* listener, long* handle) = 0;
    virtual int SendVoice(long handle, const char* data, int length) = 0;
    virtual int StopVoice(long handle) = 0;
    virtual int PTZControl(int channel, int command, int stop, int speed) = 0;
    virtual int PTZControlEx(int channel, int command, int param1, int param2, int param3,
                             int stop) = 0;
    // Bytes that arrive on the port go to `listener` as notification 2004 (serial data).
    virtual int OpenSerial(int baudRate, int dataBits, int stopBits, int parity, int portKind,
                           CProcessorBase* listener) = 0;
    virtual int CloseSerial(int portKind) = 0;
    virtual int WriteSerial(int portKind, const char* data, int length) = 0;

    // Every stream listener gets event 1, then the visitor logs out; the records stay until the
    // sessions stop their streams.
    virtual void StopAllStreams() = 0;

    // Keeps the login parameters when all five are present; otherwise keeps nothing.
    void SetParams(const char* deviceId, const char* address, int port, const char* user,
                   const char* password);
    const char* DeviceId() const { return m_deviceId; }
    long LoginHandle() const { return m_loginHandle.load(); }

protected:
    char m_deviceId[32] = {};
    char m_address[64] = {};
    int m_port = 0;
    char m_user[64] = {};
    char m_password[64] = {};
    std::atomic<long> m_loginHandle{0};
};
