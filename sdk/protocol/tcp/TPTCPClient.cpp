// The TCP client: non-blocking connect, queued sends, and one Poll pass of reads and writes.
// It runs past 60 lines: Connect drops the old connection's queued rows, resolves, connects
// without blocking and waits without the lock, as one sequence the senders' threads depend on.

#include "sdk/protocol/tcp/TPTCPClient.h"
#include "sdk/protocol/base/SdkLog.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// EINTR counts as "try again" because a signal cut the call short before any data moved, so the
// connection itself is still good.
bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

TPTCPClient::TPTCPClient(CNewMutex* lock, ITPListener* listener, int engineId)
    : ITPObject(lock, listener, engineId) {}

TPTCPClient::~TPTCPClient() {
    std::vector<DroppedRow> unreported;
    ScopedObjectLock guard(m_lock);
    CloseSocketLocked(&unreported);
}

// Closes whatever socket is current; a caller that gave up the lock must compare m_generation
// first. Rows are dropped even when there was no socket. Nothing is reported here: the caller
// passes the collected rows to ReportDropped once the lock is released.
int TPTCPClient::CloseSocketLocked(std::vector<DroppedRow>* dropped) {
    int result = 0;
    const int socket = m_socket.exchange(-1);
    if (socket >= 0) {
        result = ::close(socket);
        // The counter changes on each open and close, because the system may give a new socket the
        // same descriptor number and comparing numbers would miss a reconnect.
        ++m_generation;
    }
    DropQueuedRows(dropped);
    return result;
}

int TPTCPClient::Close() {
    std::vector<DroppedRow> dropped;
    int result;
    {
        ScopedObjectLock guard(m_lock);
        result = CloseSocketLocked(&dropped);
    }
    ReportDropped(dropped);
    return result;
}

int TPTCPClient::Connect(const char* ip, int port) {
    std::vector<DroppedRow> dropped;
    int result = -1;
    {
        ScopedObjectLock guard(m_lock);
        in_addr remote{};
        // Checked before anything is stored, so a bad address or port leaves an existing
        // connection and its queue as they were.
        if (ip == nullptr || inet_pton(AF_INET, ip, &remote) != 1 || !IsTcpPort(port)) {
            return -1;
        }
        m_remoteAddress = remote.s_addr;
        m_remotePort = htons(static_cast<uint16_t>(port));
        int socket = m_socket.load();
        // An open socket is used again. If it is already connected, connect fails with EISCONN,
        // the wait below finds it writable and the same socket is returned.
        if (socket < 0) {
            socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (socket < 0) {
                return -1;
            }
            m_socket.store(socket);
            ++m_generation;
        }
        const int flags = ::fcntl(socket, F_GETFL, 0);
        if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) {
            return -103;
        }
        if (m_noDelay == 1) {
            const int on = 1;
            if (::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0) {
                sdklog::Line("error setsockopt nodelay");
            }
        }
        if (m_socketRecvBufferSize > 0) {
            ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &m_socketRecvBufferSize, sizeof(int));
        }
        // A size of 0 leaves the system's own buffer size in place.
        if (m_socketSendBufferSize > 0) {
            ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &m_socketSendBufferSize, sizeof(int));
        }
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_addr.s_addr = m_remoteAddress;
        peer.sin_port = m_remotePort;
        if (::connect(socket, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) == 0) {
            return socket;
        }
        if (errno == EINPROGRESS || errno == EALREADY || errno == EISCONN) {
            pollfd p{socket, POLLOUT, 0};
            const timespec timeout = PollTimeout();
            int error = 0;
            socklen_t length = sizeof(error);
            // Other threads may queue rows meanwhile: the wait does not hold the lock.
            const uint64_t generation = m_generation;
            guard.Unlock();
            const int ready = ::ppoll(&p, 1, &timeout, nullptr);
            guard.Relock();
            // The socket number is stale now and may already belong to a newer connection, so it
            // is neither returned nor closed here.
            if (m_generation != generation) {
                return -1;  // closed meanwhile
            }
            // A refused connection also makes the socket writable, so POLLOUT alone proves only
            // that the attempt ended; SO_ERROR tells success (0) from failure.
            if (ready > 0 && (p.revents & POLLOUT) != 0 &&
                ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
                return socket;
            }
        }
        CloseSocketLocked(&dropped);
    }
    ReportDropped(dropped);
    return result;
}

int TPTCPClient::Send(int messageId, const char* data, int length) {
    if (length < 0 || (data == nullptr && length > 0)) {
        return -1;
    }
    ScopedObjectLock guard(m_lock);
    // With a limit of 2, the third Send is refused while two rows wait; a limit below 1 turns the
    // check off.
    if (m_sendQueueLimit >= 1 && m_queue.size() >= static_cast<size_t>(m_sendQueueLimit)) {
        return -1;
    }
    DataRow* row = m_pool.Get();
    if (row == nullptr) {
        return -1;
    }
    // This reference belongs to the queue; WriteReady gives it back once the row is fully sent.
    row->AddRef();
    row->id = messageId;
    row->cursor = data;
    row->remainingLength = length;
    row->socket = m_socket.load();
    row->sequence = ++m_sendSequence;
    m_queue.push_back(row);
    return static_cast<int>(row->sequence);
}

int TPTCPClient::SendRaw(int, const char* data, int length) {
    if (data == nullptr || length <= 0) {
        return 0;
    }
    const int socket = m_socket.load();
    if (socket < 0) {
        sdklog::Line("socket invalid\n");
        return -1;
    }
    const ssize_t sent = ::send(socket, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    return sent < 0 ? -1 : static_cast<int>(sent);
}

int TPTCPClient::SetSendQueueLimit(int limit) {
    ScopedObjectLock guard(m_lock);
    m_sendQueueLimit = limit;
    return 0;
}

// Expects the lock held. After onData it is still held, but on the close path it has been released
// by the time this returns.
bool TPTCPClient::ReadReady(ScopedObjectLock& guard, int* closed, int* events) {
    const int socket = m_socket.load();
    const ssize_t received = ::recv(socket, m_recvBuffer, static_cast<size_t>(m_recvSize), 0);
    if (received < 0 && WouldBlock(errno)) {
        return true;
    }
    // The token is taken before any callback and outlives the object, so it can still be asked
    // after a listener has deleted the client.
    const auto alive = AliveToken();
    ++*events;
    if (received > 0) {
        if (m_listener != nullptr) {
            m_listener->onData(m_engineId, socket, m_recvBuffer, static_cast<int>(received));
        }
        return alive->load();
    }
    // The peer closed or receiving failed.
    *closed = 1;
    const uint64_t generation = m_generation;
    // onClose runs without the lock, so by the time it returns the socket may have been closed or
    // replaced; the generation saved above shows that.
    guard.Unlock();
    if (m_listener != nullptr) {
        m_listener->onClose(m_engineId, socket);
        if (!alive->load()) {
            return false;
        }
    }
    std::vector<DroppedRow> dropped;
    guard.Relock();
    if (m_generation == generation) {  // not closed or reconnected by the listener
        CloseSocketLocked(&dropped);
    }
    guard.Unlock();
    ReportDropped(dropped);
    return alive->load();
}

bool TPTCPClient::WriteReady(int* events) {
    const auto alive = AliveToken();
    const uint64_t generation = m_generation;
    // Counting the rows up front bounds the pass: rows that a listener queues from onSendResult
    // wait for the next Poll.
    const size_t rows = m_queue.size();
    for (size_t handled = 0; handled < rows && !m_queue.empty(); ++handled) {
        DataRow* row = m_queue.front();
        const int sent = SendRaw(0, row->cursor, row->remainingLength);
        ++*events;
        if (sent < 0) {
            return true;  // would block or failed: the row stays first
        }
        // Copied first, because the row must not be read after Release.
        const int id = row->id;
        const int sequence = static_cast<int>(row->sequence);
        // A row of length 0 ends here too: SendRaw returns 0 and 0 >= 0, so it is reported as
        // finished.
        if (sent >= row->remainingLength) {
            m_queue.pop_front();
            row->Release();
            if (m_listener != nullptr) {
                m_listener->onSendResult(m_engineId, id, sequence, 0);
            }
        } else {
            // Moved on before the callback, which may close the client and release the row. If 600
            // of 1000 bytes went out, 400 remain, the cursor advances by 600 and the listener is
            // told 600; the row stays first for the next pass.
            row->remainingLength -= sent;
            row->cursor += sent;
            const int answer = m_listener != nullptr
                                   ? m_listener->onSendResult(m_engineId, id, sequence, sent)
                                   : 0;
            // An answer of 1 abandons the rest of this row and all rows behind it, while the
            // socket stays open.
            if (alive->load() && answer == 1) {
                std::vector<DroppedRow> dropped;
                DropQueuedRows(&dropped);
                ReportDropped(dropped);
            }
            return alive->load();
        }
        if (!alive->load() || m_generation != generation) {
            return alive->load();
        }
    }
    return true;
}

void TPTCPClient::ReportQueueLength() {
    const int length = static_cast<int>(m_queue.size());
    // With a step of 10 and a last report of 0, a length of 10 is silent and 11 is reported; after
    // that the next report comes at 22 or more, or at 0.
    if (m_queueReportStep > 0 && std::abs(length - m_lastReportedQueue) > m_queueReportStep) {
        m_lastReportedQueue = length;
        if (m_listener != nullptr) {
            m_listener->onSendQueue(m_engineId, 0, 0, length);
        }
    }
}

int TPTCPClient::HandleEvents(short revents, ScopedObjectLock& guard, int* closed) {
    int events = 0;
    const uint64_t generation = m_generation;
    if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        if (!ReadReady(guard, closed, &events)) {
            return -1;
        }
        if (*closed) {
            return events;
        }
    }
    // onData may have closed or reconnected the client, and then POLLOUT describes the old socket,
    // so writing is skipped.
    if ((revents & POLLOUT) != 0 && m_generation == generation && !WriteReady(&events)) {
        return -1;
    }
    return events;
}

int TPTCPClient::Poll() {
    const auto alive = AliveToken();
    int result = 1;
    {
        ScopedObjectLock guard(m_lock);
        const int socket = m_socket.load();
        if (socket < 0) {
            guard.Unlock();
            CheckTimers();
            return -1;
        }
        // POLLOUT is asked for only with rows waiting; an idle connection is nearly always
        // writable and would end every wait at once.
        pollfd p{socket, static_cast<short>(POLLIN | (m_queue.empty() ? 0 : POLLOUT)), 0};
        const timespec timeout = PollTimeout();
        const int ready = ::ppoll(&p, 1, &timeout, nullptr);
        // A wait interrupted by a signal keeps the result 1, as if nothing had been ready.
        if (ready < 0 && errno != EINTR) {
            sdklog::Line("client select error\n");
            result = -1;
        } else if (ready > 0) {
            result = 0;
            int closed = 0;
            if (HandleEvents(p.revents, guard, &closed) < 0) {
                return 0;  // a callback deleted the client
            }
            // ReadReady has already released the lock here, so the timers can run, and the queue
            // report, which reads the queue under the lock, is passed over.
            if (closed) {
                CheckTimers();
                return 0;
            }
        }
        ReportQueueLength();
    }
    // Asked again because onSendQueue may have deleted the client.
    if (alive->load()) {
        CheckTimers();
    }
    return result;
}
