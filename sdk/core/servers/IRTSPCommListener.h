#pragma once
// The media session that receives the stream of an RTSP media-control module.

// Stream events of a module (OnRTSPEvent).
enum RTSPCommEvent {
    // The server closed the connection, receiving failed, or the stream stalled (a playing
    // stream received nothing, or a keep-alive went unanswered, for Timeouts().mediaStallMs;
    // the module closed the connection then).
    kRtspEventConnectionClosed = 1,
};

// Threads: both calls come from the module's own thread. data is valid during the call only.
class IRTSPCommListener {
public:
    virtual ~IRTSPCommListener() = default;

    // One interleaved stream frame (kind 0). packet: a stream packet descriptor, null for data
    // from the RTSP connection. A frame of length 0 is the server's end-of-stream mark.
    virtual int OnRTSPData(int kind, const char* data, int length, const void* packet) = 0;
    // A stream event of the module.
    virtual int OnRTSPEvent(int value) { return 0; }
};
