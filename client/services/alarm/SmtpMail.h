#pragma once
// One notice mail as queued, its wire form, and its delivery over one SMTP dialogue.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <string>

#include "client/services/alarm/EmailConfig.h"
#include "client/services/alarm/SmtpConnection.h"

// One queued notice mail: its subject and the body pieces, which are sent one after the other
// (each piece carries its own line end).
struct QueuedMail {
    QString subject;
    QStringList pieces;
};

// The step of the dialogue at which a mail failed, as the operator is told (0: delivered).
enum EmailErrorCode : int {
    kEmailDelivered = 0,
    kEmailConnection = 1,  // connection, TLS or greeting
    kEmailHello = 2,       // EHLO, and HELO after it
    kEmailAuthLogin = 3,
    kEmailUser = 4,
    kEmailPassword = 5,
    kEmailMailFrom = 6,
    kEmailRcptTo = 7,
    kEmailData = 8,
    kEmailContent = 9,  // the message after its data
};

namespace smtpmail {

// The subject as a header value: control bytes (CR and LF among them) removed; with any
// non-ASCII character RFC 2047 "B" encoded words of UTF-8, folded onto continuation lines when
// there are several.
QByteArray encodeSubject(const QString& subject);

// A header or envelope address with every control byte (CR and LF among them) removed, as
// UTF-8.
QByteArray headerValue(const char* text, size_t size);

// The name this host gives in EHLO: its host name when that is a domain (dotted labels of
// letters, digits and hyphens), else `addressLiteral`, the connection's own address as a
// literal ("[192.0.2.1]"): a single-label name is no domain for the server.
std::string helloName(const std::string& hostName, const std::string& addressLiteral);

// Whether an EHLO reply (every line, as read) lists the 8BITMIME extension. The first line
// names the server and lists nothing.
bool offers8BitMime(const std::string& ehloReply);

// How the body travels: as it is when it is ASCII ("7bit"); as it is, announced with
// BODY=8BITMIME, when it is not and the server offered 8BITMIME ("8bit"); otherwise in Base64.
enum class BodyEncoding { SevenBit, EightBit, Base64 };
BodyEncoding bodyEncodingFor(const QueuedMail& mail, bool serverTakes8Bit);

// The message as DATA sends it, without the final "." line: From, To, Date, Subject and the
// MIME headers, a blank line, then the body pieces joined as UTF-8 with every line end made
// CRLF. As 7bit or 8bit, every line beginning with "." is doubled and a CRLF closes the body;
// as Base64, the text is encoded in lines of 76 characters, each ended by CRLF.
QByteArray composeMessage(const EmailConfig& config, const QueuedMail& mail, const QDateTime& date,
                          BodyEncoding encoding);

// The result of one delivery: the failed step's code (kEmailDelivered on success) and what the
// server or the connection said, never the password.
struct Outcome {
    int code = kEmailDelivered;
    std::string detail;
};

// Delivers one mail over a connection of its own: greeting, EHLO (HELO when refused), AUTH
// LOGIN, MAIL FROM (with BODY=8BITMIME for an 8bit body), RCPT TO, DATA, the message, QUIT
// (its reply read and ignored). Each wait ends as `waits` says; once their stop is raised no
// further command is sent and the mail fails at its step with the detail "stopped". Blocks the
// calling thread; keeps no state.
Outcome deliver(const EmailConfig& config, const QueuedMail& mail, const SmtpWaits& waits,
                const QDateTime& date);

}  // namespace smtpmail
