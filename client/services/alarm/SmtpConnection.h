#pragma once
// One client connection to a mail server: TCP with time-outs, optionally inside verified TLS.

#include <chrono>
#include <string>

struct ssl_ctx_st;
struct ssl_st;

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

    // Resolves the host (first IPv4 address), connects (at most twice, 50 ms apart) and, for
    // Tls, runs the verified handshake. False with error() set on any failure.
    bool open(const std::string& host, int port, Security security,
              std::chrono::milliseconds timeout);
    // Writes all of `bytes` before the time-out. False with error() set otherwise.
    bool send(const std::string& bytes);
    // Reads one whole reply, every line of a multi-line one. A reply whose lines disagree on
    // their code, that does not arrive before the time-out, or that exceeds 64 KiB gives
    // code 0 and sets error().
    Reply readReply();
    // Shuts TLS down (without waiting for the peer's answer) and closes the socket. Idempotent.
    void close();

    // The local address of the connection as an SMTP address literal ("[192.0.2.1]").
    std::string localAddressLiteral() const;
    // What went wrong last, for the operator: never holds anything that was sent.
    const std::string& error() const { return m_error; }

private:
    bool connectOnce(const std::string& address, int port);
    bool startTls(const std::string& host);
    // Waits for the socket to become readable or writable before the deadline.
    bool waitFor(short events);
    // Reads some bytes into m_buffer; false on time-out, error or end of stream.
    bool fill();
    bool fail(const std::string& what);

    int m_socket = -1;
    ssl_ctx_st* m_context = nullptr;
    ssl_st* m_session = nullptr;
    std::chrono::milliseconds m_timeout{30000};
    std::chrono::steady_clock::time_point m_deadline;
    std::string m_buffer;  // received and not yet consumed
    std::string m_error;
};
