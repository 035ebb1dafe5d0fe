#pragma once
// The loopback listener and the wake-up of the simulated servers that run their own threads.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

// A listening TCP socket on 127.0.0.1:port (0: a free port); *bound receives the port it got.
// Returns the socket, or -1 when it cannot listen.
inline int SimListenLoopback(uint16_t port, uint16_t* bound, int backlog = 16) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    *bound = ntohs(address.sin_port);
    return fd;
}

// Sets an eventfd that a server's threads poll to learn that they are to stop or look again.
inline void SimWake(int eventFd) {
    const uint64_t one = 1;
    if (eventFd >= 0) {
        const ssize_t ignored = ::write(eventFd, &one, sizeof(one));
        (void)ignored;
    }
}
