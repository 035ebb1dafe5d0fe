#pragma once
// A real SMTP server for the mail tests: tests/support/smtp_peer.py run as a child process.

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/MailCertificates.h"
#include "tests/support/ReceivedMail.h"

namespace sendral::test {

// Starts smtp_peer.py (aiosmtpd) under Debian's own python3 on 127.0.0.1 and a free port, plain
// or with TLS from the first byte on one of the test certificates (MailCertificates.h), with one
// account, and reads what the server reports: each connection with its command lines, each
// login, each accepted message byte for byte. The constructor returns once the server listens;
// the destructor ends the process. Accessors may be called from any thread.
class SmtpPeerProcess {
public:
    enum class Mode { Plain, ImplicitTls };
    using Certificate = ServerCertificate;

    struct Options {
        Mode mode = Mode::Plain;
        Certificate certificate = Certificate::ForLocalhost;
        std::string user = "alarm@example.test";
        std::string password = "p4ss-w0rd";
        std::string refusedReceiver;  // RCPT TO of this address answered 550
        std::string refusedContent;   // a message holding this text answered 554 after its data
        // false: EHLO does not list 8BITMIME, and MAIL with BODY=8BITMIME or a message holding
        // an 8-bit byte is refused
        bool offer8BitMime = true;
    };

    // One accepted message as the server received it.
    struct Message {
        std::string login;  // the account that logged in
        std::string from;   // MAIL FROM address
        std::vector<std::string> recipients;
        std::string content;  // the data with dot-stuffing undone, CRLF line ends kept
    };

    // One login attempt: the name given and whether the server took it.
    struct Login {
        std::string name;
        bool accepted = false;
    };

    // One connection that reached the server (a refused TLS handshake never does): whether it
    // is TLS, and every command line in order (the AUTH LOGIN exchange shows as "AUTH LOGIN").
    struct Session {
        bool tls = false;
        std::vector<std::string> commands;
    };

    explicit SmtpPeerProcess(Options options);
    ~SmtpPeerProcess();
    SmtpPeerProcess(const SmtpPeerProcess&) = delete;
    SmtpPeerProcess& operator=(const SmtpPeerProcess&) = delete;

    int port() const { return m_port; }
    const Options& options() const { return m_options; }
    std::vector<Message> messages() const;
    std::vector<Login> logins() const;
    std::vector<Session> sessions() const;

    // Waits (shared limit) until `condition` holds over what the server has reported so far.
    bool waitFor(const std::function<bool(const std::vector<Message>&,
                                          const std::vector<Session>&)>& condition) const;

private:
    // Ends the server and joins the reader. Idempotent.
    void stop();
    void readReports();
    void take(const std::string& line);

    Options m_options;
    int m_port = 0;
    pid_t m_child = -1;
    int m_input = -1;    // the child's stdin: closing it ends the server
    int m_reports = -1;  // the child's stdout
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    bool m_ended = false;  // the child's stdout has closed
    std::vector<Message> m_messages;
    std::vector<Login> m_logins;
    std::vector<Session> m_sessions;
    std::thread m_reader;
};

}  // namespace sendral::test
