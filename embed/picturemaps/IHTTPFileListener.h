#pragma once
// The callback interface between the picture maps' HTTP file client and its user.

// Receives what an HTTPFileProcessor fetches: the body of each response piece by piece, then
// how the response ended.
//
// Threads: every call comes from the processor's worker thread (inside its TCP client's poll).
// A data pointer is valid during the call only; the processor keeps it. After the processor's
// ThreadBase::Stop() returns (or the processor is destroyed), no call is made any more.
// The results are not looked at; implementations return 0.
class IHTTPFileListener {
public:
    virtual ~IHTTPFileListener() = default;

    // A piece of the body of the response to requestId (the response's CSeq; 0 without one);
    // contentLength is the response's whole body length.
    virtual int onData(int listenerId, int requestId, const char* data, int length,
                       int contentLength) = 0;
    // The response to requestId ended with a status 200..299.
    virtual int onFinished(int listenerId, int requestId) = 0;
    // reason kFileFailedStatus: the response ended with another status (its body, if any,
    // came through onData first). reason kFileFailedClosed: the server closed the connection
    // (requestId is 0: the request whose response was cut off is not named).
    virtual int onFailed(int listenerId, int requestId, int reason) = 0;
};

// The reasons of IHTTPFileListener::onFailed.
inline constexpr int kFileFailedStatus = 1;
inline constexpr int kFileFailedClosed = 2;
