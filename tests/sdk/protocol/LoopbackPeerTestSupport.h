#pragma once
// The far end of a TCP client under test: a listening socket on 127.0.0.1 and the accepted
// connection, driven with plain blocking calls bounded by poll time-outs.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include "tests/support/WaitUntil.h"

class LoopbackPeer {
public:
    explicit LoopbackPeer(int backlog = 8) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_listen, backlog);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackPeer() {
        CloseConnection();
        if (m_listen >= 0) {
            ::close(m_listen);
        }
    }

    int Port() const { return m_port; }
    int Connection() const { return m_conn; }
    void StopListening() {
        ::close(m_listen);
        m_listen = -1;
    }

    bool Accept() {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, kWaitMs) != 1) {
            return false;
        }
        m_conn = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        return m_conn >= 0;
    }
    void SetReceiveBuffer(int bytes) {
        ::setsockopt(m_conn, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
    }
    // Reads exactly n bytes (less when the connection ends or stalls).
    std::string Read(size_t n) {
        std::string out;
        char buffer[65536];
        while (out.size() < n) {
            pollfd p{m_conn, POLLIN, 0};
            if (::poll(&p, 1, kWaitMs) != 1) {
                break;
            }
            const size_t want = std::min(sizeof(buffer), n - out.size());
            const ssize_t got = ::recv(m_conn, buffer, want, 0);
            if (got <= 0) {
                break;
            }
            out.append(buffer, static_cast<size_t>(got));
        }
        return out;
    }
    // One receive of whatever has arrived (empty when nothing comes or the connection ended).
    std::string ReadSome() {
        char buffer[65536];
        pollfd p{m_conn, POLLIN, 0};
        if (::poll(&p, 1, kWaitMs) != 1) {
            return std::string();
        }
        const ssize_t got = ::recv(m_conn, buffer, sizeof(buffer), 0);
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
    }
    void Write(const std::string& bytes) { ::send(m_conn, bytes.data(), bytes.size(), 0); }
    void CloseConnection() {
        if (m_conn >= 0) {
            ::close(m_conn);
            m_conn = -1;
        }
    }
    // Closes with a reset instead of an orderly close.
    void ResetConnection() {
        linger abort{1, 0};
        ::setsockopt(m_conn, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
        CloseConnection();
    }

private:
    static inline const int kWaitMs = sendral::test::WaitLimitMs();
    int m_listen = -1;
    int m_conn = -1;
    int m_port = 0;
};
