#pragma once
// One running live stream of one camera channel, shared by every window that shows it: the
// stream comes from a media server through the session's own RTSP module, or straight from a
// recorder through direct device access, and goes to the caller's raw-data callback or to one
// decode channel per window.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sdk/core/servers/RTSPClientCommMdl.h"
#include "sdk/media/decode/DecodeChannel.h"
#include "sdk/media/device/DeviceLiveAccess.h"
#include "sdk/media/live/LiveChannel.h"

class CDataStore;
class CProcessorBase;

// Threads: data arrives on the RTSP module's thread (server path) or the device library's
// thread (device path) while the processor's thread attaches and removes windows and sets the
// callbacks. The decoder lock guards the window table, the port list and every call into a
// decoder, data feeding included; the stream-callback lock guards the raw-data callback, which
// is called with it held. The two locks are never held together. Deleting the session stops its
// RTSP module first, so no data arrives once the destructor runs.
class CRealMonitorSession : public IDevMonitorListener, public IRTSPCommListener {
public:
    // Bytes a block of player type 2 starts with, dropped before decoding.
    static constexpr int kBlockHeaderBytes = 40;

    CRealMonitorSession(int playerType, int sessionId, const std::string& channelId,
                        int64_t rtspKey, CProcessorBase* processor, CDataStore* store);
    ~CRealMonitorSession() override;
    CRealMonitorSession(const CRealMonitorSession&) = delete;
    CRealMonitorSession& operator=(const CRealMonitorSession&) = delete;

    // Creates a decoder for the window on the port (its caption is the channel's device and
    // channel names). 0; -1 when the record is null or the window already has a decoder.
    int AddWindow(HWND window, int port, const LiveChannelRecord* record, uint8_t displayFlag);
    // The window's decoder, or null. Use CallWindowDecoder to act on it.
    CDecodeSoftChannel* FindWindowDecoder(HWND window);
    // Runs fn on the window's decoder under the decoder lock; -1 when the window has none.
    int CallWindowDecoder(HWND window, const std::function<int(CDecodeSoftChannel&)>& fn);
    // Stops, closes and deletes the window's decoder and gives its port back to the pool.
    void RemoveWindow(HWND window);
    // The same for every window; empties the port list. 0.
    int RemoveAllWindows();
    std::list<int> GetPorts();
    size_t WindowCount();

    int SetStreamCallback(P_Client_StreamDataCallBack function, void* user, int id);
    int ClearStreamCallback();
    int SetFrameCallback(P_Client_DecodedFrameCallBack function, void* user, int id, HWND window);
    int ClearFrameCallback(HWND window);
    bool SetWindowOsd(HWND window, const OsdTextRecord* record, uint8_t enable);
    bool SetWindowDisplayRegion(HWND window, uint8_t enable, const PlayerRect& rect);

    // Stream entry points.
    int OnRTSPData(int kind, const char* data, int length, const void* packet) override;
    int OnRTSPEvent(int value) override;
    int OnDevData(int handle, const char* data, int length) override;
    int OnDevEvent(int code) override;

    void SetOwner(IRealListener* owner) { m_owner.store(owner); }
    int SessionId() const { return m_sessionId; }
    const std::string& ChannelId() const { return m_channelId; }
    CRTSPClientCommMdl* RtspModule() { return m_rtsp.get(); }

    // Server path: what the CMS handed out, and the RTSP session of the SETUP answer.
    uint32_t cmsVideoNumber = 0;
    std::string url;
    uint32_t token = 0;
    std::string rtspSession;
    bool setupPending = false;  // SETUP sent, not answered yet
    // Device path.
    int realPlayHandle = 0;
    std::string deviceId;

private:
    void FeedDecoders(const char* data, int length);
    void Caption(const std::string& channelId, CDecodeSoftChannel& decoder);

    std::atomic<IRealListener*> m_owner{nullptr};
    const int m_sessionId;
    const int m_playerType;
    const std::string m_channelId;
    CDataStore* m_store;

    std::mutex m_decoderLock;
    std::map<HWND, std::unique_ptr<CDecodeSoftChannel>> m_decoders;
    std::list<int> m_ports;

    std::mutex m_streamLock;
    LiveCallback<P_Client_StreamDataCallBack> m_streamCallback;

    std::unique_ptr<CRTSPClientCommMdl> m_rtsp;
};
