#pragma once
// The owner of an RTSP connection (CRTSPClient): receives the connection's events, each
// received RTSP message by method, and each interleaved frame.

class CRTSPPdu;

// Threads: every call comes from the thread that polls the CRTSPClient (CRTSPClient::Poll),
// with the connection's lock held except for onClose; a listener may send from any call.
// pdu: lent for the call; a listener that keeps it takes a reference (AddRef).
// Every operation answers an int; the client ignores the answers.
class IRTSPListener {
public:
    virtual ~IRTSPListener() = default;

    // The connection closed (the peer closed it or receiving failed).
    virtual int onClose(int engineId, int socket) { return 0; }
    // A received request of that method.
    virtual int onSetup(int engineId, int socket, CRTSPPdu* pdu) { return 0; }
    virtual int onAnnounce(int engineId, int socket, CRTSPPdu* pdu) { return 0; }
    virtual int onTeardown(int engineId, int socket, CRTSPPdu* pdu) { return 0; }
    virtual int onOptions(int engineId, int socket, CRTSPPdu* pdu) { return 0; }
    virtual int onDescribe(int engineId, int socket, CRTSPPdu* pdu) { return 0; }
    virtual int onPlay(int engineId, int socket, CRTSPPdu* pdu) { return 0; }
    virtual int onPause(int engineId, int socket, CRTSPPdu* pdu) { return 0; }
    virtual int onRecord(int engineId, int socket, CRTSPPdu* pdu) { return 0; }
    virtual int onGetParameter(int engineId, int socket, CRTSPPdu* pdu) { return 0; }
    virtual int onSetParameter(int engineId, int socket, CRTSPPdu* pdu) { return 0; }
    // Every RTSP response, and requests of any other method (REDIRECT).
    virtual int onResponse(int engineId, int socket, CRTSPPdu* pdu) { return 0; }
    // One complete interleaved frame; payload points into the client's receive buffer and is
    // valid during the call only. An exception thrown here is caught and the frame skipped.
    virtual int onRTPData(int engineId, int socket, const char* payload, int length, int channel) {
        return 0;
    }
};
