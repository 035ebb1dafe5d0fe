// A voice talk: capture and send the operator's voice, play and hand on the audio that comes back.

#include "sdk/media/talk/DevTalkSession.h"

#include <vector>

#include "platform/players/PlayerApi.h"
#include "sdk/include/Sendral.h"
#include "sdk/media/decode/DecodeChannel.h"
#include "sdk/media/device/DeviceVisitor.h"
#include "sdk/media/talk/AmrState.h"

// Only stores what it is given: the module or visitor, capture and the player come from later
// calls. The start request is kept for its sequence number, which Lost hands on. A null callback
// is allowed, since Received then skips it.
CDevTalkSession::CDevTalkSession(const std::string& targetId, int makerCode, int audioFormat,
                                 const LogicMsg& startRequest, P_Client_TalkAudioCallBack callback,
                                 void* user)
    : format(audioFormat),
      m_targetId(targetId),
      m_makerCode(makerCode),
      m_startRequest(startRequest),
      m_callback(callback),
      m_user(user) {}

CDevTalkSession::~CDevTalkSession() {
    // Goes first because a running capture callback calls Send, which uses the module and the
    // visitor; both must outlast the capture.
    EndReceiving();
    // Reset by hand, since m_receiveLock and m_onLost are declared after m_module and would
    // otherwise be destroyed before it, while its thread could still call Received or Lost.
    m_module.reset();  // stops its thread: no data arrives any more
    if (m_visitor) {
        m_visitor->Release();
    }
}

void CDevTalkSession::StartModule(CProcessorBase* parent, const std::string& host, int port,
                                  const std::string& alternateHost, int alternatePort) {
    // Both addresses are kept only so that UsesServer can compare them later.
    m_host = host;
    m_port = port;
    m_alternateHost = alternateHost;
    m_alternatePort = alternatePort;
    m_module = std::make_unique<CRTSPClientCommMdl>(0, 0, parent);
    m_module->SetAddress(host.c_str(), port, alternateHost.c_str(), alternatePort);
    m_module->SetListener(this);
    m_module->WatchSending();  // a server that reads nothing more ends the talk as lost
    // Comes last: from here data and events can arrive on the module's thread, so the addresses,
    // the listener and the lost handler must already be set.
    m_module->Start();
}

bool CDevTalkSession::UsesServer(const char* host, int port) const {
    if (!m_module || host == nullptr) {
        return false;
    }
    // Host and port must match as a pair, and hosts are compared as text, so a name and its
    // numeric address count as different. The alternate counts only if one was given.
    return (port == m_port && m_host == host) ||
           (port == m_alternatePort && !m_alternateHost.empty() && m_alternateHost == host);
}

bool CDevTalkSession::StartCapture() {
    if (m_captureStarted) {
        return true;
    }
    // Format, bits and rate are read here, so they must be set before. A failed start leaves the
    // flag false, which allows another try and makes StopCapture do nothing.
    m_captureStarted =
        H264_PLAY_StartAudioCapture(&CDevTalkSession::OnCapture, bitsPerSample, sampleRate,
                                    TalkCaptureLength(format), this) != 0;
    return m_captureStarted;
}

void CDevTalkSession::StopCapture() {
    // The library call names no session, so the flag keeps a session that never started capturing
    // from stopping another's capture.
    if (m_captureStarted) {
        H264_PLAY_StopAudioCapture();  // waits for a running capture callback
        m_captureStarted = false;
    }
}

bool CDevTalkSession::OpenPlayer() {
    // Without a player the talk still works: Received goes on handing the audio to the caller's
    // callback.
    if (m_makerCode != 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_receiveLock);
    if (!m_playerOpen) {
        m_playerPort = format == kTalkPcm0 ? kPcmTalkPort : kTalkPort;
        m_playerOpen = OpenAudioPort(m_playerPort) != 0;
    }
    return m_playerOpen;
}

void CDevTalkSession::EndReceiving() {
    // Done before taking the lock, so that waiting for a capture callback does not hold up the
    // receiving thread.
    StopCapture();
    // Waits for a Received call in progress; later ones find the port closed and the callback
    // null. A second call finds nothing left to close.
    std::lock_guard<std::mutex> lock(m_receiveLock);
    if (m_playerOpen) {
        H264_PLAY_StopSoundShare(m_playerPort);
        H264_PLAY_Stop(m_playerPort);
        H264_PLAY_CloseStream(m_playerPort);
        m_playerOpen = false;
    }
    m_callback = nullptr;
}

// ---- captured audio -------------------------------------------------------------------------

void CDevTalkSession::OnCapture(const unsigned char* data, int length, void* user) {
    auto* session = static_cast<CDevTalkSession*>(user);
    AmrFrameEncoder amr = [](const int16_t* pcm, uint8_t* out) {
        return AMR_Encode_Frame(LibraryAmrEncoder(), pcm, out, kAmrMode102, 0);
    };
    EncodeTalkBuffer(session->format, session->bitsPerSample, data, length, amr,
                     [session](const uint8_t* frame, size_t size) { session->Send(frame, size); });
}

void CDevTalkSession::Send(const uint8_t* frame, size_t length) {
    const char* bytes = reinterpret_cast<const char*>(frame);
    // A session with a module sends only through it, even if a visitor is set.
    if (m_module) {
        m_module->SendInterleaved(bytes, static_cast<int>(length));
        return;
    }
    // Read once, so the test and the call use the same handle. It is -1 until the voice channel is
    // open, and frames captured before then are dropped.
    const long voice = m_voiceHandle.load();
    if (m_visitor && voice >= 0) {
        m_visitor->SendVoice(voice, bytes, static_cast<int>(length));
    }
}

// ---- received audio -------------------------------------------------------------------------

int CDevTalkSession::OnRTSPData(int, const char* data, int length, const void*) {
    Received(data, length);
    return 0;
}

int CDevTalkSession::OnDevVoice(int, const char* data, int length, int) {
    Received(data, length);
    return 0;
}

void CDevTalkSession::Received(const char* data, int length) {
    if (data == nullptr || length <= 0) {
        return;
    }
    // Copied because the input is const and the PCM shift below changes the bytes in place.
    std::vector<char> copy(data, data + length);
    std::lock_guard<std::mutex> lock(m_receiveLock);
    if (m_playerOpen) {
        if (format == kTalkPcm0) {
            for (char& b : copy) {
                // Adding 128 modulo 256 undoes the same shift made on sending: 200 becomes 72, and
                // 72 becomes 200 again. This happens only with an open player; otherwise the
                // callback gets the bytes as they came.
                b = static_cast<char>(static_cast<uint8_t>(b) + 128);
            }
        }
        H264_PLAY_InputData(m_playerPort, reinterpret_cast<const unsigned char*>(copy.data()),
                            length);
    }
    // Runs with the receive lock held, so the callback must not lead back into OpenPlayer or
    // EndReceiving on this thread, which would deadlock.
    if (m_callback) {
        m_callback(copy.data(), length, m_user);
    }
}

int CDevTalkSession::OnRTSPEvent(int value) {
    if (value == kRtspEventConnectionClosed) {
        Lost();
    }
    return 0;
}

void CDevTalkSession::OnDevVoiceEvent(int code) {
    constexpr int kRecorderDropped = 1;
    if (code == kRecorderDropped) {
        Lost();
    }
}

void CDevTalkSession::Lost() {
    // The exchange lets one caller through, even if two threads report the loss together. The
    // handler gets the start request's sequence rather than the session, which may be gone by the
    // time the posted notice is handled.
    if (!m_lost.exchange(true) && m_onLost) {
        m_onLost(RequestSeq());
    }
}
