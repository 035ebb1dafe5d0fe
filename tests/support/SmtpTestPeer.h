#pragma once
// An in-process scripted SMTP server for tests: plain or implicit TLS.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/MailCertificates.h"
#include "tests/support/ReceivedMail.h"

namespace sendral::test {

// Serves SMTP on 127.0.0.1 (a free port) on a thread of its own, one connection at a time:
// greeting, EHLO/HELO, AUTH LOGIN for one account, MAIL, RCPT, DATA (dot-stuffing undone),
// RSET, NOOP, QUIT and, when offered, STARTTLS. It records every command line of every
// connection and every accepted message. Options script what real servers rarely do: another
// greeting, a refused EHLO, replies written in pieces, silence, a closed door.
//
// It serves the scripted cases that real servers never show; tests of ordinary dialogues use
// the real server of SmtpPeerProcess.h. With TLS it uses the test certificates of
// MailCertificates.h, whose authority this process trusts. The destructor stops the thread,
// ending any open connection.
class SmtpTestPeer {
public:
    enum class Transport { Plain, ImplicitTls };
    using Certificate = ServerCertificate;

    struct Options {
        Transport transport = Transport::Plain;
        Certificate certificate = Certificate::ForLocalhost;
        std::string user = "alarm@example.test";
        std::string password = "p4ss-w0rd";
        std::string greeting = "220 peer.test ESMTP ready";
        bool refuseEhlo = false;      // EHLO answered 502 (HELO still works)
        bool offerStartTls = false;   // EHLO lists STARTTLS (plain transport only)
        bool splitReplies = false;    // every reply written in several pieces
        bool closeAtOnce = false;     // each connection closed at once, before any greeting
        std::string refusedReceiver;  // RCPT TO of this address answered 550
        std::string refusedContent;   // a message holding this text answered 554
        std::string silentAt;         // no reply from this command verb on ("GREETING": none)
    };

    // One accepted message as the peer received it.
    struct Message {
        std::string login;  // the account that authenticated
        std::string from;   // MAIL FROM address
        std::vector<std::string> recipients;
        std::string content;  // the data with dot-stuffing undone, CRLF line ends kept
    };

    // One connection: whether TLS was set up and every command line received, in order.
    struct Session {
        bool tls = false;
        std::vector<std::string> commands;
    };

    explicit SmtpTestPeer(Options options);
    ~SmtpTestPeer();
    SmtpTestPeer(const SmtpTestPeer&) = delete;
    SmtpTestPeer& operator=(const SmtpTestPeer&) = delete;

    int port() const { return m_port; }
    std::vector<Message> messages() const;
    std::vector<Session> sessions() const;

    // Waits (shared limit) until `condition` holds over the messages and sessions so far.
    bool waitFor(const std::function<bool(const std::vector<Message>&,
                                          const std::vector<Session>&)>& condition) const;

private:
    struct Link;
    void serve();
    void converse(Link& link);

    Options m_options;
    int m_listen = -1;
    int m_port = 0;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<Message> m_messages;
    std::vector<Session> m_sessions;
    int m_client = -1;  // the open connection, shut down by the destructor
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace sendral::test
