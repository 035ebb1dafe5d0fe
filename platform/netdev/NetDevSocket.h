// TCP helpers and the frame reader shared by the recorder network library and the simulated
// recorder. POSIX sockets and poll(); every send uses MSG_NOSIGNAL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/netdev/NetDevProtocol.h"

namespace sendral::netdev {

// Connects to address:port (numeric address or host name); each of `attempts` tries waits at most
// waitMs for the connection. Returns the connected blocking socket, or -1.
int ConnectTcp(const char* address, uint16_t port, int waitMs, int attempts);

// Listens on 127.0.0.1:port (0 picks a free port). Returns the socket and the bound port, or -1.
int ListenLoopback(uint16_t port, uint16_t* boundPort);

// Sends every byte; false when the connection fails or a send time-out set on the socket passes.
bool SendAll(int fd, const char* data, size_t length);
// Writes every byte to a file; false on a write error (a full disk, for example).
bool WriteAll(int fd, const char* data, size_t length);

// Reads frames from one socket. Not thread-safe: one reader per socket.
class CFrameReader {
public:
    enum Status { kFrame, kClosed, kTimeout, kInvalid };

    explicit CFrameReader(int fd) : m_fd(fd) {}

    // Waits for the next whole frame (waitMs < 0: without limit). On kFrame, `body` points into
    // the reader's buffer and stays valid until the next call. kInvalid: a body longer than
    // kMaxBody. kClosed: end of stream or a socket error.
    Status Next(FrameHeader& header, std::string_view& body, int waitMs = -1);

private:
    Status Fill(size_t need, int64_t deadlineMs);

    int m_fd;
    std::vector<char> m_buffer;
    size_t m_start = 0;  // first unread byte
    size_t m_end = 0;    // one past the last received byte
};

// Milliseconds of the steady clock, for deadlines.
int64_t NowMs();

}  // namespace sendral::netdev
