// The in-process SMTP test server: its TLS, its accept thread and its scripted dialogue.

#include "tests/support/SmtpTestPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <mutex>
#include <stdexcept>

#include "tests/support/MailCertificates.h"
#include "tests/support/WaitUntil.h"

namespace sendral::test {

namespace {

// Runs a small scripted SMTP server on loopback, so that a mail client can be driven through
// replies fixed in advance. The constructor binds the socket and starts one thread; serve()
// accepts connections one after another and converse() walks each through the dialogue, reading
// and writing through Link, which hides whether TLS is on. What the client sends lands in
// m_sessions and m_messages under m_lock, and m_changed wakes waitFor() after each change. The
// destructor shuts the sockets down to unblock that thread before joining it.
std::string decodeBase64(const std::string& text) {
    std::string out(text.size(), '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0) {
        return {};
    }
    // EVP_DecodeBlock counts padding as decoded zero bytes, so they are cut off here: "YWI=" gives
    // length 3 with one '=', leaving the two bytes "ab".
    int padding = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) {
        ++padding;
    }
    out.resize(static_cast<size_t>(std::max(0, length - padding)));
    return out;
}

std::string upper(std::string text) {
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char above 127 may be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The address inside the angle brackets of "MAIL FROM:<a>" or "RCPT TO:<a>".
std::string bracketed(const std::string& line) {
    // Parameters after the bracket are ignored: "MAIL FROM:<a@b> SIZE=10" gives "a@b". A line
    // without a proper pair gives an empty string, the same as "<>".
    const size_t open = line.find('<');
    const size_t close = line.rfind('>');
    return open == std::string::npos || close == std::string::npos || close < open
               ? std::string()
               : line.substr(open + 1, close - open - 1);
}

}  // namespace

// One accepted connection: its socket, its TLS session once set up, and unread bytes.
struct SmtpTestPeer::Link {
    // Borrowed, not owned: the destructor frees the TLS objects, and serve() closes the socket
    // once the Link is gone.
    int fd = -1;
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    // Bytes received beyond the last line handed out; they wait here for the next readLine().
    std::string buffer;
    bool split = false;

    ~Link() {
        if (ssl) {
            SSL_free(ssl);
        }
        if (context) {
            SSL_CTX_free(context);
        }
    }
    // Blocks until the handshake ends and returns false when it fails, for example because the
    // client rejects the certificate. Once ssl is set, reads and writes go through it.
    bool startTls(SmtpTestPeer::Certificate which) {
        const CertificateFiles& files = TestServerCertificate(which);
        context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(context, files.certificate.c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(context, files.key.c_str(), SSL_FILETYPE_PEM);
        ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        const bool ok = SSL_accept(ssl) == 1;
        // OpenSSL keeps its error queue per thread, and this thread goes on to serve later
        // connections, so a failed handshake must not leave entries behind.
        ERR_clear_error();
        return ok;
    }
    bool writeRaw(const std::string& bytes) {
        size_t done = 0;
        // One write may take fewer bytes than asked, so the loop goes on from where the last one
        // stopped.
        while (done < bytes.size()) {
            const int n =
                ssl ? SSL_write(ssl, bytes.data() + done, static_cast<int>(bytes.size() - done))
                    : static_cast<int>(
                          ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL));
            if (n <= 0) {
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // A reply, written whole or, when split, in pieces a few milliseconds apart so that the
    // client's reads see them apart.
    bool reply(const std::string& text) {
        if (!split) {
            return writeRaw(text);
        }
        // Five bytes at a time: the 14 bytes of "250 2.0.0 Ok" with its CRLF go out as 5, 5 and 4,
        // so even the line end can arrive torn.
        for (size_t at = 0; at < text.size(); at += 5) {
            if (!writeRaw(text.substr(at, 5))) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // One line without its CRLF; false at the end of the stream.
    bool readLine(std::string* line) {
        for (;;) {
            // The whole buffer is searched after every read, so a CR and LF that arrive in
            // separate reads are still found, and several lines from one read are returned one per
            // call.
            const size_t end = buffer.find("\r\n");
            if (end != std::string::npos) {
                *line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                return true;
            }
            char chunk[4096];
            const int n = ssl ? SSL_read(ssl, chunk, sizeof chunk)
                              : static_cast<int>(::recv(fd, chunk, sizeof chunk, 0));
            // Zero is a closed stream and a negative value an error; both end the dialogue, and an
            // unfinished last line is dropped.
            if (n <= 0) {
                return false;
            }
            buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    // Waits for the client to close, reading and dropping whatever it sends.
    void drain() {
        std::string ignored;
        // Also ends when the destructor shuts the socket down, so a silent peer cannot hold up the
        // join.
        while (readLine(&ignored)) {
        }
    }
};

SmtpTestPeer::SmtpTestPeer(Options options) : m_options(std::move(options)) {
    TestMailCertificates();
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    // The port stays 0, which lets the kernel choose a free one; getsockname() then reads the
    // choice back for m_port.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(m_listen, 16) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen");
    }
    m_port = ntohs(address.sin_port);
    // The socket already listens, so a client may connect before the thread reaches its first
    // accept.
    m_thread = std::thread([this] { serve(); });
}

SmtpTestPeer::~SmtpTestPeer() {
    {
        // Flag and shutdown share one lock with serve(): a connection is either published in
        // m_client and shut down here, or accepted later and dropped because m_stopping is set.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
        if (m_client >= 0) {
            shutdown(m_client, SHUT_RDWR);
        }
    }
    // Wakes the thread blocked in accept4(). The descriptor is closed after the join, so its
    // number cannot be reused while the thread may still use it.
    shutdown(m_listen, SHUT_RDWR);
    m_thread.join();
    ::close(m_listen);
}

std::vector<SmtpTestPeer::Message> SmtpTestPeer::messages() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_messages;
}

std::vector<SmtpTestPeer::Session> SmtpTestPeer::sessions() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sessions;
}

bool SmtpTestPeer::waitFor(
    const std::function<bool(const std::vector<Message>&, const std::vector<Session>&)>& condition)
    const {
    std::unique_lock<std::mutex> lock(m_lock);
    // The condition reads the live vectors while m_lock is in use, so it must not call messages()
    // or sessions(), which would lock the same mutex again.
    return WaitOn(m_changed, lock, [&] { return condition(m_messages, m_sessions); });
}

void SmtpTestPeer::serve() {
    // A client gone mid-reply (or shut down by the destructor) fails the write, not the test.
    sigset_t pipe;
    // send() suppresses the signal by its own flag, but OpenSSL's socket writes do not. The mask
    // applies to this thread alone.
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (;;) {
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (fd < 0 || m_stopping) {
                if (fd >= 0) {
                    ::close(fd);
                }
                return;
            }
            m_client = fd;
            // The session is added before any byte is exchanged, so a failed handshake or a
            // connection closed at once still counts as one.
            m_sessions.emplace_back();
        }
        m_changed.notify_all();
        const int on = 1;
        // Without this, the kernel could merge the small pieces of a split reply into one segment.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        {
            Link link;
            link.fd = fd;
            link.split = m_options.splitReplies;
            if (!m_options.closeAtOnce) {
                converse(link);
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Cleared before the close, so the destructor cannot shut down a descriptor number
            // that has since been given to something else.
            m_client = -1;
        }
        ::close(fd);
        m_changed.notify_all();
    }
}

void SmtpTestPeer::converse(Link& link) {
    const auto record = [&](const std::string& line) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The last session is the current one, because connections are served one at a time
            // and this thread alone adds them.
            m_sessions.back().commands.push_back(line);
        }
        m_changed.notify_all();
    };
    if (m_options.transport == Transport::ImplicitTls) {
        if (!link.startTls(m_options.certificate)) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_sessions.back().tls = true;
        }
        m_changed.notify_all();
    }
    if (m_options.silentAt == "GREETING") {
        link.drain();
        return;
    }
    link.reply(m_options.greeting + "\r\n");
    bool extended = false;
    std::string login;
    Message message;
    std::string line;
    while (link.readLine(&line)) {
        record(line);
        // Without a space, find() gives npos and the verb is the whole line. Verbs are compared in
        // upper case, so silentAt has to be written that way.
        const std::string verb = upper(line.substr(0, line.find(' ')));
        const std::string head = upper(line.substr(0, 10));
        // The command was recorded above, so a test can wait for it to arrive and then watch the
        // client face the silence.
        if (!m_options.silentAt.empty() && verb == m_options.silentAt) {
            link.drain();
            return;
        }
        if (verb == "EHLO") {
            if (m_options.refuseEhlo) {
                link.reply("502 5.5.2 EHLO not understood\r\n");
                continue;
            }
            extended = true;
            link.reply(std::string("250-peer.test greets you\r\n250-AUTH LOGIN PLAIN\r\n") +
                       (m_options.offerStartTls ? "250-STARTTLS\r\n" : "") +
                       "250-8BITMIME\r\n250 SIZE 1000000\r\n");
        } else if (verb == "HELO") {
            extended = false;
            link.reply("250 peer.test\r\n");
        } else if (head == "AUTH LOGIN") {
            if (!extended) {
                link.reply("503 5.5.1 AUTH needs EHLO\r\n");
                continue;
            }
            std::string user;
            std::string password;
            link.reply("334 VXNlcm5hbWU6\r\n");
            // Name and password are read here, outside the command dispatch, and recorded as the
            // base64 text received.
            if (!link.readLine(&user)) {
                return;
            }
            record(user);
            link.reply("334 UGFzc3dvcmQ6\r\n");
            if (!link.readLine(&password)) {
                return;
            }
            record(password);
            if (decodeBase64(user) == m_options.user &&
                decodeBase64(password) == m_options.password) {
                login = m_options.user;
                link.reply("235 2.7.0 Authentication successful\r\n");
            } else {
                link.reply("535 5.7.8 Authentication credentials invalid\r\n");
            }
        } else if (verb == "STARTTLS" && m_options.offerStartTls && !link.ssl) {
            link.reply("220 2.0.0 Ready to start TLS\r\n");
            if (!link.startTls(m_options.certificate)) {
                return;
            }
            // The client has to send EHLO again over TLS before AUTH is accepted.
            extended = false;
        } else if (head.rfind("MAIL FROM:", 0) == 0) {
            if (login.empty()) {
                link.reply("530 5.7.0 Authentication required\r\n");
                continue;
            }
            // Replaces the whole message, so recipients of an earlier transaction do not carry
            // over.
            message = Message{login, bracketed(line), {}, {}};
            link.reply("250 2.1.0 Ok\r\n");
        } else if (upper(line.substr(0, 8)) == "RCPT TO:") {
            const std::string to = bracketed(line);
            // An exact, case-sensitive match. A refusal leaves the other recipients in place, so
            // the message can still go to them.
            if (!m_options.refusedReceiver.empty() && to == m_options.refusedReceiver) {
                link.reply("550 5.1.1 No such user\r\n");
            } else {
                message.recipients.push_back(to);
                link.reply("250 2.1.5 Ok\r\n");
            }
        } else if (verb == "DATA") {
            if (message.recipients.empty()) {
                link.reply("554 5.5.1 No valid recipients\r\n");
                continue;
            }
            link.reply("354 End data with <CR><LF>.<CR><LF>\r\n");
            std::string content;
            std::string dataLine;
            for (;;) {
                if (!link.readLine(&dataLine)) {
                    return;
                }
                if (dataLine == ".") {
                    break;
                }
                // The lone dot was tested first, so a leading dot here is stuffing: "..x" becomes
                // ".x", and ".." becomes ".".
                content += (dataLine.rfind('.', 0) == 0 ? dataLine.substr(1) : dataLine) + "\r\n";
            }
            record("<data>");
            // "DATA." falls silent after the whole message has arrived, whereas "DATA" falls
            // silent at the command itself.
            if (!m_options.silentAt.empty() && m_options.silentAt == "DATA.") {
                link.drain();
                return;
            }
            if (!m_options.refusedContent.empty() &&
                content.find(m_options.refusedContent) != std::string::npos) {
                link.reply("554 5.7.1 Message refused\r\n");
                continue;
            }
            message.content = content;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                // Stored before the reply, so a client that has seen the 250 can rely on
                // messages() holding its mail.
                m_messages.push_back(message);
            }
            m_changed.notify_all();
            link.reply("250 2.0.0 Ok: queued\r\n");
        } else if (verb == "RSET" || verb == "NOOP") {
            link.reply("250 2.0.0 Ok\r\n");
        } else if (verb == "QUIT") {
            link.reply("221 2.0.0 Bye\r\n");
            return;
        } else {
            // STARTTLS also ends up here when it is not offered or TLS is already on.
            link.reply("500 5.5.2 Unknown command\r\n");
        }
    }
}

}  // namespace sendral::test
