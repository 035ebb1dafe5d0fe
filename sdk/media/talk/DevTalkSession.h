#pragma once
// One voice talk with one recorder: captures the operator's voice, encodes and frames each
// captured buffer and sends it to the media server (interleaved on the session's own RTSP
// module) or to the recorder's voice channel; plays the audio that comes back on the talk port
// and hands it to the caller's talk-audio callback.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "sdk/core/bus/LogicMsg.h"
#include "sdk/core/servers/RTSPClientCommMdl.h"
#include "sdk/media/device/DeviceListeners.h"
#include "sdk/media/talk/TalkAudio.h"

class CDeviceVisitor;

// Threads: the talk processor creates, configures and deletes the session on its thread. The
// capture callback runs on the capture thread; received audio on the RTSP module's thread
// (server path) or the recorder library's thread (direct path). Capture is stopped before the
// session's senders go (StopCapture waits for a running callback); the receive lock guards the
// talk port and the caller's callback against EndReceiving. The destructor stops the capture,
// deletes the RTSP module (no data arrives after that), closes the talk port and releases the
// recorder's visitor; the direct path's voice channel must have been stopped before.
class CDevTalkSession : public IRTSPCommListener, public IDevVoiceListener {
public:
    static constexpr int kPcmTalkPort = 500;
    static constexpr int kTalkPort = 499;

    CDevTalkSession(const std::string& targetId, int makerCode, int format,
                    const LogicMsg& startRequest, P_Client_TalkAudioCallBack callback, void* user);
    ~CDevTalkSession() override;
    CDevTalkSession(const CDevTalkSession&) = delete;
    CDevTalkSession& operator=(const CDevTalkSession&) = delete;

    // ---- server path ----
    // Makes the session's RTSP module (key 0, answers to parent) for the addresses and starts it.
    void StartModule(CProcessorBase* parent, const std::string& host, int port,
                     const std::string& alternateHost, int alternatePort);
    CRTSPClientCommMdl* Module() { return m_module.get(); }
    // True when host and port name one of the module's addresses.
    bool UsesServer(const char* host, int port) const;

    // ---- direct path ----
    // Keeps the recorder's visitor (the caller's reference passes to the session) for the
    // session's life; the voice handle once StartVoice succeeded.
    void SetVisitor(CDeviceVisitor* visitor) { m_visitor = visitor; }
    CDeviceVisitor* Visitor() { return m_visitor; }
    void SetVoiceHandle(long handle) { m_voiceHandle.store(handle); }
    long VoiceHandle() const { return m_voiceHandle.load(); }

    // ---- both paths ----
    // Starts capturing with the session's format, bits and rate; false when it cannot start.
    bool StartCapture();
    void StopCapture();
    // Opens the talk port (only players of maker code 0 exist); false on failure.
    bool OpenPlayer();
    // Stops capture, closes the talk port and forgets the caller's callback: nothing reaches the
    // caller or the port after it returns.
    void EndReceiving();

    // Received audio.
    int OnRTSPData(int kind, const char* data, int length, const void* packet) override;
    int OnDevVoice(int handle, const char* data, int length, int type) override;
    // The media connection (server path) or the recorder connection (direct path) dropped:
    // the lost handler runs, once, on the receiving thread.
    int OnRTSPEvent(int value) override;
    void OnDevVoiceEvent(int code) override;
    // Called when the session's media connection drops; set before the source starts. It must
    // only post: it runs on the module's or the recorder library's thread.
    void SetLostHandler(std::function<void(int32_t requestSeq)> handler) {
        m_onLost = std::move(handler);
    }
    // Set once the talk runs (its start was answered with success).
    std::atomic<bool> talking{false};

    const std::string& TargetId() const { return m_targetId; }
    const LogicMsg& StartRequest() const { return m_startRequest; }
    int32_t RequestSeq() const { return m_startRequest.body.seq; }

    // What the server path's CMS answer and SETUP give.
    int32_t cmsTalkHandle = 0;
    std::string rtspSession;
    std::string url;
    uint32_t token = 0;
    int format;
    int bitsPerSample = 16;
    int sampleRate = 8000;

private:
    static void OnCapture(const unsigned char* data, int length, void* user);
    void Send(const uint8_t* frame, size_t length);
    void Received(const char* data, int length);

    const std::string m_targetId;
    const int m_makerCode;
    const LogicMsg m_startRequest;  // the 2102 that made the session
    std::unique_ptr<CRTSPClientCommMdl> m_module;
    std::string m_host, m_alternateHost;
    int m_port = 0, m_alternatePort = 0;
    CDeviceVisitor* m_visitor = nullptr;
    std::atomic<long> m_voiceHandle{-1};
    bool m_captureStarted = false;
    int m_playerPort = kTalkPort;

    void Lost();

    std::function<void(int32_t)> m_onLost;
    std::atomic<bool> m_lost{false};

    std::mutex m_receiveLock;  // the port and the callback below
    bool m_playerOpen = false;
    P_Client_TalkAudioCallBack m_callback;
    void* m_user;
};
