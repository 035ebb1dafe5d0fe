// A live stream's windows and decoders, its callbacks, and the data and events of its source.

#include "sdk/media/live/RealMonitorSession.h"

#include <cstdio>
#include <cstring>

#include "sdk/core/store/LiveCaption.h"
#include "sdk/media/decode/DecodePortPool.h"

// The 64-bit key is split into two 32-bit halves, low half first: 0x0000000200000005 gives 5 and
// 2. It is cast to unsigned before the shift so that a negative key brings no sign bits into the
// high half.
CRealMonitorSession::CRealMonitorSession(int playerType, int sessionId,
                                         const std::string& channelId, int64_t rtspKey,
                                         CProcessorBase* processor, CDataStore* store)
    : m_sessionId(sessionId),
      m_playerType(playerType),
      m_channelId(channelId),
      m_store(store),
      m_rtsp(std::make_unique<CRTSPClientCommMdl>(
          static_cast<uint32_t>(static_cast<uint64_t>(rtspKey) & 0xffffffffu),
          static_cast<uint32_t>(static_cast<uint64_t>(rtspKey) >> 32), processor)) {
    m_rtsp->SetListener(this);
    m_rtsp->WatchReceiving(CRTSPClientCommMdl::WatchedStream::kLive);  // a stall: server lost
}

CRealMonitorSession::~CRealMonitorSession() {
    m_owner.store(nullptr);  // what the module reports while it stops concerns nobody
    m_rtsp.reset();          // joins the module's thread: no more data
    // Taken only after the module is gone: its thread takes this same lock in OnRTSPData, so
    // joining it with the lock held could wait for ever.
    std::lock_guard<std::mutex> lock(m_decoderLock);
    for (auto& entry : m_decoders) {
        entry.second->Stop();
        entry.second->CloseStream();
    }
    m_decoders.clear();
}

// Returns -1 for a missing record or a window that already has a decoder; the port is then not
// entered in m_ports and stays the caller's concern. The new decoder is not opened here:
// FeedDecoders opens it when the first usable data arrives.
int CRealMonitorSession::AddWindow(HWND window, int port, const LiveChannelRecord* record,
                                   uint8_t displayFlag) {
    if (record == nullptr) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_decoderLock);
    if (m_decoders.count(window) != 0) {
        return -1;
    }
    auto decoder = std::make_unique<CDecodeSoftChannel>(displayFlag, port);
    decoder->SetPlayWnd(window);
    Caption(record->channelId, *decoder);
    m_decoders[window] = std::move(decoder);
    m_ports.push_back(port);
    return 0;
}

void CRealMonitorSession::Caption(const std::string& channelId, CDecodeSoftChannel& decoder) {
    P_CLIENT_OSD_INFO_TXT caption;
    if (m_store == nullptr || !MakeChannelCaption(*m_store, channelId, &caption)) {
        return;
    }
    // Zeroed first, because the copy fills only the leading kOsdInterfaceBytes; the two types must
    // agree in layout over that stretch.
    OsdTextRecord record{};
    std::memcpy(&record, &caption, kOsdInterfaceBytes);
    decoder.SetOsd(1, &record);
}

// The lock covers the lookup alone, so the pointer is good only until the window is removed.
// CallWindowDecoder keeps the lock for the whole call instead.
CDecodeSoftChannel* CRealMonitorSession::FindWindowDecoder(HWND window) {
    std::lock_guard<std::mutex> lock(m_decoderLock);
    auto it = m_decoders.find(window);
    return it == m_decoders.end() ? nullptr : it->second.get();
}

// fn runs with m_decoderLock held, so the decoder cannot be removed under it. The mutex is not
// recursive: fn must not call session methods that take this lock. An unknown window gives -1,
// otherwise the result is fn's own.
int CRealMonitorSession::CallWindowDecoder(HWND window,
                                           const std::function<int(CDecodeSoftChannel&)>& fn) {
    std::lock_guard<std::mutex> lock(m_decoderLock);
    auto it = m_decoders.find(window);
    return it == m_decoders.end() ? -1 : fn(*it->second);
}

void CRealMonitorSession::RemoveWindow(HWND window) {
    // Declared outside the locked block so that the decoder is destroyed after the lock is
    // released.
    std::unique_ptr<CDecodeSoftChannel> decoder;
    {
        std::lock_guard<std::mutex> lock(m_decoderLock);
        auto it = m_decoders.find(window);
        if (it == m_decoders.end()) {
            return;
        }
        decoder = std::move(it->second);
        m_decoders.erase(it);
        decoder->Stop();
        decoder->CloseStream();
        // The port goes back at once: windows that come and go must not use up the pool.
        std::list<int> port;
        // Moves the one matching node out of m_ports: with ports 3, 7, 9 and a decoder on 7,
        // m_ports keeps 3 and 9. The loop must end after the splice, since p then belongs to the
        // other list.
        for (auto p = m_ports.begin(); p != m_ports.end(); ++p) {
            if (*p == decoder->Port()) {
                port.splice(port.end(), m_ports, p);
                break;
            }
        }
        ReleaseDecodePorts(port);
    }
}

// Unlike RemoveWindow, this forgets the ports without returning them to the pool, so a caller that
// has to release them must take GetPorts first.
int CRealMonitorSession::RemoveAllWindows() {
    std::lock_guard<std::mutex> lock(m_decoderLock);
    for (auto& entry : m_decoders) {
        entry.second->Stop();
        entry.second->CloseStream();
    }
    m_decoders.clear();
    m_ports.clear();
    return 0;
}

std::list<int> CRealMonitorSession::GetPorts() {
    std::lock_guard<std::mutex> lock(m_decoderLock);
    return m_ports;
}

size_t CRealMonitorSession::WindowCount() {
    std::lock_guard<std::mutex> lock(m_decoderLock);
    return m_decoders.size();
}

// While a callback is set, OnRTSPData hands it the stream and the decoders get nothing. It is
// called under m_streamLock, so replacing or clearing it waits for a running call to end, and the
// callback itself must not set or clear it.
int CRealMonitorSession::SetStreamCallback(P_Client_StreamDataCallBack function, void* user,
                                           int id) {
    std::lock_guard<std::mutex> lock(m_streamLock);
    m_streamCallback.function = function;
    m_streamCallback.user = user;
    m_streamCallback.id = id;
    return 0;
}

int CRealMonitorSession::ClearStreamCallback() {
    std::lock_guard<std::mutex> lock(m_streamLock);
    m_streamCallback = {};
    return 0;
}

int CRealMonitorSession::SetFrameCallback(P_Client_DecodedFrameCallBack function, void* user,
                                          int id, HWND window) {
    return CallWindowDecoder(
        window, [&](CDecodeSoftChannel& d) { return d.SetFrameCallBack(function, user, id); });
}

int CRealMonitorSession::ClearFrameCallback(HWND window) {
    return CallWindowDecoder(window, [](CDecodeSoftChannel& d) { return d.ClearFrameCallBack(); });
}

bool CRealMonitorSession::SetWindowOsd(HWND window, const OsdTextRecord* record, uint8_t enable) {
    return CallWindowDecoder(window, [&](CDecodeSoftChannel& d) {
               // Turned into 1 or 0 so that the -1 for an unknown window also compares as false.
               return d.SetOsd(enable, record) ? 1 : 0;
           }) == 1;
}

bool CRealMonitorSession::SetWindowDisplayRegion(HWND window, uint8_t enable,
                                                 const PlayerRect& rect) {
    return CallWindowDecoder(
               window, [&](CDecodeSoftChannel& d) { return d.SetDisplayRegion(rect, enable); }) > 0;
}

int CRealMonitorSession::OnRTSPData(int, const char* data, int length, const void*) {
    {
        std::lock_guard<std::mutex> lock(m_streamLock);
        // Comes before the checks below: the callback gets the block as it arrived, header
        // included, even when no window is open.
        if (m_streamCallback) {
            m_streamCallback.function(m_streamCallback.id, 0, data, length, m_streamCallback.user);
            return 0;
        }
    }
    std::lock_guard<std::mutex> lock(m_decoderLock);
    if (m_decoders.empty()) {
        return -1;
    }
    if (data == nullptr || length <= 0) {
        return 0;
    }
    switch (m_playerType) {
        case kPlayerH264Play:
        case kPlayerPlay:
            FeedDecoders(data, length);
            break;
        case kPlayerPlayM4:
            // Each block starts with a header of its own; a block too short to hold one has no
            // payload and is dropped.
            if (length > kBlockHeaderBytes) {
                FeedDecoders(data + kBlockHeaderBytes, length - kBlockHeaderBytes);
            }
            break;
        default:
            break;
    }
    return 0;
}

namespace {
// Live pictures are shown as soon as they are decoded: the decoders open in real-time mode.
// Pacing by time stamps (the other mode) is for playback and files, where the source runs ahead.
constexpr int kLiveRealtime = 1;
}  // namespace

// Expects m_decoderLock to be held by the caller, as OnRTSPData does, because it walks m_decoders.
void CRealMonitorSession::FeedDecoders(const char* data, int length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (auto& entry : m_decoders) {
        CDecodeSoftChannel& decoder = *entry.second;
        if (!decoder.IsOpened()) {
            if (m_playerType == kPlayerPlayM4) {
                // This family opens with the stream's first 40 bytes as its header.
                if (length < PLAYER_HEADER_SIZE) {
                    continue;
                }
                decoder.OpenStream(m_playerType, kLiveRealtime, bytes, PLAYER_HEADER_SIZE);
            } else {
                decoder.OpenStream(m_playerType, kLiveRealtime, nullptr, 0);
            }
            decoder.Play();
        }
        decoder.InputData(bytes, length);
        std::string recording;
        // Loaded once, so the pointer tested is the one called even if m_owner is cleared
        // meanwhile. The listener is called with m_decoderLock held and must not come back into
        // methods that take it.
        IRealListener* owner = m_owner.load();
        if (decoder.TakeDataRecordFailure(&recording) && owner != nullptr) {
            owner->OnRecordWriteFailed(entry.first, recording, this);
        }
    }
}

int CRealMonitorSession::OnRTSPEvent(int value) {
    // The media connection closed under a running stream: the channel reports it as a lost
    // media server connection.
    IRealListener* owner = m_owner.load();
    if (value == kRtspEventConnectionClosed && owner != nullptr) {
        owner->OnSessionEvent(0, this);
    }
    return 0;
}

// Recorder data takes the same path as RTSP data, with the same callback, window and block header
// rules.
int CRealMonitorSession::OnDevData(int, const char* data, int length) {
    return OnRTSPData(0, data, length, nullptr);
}

// Only the recorder's drop is passed on, translated from its code 1 to session event 5; other
// codes are ignored.
int CRealMonitorSession::OnDevEvent(int code) {
    constexpr int kRecorderDropped = 1;
    constexpr int kEventStreamBroken = 5;
    IRealListener* owner = m_owner.load();
    if (code == kRecorderDropped && owner != nullptr) {
        owner->OnSessionEvent(kEventStreamBroken, this);
    }
    return 0;
}
