// The loopback sockets of a simulated server: its listener and the socket that holds its port.

#include "tools/platform-sim/server/SimListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace simlisten {

// Makes the IPv4 loopback sockets of a server: BindLoopback binds one, and OpenListener turns such
// a socket into a listener and reads back its port. Failures after the socket exists close it
// before returning -1.
int BindLoopback(int port, PortUse use) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    int one = 1;
    if (use == PortUse::kListen) {
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    // Both kinds of socket set this before bind; two sockets can share the port only when each has
    // it.
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int OpenListener(int port, int* boundPort) {
    int fd = BindLoopback(port, PortUse::kListen);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    // With port 0 the system picks the port, so getsockname is what tells it.
    if (listen(fd, 64) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        return -1;
    }
    // Lets an accept loop run until no connection is waiting.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    *boundPort = ntohs(addr.sin_port);
    return fd;
}

}  // namespace simlisten
