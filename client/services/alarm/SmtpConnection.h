#pragma once
// One client connection to a mail server: TCP with time-outs, optionally inside verified TLS.

#include <atomic>
#include <chrono>
#include <string>

struct ssl_ctx_st;
struct ssl_st;

// A signal that ends waits of a mail dialogue from another thread: an eventfd that the
// connection polls beside its socket, or a pipe where no eventfd can be made (the process ends
// with a message when neither can). Thread-safe; not copyable.
class CSmtpWaitSignal {
public:
    enum class Kind { EventFd, Pipe };

    CSmtpWaitSignal() : CSmtpWaitSignal(Kind::EventFd) {}
    // A signal of the kind asked for; an eventfd falls back to a pipe.
    explicit CSmtpWaitSignal(Kind kind);
    ~CSmtpWaitSignal();
    CSmtpWaitSignal(const CSmtpWaitSignal&) = delete;
    CSmtpWaitSignal& operator=(const CSmtpWaitSignal&) = delete;

    // Raises the signal; it stays raised until take().
    void raise();
    // Lowers the signal; true when it was raised.
    bool take();
    // Whether it is raised, leaving it so.
    bool raised() const;
    // The descriptor to poll for reading: readable while raised.
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    int m_writeFd = -1;  // the same as m_fd for an eventfd; a pipe's other end
};

// How long each wait of a dialogue may last, and what ends waits sooner. `stop` (raised once,
// never taken) ends every wait from then on; `expiry` ends the one wait that sees it, as if its
// time-out had passed, so that a test decides when a silent server has waited long enough.
// `connects`, when given, counts every TCP connect started, a retry included, so that a test
// sees how often a server that cannot be reached was tried. Any may be null; each outlives the
// connection that uses it.
struct SmtpWaits {
    std::chrono::milliseconds timeout{30000};
    CSmtpWaitSignal* stop = nullptr;
    CSmtpWaitSignal* expiry = nullptr;
    std::atomic<int>* connects = nullptr;
};

// A connection to an SMTP server, plain or with TLS from the first byte. Every wait (connect,
// handshake, each write and each reply) ends after the time-out given to open(). With TLS the
// server's certificate must chain to the system's trusted roots (OpenSSL's default verify
// paths, which SSL_CERT_FILE and SSL_CERT_DIR override) and name the host that was asked for;
// an unverified peer is never talked to. Used by one thread at a time; not copyable.
class CSmtpConnection {
public:
    enum class Security { Plain, Tls };

    // One server reply: its three-digit code (0 when unreadable) and its whole text, every line
    // of a multi-line reply included, without the last line end.
    struct Reply {
        int code = 0;
        std::string text;
    };

    CSmtpConnection() = default;
    ~CSmtpConnection();
    CSmtpConnection(const CSmtpConnection&) = delete;
    CSmtpConnection& operator=(const CSmtpConnection&) = delete;

    // Resolves the host (first IPv4 address; the lookup too ends with the waits), connects (at
    // most twice, 50 ms apart) and, for Tls, runs the verified handshake. False with error()
    // set on any failure.
    bool open(const std::string& host, int port, Security security, const SmtpWaits& waits);
    // Writes all of `bytes` before the time-out. False with error() set otherwise.
    bool send(const std::string& bytes);
    // Reads one whole reply, every line of a multi-line one. A reply whose lines disagree on
    // their code, that does not arrive before the time-out, or that exceeds 64 KiB gives
    // code 0 and sets error().
    Reply readReply();
    // Shuts TLS down (unless it failed fatally; without waiting for the answer) and closes the
    // socket. Idempotent.
    void close();

    // The local address of the connection as an SMTP address literal ("[192.0.2.1]").
    std::string localAddressLiteral() const;
    // What went wrong last, for the operator: never holds anything that was sent.
    const std::string& error() const { return m_error; }

private:
    bool resolve(const std::string& host, std::string* address);
    bool connectOnce(const std::string& address, int port);
    // The pause between two connects; false when the stop came during it.
    bool pauseBeforeRetry();
    bool startTls(const std::string& host);
    // Waits for `fd` (the socket when -1) to become readable or writable before the deadline,
    // the stop or the expiry.
    bool waitFor(short events, int fd = -1);
    // Notes a TLS error after which the session must not be shut down, and fails with it.
    bool tlsFailed(int error, const char* what);
    // Reads some bytes into m_buffer; false on time-out, error or end of stream.
    bool fill();
    bool fail(const std::string& what);

    int m_socket = -1;
    ssl_ctx_st* m_context = nullptr;
    ssl_st* m_session = nullptr;
    SmtpWaits m_waits;
    bool m_tlsBroken = false;  // a fatal TLS error: no shutdown may be sent
    bool m_waitEnded = false;  // a wait timed out or was stopped since open()
    std::chrono::steady_clock::time_point m_deadline;
    std::string m_buffer;  // received and not yet consumed
    std::string m_error;
};
