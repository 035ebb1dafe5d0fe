#pragma once
// A non-blocking TCP client driven by its owner's thread: the owner calls Poll() in its loop;
// each call waits at most the select timeout, delivers received bytes, sends queued rows in
// order, reports results and fires due timers, all through the owner's ITPListener.
// Sending never blocks and never copies: Send queues a row pointing into the caller's buffer.

#include "sdk/protocol/tcp/ITPObject.h"

// A TCP port a connection can be made to: 1 to 65535.
constexpr bool IsTcpPort(int port) {
    return port >= 1 && port <= 65535;
}

class TPTCPClient : public ITPObject {
public:
    // lock: a CThreadMutex when other threads call Send, Close or the timer functions; null for
    // a CNullMutex (everything on the owner's thread).
    TPTCPClient(CNewMutex* lock, ITPListener* listener, int engineId = 0);
    // Closes the socket; queued rows are released without being reported.
    ~TPTCPClient() override;

    // Connects to a dotted IPv4 address (no name lookup), waiting at most the select timeout
    // for a connection in progress. Returns the socket, or -1 (bad address text or a port
    // outside 1..65535: nothing is tried; refused, not done in time: the socket is closed and
    // queued rows dropped) or -103 (non-blocking mode could not be set). The wait does not hold
    // the lock, so other threads' Send calls go on meanwhile.
    int Connect(const char* ip, int port) override;
    // Queues length bytes at data, which must stay valid until the row's final report
    // (onSendResult with 0 or onSendDropped). Returns the row's 16-bit sequence number, or -1
    // when the send-queue limit is reached or data is null with a positive length.
    int Send(int messageId, const char* data, int length) override;
    // Closes the socket and drops every queued row (reported through onSendDropped). Returns
    // the close result, 0 when there was no socket.
    int Close() override;
    // One pass: -1 without a socket or on a poll error, 1 when nothing was ready, 0 otherwise.
    // Due timers fire at the end of every pass, also without a socket.
    int Poll() override;
    // One send on the socket (never raises SIGPIPE). 0 for empty data; -1 without a socket
    // (prints "socket invalid") or when the socket would block or failed; else bytes sent.
    int SendRaw(int unused, const char* data, int length) override;

    // 0 = no limit. Returns 0.
    int SetSendQueueLimit(int limit);

private:
    // Reads and writes for the events in revents; lock held on entry. Returns the events
    // handled; sets *closed after a peer close. Returns -1 when a callback deleted the object
    // (nothing of it may be touched then).
    int HandleEvents(short revents, ScopedObjectLock& guard, int* closed);
    // Receives once; false when the object was deleted by a callback.
    bool ReadReady(ScopedObjectLock& guard, int* closed, int* events);
    // Sends queued rows, oldest first; false when the object was deleted by a callback.
    bool WriteReady(int* events);
    // Closes the socket when it is still the one of generation; collects dropped rows.
    int CloseSocketLocked(std::vector<DroppedRow>* dropped);
    void ReportQueueLength();

    int m_sendQueueLimit = 0;
};
