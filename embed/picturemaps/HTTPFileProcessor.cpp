// The HTTP file client: URL parsing, connection set-up, GET requests and the worker's polling.

#include "embed/picturemaps/HTTPFileProcessor.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "sdk/protocol/base/SyncPrimitives.h"
#include "sdk/protocol/base/TextHelpers.h"
#include "sdk/protocol/http/HTTPRequest.h"
#include "sdk/protocol/tcp/TPTCPClient.h"

namespace {

constexpr int kMaxPort = 65535;

// URLs go into the request line unescaped, so a carriage return or line feed in one would end that
// line early and let the rest pass as header lines. Bytes are read as unsigned because a signed
// char of 0x80 or above would be negative and wrongly fall below 0x20.
bool HoldsControlCharacter(const char* text) {
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at != 0; ++at) {
        if (*at < 0x20 || *at == 0x7F) {
            return true;
        }
    }
    return false;
}

}  // namespace

HTTPFileProcessor::HTTPFileProcessor(int listenerId, IHTTPFileListener* listener, int autoStart)
    : m_assembler(listenerId, this),
      m_listener(listener),
      m_listenerId(listenerId),
      m_autoStart(autoStart),
      m_tcpLock(new CThreadMutex),
      m_tcp(new TPTCPClient(m_tcpLock, this)) {}

HTTPFileProcessor::~HTTPFileProcessor() {
    // The worker thread uses m_tcp in Run(), so it has to end before the client is deleted. With
    // it gone, the table below can be emptied without m_sendLock.
    Stop();
    delete m_tcp;  // closes the connection; queued rows go unreported
    m_tcp = nullptr;
    for (auto& entry : m_pending) {
        entry.second->Release();
    }
    m_pending.clear();
}

int HTTPFileProcessor::ParseUrl(const char* url, char* host, int hostSize, int* port) {
    if (url == nullptr || HoldsControlCharacter(url) ||
        std::strlen(url) >= sizeof(HTTPHeaderFields::url)) {
        return kDownloadBadUrl;
    }
    const char* slashes = std::strstr(url, "//");
    if (slashes == nullptr) {
        return kDownloadBadUrl;
    }
    const char* hostStart = slashes + 2;
    const char* colon = std::strchr(hostStart, ':');
    // There is no default port: a URL without a colon after the "//" is refused here.
    if (colon == nullptr || colon == hostStart || colon - hostStart > kMaxHostLength) {
        return kDownloadNoServer;
    }
    std::memset(host, 0, static_cast<size_t>(hostSize));
    CopyStringN(static_cast<int>(colon - hostStart), hostSize, hostStart, host);
    const char* portStart = colon + 1;
    const char* slash = std::strchr(portStart, '/');
    if (slash == nullptr || slash - portStart > kMaxPortLength) {
        return kDownloadNotSent;
    }
    // One byte more than the longest port text, zero-filled, so ten digits still end in a
    // terminator.
    char portText[kMaxPortLength + 1] = {};
    CopyStringN(static_cast<int>(slash - portStart), sizeof portText, portStart, portText);
    *port = ParseDecimal(portText);
    if (*port < 1 || *port > kMaxPort) {
        return kDownloadNotSent;
    }
    return 0;
}

int HTTPFileProcessor::ConnectServer(const char* host, int port) {
    // Held through the whole connection attempt: a second Download waits here, then finds the
    // connection made and only compares servers. The host is compared as text.
    std::lock_guard<std::mutex> lock(m_connectLock);
    if (m_connected.load()) {
        return std::strcmp(host, m_host) == 0 && port == m_port ? 0 : kDownloadOtherServer;
    }
    m_tcp->SetSelectTimeout(kConnectTimeoutSeconds, 0);
    if (m_tcp->Connect(host, port) < 0) {
        return kDownloadNoServer;
    }
    // The worker polls without waiting; it polls only once the connection is marked made.
    m_tcp->SetSelectTimeout(0, 0);
    CopyString(sizeof m_host, host, m_host);
    m_port = port;
    // Set last, because Run() reads this flag without m_connectLock and may poll as soon as it is
    // true.
    m_connected.store(true);
    if (m_autoStart != 0) {
        Start();
    }
    return 0;
}

// Ids run 1 to 65535 and then start at 1 again. 0 is never handed out, which leaves it free for
// onClose() to report a failure tied to no single request.
int HTTPFileProcessor::NextRequestId() {
    std::lock_guard<std::mutex> lock(m_counterLock);
    if (m_requestCounter == kMaxRequestId) {
        m_requestCounter = 0;
    }
    return ++m_requestCounter;
}

int HTTPFileProcessor::Download(const char* url) {
    char host[sizeof m_host];
    int port = 0;
    int result = ParseUrl(url, host, sizeof host, &port);
    if (result < 0) {
        return result;
    }
    result = ConnectServer(host, port);
    if (result < 0) {
        return result;
    }
    const int id = NextRequestId();
    HTTPRequest* request = new HTTPRequest();
    request->methodCode = kMethodGet;
    std::snprintf(request->cseq, sizeof request->cseq, "%d", id);
    CopyString(sizeof request->url, url, request->url);
    // HTTP/1.1 requires the Host header.
    std::snprintf(request->host, sizeof request->host, "%s:%d", host, port);
    result = SendRequest(request);
    return result < 0 ? result : id;
}

// The reference taken here ends in one of two ways: m_pending keeps it once the request is queued,
// or it is released on a failure path. Callers must not touch the request afterwards.
int HTTPFileProcessor::SendRequest(HTTPRequest* request) {
    request->AddRef();
    if (request->Serialize() == nullptr) {
        request->Release();
        return kDownloadNotSent;
    }
    // The client's lock is held from the queueing to the table entry, so that the worker's
    // report of the sent row cannot come before the entry it releases.
    m_tcpLock->Lock();
    const int sequence = m_tcp->Send(0, request->GetPacket(), request->GetPacketLength());
    if (sequence >= 0) {
        std::lock_guard<std::mutex> lock(m_sendLock);
        m_pending[sequence] = request;  // the reference moves into the table
    }
    m_tcpLock->Unlock();
    if (sequence < 0) {
        request->Release();
        return kDownloadNotSent;
    }
    return 0;
}

void HTTPFileProcessor::ReleasePending(int sequence) {
    HTTPRequest* request = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_sendLock);
        const auto found = m_pending.find(sequence);
        if (found == m_pending.end()) {
            return;
        }
        request = found->second;
        m_pending.erase(found);
    }
    // Released after m_sendLock is dropped, so the lock covers only the table.
    request->Release();
}

int HTTPFileProcessor::Run() {
    // A poll that did something returns at once, so waiting data is drained without pauses. The
    // sleep keeps the loop from spinning, as the worker's polls do not wait themselves.
    if (m_connected.load() && m_tcp->Poll() == 0) {
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleSleepMs));
    return 0;
}

int HTTPFileProcessor::Poll(int waitMs) {
    if (!m_connected.load()) {
        return -1;
    }
    constexpr int kMsPerSecond = 1000;
    // Split into seconds and microseconds: a waitMs of 2500 gives 2 and 500 * 1000 = 500000.
    m_tcp->SetSelectTimeout(waitMs / kMsPerSecond, waitMs % kMsPerSecond * kMsPerSecond);
    return m_tcp->Poll();
}

void HTTPFileProcessor::Disconnect() {
    std::lock_guard<std::mutex> lock(m_connectLock);
    DropConnection();
}

int HTTPFileProcessor::OnStreamData(int listenerId, int requestId, const char* data, int length,
                                    int contentLength) {
    m_listener->onData(listenerId, requestId, data, length, contentLength);
    return 0;
}

// A status outside the accepted range fails only this request and leaves the connection open.
// OnStreamData() does not look at the status, so the listener must not treat received pieces as a
// good file before onFinished.
int HTTPFileProcessor::OnStreamComplete(int listenerId, int requestId, int status) {
    if (status >= kFirstOkStatus && status <= kLastOkStatus) {
        m_listener->onFinished(listenerId, requestId);
    } else {
        m_listener->onFailed(listenerId, requestId, kFileFailedStatus);
    }
    return 0;
}

int HTTPFileProcessor::OnStreamBroken(int listenerId) {
    // The byte stream cannot be followed past a response that could not be read.
    DropConnection();
    return 0;
}

// Takes no lock itself; Disconnect() holds m_connectLock around it, the callbacks do not. Entries
// in m_pending stay until a send report or the destructor releases them.
void HTTPFileProcessor::DropConnection() {
    // Closed here rather than after the listener's call, so that a Download the listener's
    // news brings about connects anew instead of finding the old socket.
    m_tcp->Close();
    m_connected.store(false);
    m_assembler.Reset();
}

int HTTPFileProcessor::onData(int engineId, int socket, const char* data, int length) {
    m_assembler.OnData(data, length);
    return 0;
}

int HTTPFileProcessor::onClose(int engineId, int socket) {
    DropConnection();
    m_listener->onFailed(m_listenerId, 0, kFileFailedClosed);
    return 0;
}

int HTTPFileProcessor::onSendDropped(int engineId, int messageId, int sequence, int unsentBytes) {
    ReleasePending(sequence);
    return 0;
}

int HTTPFileProcessor::onSendResult(int engineId, int messageId, int sequence, int bytes) {
    // Any other byte count leaves the request in m_pending, since its packet may still be needed.
    if (bytes == 0) {
        ReleasePending(sequence);
    }
    return 0;
}

int HTTPFileProcessor::onSendQueue(int engineId, int reserved1, int reserved2, int queuedRows) {
    return 0;
}

int HTTPFileProcessor::onTimer(int timerId, int userValue) {
    return 0;
}
