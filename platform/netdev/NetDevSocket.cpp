// Connecting, listening on loopback, sending whole buffers, and reading frames with a deadline.

#include "platform/netdev/NetDevSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace sendral::netdev {

// Blocking TCP sockets are set up here, and the wire's byte stream is cut into frames. ConnectTcp
// and ListenLoopback return a descriptor that the caller owns, or -1 with nothing left open.
// SendAll and WriteAll share one loop that survives partial transfers. CFrameReader::Next asks
// Fill for a header, then for header plus body, and advances m_start only once the whole frame is
// buffered. Time limits are turned into deadlines on the steady clock, so a change of the wall
// clock cannot stretch or cut a wait.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// One non-blocking connect that waits at most waitMs; returns the blocking socket or -1.
int ConnectOnce(const addrinfo* ai, int waitMs) {
    const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0)
        return -1;
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = connect(fd, ai->ai_addr, ai->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        // A negative waitMs becomes 0 here, because poll would take it as a wait without limit.
        rc = poll(&p, 1, waitMs < 0 ? 0 : waitMs) == 1 ? 0 : -1;
        int err = 0;
        socklen_t len = sizeof err;
        // A failed connection also makes the socket writable, so only SO_ERROR tells success from
        // refusal.
        if (rc == 0 && (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0))
            rc = -1;
    }
    if (rc != 0) {
        close(fd);
        return -1;
    }
    // Back to blocking mode: SendAll treats EAGAIN as failure, and Fill without a deadline relies
    // on recv to wait.
    fcntl(fd, F_SETFL, flags);
    const int one = 1;
    // Small frames go out at once instead of being held back to be merged with later ones.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

}  // namespace

int ConnectTcp(const char* address, uint16_t port, int waitMs, int attempts) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(address, service.c_str(), &hints, &list) != 0)
        return -1;
    int fd = -1;
    // The wait applies per address, not per call: 3 attempts on a name with 2 addresses at 2000 ms
    // can take 12 seconds, plus the name lookup. An attempts value below 1 still gives one try.
    for (int attempt = 0; attempt < (attempts < 1 ? 1 : attempts) && fd < 0; ++attempt) {
        for (const addrinfo* ai = list; ai && fd < 0; ai = ai->ai_next)
            fd = ConnectOnce(ai, waitMs);
    }
    freeaddrinfo(list);
    return fd;
}

int ListenLoopback(uint16_t port, uint16_t* boundPort) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    // getsockname overwrites sa, so sin_port holds the port the system picked when 0 was
    // requested.
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        close(fd);
        return -1;
    }
    if (boundPort)
        *boundPort = ntohs(sa.sin_port);
    return fd;
}

namespace {

// Repeats `put` (send or write) until every byte is out; false on an error or a zero result.
template <class Put>
bool PutAll(const char* data, size_t length, Put put) {
    // One call may take only part of the data: if 4000 of 10000 bytes go out, the next round
    // offers the remaining 6000. A zero length succeeds without calling put.
    while (length > 0) {
        const ssize_t n = put(data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool SendAll(int fd, const char* data, size_t length) {
    return PutAll(data, length,
                  [fd](const char* p, size_t n) { return send(fd, p, n, MSG_NOSIGNAL); });
}

bool WriteAll(int fd, const char* data, size_t length) {
    return PutAll(data, length, [fd](const char* p, size_t n) { return write(fd, p, n); });
}

// Ensures that `need` unread bytes lie contiguously from m_start. On a time-out the bytes received
// so far stay buffered, so a later call resumes the same frame.
CFrameReader::Status CFrameReader::Fill(size_t need, int64_t deadlineMs) {
    if (m_end - m_start >= need)
        return kFrame;
    if (m_buffer.size() - m_start < need) {  // make room: move the unread bytes to the front
        if (m_end > m_start) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_start, m_end - m_start);
        }
        m_end -= m_start;
        m_start = 0;
        if (m_buffer.size() < need)
            m_buffer.resize(need < 65536 ? 65536 : need);
    }
    while (m_end - m_start < need) {
        if (deadlineMs >= 0) {
            const int64_t left = deadlineMs - NowMs();
            pollfd p{m_fd, POLLIN, 0};
            const int rc = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
            if (rc < 0 && errno == EINTR)
                continue;
            if (rc < 0)
                return kClosed;
            if (rc == 0)
                return kTimeout;
        }
        // Takes whatever fits, often the start of later frames; the check at the top of Fill then
        // serves those without touching the socket.
        const ssize_t n = recv(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return kClosed;
        m_end += static_cast<size_t>(n);
    }
    return kFrame;
}

CFrameReader::Status CFrameReader::Next(FrameHeader& header, std::string_view& body, int waitMs) {
    // Header and body share one deadline. With waitMs 0, only a frame that is already fully
    // buffered is returned.
    const int64_t deadline = waitMs < 0 ? -1 : NowMs() + waitMs;
    Status s = Fill(kHeaderSize, deadline);
    if (s != kFrame)
        return s;
    header = DecodeHeader(reinterpret_cast<const unsigned char*>(m_buffer.data() + m_start));
    // Checked before the second Fill, so a false length cannot make the buffer grow past kMaxBody
    // plus the header.
    if (header.bodyLength > kMaxBody)
        return kInvalid;
    // The header is counted again because m_start still points at it: a 100-byte body needs 112
    // bytes. Fill may move the buffer, so the body's address is taken only afterwards.
    s = Fill(kHeaderSize + header.bodyLength, deadline);
    if (s != kFrame)
        return s;
    body = std::string_view(m_buffer.data() + m_start + kHeaderSize, header.bodyLength);
    m_start += kHeaderSize + header.bodyLength;
    return kFrame;
}

}  // namespace sendral::netdev
