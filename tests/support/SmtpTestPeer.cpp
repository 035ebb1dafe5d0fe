// The in-process SMTP test server: its certificates, its accept thread and its dialogue.

#include "tests/support/SmtpTestPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

namespace sendral::test {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

struct Issued {
    KeyPtr key{nullptr, EVP_PKEY_free};
    CertPtr cert{nullptr, X509_free};
};

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) {
        throw std::runtime_error("certificate extension");
    }
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `commonName`, valid from a day ago for a week, signed by `issuer` (itself
// when null). `altNames` empty makes an authority.
Issued issue(const char* commonName, const std::string& altNames, const Issued* issuer) {
    static long serial = 1;
    Issued made;
    made.key.reset(EVP_EC_gen("P-256"));
    made.cert.reset(X509_new());
    X509* cert = made.cert.get();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
    X509_set_pubkey(cert, made.key.get());
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* signer = issuer ? issuer->cert.get() : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    addExtension(cert, signer, NID_subject_key_identifier, "hash");
    if (altNames.empty()) {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert, signer, NID_subject_alt_name, altNames.c_str());
    }
    EVP_PKEY* signingKey = issuer ? issuer->key.get() : made.key.get();
    if (X509_sign(cert, signingKey, EVP_sha256()) <= 0) {
        throw std::runtime_error("certificate signature");
    }
    return made;
}

// The process's throwaway authorities and server certificates, made on first use.
struct Authorities {
    Issued trusted = issue("Sendral test authority", "", nullptr);
    Issued unknown = issue("Unknown test authority", "", nullptr);
    Issued localhost = issue("localhost", "DNS:localhost,IP:127.0.0.1", &trusted);
    Issued otherName = issue("mail.elsewhere.test", "DNS:mail.elsewhere.test", &trusted);
    Issued untrusted = issue("localhost", "DNS:localhost,IP:127.0.0.1", &unknown);
    TempFolder folder{"sendral-test-ca"};
    std::string trustFile = folder.Path() + "/authority.pem";

    Authorities() {
        FILE* out = std::fopen(trustFile.c_str(), "w");
        if (!out || PEM_write_X509(out, trusted.cert.get()) != 1) {
            throw std::runtime_error("cannot write the test authority");
        }
        std::fclose(out);
    }
    const Issued& server(SmtpTestPeer::Certificate which) const {
        switch (which) {
            case SmtpTestPeer::Certificate::ForAnotherName:
                return otherName;
            case SmtpTestPeer::Certificate::FromUnknownAuthority:
                return untrusted;
            case SmtpTestPeer::Certificate::ForLocalhost:
                break;
        }
        return localhost;
    }
};

Authorities& authorities() {
    static Authorities made;
    return made;
}

std::string decodeBase64(const std::string& text) {
    std::string out(text.size(), '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0) {
        return {};
    }
    int padding = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) {
        ++padding;
    }
    out.resize(static_cast<size_t>(std::max(0, length - padding)));
    return out;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The address inside the angle brackets of "MAIL FROM:<a>" or "RCPT TO:<a>".
std::string bracketed(const std::string& line) {
    const size_t open = line.find('<');
    const size_t close = line.rfind('>');
    return open == std::string::npos || close == std::string::npos || close < open
               ? std::string()
               : line.substr(open + 1, close - open - 1);
}

}  // namespace

// One accepted connection: its socket, its TLS session once set up, and unread bytes.
struct SmtpTestPeer::Link {
    int fd = -1;
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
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
    bool startTls(SmtpTestPeer::Certificate which) {
        const Issued& issued = authorities().server(which);
        context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(context, issued.cert.get());
        SSL_CTX_use_PrivateKey(context, issued.key.get());
        ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        const bool ok = SSL_accept(ssl) == 1;
        ERR_clear_error();
        return ok;
    }
    bool writeRaw(const std::string& bytes) {
        size_t done = 0;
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
            const size_t end = buffer.find("\r\n");
            if (end != std::string::npos) {
                *line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                return true;
            }
            char chunk[4096];
            const int n = ssl ? SSL_read(ssl, chunk, sizeof chunk)
                              : static_cast<int>(::recv(fd, chunk, sizeof chunk, 0));
            if (n <= 0) {
                return false;
            }
            buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    // Waits for the client to close, reading and dropping whatever it sends.
    void drain() {
        std::string ignored;
        while (readLine(&ignored)) {
        }
    }
};

SmtpTestPeer::SmtpTestPeer(Options options) : m_options(std::move(options)) {
    authorities();
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(m_listen, 16) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen");
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

SmtpTestPeer::~SmtpTestPeer() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
        if (m_client >= 0) {
            shutdown(m_client, SHUT_RDWR);
        }
    }
    shutdown(m_listen, SHUT_RDWR);
    m_thread.join();
    ::close(m_listen);
}

void SmtpTestPeer::trustTestAuthority() {
    static std::once_flag once;
    std::call_once(once, [] { setenv("SSL_CERT_FILE", authorities().trustFile.c_str(), 1); });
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
    return WaitOn(m_changed, lock, [&] { return condition(m_messages, m_sessions); });
}

void SmtpTestPeer::serve() {
    // A client gone mid-reply (or shut down by the destructor) fails the write, not the test.
    sigset_t pipe;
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
            m_sessions.emplace_back();
        }
        m_changed.notify_all();
        const int on = 1;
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
            m_sessions.back().commands.push_back(line);
        }
        m_changed.notify_all();
    };
    if (m_options.transport == Transport::ImplicitTls) {
        if (!link.startTls(m_options.certificate)) {
            return;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_sessions.back().tls = true;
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
        const std::string verb = upper(line.substr(0, line.find(' ')));
        const std::string head = upper(line.substr(0, 10));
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
            extended = false;
        } else if (head.rfind("MAIL FROM:", 0) == 0) {
            if (login.empty()) {
                link.reply("530 5.7.0 Authentication required\r\n");
                continue;
            }
            message = Message{login, bracketed(line), {}, {}};
            link.reply("250 2.1.0 Ok\r\n");
        } else if (upper(line.substr(0, 8)) == "RCPT TO:") {
            const std::string to = bracketed(line);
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
                content += (dataLine.rfind('.', 0) == 0 ? dataLine.substr(1) : dataLine) + "\r\n";
            }
            record("<data>");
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
            link.reply("500 5.5.2 Unknown command\r\n");
        }
    }
}

std::string ReceivedParts::header(const std::string& name, bool* found) const {
    const std::string wanted = upper(name) + ":";
    for (const std::string& line : headers) {
        if (upper(line.substr(0, wanted.size())) == wanted) {
            if (found) {
                *found = true;
            }
            size_t start = wanted.size();
            while (start < line.size() && line[start] == ' ') {
                ++start;
            }
            return line.substr(start);
        }
    }
    if (found) {
        *found = false;
    }
    return {};
}

int ReceivedParts::count(const std::string& name) const {
    const std::string wanted = upper(name) + ":";
    return static_cast<int>(std::count_if(
        headers.begin(), headers.end(),
        [&](const std::string& l) { return upper(l.substr(0, wanted.size())) == wanted; }));
}

ReceivedParts SplitMessage(const std::string& content) {
    ReceivedParts parts;
    size_t at = 0;
    while (at < content.size()) {
        const size_t end = content.find("\r\n", at);
        const std::string line =
            content.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? content.size() : end + 2;
        if (line.empty()) {
            parts.body = content.substr(at);
            return parts;
        }
        if ((line[0] == ' ' || line[0] == '\t') && !parts.headers.empty()) {
            parts.headers.back() += line;  // unfolded
        } else {
            parts.headers.push_back(line);
        }
    }
    return parts;
}

}  // namespace sendral::test
