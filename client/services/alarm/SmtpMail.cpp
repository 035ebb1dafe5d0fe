// Composing a notice mail for the wire and the SMTP dialogue that delivers it.

#include "client/services/alarm/SmtpMail.h"

#include <unistd.h>

#include <cctype>
#include <cstring>

#include "client/services/alarm/SmtpConnection.h"

namespace smtpmail {

namespace {

// A line's end on the wire.
QByteArray crLf() {
    return QByteArrayLiteral("\r\n");
}

// The UTF-8 bytes one encoded word carries: 60 Base64 characters keep it within 75.
constexpr int kEncodedWordBytes = 45;
// The longest line of a Base64 body.
constexpr int kBase64LineChars = 76;

// The text without control bytes (CR and LF among them, tabs too): nothing of it can end a
// header line, start another header or reach the server as a command.
QByteArray withoutControls(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
        }
    }
    return out;
}

bool isAscii(const QByteArray& bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Every line end made CRLF, a lone CR or LF included.
QByteArray withCrLf(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') {
                ++i;
            }
            out += crLf();
        } else {
            out += c;
        }
    }
    return out;
}

// The body as text for DATA: line ends made CRLF, lines beginning with "." doubled, and a final
// CRLF, so that no text of the body can end the data or start a command.
QByteArray bodyForData(const QByteArray& body) {
    const QByteArray text = withCrLf(body);
    QByteArray out;
    out.reserve(text.size() + text.size() / 16 + 2);
    bool lineStart = true;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (lineStart && c == '.') {
            out += '.';
        }
        out += c;
        lineStart = c == '\n';
    }
    if (!lineStart) {
        out += crLf();
    }
    return out;
}

// The body's CRLF text in Base64, in lines of at most 76 characters, each ended by CRLF (no
// line of it can begin with ".").
QByteArray bodyInBase64(const QByteArray& body) {
    const QByteArray encoded = withCrLf(body).toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / kBase64LineChars * 2 + 2);
    for (int start = 0; start < encoded.size(); start += kBase64LineChars) {
        out += encoded.mid(start, kBase64LineChars) + crLf();
    }
    return out;
}

QByteArray bodyOf(const QueuedMail& mail) {
    return mail.pieces.join(QString()).toUtf8();
}

std::string toStd(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

std::string helloName(const std::string& hostName, const std::string& addressLiteral) {
    // A domain: dot-separated labels of letters, digits and inner hyphens, at least two, the
    // last not all digits (that would be an address, which goes as a literal).
    if (hostName.empty() || hostName.size() > 253) {
        return addressLiteral;
    }
    size_t labels = 0;
    size_t start = 0;
    bool lastAllDigits = true;
    while (start <= hostName.size()) {
        size_t end = hostName.find('.', start);
        if (end == std::string::npos) {
            end = hostName.size();
        }
        const std::string label = hostName.substr(start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return addressLiteral;
        }
        lastAllDigits = true;
        for (char c : label) {
            const auto byte = static_cast<unsigned char>(c);
            if (!isalnum(byte) && c != '-') {
                return addressLiteral;
            }
            lastAllDigits = lastAllDigits && isdigit(byte);
        }
        ++labels;
        start = end + 1;
    }
    return labels >= 2 && !lastAllDigits ? hostName : addressLiteral;
}

QByteArray encodeSubject(const QString& subject) {
    const QByteArray utf8 = withoutControls(subject.toUtf8());
    if (isAscii(utf8)) {
        return utf8;
    }
    QByteArray out;
    int start = 0;
    while (start < utf8.size()) {
        int end = std::min(start + kEncodedWordBytes, static_cast<int>(utf8.size()));
        // Never split a character: step back over continuation bytes.
        while (end < utf8.size() && end > start + 1 &&
               (static_cast<unsigned char>(utf8.at(end)) & 0xC0) == 0x80) {
            --end;
        }
        if (!out.isEmpty()) {
            out += "\r\n ";
        }
        out += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return out;
}

QByteArray headerValue(const char* text, size_t size) {
    return withoutControls(emailfield::bytes(text, size));
}

bool offers8BitMime(const std::string& ehloReply) {
    // Lines "250-KEYWORD params" or "250 KEYWORD params"; the first names the server.
    size_t start = ehloReply.find('\n');
    while (start != std::string::npos) {
        ++start;
        const size_t end = std::min(ehloReply.find('\n', start), ehloReply.size());
        const std::string line = ehloReply.substr(start, end - start);
        if (line.size() > 4) {
            const std::string keyword = line.substr(4, line.find_first_of(" \r", 4) - 4);
            if (QByteArray::fromStdString(keyword).toUpper() == "8BITMIME") {
                return true;
            }
        }
        start = ehloReply.find('\n', start);
    }
    return false;
}

BodyEncoding bodyEncodingFor(const QueuedMail& mail, bool serverTakes8Bit) {
    if (isAscii(bodyOf(mail))) {
        return BodyEncoding::SevenBit;
    }
    return serverTakes8Bit ? BodyEncoding::EightBit : BodyEncoding::Base64;
}

QByteArray composeMessage(const EmailConfig& config, const QueuedMail& mail, const QDateTime& date,
                          BodyEncoding encoding) {
    static const char* const kTransferEncoding[] = {"7bit", "8bit", "base64"};
    QByteArray out;
    out += "From: " + headerValue(config.sender, sizeof config.sender) + crLf();
    out += "To: " + headerValue(config.receiver, sizeof config.receiver) + crLf();
    out += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + crLf();
    out += "Subject: " + encodeSubject(mail.subject) + crLf();
    out += "MIME-Version: 1.0" + crLf();
    out += "Content-Type: text/plain; charset=UTF-8" + crLf();
    out += QByteArray("Content-Transfer-Encoding: ") +
           kTransferEncoding[static_cast<int>(encoding)] + crLf();
    out += crLf();
    out +=
        encoding == BodyEncoding::Base64 ? bodyInBase64(bodyOf(mail)) : bodyForData(bodyOf(mail));
    return out;
}

namespace {

// One mail's dialogue over its connection: each command with its reply, and the failed step.
class Dialogue {
public:
    explicit Dialogue(const SmtpWaits& waits) : m_waits(waits) {}

    // Connects, reads the greeting and says hello: EHLO, or HELO when EHLO is refused.
    bool greet(const EmailConfig& config) {
        const std::string server =
            emailfield::bytes(config.server, sizeof config.server).toStdString();
        const auto security =
            config.ssl ? CSmtpConnection::Security::Tls : CSmtpConnection::Security::Plain;
        if (!m_connection.open(server, config.port, security, m_waits)) {
            return failed(kEmailConnection, m_connection.error());
        }
        m_last = m_connection.readReply();
        if (m_last.code != 220) {
            return failed(kEmailConnection, replyText());
        }
        char name[256] = {};
        if (gethostname(name, sizeof name - 1) != 0) {
            name[0] = '\0';
        }
        const QByteArray host =
            QByteArray::fromStdString(helloName(name, m_connection.localAddressLiteral()));
        if (command("EHLO " + host, 250)) {
            m_takes8Bit = offers8BitMime(m_last.text);
            return true;
        }
        if (m_last.code != 0 && command("HELO " + host, 250)) {
            return true;  // HELO offers no extension
        }
        return failed(kEmailHello, replyText());
    }
    // Sends one command line and reads its reply; false (the step's code kept) unless the
    // reply has one of the two codes.
    bool step(const QByteArray& line, int code, int accepted, int alsoAccepted = -1) {
        return command(line, accepted, alsoAccepted) || failed(code, replyText());
    }
    // Says QUIT and reads its reply, which changes nothing, then closes.
    void quit() {
        if (m_connection.send("QUIT\r\n")) {
            m_connection.readReply();
        }
        m_connection.close();
    }
    const Outcome& outcome() const { return m_outcome; }
    // Whether the server's EHLO reply offered 8BITMIME.
    bool takes8Bit() const { return m_takes8Bit; }

private:
    bool command(const QByteArray& line, int accepted, int alsoAccepted = -1) {
        // The sender is stopping: no further command goes out.
        if (m_waits.stop && m_waits.stop->raised()) {
            m_last = CSmtpConnection::Reply{0, "stopped"};
            return false;
        }
        if (!m_connection.send(toStd(line + crLf()))) {
            m_last = CSmtpConnection::Reply{};
            return false;
        }
        m_last = m_connection.readReply();
        return m_last.code == accepted || m_last.code == alsoAccepted;
    }
    std::string replyText() const {
        return m_last.code != 0 || !m_last.text.empty() ? m_last.text : m_connection.error();
    }
    bool failed(int code, const std::string& detail) {
        m_outcome = Outcome{code, detail};
        m_connection.close();
        return false;
    }

    const SmtpWaits m_waits;
    CSmtpConnection m_connection;
    CSmtpConnection::Reply m_last;
    Outcome m_outcome;
    bool m_takes8Bit = false;
};

}  // namespace

Outcome deliver(const EmailConfig& config, const QueuedMail& mail, const SmtpWaits& waits,
                const QDateTime& date) {
    Dialogue dialogue(waits);
    const QByteArray sender = headerValue(config.sender, sizeof config.sender);
    const QByteArray receiver = headerValue(config.receiver, sizeof config.receiver);
    const QByteArray password = emailfield::bytes(config.password, sizeof config.password);
    if (!dialogue.greet(config)) {
        return dialogue.outcome();
    }
    const BodyEncoding encoding = bodyEncodingFor(mail, dialogue.takes8Bit());
    const QByteArray mailFrom =
        "MAIL FROM:<" + sender + ">" + (encoding == BodyEncoding::EightBit ? " BODY=8BITMIME" : "");
    const bool sent =
        dialogue.step("AUTH LOGIN", kEmailAuthLogin, 334) &&
        dialogue.step(sender.toBase64(), kEmailUser, 334) &&
        dialogue.step(password.toBase64(), kEmailPassword, 235) &&
        dialogue.step(mailFrom, kEmailMailFrom, 250) &&
        dialogue.step("RCPT TO:<" + receiver + ">", kEmailRcptTo, 250, 251) &&
        dialogue.step("DATA", kEmailData, 354) &&
        dialogue.step(composeMessage(config, mail, date, encoding) + ".", kEmailContent, 250);
    if (sent) {
        dialogue.quit();
    }
    return dialogue.outcome();
}

}  // namespace smtpmail
