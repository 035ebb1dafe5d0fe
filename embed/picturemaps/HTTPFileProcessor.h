#pragma once
// HTTPFileProcessor: the picture maps' HTTP/1.1 file client. It fetches files from one server
// over one TCP connection and hands each response body, piece by piece, to a listener.

#include <atomic>
#include <map>
#include <mutex>

#include "embed/picturemaps/HTTPStreamAssembler.h"
#include "embed/picturemaps/IHTTPFileListener.h"
#include "embed/picturemaps/IHTTPStreamListener.h"
#include "sdk/protocol/base/ThreadBase.h"
#include "sdk/protocol/tcp/ITPListener.h"

class CThreadMutex;
class HTTPRequest;
class TPTCPClient;

// HTTPFileProcessor::Download's failures; a request id is 1..65535.
enum HTTPDownloadError {
    // No "//" in the URL, or the URL holds a control character or is longer than a request's
    // URL field holds.
    kDownloadBadUrl = -1,
    // The host is missing or longer than 16 characters, or the connection failed (the host is
    // read as a dotted IPv4 address; names are not looked up).
    kDownloadNoServer = -2,
    // The port is missing, longer than 10 characters or outside 1..65535, or the TCP client
    // did not queue the request.
    kDownloadNotSent = -3,
    // The processor is connected to another server: one processor talks to one server.
    kDownloadOtherServer = -4,
};

// A URL names its server as "<scheme>//<dotted IPv4 host>:<port>/<path>"; the whole URL goes
// into the request line "GET <url> HTTP/1.1", with "Content-Length: 0", "CSeq: <id>" and
// "Host: <host>:<port>". The first successful Download connects (waiting at most 5 seconds) and,
// with auto-start, starts the worker thread that polls the connection; later downloads to the
// same server reuse it. After the server closes the connection, the next Download connects
// again (a running worker thread goes on polling).
//
// Threads: Download runs on the caller's thread and blocks it while a connection is made. The
// listener is called on the worker thread. ThreadBase::Stop() ends the worker thread (waiting
// for it) and keeps the connection; after it returns, the listener is not called until the
// thread is started again. Destruction stops the thread, then closes the connection.
class HTTPFileProcessor : public ThreadBase, public IHTTPStreamListener, public ITPListener {
public:
    static constexpr int kMaxHostLength = 16;
    static constexpr int kMaxPortLength = 10;
    static constexpr int kConnectTimeoutSeconds = 5;
    static constexpr int kIdleSleepMs = 5;
    static constexpr int kMaxRequestId = 0xFFFF;

    // listener: not owned; must outlive the processor. autoStart non-zero: the first connection
    // starts the worker thread.
    HTTPFileProcessor(int listenerId, IHTTPFileListener* listener, int autoStart);
    ~HTTPFileProcessor() override;

    // Queues a GET request for url. Returns the request id (1..65535, the response's CSeq), or
    // an HTTPDownloadError; nothing is sent on an error.
    int Download(const char* url);

    // One pass of the worker thread: one poll of the connection, or a short sleep when there is
    // none or nothing happened. Always 0.
    int Run() override;

    // Driven without a worker thread (auto-start 0): one poll of the connection, waiting at
    // most waitMs for it; the listener is called on the calling thread. -1 without a
    // connection, 1 when nothing happened, else 0.
    int Poll(int waitMs);
    // Closes the connection (the listener hears nothing of it); the next Download connects
    // again. Not while the worker thread runs.
    void Disconnect();

    // IHTTPStreamListener, called by the assembler on the worker thread.
    int OnStreamData(int listenerId, int requestId, const char* data, int length,
                     int contentLength) override;
    int OnStreamComplete(int listenerId, int requestId, int status) override;
    int OnStreamBroken(int listenerId) override;

    // ITPListener, called by the TCP client on the worker thread.
    int onData(int engineId, int socket, const char* data, int length) override;
    int onClose(int engineId, int socket) override;
    int onSendDropped(int engineId, int messageId, int sequence, int unsentBytes) override;
    int onSendResult(int engineId, int messageId, int sequence, int bytes) override;
    int onSendQueue(int engineId, int reserved1, int reserved2, int queuedRows) override;
    int onTimer(int timerId, int userValue) override;

private:
    static int ParseUrl(const char* url, char* host, int hostSize, int* port);
    int ConnectServer(const char* host, int port);
    // Closes the connection and marks it gone (worker thread), before the listener hears of it.
    void DropConnection();
    int NextRequestId();
    int SendRequest(HTTPRequest* request);
    // Takes the request kept under the sequence number out of the pending table and releases it.
    void ReleasePending(int sequence);

    HTTPStreamAssembler m_assembler;  // worker thread only
    IHTTPFileListener* const m_listener;
    const int m_listenerId;
    const int m_autoStart;
    CThreadMutex* m_tcpLock;  // the TCP client's lock (the client holds it)
    TPTCPClient* m_tcp;       // owned
    char m_host[32] = {};     // under m_connectLock
    int m_port = 0;           // under m_connectLock
    // Requests queued on the TCP client and not yet fully sent, by the client's sequence
    // number; each holds one reference.
    std::map<int, HTTPRequest*> m_pending;
    std::mutex m_sendLock;  // guards m_pending
    int m_requestCounter = 0;
    std::mutex m_counterLock;
    std::atomic<bool> m_connected{false};
    std::mutex m_connectLock;  // serialises connection set-up
};
