// The simulated picture server: listener, one thread per connection, answers and scripting.

#include "tools/platform-sim/pictures/SimPictureServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "sdk/protocol/http/CreateHTTPPacket.h"
#include "sdk/protocol/http/HTTPRequest.h"
#include "sdk/protocol/http/HTTPResponse.h"
#include "tools/platform-sim/server/SimLoopback.h"

namespace {

constexpr int kStatusOk = 200;
constexpr int kStatusNotFound = 404;
constexpr int kStatusBadMethod = 405;
// A connection whose bytes hold no whole request within this many is closed.
constexpr size_t kMaxPendingBytes = 65536;
const std::string kNotFoundBody = "Not Found";

// The path of an absolute URL ("http://host:port/path"), or the URL when it is a path already.
std::string UrlPath(const std::string& url) {
    const size_t scheme = url.find("//");
    if (scheme == std::string::npos) {
        return url;
    }
    const size_t slash = url.find('/', scheme + 2);
    return slash == std::string::npos ? std::string("/") : url.substr(slash);
}

// The path as the server's files are named: every "%XX" escape decoded.
std::string PercentDecoded(const std::string& text) {
    // One pass, so decoded text is not decoded again: "a%20b" becomes "a b", and "%2541" becomes
    // "%41". A "%" without two hex digits after it is kept as it stands, as in "100%". The casts
    // are there because isxdigit is undefined for a negative char.
    std::string decoded;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size() && std::isxdigit((unsigned char)text[at + 1]) &&
            std::isxdigit((unsigned char)text[at + 2])) {
            decoded += static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else {
            decoded += text[at];
        }
    }
    return decoded;
}

// A 200 head whose body length the client cannot know from it: the body runs to the close, or
// comes in chunks.
std::string UnframedHead(const std::string& cseq, bool chunked) {
    // The empty line at the end closes the head, so the body's bytes can follow it directly.
    return std::string("HTTP/1.1 200 OK\r\nCSeq: ") + cseq + "\r\n" +
           (chunked ? "Transfer-Encoding: chunked\r\n" : "Connection: close\r\n") + "\r\n";
}

std::string Chunked(const std::string& body) {
    // The whole body goes into one chunk: its size in hex, the bytes, then the zero-size chunk
    // that ends the message. A body of 26 bytes starts with "1a".
    char size[16];
    std::snprintf(size, sizeof size, "%zx", body.size());
    return std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
}

const char* Reason(int status) {
    switch (status) {
        case kStatusOk:
            return "OK";
        case kStatusNotFound:
            return "Not Found";
        default:
            return "Method Not Allowed";
    }
}

// The head of an answer with the status, the request's CSeq and a body of bodyLength bytes.
std::string AnswerHead(int status, const std::string& cseq, size_t bodyLength) {
    // The length goes into the head without the body being handed over, so it may differ from what
    // is sent later; CloseMidBody and long pictures rely on this. If Serialize returns null the
    // head is empty, and AnswerRequest then treats the request like a silent one.
    auto answer = std::make_unique<HTTPResponse>();
    answer->statusCode = status;
    std::snprintf(answer->reason, sizeof answer->reason, "%s", Reason(status));
    std::snprintf(answer->cseq, sizeof answer->cseq, "%s", cseq.c_str());
    answer->contentLength = static_cast<int>(bodyLength);
    const char* packet = answer->Serialize();
    // The packet holds the head and, for a short body, zeros in its place: the head is its text.
    return packet != nullptr ? std::string(packet) : std::string();
}

}  // namespace

CSimPictureServer::~CSimPictureServer() {
    // The threads use this object's members, and destroying a std::thread that is still joinable
    // ends the process, so they have to be joined first.
    Stop();
}

bool CSimPictureServer::Start(uint16_t port) {
    // A server that already listens keeps its port, and the argument is ignored.
    if (m_listenFd >= 0) {
        return true;
    }
    const int fd = SimListenLoopback(port, &m_port);
    if (fd < 0) {
        return false;
    }
    m_listenFd = fd;
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Reset so that a stopped server can be started again. The request records and counters are
    // not reset, so connection ids continue from the earlier run.
    m_stopping.store(false);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void CSimPictureServer::Stop() {
    // Makes a second call do nothing, for instance the destructor's after an explicit Stop.
    if (m_listenFd < 0) {
        return;
    }
    m_stopping.store(true);
    SimWake(m_wakeFd);  // never read: every thread that polls it sees it set
    // The accept thread is the one that adds connections, so once it is joined the list taken
    // below is complete.
    m_acceptThread.join();
    std::vector<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        connections.swap(m_connections);
        for (const auto& c : connections) {
            ::shutdown(c->fd, SHUT_RDWR);  // ends a send that blocks
        }
    }
    // Joined without the lock, because each connection thread takes m_mutex on its way out and
    // would otherwise deadlock with this one. An fd is closed after its thread has ended, so the
    // thread can't touch a number that has been reused; m_wakeFd stays open until then for the
    // same reason.
    for (const auto& c : connections) {
        c->thread.join();
        ::close(c->fd);
    }
    ::close(m_listenFd);
    ::close(m_wakeFd);
    m_listenFd = m_wakeFd = -1;
    Changed();
}

std::string CSimPictureServer::Url(const std::string& path) const {
    // The port is known once Start has succeeded. The path is appended as it is, so it needs its
    // leading slash.
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void CSimPictureServer::AddPicture(const std::string& path, std::string bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A replaced picture stays alive for as long as an answer being sent still holds its shared
    // pointer.
    m_pictures[path] = std::make_shared<const std::string>(std::move(bytes));
}

void CSimPictureServer::AddLongPicture(const std::string& path, std::string start,
                                       size_t totalBytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pictures[path] = std::make_shared<const std::string>(std::move(start));
    m_longBodies[path] = totalBytes;
}

size_t CSimPictureServer::BodyBytesSent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bodyBytesSent;
}

void CSimPictureServer::SetPictureMaker(PictureMaker maker) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty function is stored as null, which MakeReply tests. The shared pointer lets a call
    // that runs outside the lock finish even if the maker is replaced meanwhile.
    m_maker = maker ? std::make_shared<const PictureMaker>(std::move(maker)) : nullptr;
}

void CSimPictureServer::SetAnswer(Answer answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = answer;
}

void CSimPictureServer::SendInPieces(size_t pieceBytes, int pauseMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // SendBody reads both values once at the start of a body, so a body already under way keeps
    // its old pace.
    m_pieceBytes = pieceBytes;
    m_pauseMs = std::max(pauseMs, 0);
}

void CSimPictureServer::DropConnections() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // This just shuts the sockets down. Each connection's own thread then sees the end, does the
    // bookkeeping and marks itself finished, while the server goes on accepting. Descriptors in
    // this list are still open, since they are closed after their entry has been taken out.
    for (const auto& c : m_connections) {
        if (!c->finished.load()) {
            ::shutdown(c->fd, SHUT_RDWR);
        }
    }
}

std::vector<SimPictureRequest> CSimPictureServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int CSimPictureServer::Accepted() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accepted;
}

int CSimPictureServer::Connections() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

int CSimPictureServer::MostConnectionsInUse() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mostInUse;
}

void CSimPictureServer::EndUse(Connection& c) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The flag makes a repeated call harmless: SendBody or AnswerRequest ends the use at the last
    // write, and Serve calls again when the connection closes. Nothing sets it back to true, so a
    // later request on the same connection is not counted as a new use.
    if (c.inUse) {
        c.inUse = false;
        --m_inUse;
    }
}

bool CSimPictureServer::WaitUntil(const std::function<bool()>& condition, int timeoutMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The condition runs without the lock because it will usually call getters such as
        // Accepted(), which take the same non-recursive mutex.
        lock.unlock();
        if (condition()) {
            return true;
        }
        lock.lock();
        if (m_changed.wait_until(lock, end) == std::cv_status::timeout) {
            lock.unlock();
            // One last check, so that a condition which came true right at the deadline still
            // counts.
            return condition();
        }
    }
}

void CSimPictureServer::Changed() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.notify_all();
}

void CSimPictureServer::AcceptLoop() {
    while (!m_stopping.load()) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        // Waits without a timeout. Stop's wake-up makes the second descriptor readable, which ends
        // the loop even if a client is waiting to be accepted.
        if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0) {
            return;
        }
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Has to come before the lock below, as it takes m_mutex itself. It is called from here
        // alone, so an ended connection keeps its thread object and descriptor until the next
        // accept or Stop.
        ReapFinished();
        // Held until the connection is in the list. The new thread may start at once, but it needs
        // this mutex to mark itself finished, so it can't do that before its entry is complete.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto c = std::make_unique<Connection>();
        c->id = ++m_accepted;
        c->fd = fd;
        ++m_open;
        m_mostInUse = std::max(m_mostInUse, ++m_inUse);
        // The thread gets the plain pointer because moving the unique_ptr into the vector leaves
        // the object where it is.
        Connection* raw = c.get();
        c->thread = std::thread([this, raw] { Serve(*raw); });
        m_connections.push_back(std::move(c));
        m_changed.notify_all();
    }
}

void CSimPictureServer::ReapFinished() {
    std::vector<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Running connections move to the front in their old order, finished ones to the back.
        // Those are moved out under the lock but joined and closed after it, so other callers
        // don't wait for the joins.
        auto split = std::stable_partition(m_connections.begin(), m_connections.end(),
                                           [](const auto& c) { return !c->finished.load(); });
        for (auto at = split; at != m_connections.end(); ++at) {
            finished.push_back(std::move(*at));
        }
        m_connections.erase(split, m_connections.end());
    }
    for (const auto& c : finished) {
        c->thread.join();
        ::close(c->fd);
    }
}

// The body of a connection's thread. Received bytes collect in input until they form a request,
// which AnswerRequest answers before the next one is looked at. The loop ends when the client
// closes, on an error, on Stop, or when an answer asks for the close.
void CSimPictureServer::Serve(Connection& c) {
    std::string input;
    char buffer[16384];
    bool open = true;
    while (open && !m_stopping.load()) {
        pollfd fds[2] = {{c.fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0) {
            break;
        }
        const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        input.append(buffer, static_cast<size_t>(got));
        // One read may bring several requests, or a part of one. With requests of 200 and 150
        // bytes in the buffer, the first is answered and its 200 bytes erased, then the second is
        // parsed from the front. An incomplete rest stays for the next read.
        while (open && !input.empty()) {
            int consumed = 0;
            std::unique_ptr<HTTPCommon> message(
                CreateHTTPPacket(input.data(), static_cast<int>(input.size()), &consumed));
            if (message == nullptr) {
                // Wait for the rest of a request; close on bytes that never make one.
                open = consumed != -1 && input.size() < kMaxPendingBytes;
                break;
            }
            open = AnswerRequest(c, input.data(), consumed);
            input.erase(0, static_cast<size_t>(consumed));
        }
    }
    ::shutdown(c.fd, SHUT_RDWR);
    // Covers connections that end without a full answer, such as silent ones; without it they
    // would count as in use for good.
    EndUse(c);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The count and the flag change under one lock, so a waiter never sees one without the
        // other. Setting the flag lets the accept thread join this thread and free the connection,
        // so c must not be used after this block.
        --m_open;
        c.finished.store(true);
        m_changed.notify_all();
    }
}

bool CSimPictureServer::AnswerRequest(Connection& c, const char* raw, int length) {
    HTTPRequest request;
    request.Parse(raw, length);
    SimPictureRequest seen;
    seen.connection = c.id;
    const char* line = raw;
    const char* blank = static_cast<const char*>(std::memchr(line, ' ', length));
    seen.method = std::string(line, blank != nullptr ? static_cast<size_t>(blank - line) : 0);
    seen.url = request.url;
    seen.path = PercentDecoded(UrlPath(seen.url));
    seen.cseq = request.cseq;
    seen.host = request.host;
    seen.raw.assign(raw, static_cast<size_t>(length));
    const Reply reply = MakeReply(seen);
    // Recorded before anything is sent, so a client that has its answer can already find the
    // request in Requests(). A picture maker has run by then.
    Record(seen);
    if (reply.head.empty()) {
        return true;  // silent
    }
    // SendBody's loop does not run for an empty body, so the head is the last write here.
    if (reply.bodyBytes == 0) {
        EndUse(c);  // before the last write, which the client may answer by a new connection
    }
    return SendAll(c.fd, reply.head.data(), reply.head.size()) &&
           SendBody(c, *reply.body, reply.bodyBytes) && !reply.close;
}

CSimPictureServer::Reply CSimPictureServer::MakeReply(const SimPictureRequest& request) {
    std::unique_lock<std::mutex> lock(m_mutex);
    Reply reply;
    if (m_answer == Answer::Silent) {
        return reply;
    }
    // What the answer needs is copied under the lock, so a script call made meanwhile affects
    // later requests and not this one.
    const Answer answer = m_answer;
    const auto found = m_pictures.find(request.path);
    std::shared_ptr<const std::string> picture =
        found != m_pictures.end() ? found->second : nullptr;
    const auto longBody = m_longBodies.find(request.path);
    const size_t longBytes = longBody != m_longBodies.end() ? longBody->second : 0;
    const std::shared_ptr<const PictureMaker> maker = m_maker;
    lock.unlock();
    // What the maker returns is not stored, so it is asked again at each GET for that path.
    if (!picture && maker && request.method == "GET") {
        std::string made = (*maker)(request.path);  // outside the lock: it may take a while
        if (!made.empty()) {
            picture = std::make_shared<const std::string>(std::move(made));
        }
    }
    int status = kStatusOk;
    // The method is checked first: a POST to an unknown path gets 405, not 404.
    if (request.method != "GET") {
        status = kStatusBadMethod;
    } else if (answer == Answer::NotFound || !picture) {
        status = kStatusNotFound;
    }
    reply.body = status == kStatusOk ? picture : std::make_shared<const std::string>(kNotFoundBody);
    // A long picture announces its total instead of the stored bytes: with a start of 100 bytes
    // and a total of 1000000, the head says 1000000 and SendBody adds the zeros.
    reply.bodyBytes = status == kStatusOk && longBytes > 0 ? longBytes : reply.body->size();
    reply.head = AnswerHead(status, request.cseq, reply.bodyBytes);
    if (status != kStatusOk) {
        return reply;
    }
    switch (answer) {
        case Answer::CloseMidBody:
            // The head was built with the full length. A body of 9 bytes is announced as 9, but 4
            // are sent before the close.
            reply.bodyBytes /= 2;
            reply.close = true;
            break;
        case Answer::ToTheClose:
            reply.head = UnframedHead(request.cseq, false);
            reply.close = true;
            break;
        case Answer::InChunks:
            reply.head = UnframedHead(request.cseq, true);
            reply.body = std::make_shared<const std::string>(Chunked(*reply.body));
            // The count has to include the chunk framing, or the send would stop before the final
            // chunk.
            reply.bodyBytes = reply.body->size();
            break;
        case Answer::EmptyBody:
            reply.head = AnswerHead(status, request.cseq, 0);
            reply.bodyBytes = 0;
            break;
        default:
            break;
    }
    return reply;
}

bool CSimPictureServer::SendAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        // send may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error; otherwise SIGPIPE could end the process.
        const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

bool CSimPictureServer::SendBody(Connection& c, const std::string& body, size_t length) {
    size_t pieceBytes;
    int pauseMs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pieceBytes = m_pieceBytes == 0 ? length : m_pieceBytes;
        pauseMs = m_pauseMs;
    }
    // Past the body's bytes (a long picture's) zero bytes follow, a buffer at a time.
    static const std::string zeros(64 * 1024, '\0');
    // Stop breaks a body off here. The result is still true, but Serve then leaves its loop
    // through its own check of m_stopping.
    for (size_t at = 0; at < length && !m_stopping.load();) {
        if (at > 0 && pauseMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
        const bool inBody = at < body.size();
        const char* from = inBody ? body.data() + at : zeros.data();
        const size_t available = inBody ? body.size() - at : zeros.size();
        // A piece never runs across the end of the stored bytes. With 10 stored bytes, a length of
        // 25 and pieces of 8, the writes are 8, 2, 8 and 7 bytes, the last two being zeros.
        const size_t piece = std::min({pieceBytes, length - at, available});
        if (at + piece == length) {
            EndUse(c);  // before the last write, which the client may answer by a new connection
        }
        if (!SendAll(c.fd, from, piece)) {
            return false;
        }
        at += piece;
        // Taken after the write, so a client that reads slowly doesn't block the getters or the
        // other connections.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bodyBytesSent += piece;
        m_changed.notify_all();
    }
    return true;
}

void CSimPictureServer::Record(SimPictureRequest request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(std::move(request));
    m_changed.notify_all();
}
