// The mail server connection: non-blocking socket waits with poll(), verified TLS through OpenSSL.

#include "client/services/alarm/SmtpConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Compared with the whole buffer only when it holds no further complete line. fill() adds at most
// 4096 bytes to a buffer still within the limit, so m_buffer never grows past 65536 + 4096 = 69632
// bytes.
constexpr size_t kMaxReplyBytes = 64 * 1024;
constexpr int kConnectAttempts = 2;
constexpr std::chrono::milliseconds kConnectRetryPause{50};

std::string systemError(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// The reason OpenSSL gives for its last failure, or `fallback`.
std::string tlsError(const char* fallback) {
    // Takes the oldest entry of this thread's OpenSSL error queue and drops the rest, so that a
    // leftover entry is not reported as the reason of a later failure.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return fallback;
    }
    char text[256] = {};
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// Decides two things that must agree: whether resolve() skips the lookup, and whether startTls()
// checks the certificate against an address or a host name.
bool isIpv4Literal(const std::string& host) {
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

// True when `line` (without its line end) is the last line of a reply, with its code.
bool parseReplyLine(const std::string& line, int* code, bool* last) {
    // "250-SIZE" gives 250 and more to come, "250 OK" and a bare "250" give 250 and the end, and
    // "2500" is refused. The three digits checked here also keep std::stoi from throwing. The
    // casts are needed because isdigit is undefined for a negative char.
    if (line.size() < 3 || !isdigit(static_cast<unsigned char>(line[0])) ||
        !isdigit(static_cast<unsigned char>(line[1])) ||
        !isdigit(static_cast<unsigned char>(line[2]))) {
        return false;
    }
    if (line.size() > 3 && line[3] != ' ' && line[3] != '-') {
        return false;
    }
    *code = std::stoi(line.substr(0, 3));
    *last = line.size() == 3 || line[3] == ' ';
    return true;
}

// One name lookup, shared by the waiting dialogue and the thread that runs it: the blocking
// lookup cannot be interrupted, so the dialogue may stop waiting and leave it to finish alone.
struct Lookup {
    std::mutex lock;
    std::string address;  // the first IPv4 address, empty on failure
    std::string error;
    // Lives inside the shared state so that its descriptor stays open until both sides are
    // finished. A signal owned by the waiter could be closed before a late raise(), which would
    // then write to whatever had reused the number.
    CSmtpWaitSignal done;
};

void runLookup(const std::shared_ptr<Lookup>& lookup, const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Blocks for as long as the resolver takes, so it runs before the lock is taken.
    const int result = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    {
        std::lock_guard<std::mutex> guard(lookup->lock);
        if (result != 0 || !found) {
            lookup->error = "cannot resolve " + host + ": " + gai_strerror(result);
        } else {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text,
                      sizeof text);
            lookup->address = text;
        }
    }
    if (found) {
        freeaddrinfo(found);
    }
    // Raised last, after the result is stored and the lock released, so a woken waiter finds the
    // outcome in place.
    lookup->done.raise();
}

}  // namespace

CSmtpWaitSignal::CSmtpWaitSignal(Kind kind) {
    if (kind == Kind::EventFd) {
        // Non-blocking is required, not just convenient: take() reads until a read fails and would
        // hang on a blocking descriptor.
        m_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_writeFd = m_fd;
    }
    int ends[2] = {-1, -1};
    // Reached for Kind::Pipe and also when eventfd() failed, since m_fd is still negative in both
    // cases.
    if (m_fd < 0 && pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_fd = ends[0];
        m_writeFd = ends[1];
    }
    // Without it a stop could not end a wait: the sender's thread would never be joined.
    if (m_fd < 0) {
        qFatal("mail sender: no descriptor for a wait signal: %s", std::strerror(errno));
    }
}

CSmtpWaitSignal::~CSmtpWaitSignal() {
    // An eventfd has one descriptor in both members. Closing it twice could close an unrelated
    // descriptor that another thread opened in between.
    if (m_writeFd != m_fd) {
        ::close(m_writeFd);
    }
    ::close(m_fd);
}

void CSmtpWaitSignal::raise() {
    // A full pipe is raised already: a write that does not fit changes nothing.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_writeFd, &one, sizeof one);
}

// Several raises before one take() count as one. On a pipe, 20 raises leave 160 bytes, read as 64,
// 64 and 32 before the next read finds it empty.
bool CSmtpWaitSignal::take() {
    // An eventfd gives its count in one read; a pipe gives every raise's bytes until empty.
    uint64_t counts[8] = {};
    bool taken = false;
    while (::read(m_fd, counts, sizeof counts) > 0) {
        taken = true;
    }
    return taken;
}

bool CSmtpWaitSignal::raised() const {
    pollfd one{m_fd, POLLIN, 0};
    // A zero time-out makes this a query that returns at once and consumes nothing.
    return poll(&one, 1, 0) > 0;
}

CSmtpConnection::~CSmtpConnection() {
    close();
}

// Returns false so that callers can record the reason and leave in one statement. A success does
// not clear m_error, so error() has a meaning only after a failure.
bool CSmtpConnection::fail(const std::string& what) {
    m_error = what;
    return false;
}

// Runs lookup, connect and TLS handshake in that order, each with its own full time-out, so the
// whole call may last longer than waits.timeout. After a failure the socket and TLS objects may
// still be held; close(), the next open() or the destructor releases them.
bool CSmtpConnection::open(const std::string& host, int port, Security security,
                           const SmtpWaits& waits) {
    close();
    m_waits = waits;
    m_waitEnded = false;
    m_error.clear();
    if (host.empty()) {
        return fail("no server");
    }
    if (port <= 0 || port > 65535) {
        return fail("invalid port " + std::to_string(port));
    }
    std::string address;
    if (!resolve(host, &address)) {
        return false;
    }

    // A refused connection is tried once more; one that timed out or was stopped is not.
    bool connected = false;
    // m_waitEnded tells a refusal from a wait that ran out or was stopped. With a server that
    // refuses both times, the loop connects, pauses 50 ms, connects again and leaves the second
    // refusal in m_error.
    for (int attempt = 0; attempt < kConnectAttempts && !connected && !m_waitEnded; ++attempt) {
        if (attempt > 0 && !pauseBeforeRetry()) {
            break;
        }
        connected = connectOnce(address, port);
    }
    if (!connected) {
        return false;
    }
    return security == Security::Plain || startTls(host);
}

bool CSmtpConnection::pauseBeforeRetry() {
    // poll() ignores a negative descriptor, so without a stop signal this is a plain sleep. The
    // expiry signal is not watched here and stays raised for a later wait.
    pollfd stop{m_waits.stop ? m_waits.stop->fd() : -1, POLLIN, 0};
    if (poll(&stop, 1, static_cast<int>(kConnectRetryPause.count())) > 0) {
        m_waitEnded = true;
        return fail("stopped");
    }
    return true;
}

bool CSmtpConnection::resolve(const std::string& host, std::string* address) {
    if (isIpv4Literal(host)) {
        *address = host;
        return true;
    }
    auto lookup = std::make_shared<Lookup>();
    // The thread gets its own copies of the shared pointer and the host name, because it may
    // outlive this call and even the connection.
    std::thread([lookup, host] { runLookup(lookup, host); }).detach();
    m_deadline = std::chrono::steady_clock::now() + m_waits.timeout;
    if (!waitFor(POLLIN, lookup->done.fd())) {
        return false;  // the lookup finishes on its own and frees what it shares
    }
    std::lock_guard<std::mutex> guard(lookup->lock);
    *address = lookup->address;
    return !address->empty() || fail(lookup->error);
}

bool CSmtpConnection::connectOnce(const std::string& address, int port) {
    // Releases the socket of a refused first attempt before a new one is made.
    close();
    // The non-blocking socket lets calls that cannot proceed return at once, so that the waiting
    // happens in waitFor(), where the stop and the deadline are seen.
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        return fail(systemError("socket", errno));
    }
    const int on = 1;
    // Sends short command lines immediately instead of holding them back to be merged with later
    // data.
    setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &peer.sin_addr);
    m_deadline = std::chrono::steady_clock::now() + m_waits.timeout;
    if (m_waits.connects) {
        m_waits.connects->fetch_add(1);
    }
    if (::connect(m_socket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        if (errno != EINPROGRESS) {
            return fail(systemError("connect", errno));
        }
        // Becoming writable only means that the attempt has ended. SO_ERROR then tells whether it
        // succeeded, so leaving out that check would take a refused connection for an open one.
        if (!waitFor(POLLOUT)) {
            return false;
        }
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            return fail(systemError("connect", error));
        }
    }
    return true;
}

bool CSmtpConnection::startTls(const std::string& host) {
    ERR_clear_error();
    m_context = SSL_CTX_new(TLS_client_method());
    if (!m_context) {
        return fail(tlsError("no TLS context"));
    }
    SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
    // With this mode a client handshake fails when the certificate does not verify. The name or
    // address set below is part of that verification.
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_mode(m_context, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_set_default_verify_paths(m_context) != 1) {
        return fail(tlsError("no trusted certificates"));
    }
    m_session = SSL_new(m_context);
    // The session borrows the socket and does not own it: SSL_free() leaves it open, and close()
    // closes it separately.
    if (!m_session || SSL_set_fd(m_session, m_socket) != 1) {
        return fail(tlsError("no TLS session"));
    }
    if (isIpv4Literal(host)) {
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_session), host.c_str()) != 1) {
            return fail(tlsError("cannot check the address"));
        }
    } else {
        // A certificate for "*.example.org" can still match, but one for "mail*.example.org"
        // cannot. The name is set twice below: once for the certificate check, once to tell the
        // server which host is wanted.
        SSL_set_hostflags(m_session, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (SSL_set1_host(m_session, host.c_str()) != 1 ||
            SSL_set_tlsext_host_name(m_session, host.c_str()) != 1) {
            return fail(tlsError("cannot check the host name"));
        }
    }
    // One deadline covers the whole handshake, however many round trips it needs.
    m_deadline = std::chrono::steady_clock::now() + m_waits.timeout;
    for (;;) {
        const int result = SSL_connect(m_session);
        if (result == 1) {
            break;
        }
        const int error = SSL_get_error(m_session, result);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            if (!waitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT)) {
                return false;
            }
            continue;
        }
        // The handshake failed: the session is unusable and must not be shut down.
        m_tlsBroken = true;
        // Read before the error queue is used, because the verification result names the
        // certificate's problem more precisely than the general handshake error.
        const long verify = SSL_get_verify_result(m_session);
        if (verify != X509_V_OK) {
            ERR_clear_error();
            return fail(std::string("certificate refused: ") +
                        X509_verify_cert_error_string(verify));
        }
        return fail(tlsError("TLS handshake failed"));
    }
    // The handshake verifies; a session without a verified certificate is still refused.
    X509* certificate = SSL_get1_peer_certificate(m_session);
    // The certificate must be tested as well: the verification result is also X509_V_OK when the
    // peer presented none.
    const bool verified = certificate && SSL_get_verify_result(m_session) == X509_V_OK;
    X509_free(certificate);
    return verified || fail("certificate not verified");
}

// Works against m_deadline, which the caller sets beforehand, so several waits in one operation
// share one time limit. True means only that the descriptor has an event, errors and hang-ups
// included; the caller's next call on it finds out which.
bool CSmtpConnection::waitFor(short events, int fd) {
    for (;;) {
        // Computed anew in each round, so interrupted polls do not lengthen the wait. Less than
        // one millisecond left truncates to 0 and counts as timed out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            m_deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            m_waitEnded = true;
            return fail("timed out");
        }
        // Signals that were not given become -1, which poll() skips and reports with no events.
        pollfd waited[3] = {{fd >= 0 ? fd : m_socket, events, 0},
                            {m_waits.stop ? m_waits.stop->fd() : -1, POLLIN, 0},
                            {m_waits.expiry ? m_waits.expiry->fd() : -1, POLLIN, 0}};
        const int ready = poll(waited, 3, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            return fail(systemError("poll", errno));
        }
        if (ready <= 0) {
            continue;
        }
        // Checked before the socket, so a stop wins even when data is ready. It is not taken, and
        // so ends later waits too.
        if (waited[1].revents != 0) {
            m_waitEnded = true;
            return fail("stopped");
        }
        // Taking the signal lets it end just this wait. If it was already lowered elsewhere,
        // take() is false and the wait goes on.
        if (waited[2].revents != 0 && m_waits.expiry->take()) {
            m_waitEnded = true;
            return fail("timed out");
        }
        if (waited[0].revents != 0) {
            return true;
        }
    }
}

bool CSmtpConnection::tlsFailed(int error, const char* what) {
    if (error == SSL_ERROR_SSL || error == SSL_ERROR_SYSCALL) {
        m_tlsBroken = true;
    }
    return fail(tlsError(what));
}

// The deadline covers all the bytes together, not each part. An empty string succeeds without
// writing.
bool CSmtpConnection::send(const std::string& bytes) {
    if (m_socket < 0) {
        return fail("not connected");
    }
    m_deadline = std::chrono::steady_clock::now() + m_waits.timeout;
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        if (m_session) {
            // SSL_write() takes an int length, hence pieces of at most 1 MiB. After a wait, `done`
            // is unchanged and the same bytes and length are offered again, as OpenSSL requires of
            // a repeated write.
            const int chunk = static_cast<int>(std::min<size_t>(left, 1 << 20));
            const int written = SSL_write(m_session, bytes.data() + done, chunk);
            if (written > 0) {
                done += static_cast<size_t>(written);
                continue;
            }
            const int error = SSL_get_error(m_session, written);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                return tlsFailed(error, "TLS write failed");
            }
            // TLS may have to read before it can write, so the direction to wait for comes from
            // OpenSSL.
            if (!waitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT)) {
                return false;
            }
            continue;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the process. A partial write moves `done`, and the loop sends the
        // rest.
        const ssize_t written = ::send(m_socket, bytes.data() + done, left, MSG_NOSIGNAL);
        if (written > 0) {
            done += static_cast<size_t>(written);
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(POLLOUT)) {
                return false;
            }
        } else if (written < 0 && errno != EINTR) {
            return fail(systemError("send", errno));
        }
    }
    return true;
}

// Reads first and waits only when nothing is there. With TLS this order matters: OpenSSL may
// already hold decrypted bytes that poll() cannot see on the socket. The deadline is
// readReply()'s, so a server sending byte by byte cannot extend it.
bool CSmtpConnection::fill() {
    char chunk[4096];
    for (;;) {
        if (m_session) {
            const int got = SSL_read(m_session, chunk, sizeof chunk);
            if (got > 0) {
                m_buffer.append(chunk, static_cast<size_t>(got));
                return true;
            }
            const int error = SSL_get_error(m_session, got);
            // The server ended TLS properly with its closing alert, so the session is not marked
            // broken.
            if (error == SSL_ERROR_ZERO_RETURN) {
                return fail("connection closed by the server");
            }
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                return tlsFailed(error, "TLS read failed");
            }
            if (!waitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT)) {
                return false;
            }
            continue;
        }
        const ssize_t got = ::recv(m_socket, chunk, sizeof chunk, 0);
        if (got > 0) {
            m_buffer.append(chunk, static_cast<size_t>(got));
            return true;
        }
        if (got == 0) {
            return fail("connection closed by the server");
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(POLLIN)) {
                return false;
            }
        } else if (errno != EINTR) {
            return fail(systemError("recv", errno));
        }
    }
}

// Examines the buffer line by line and calls fill() when no complete line is left. For "250-a",
// "250 b" the first line moves `start` on and the second ends the reply, whose text holds both. On
// failure the code stays 0.
CSmtpConnection::Reply CSmtpConnection::readReply() {
    Reply reply;
    if (m_socket < 0) {
        fail("not connected");
        return reply;
    }
    m_deadline = std::chrono::steady_clock::now() + m_waits.timeout;
    int code = 0;
    size_t start = 0;  // start of the first line not yet examined
    for (;;) {
        const size_t end = m_buffer.find('\n', start);
        if (end == std::string::npos) {
            if (m_buffer.size() > kMaxReplyBytes) {
                fail("reply too long");
                return reply;
            }
            if (!fill()) {
                return reply;
            }
            continue;
        }
        std::string line = m_buffer.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        int lineCode = 0;
        bool last = false;
        if (!parseReplyLine(line, &lineCode, &last) || (code != 0 && lineCode != code)) {
            // Drops everything up to and including the bad line; bytes after it stay in the
            // buffer.
            m_buffer.erase(0, end + 1);
            fail("malformed reply: " + line);
            return reply;
        }
        code = lineCode;
        start = end + 1;
        if (last) {
            reply.text = m_buffer.substr(0, start);
            while (!reply.text.empty() &&
                   (reply.text.back() == '\n' || reply.text.back() == '\r')) {
                reply.text.pop_back();
            }
            reply.code = code;
            // Removes just this reply, so anything received behind it is kept for the next call.
            m_buffer.erase(0, start);
            return reply;
        }
    }
}

// The session goes before the socket because its closing alert is still sent through it. m_error
// is left alone, so the reason for a failure can be read after closing.
void CSmtpConnection::close() {
    if (m_session) {
        // After a fatal error the session may not send its closing alert.
        if (!m_tlsBroken && SSL_is_init_finished(m_session)) {
            SSL_shutdown(m_session);
        }
        ERR_clear_error();
        SSL_free(m_session);
        m_session = nullptr;
    }
    // Reset for the next session, which open() may start on this same object.
    m_tlsBroken = false;
    if (m_context) {
        SSL_CTX_free(m_context);
        m_context = nullptr;
    }
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    // Bytes left from the old connection must not be read as the next server's greeting.
    m_buffer.clear();
}

// Asks the socket which local address the connection uses; the loopback address stands in when
// there is no socket or the query fails. The mail dialogue passes the result to helloName() as the
// substitute for an unsuitable host name.
std::string CSmtpConnection::localAddressLiteral() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    char text[INET_ADDRSTRLEN] = "127.0.0.1";
    if (m_socket >= 0 && getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    }
    return std::string("[") + text + "]";
}
