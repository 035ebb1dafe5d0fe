#pragma once
// An in-process SMTP server for tests: plain or implicit TLS, with throwaway certificates.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sendral::test {

// Serves SMTP on 127.0.0.1 (a free port) on a thread of its own, one connection at a time:
// greeting, EHLO/HELO, AUTH LOGIN for one account, MAIL, RCPT, DATA (dot-stuffing undone),
// RSET, NOOP, QUIT and, when offered, STARTTLS. It records every command line of every
// connection and every accepted message. Options script what real servers rarely do: another
// greeting, a refused EHLO, replies written in pieces, silence, a closed door.
//
// Certificates are made when first needed, in memory, by OpenSSL: a test authority that
// SmtpTestPeer::trustTestAuthority() hands to OpenSSL's default verify paths (SSL_CERT_FILE, a
// file in a private temporary folder), and a second authority that nobody trusts. No key
// touches the source tree. The destructor stops the thread, ending any open connection.
class SmtpTestPeer {
public:
    enum class Transport { Plain, ImplicitTls };
    enum class Certificate {
        ForLocalhost,          // names localhost and 127.0.0.1, from the trusted authority
        ForAnotherName,        // names only "mail.elsewhere.test", from the trusted authority
        FromUnknownAuthority,  // names localhost and 127.0.0.1, from an untrusted authority
    };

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

    // Points OpenSSL's default verify paths of this process at the test authority. Call before
    // any thread of the test verifies a peer.
    static void trustTestAuthority();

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

// Splits a received message's content into its header lines (unfolded) and its body.
struct ReceivedParts {
    std::vector<std::string> headers;  // "Name: value", in order
    std::string body;
    // The value of the first header of that name (case-insensitive), or "" with *found false.
    std::string header(const std::string& name, bool* found = nullptr) const;
    int count(const std::string& name) const;
};
ReceivedParts SplitMessage(const std::string& content);

}  // namespace sendral::test
