#pragma once
// The loopback sockets of a simulated server: its listener, and the socket that holds its port
// while it is stopped (so that a restart on the port always binds).

namespace simlisten {

enum class PortUse { kListen, kHold };

// A socket bound to 127.0.0.1:port (0 = a free port) that shares the port with the server's
// other sockets alone (a listener and the socket that holds the port while the server is
// stopped); -1 on failure. A listener also binds beside its closed connections; the holding
// socket does not take that leave, so that no other socket can bind the port beside it.
int BindLoopback(int port, PortUse use);

// A non-blocking listener on 127.0.0.1:port (0 = a free port), its port in *boundPort; -1 on
// failure.
int OpenListener(int port, int* boundPort);

}  // namespace simlisten
