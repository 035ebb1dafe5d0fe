// The mail sender against a real SMTP server, plain and with verified TLS, and against a
// scripted one for what real servers never do: what arrives, what is refused, how failures are
// reported, time-outs and the end of the thread.
#include <QCoreApplication>
#include <QDateTime>
#include <QVariant>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/services/alarm/EmailPro.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/RefusingPort.h"
#include "tests/support/SmtpPeerProcess.h"
#include "tests/support/SmtpTestPeer.h"

namespace {

using sendral::test::QtWaitUntil;
using sendral::test::RefusingPort;
using sendral::test::SmtpPeerProcess;
using sendral::test::SmtpTestPeer;
using sendral::test::SplitMessage;
using Transport = SmtpTestPeer::Transport;

const char kReceiver[] = "duty@example.test";

EmailConfig configFor(int port, const char* server = "127.0.0.1",
                      const std::string& password = SmtpTestPeer::Options{}.password) {
    EmailConfig config;
    config.ssl = false;
    config.port = port;
    qstrncpy(config.server, server, sizeof config.server);
    qstrncpy(config.sender, SmtpTestPeer::Options{}.user.c_str(), sizeof config.sender);
    qstrncpy(config.receiver, kReceiver, sizeof config.receiver);
    qstrncpy(config.password, password.c_str(), sizeof config.password);
    return config;
}

// One failure as reported: the signal's six arguments in their order, and the sender's
// detail as read when the report arrived.
struct Report {
    int code = 0;
    QString server;
    int port = 0;
    QString sender;
    QString password;
    QString receiver;
    QString detail;
};

// The failures a sender reports, as the GUI thread receives them (queued, like CClient's
// connection): a QSignalSpy would record them on the sender thread.
class ErrorLog {
public:
    explicit ErrorLog(CEmailPro* sender) {
        QObject::connect(
            sender, &CEmailPro::EmailConfigErr, &m_receiver,
            [this, sender](int code, const QString& server, int port, const QString& senderAddress,
                           const QString& password, const QString& receiver) {
                m_reports << Report{code,
                                    server,
                                    port,
                                    senderAddress,
                                    password,
                                    receiver,
                                    sender->lastFailureDetail()};
            });
    }
    int size() const { return m_reports.size(); }
    bool isEmpty() const { return m_reports.isEmpty(); }
    const Report& at(int i) const { return m_reports.at(i); }
    QList<Report>::const_iterator begin() const { return m_reports.begin(); }
    QList<Report>::const_iterator end() const { return m_reports.end(); }

private:
    QObject m_receiver;  // lives on the GUI thread
    QList<Report> m_reports;
};

// What EHLO should name from here: the host name when it is a domain, else the loopback
// address the tests connect from, as a literal.
std::string thisHostsHelloName() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return smtpmail::helloName(name, "[127.0.0.1]");
}

std::vector<std::string> commandsOf(const SmtpTestPeer& peer, size_t session) {
    const auto sessions = peer.sessions();
    return session < sessions.size() ? sessions[session].commands : std::vector<std::string>{};
}

class EmailProTest : public ::testing::Test {
protected:
    // Starts the sender on `config` and queues one mail; waits until the peer has a message or
    // the sender has reported a failure. The code reported, 0 when delivered.
    template <class Peer>
    int sendOne(Peer& peer, EmailConfig config, const QString& subject, const QStringList& pieces,
                SmtpWaits waits = SmtpWaits{CEmailPro::kDefaultTimeout, nullptr, nullptr}) {
        m_sender = std::make_unique<CEmailPro>(config, waits);
        m_errors = std::make_unique<ErrorLog>(m_sender.get());
        m_sender->addMail(subject, pieces);
        const bool ended =
            QtWaitUntil([&] { return !peer.messages().empty() || !m_errors->isEmpty(); });
        EXPECT_TRUE(ended);
        return m_errors->isEmpty() ? 0 : m_errors->at(0).code;
    }

    std::unique_ptr<CEmailPro> m_sender;
    std::unique_ptr<ErrorLog> m_errors;
};

// One table over both modes of a real SMTP server: what arrives intact, and the code of each
// refusal.
TEST_F(EmailProTest, DeliversAndReportsEachStepOverBothTransports) {
    using Mode = SmtpPeerProcess::Mode;
    struct Row {
        const char* name;
        const char* server;
        SmtpPeerProcess::Options options;
        const char* password;
        QString subject;
        QStringList pieces;
        int code;                    // 0: delivered
        std::string subjectArrives;  // when delivered
        std::string bodyArrives;     // when delivered
    };
    const QStringList devicePieces{"Device ID: car-1\r\n", ".hidden starts with a dot\r\n",
                                   "Device name: van\r\n.\r\nRSET\r\n", "Type: ", "Motion"};
    const std::string deviceBody =
        "Device ID: car-1\r\n.hidden starts with a dot\r\nDevice name: van\r\n.\r\nRSET\r\n"
        "Type: Motion\r\n";
    const char* good = "p4ss-w0rd";
    std::vector<Row> rows;
    for (Mode mode : {Mode::Plain, Mode::ImplicitTls}) {
        SmtpPeerProcess::Options options;
        options.mode = mode;
        SmtpPeerProcess::Options refusing = options;
        refusing.refusedReceiver = kReceiver;
        SmtpPeerProcess::Options refusingText = options;
        refusingText.refusedContent = "forbidden";
        rows.push_back({"delivered", "127.0.0.1", options, good,
                        QStringLiteral("Alarm.motion detect"), devicePieces, 0,
                        "Alarm.motion detect", deviceBody});
        rows.push_back({"by host name",
                        "localhost",
                        options,
                        good,
                        QStringLiteral("Alarm.Device disconnect"),
                        {"a\nb\rc"},
                        0,
                        "Alarm.Device disconnect",
                        "a\r\nb\r\nc\r\n"});
        rows.push_back({"header injection",
                        "127.0.0.1",
                        options,
                        good,
                        QStringLiteral("Alarm\r\nBcc: x@evil.test"),
                        {"x"},
                        0,
                        "AlarmBcc: x@evil.test",
                        "x\r\n"});
        rows.push_back({"control bytes in the subject",
                        "127.0.0.1",
                        options,
                        good,
                        QStringLiteral("Alarm\t\x01one\x1b[2J") + QChar(0) +
                            QStringLiteral("\x7ftwo\vBcc: x@evil.test"),
                        {"x"},
                        0,
                        "Alarmone[2JtwoBcc: x@evil.test",
                        "x\r\n"});
        rows.push_back({"non-ASCII subject",
                        "127.0.0.1",
                        options,
                        good,
                        QString::fromUtf8("报警"),
                        {QString::fromUtf8("设备 car\r\n")},
                        0,
                        "=?UTF-8?B?5oql6K2m?=",
                        "设备 car\r\n"});
        rows.push_back(
            {"wrong password", "127.0.0.1", options, "wrong", "s", {"x"}, kEmailPassword, "", ""});
        rows.push_back(
            {"receiver refused", "127.0.0.1", refusing, good, "s", {"x"}, kEmailRcptTo, "", ""});
        rows.push_back({"refused after data",
                        "127.0.0.1",
                        refusingText,
                        good,
                        "s",
                        {"forbidden words"},
                        kEmailContent,
                        "",
                        ""});
    }
    for (SmtpPeerProcess::Certificate certificate :
         {SmtpPeerProcess::Certificate::ForAnotherName,
          SmtpPeerProcess::Certificate::FromUnknownAuthority}) {
        SmtpPeerProcess::Options options;
        options.mode = Mode::ImplicitTls;
        options.certificate = certificate;
        // By name the certificate's names are checked, by address its addresses.
        for (const char* server : {"localhost", "127.0.0.1"}) {
            rows.push_back({"certificate refused",
                            server,
                            options,
                            good,
                            "s",
                            {"x"},
                            kEmailConnection,
                            "",
                            ""});
        }
    }

    for (const Row& row : rows) {
        const bool tls = row.options.mode == Mode::ImplicitTls;
        SCOPED_TRACE(std::string(row.name) + (tls ? " over TLS" : " plain") + " cert " +
                     std::to_string(static_cast<int>(row.options.certificate)));
        SmtpPeerProcess peer(row.options);
        EmailConfig config = configFor(peer.port(), row.server, row.password);
        config.ssl = tls;
        EXPECT_EQ(sendOne(peer, config, row.subject, row.pieces), row.code);
        if (row.code == kEmailConnection) {
            // A refused certificate ends the connection in the handshake: the server never
            // sees a command, least of all a login.
            EXPECT_TRUE(peer.sessions().empty());
            EXPECT_TRUE(peer.logins().empty());
        }
        if (row.code != 0) {
            EXPECT_TRUE(peer.messages().empty());
            ASSERT_FALSE(m_errors->isEmpty());
            EXPECT_EQ(m_errors->at(0).server, QString::fromLatin1(row.server));
            EXPECT_EQ(m_errors->at(0).port, peer.port());
            m_sender.reset();
            continue;
        }
        ASSERT_EQ(peer.messages().size(), 1u);
        const SmtpPeerProcess::Message message = peer.messages().at(0);
        EXPECT_EQ(message.login, "alarm@example.test");
        EXPECT_EQ(message.from, "alarm@example.test");
        EXPECT_EQ(message.recipients, std::vector<std::string>{kReceiver});
        const auto parts = SplitMessage(message.content);
        EXPECT_EQ(parts.header("From"), "alarm@example.test");
        EXPECT_EQ(parts.header("To"), kReceiver);
        EXPECT_TRUE(
            QDateTime::fromString(QString::fromStdString(parts.header("Date")), Qt::RFC2822Date)
                .isValid())
            << parts.header("Date");
        EXPECT_EQ(parts.header("MIME-Version"), "1.0");
        EXPECT_EQ(parts.header("Content-Type"), "text/plain; charset=UTF-8");
        EXPECT_EQ(parts.count("Subject"), 1);
        EXPECT_EQ(parts.count("Bcc"), 0);
        EXPECT_EQ(parts.header("Subject"), row.subjectArrives);
        EXPECT_EQ(parts.body, row.bodyArrives);
        // One message and nothing the body could have injected: the dialogue, command by
        // command, ending in QUIT once the server's reply to the data was read.
        ASSERT_TRUE(peer.waitFor([](const auto&, const auto& sessions) {
            return !sessions.empty() && !sessions[0].commands.empty() &&
                   sessions[0].commands.back() == "QUIT";
        }));
        ASSERT_EQ(peer.sessions().size(), 1u);
        EXPECT_EQ(peer.sessions().at(0).tls, tls);
        const std::vector<std::string> commands = peer.sessions().at(0).commands;
        ASSERT_EQ(commands.size(), 6u);
        EXPECT_EQ(commands[0], "EHLO " + thisHostsHelloName());
        // The server offers 8BITMIME: a body that is not ASCII is announced as such.
        const bool asciiBody =
            std::all_of(row.bodyArrives.begin(), row.bodyArrives.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        const std::string mailFrom =
            std::string("MAIL FROM:<alarm@example.test>") + (asciiBody ? "" : " BODY=8BITMIME");
        EXPECT_EQ(std::vector<std::string>(commands.begin() + 1, commands.end()),
                  (std::vector<std::string>{"AUTH LOGIN", mailFrom, "RCPT TO:<duty@example.test>",
                                            "DATA", "QUIT"}));
        ASSERT_EQ(peer.logins().size(), 1u);
        EXPECT_TRUE(peer.logins().at(0).accepted);
        m_sender.reset();
    }
}

// The body travels as the server can take it: ASCII as 7bit; other text as 8bit, announced
// with BODY=8BITMIME, when the server offered 8BITMIME; else in Base64 lines that decode to its
// exact UTF-8 text. The server that does not offer 8BITMIME refuses 8-bit data and the BODY
// parameter, so a body sent as it is would fail there.
TEST_F(EmailProTest, BodyTravelsAsTheServerCanTakeIt) {
    struct Row {
        const char* name;
        bool offered;  // the server lists 8BITMIME
        QStringList pieces;
        std::string transferEncoding;
        std::string mailFrom;
    };
    const QStringList ascii{"Device ID: car-1\r\n", ".starts with a dot\r\n", "Type: Motion"};
    // More than one Base64 line's worth, a line starting with "." among them.
    const QStringList chinese{
        QString::fromUtf8("设备名称: 一号车\r\n"), QString::fromUtf8(".点开头的一行\r\n"),
        QString::fromUtf8("报警类型: ") + QString(40, QChar(0x8F66)) + QStringLiteral("\r\n")};
    const std::string plainFrom = "MAIL FROM:<alarm@example.test>";
    const Row rows[] = {
        {"ASCII, 8BITMIME offered", true, ascii, "7bit", plainFrom},
        {"ASCII, not offered", false, ascii, "7bit", plainFrom},
        {"not ASCII, 8BITMIME offered", true, chinese, "8bit", plainFrom + " BODY=8BITMIME"},
        {"not ASCII, not offered", false, chinese, "base64", plainFrom},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SmtpPeerProcess::Options options;
        options.offer8BitMime = row.offered;
        SmtpPeerProcess peer(options);
        ASSERT_EQ(sendOne(peer, configFor(peer.port()), "Alarm.motion detect", row.pieces), 0);
        ASSERT_TRUE(peer.waitFor([](const auto&, const auto& sessions) {
            return !sessions.empty() && !sessions[0].commands.empty() &&
                   sessions[0].commands.back() == "QUIT";
        }));
        const std::vector<std::string> commands = peer.sessions().at(0).commands;
        ASSERT_GE(commands.size(), 3u);
        EXPECT_EQ(commands[2], row.mailFrom);

        const auto parts = SplitMessage(peer.messages().at(0).content);
        EXPECT_EQ(parts.header("Content-Type"), "text/plain; charset=UTF-8");
        EXPECT_EQ(parts.header("Content-Transfer-Encoding"), row.transferEncoding);
        const QByteArray text = row.pieces.join(QString()).toUtf8();
        if (row.transferEncoding != "base64") {
            EXPECT_EQ(QByteArray::fromStdString(parts.body),
                      text.endsWith("\r\n") ? text : text + "\r\n");
            m_sender.reset();
            continue;
        }
        // Lines of at most 76 Base64 characters, each ended by CRLF.
        const QByteArray body = QByteArray::fromStdString(parts.body);
        ASSERT_TRUE(body.endsWith("\r\n"));
        const QList<QByteArray> lines = body.left(body.size() - 2).split('\n');
        EXPECT_GE(lines.size(), 3);
        QByteArray encoded;
        for (const QByteArray& line : lines) {
            const QByteArray chars = line.endsWith('\r') ? line.left(line.size() - 1) : line;
            EXPECT_TRUE(&line == &lines.last() || line.endsWith('\r'));
            EXPECT_GT(chars.size(), 0);
            EXPECT_LE(chars.size(), 76);
            for (char c : chars) {
                EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' ||
                            c == '=')
                    << "byte " << int(c);
            }
            encoded += chars;
        }
        EXPECT_EQ(QByteArray::fromBase64(encoded), text);
        m_sender.reset();
    }
}

// Whether EHLO offered 8BITMIME: a keyword of its own on any line after the first, in any case.
TEST(SmtpHello, EightBitMimeIsAKeywordAfterTheFirstLine) {
    struct Row {
        const char* reply;
        bool offered;
    };
    const Row rows[] = {
        {"250-peer.test\r\n250-8BITMIME\r\n250 HELP", true},
        {"250-peer.test\r\n250-SIZE 1000\r\n250 8bitmime", true},
        {"250-peer.test greets you\r\n250-AUTH LOGIN\r\n250 HELP", false},
        {"250 8BITMIME", false},  // the first line names the server
        {"250-peer.test\r\n250-8BITMIMEX\r\n250 HELP", false},
        {"250-peer.test\r\n250-SIZE 8BITMIME\r\n250 HELP", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(smtpmail::offers8BitMime(row.reply), row.offered) << row.reply;
    }
}

// Every mail that fails is reported, under the same settings as under settings saved again, so
// that the operator hears of each. The text names what the server said and never the password.
TEST_F(EmailProTest, EveryFailedMailIsReported) {
    SmtpPeerProcess peer({});
    EmailConfig config = configFor(peer.port(), "127.0.0.1", "not-the-password");
    CEmailPro sender(config);
    ErrorLog errors(&sender);
    sender.addMail("one", {"x"});
    sender.addMail("two", {"x"});
    ASSERT_TRUE(peer.waitFor([](const auto&, const auto& s) { return s.size() == 2; }));
    sender.setConfig(config);  // the same values, saved again
    sender.addMail("three", {"x"});
    // A fourth mail under the right password, its settings given once the third mail has been
    // taken: it is taken once the third has ended, so once it has arrived every report of the
    // three before it has been posted.
    ASSERT_TRUE(peer.waitFor([](const auto&, const auto& s) { return s.size() >= 3; }));
    sender.setConfig(configFor(peer.port()));
    sender.addMail("four", {"x"});
    ASSERT_TRUE(peer.waitFor([](const auto& m, const auto&) { return m.size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(peer.sessions().size(), 4u);
    ASSERT_EQ(errors.size(), 3);
    for (const Report& report : errors) {
        EXPECT_EQ(report.code, kEmailPassword);
        EXPECT_EQ(report.server, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(report.port, peer.port());
        EXPECT_EQ(report.sender, QStringLiteral("alarm@example.test"));
        EXPECT_EQ(report.password, QStringLiteral("not-the-password"));
        EXPECT_EQ(report.receiver, QString::fromLatin1(kReceiver));
        EXPECT_TRUE(report.detail.startsWith("535")) << report.detail.toStdString();
        EXPECT_FALSE(report.detail.contains("not-the-password"));
    }
}

// Ten mails while the server closes every connection before its greeting: ten connections,
// ten reports, an empty queue.
TEST_F(EmailProTest, TenMailsToAServerClosingAtOnceGiveTenSessionsAndTenReports) {
    SmtpTestPeer::Options down;
    down.closeAtOnce = true;
    SmtpTestPeer peer(down);
    CEmailPro sender(configFor(peer.port()));
    ErrorLog errors(&sender);
    for (int i = 0; i < 10; ++i) {
        sender.addMail(QString::number(i), {"x"});
    }
    ASSERT_TRUE(peer.waitFor([](const auto&, const auto& s) { return s.size() == 10; }));
    sender.setConfig(configFor(peer.port()));
    sender.addMail("after new settings", {"x"});
    ASSERT_TRUE(QtWaitUntil([&] { return errors.size() >= 11; }));
    EXPECT_EQ(errors.size(), 11);
    EXPECT_EQ(errors.at(0).code, kEmailConnection);
    EXPECT_EQ(peer.sessions().size(), 11u);
    EXPECT_TRUE(sender.queuedMails().isEmpty());
}

// What real servers seldom do, scripted: the code of each, and a reply in pieces read whole.
TEST_F(EmailProTest, ScriptedPeersGiveTheirStepsCode) {
    struct Row {
        const char* name;
        SmtpTestPeer::Options options;
        int code;
        std::vector<std::string> firstCommands;  // the session's first commands
    };
    const auto with = [](auto change) {
        SmtpTestPeer::Options options;
        change(options);
        return options;
    };
    const Row rows[] = {
        {"greeting other than 220",
         with([](auto& o) { o.greeting = "554 no service"; }),
         kEmailConnection,
         {}},
        {"greeting 220 in pieces, replies in pieces",
         with([](auto& o) { o.splitReplies = true; }),
         0,
         {"AUTH LOGIN"}},
        {"STARTTLS offered stays plain",
         with([](auto& o) { o.offerStartTls = true; }),
         0,
         {"AUTH LOGIN"}},
        {"EHLO refused: HELO, then AUTH refused",
         with([](auto& o) { o.refuseEhlo = true; }),
         kEmailAuthLogin,
         {"HELO", "AUTH LOGIN"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SmtpTestPeer peer(row.options);
        EXPECT_EQ(sendOne(peer, configFor(peer.port()), "s", {"x"}), row.code);
        const std::vector<std::string> commands = commandsOf(peer, 0);
        for (size_t i = 0; i < row.firstCommands.size(); ++i) {
            ASSERT_LT(i + 1, commands.size());
            EXPECT_EQ(commands[i + 1].substr(0, row.firstCommands[i].size()), row.firstCommands[i]);
        }
        for (const std::string& command : commands) {
            EXPECT_NE(command, "STARTTLS");
        }
        m_sender.reset();
    }
}

// A peer that falls silent: once its wait has lasted long enough (the test says when, through
// the injected expiry, so no clock of a loaded machine decides), the step's code; then the
// destructor returns at once while the next mail waits on the silent peer, dropping the rest
// unsent and reporting nothing for the mail it cut short.
TEST_F(EmailProTest, SilentPeerTimesOutAtItsStep) {
    using Sessions = std::vector<SmtpTestPeer::Session>;
    struct Row {
        const char* silentAt;
        Transport transport;
        int code;
        bool (*silent)(const Sessions&);  // the peer has gone silent in the first session
    };
    const Row rows[] = {
        {"GREETING", Transport::Plain, kEmailConnection,
         [](const Sessions& s) { return !s.empty(); }},
        {"GREETING", Transport::ImplicitTls, kEmailConnection,
         [](const Sessions& s) { return !s.empty() && s[0].tls; }},
        {"MAIL", Transport::Plain, kEmailMailFrom,
         [](const Sessions& s) {
             return !s.empty() && !s[0].commands.empty() &&
                    s[0].commands.back().rfind("MAIL", 0) == 0;
         }},
        {"DATA.", Transport::ImplicitTls, kEmailContent,
         [](const Sessions& s) {
             return !s.empty() && !s[0].commands.empty() && s[0].commands.back() == "<data>";
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.silentAt) +
                     (row.transport == Transport::ImplicitTls ? " TLS" : " plain"));
        SmtpTestPeer::Options options;
        options.silentAt = row.silentAt;
        options.transport = row.transport;
        SmtpTestPeer peer(options);
        EmailConfig config = configFor(peer.port());
        config.ssl = row.transport == Transport::ImplicitTls;
        CSmtpWaitSignal expiry;
        m_sender = std::make_unique<CEmailPro>(
            config, SmtpWaits{CEmailPro::kDefaultTimeout, nullptr, &expiry});
        m_errors = std::make_unique<ErrorLog>(m_sender.get());
        m_sender->addMail("s", {"x"});
        ASSERT_TRUE(peer.waitFor([&](const auto&, const Sessions& s) { return row.silent(s); }));
        EXPECT_TRUE(m_errors->isEmpty());
        expiry.raise();
        ASSERT_TRUE(QtWaitUntil([&] { return !m_errors->isEmpty(); }));
        EXPECT_EQ(m_errors->at(0).code, row.code);
        EXPECT_EQ(m_errors->at(0).detail, QStringLiteral("timed out"));

        m_sender->addMail("second", {"x"});
        m_sender->addMail("third", {"x"});
        ASSERT_TRUE(peer.waitFor([](const auto&, const auto& s) { return s.size() >= 2; }));
        m_sender.reset();  // returns while the second mail waits on the silent peer
        QCoreApplication::processEvents();  // a report queued before the end would arrive now
        EXPECT_EQ(m_errors->size(), 1);
        EXPECT_EQ(peer.sessions().size(), 2u);
        EXPECT_TRUE(peer.messages().empty());
    }
}

// The same silence with the time-out itself shortened and nothing else: the wait really runs
// out, the report names the step the peer fell silent at and comes no sooner than the time-out,
// and the destructor then returns while the next mail waits. Only the first wait is timed here:
// the connect completes in the kernel, so nothing but the silent step can use up the time-out
// on a loaded machine. A peer falling silent later in the dialogue is covered with the expiry
// raised by hand (SilentPeerTimesOutAtItsStep), since one time-out covers every step.
TEST_F(EmailProTest, SilentPeerGivesItsStepsCodeWhenTheTimeOutRunsOut) {
    using Sessions = std::vector<SmtpTestPeer::Session>;
    struct Row {
        const char* what;
        const char* silentAt;
        bool ssl;  // the peer speaks plain TCP: with TLS the handshake waits for its answer
        std::chrono::milliseconds timeout;
        int code;
        bool (*reached)(const Sessions&);  // the peer got as far as its silent step
    };
    const Row rows[] = {
        {"accepts and never greets", "GREETING", false, std::chrono::milliseconds(100),
         kEmailConnection, [](const Sessions& s) { return !s.empty(); }},
        {"never answers the TLS handshake", "GREETING", true, std::chrono::milliseconds(100),
         kEmailConnection, [](const Sessions& s) { return !s.empty(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SmtpTestPeer::Options options;
        options.silentAt = row.silentAt;
        SmtpTestPeer peer(options);
        EmailConfig config = configFor(peer.port());
        config.ssl = row.ssl;
        const auto queued = std::chrono::steady_clock::now();
        m_sender = std::make_unique<CEmailPro>(config, SmtpWaits{row.timeout, nullptr, nullptr});
        m_errors = std::make_unique<ErrorLog>(m_sender.get());
        m_sender->addMail("s", {"x"});
        ASSERT_TRUE(QtWaitUntil([&] { return !m_errors->isEmpty(); }));
        EXPECT_GE(std::chrono::steady_clock::now() - queued, row.timeout);
        EXPECT_EQ(m_errors->at(0).code, row.code);
        EXPECT_EQ(m_errors->at(0).detail, QStringLiteral("timed out"));
        // The peer records a session when its thread has accepted, which a loaded machine
        // may run after the short time-out has already ended the attempt.
        ASSERT_TRUE(peer.waitFor([&](const auto&, const auto& s) { return row.reached(s); }));

        m_sender->addMail("second", {"x"});
        ASSERT_TRUE(peer.waitFor([](const auto&, const auto& s) { return s.size() >= 2; }));
        m_sender.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(m_errors->size(), 1);  // the same failure again is not reported twice
        EXPECT_TRUE(peer.messages().empty());
    }
}

// Ten mails while nothing listens on the server's port: each mail is one connection attempt
// (a refused connect tried once more after 50 ms, so two connects each), a report each, an
// empty queue; after saved settings the same failure is reported again.
TEST_F(EmailProTest, TenMailsToARefusingPortGiveTenAttemptsAndTenReports) {
    const RefusingPort refusing;
    ASSERT_GT(refusing.port(), 0);
    const int port = refusing.port();

    std::atomic<int> connects{0};
    CEmailPro sender(configFor(port),
                     SmtpWaits{CEmailPro::kDefaultTimeout, nullptr, nullptr, &connects});
    ErrorLog errors(&sender);
    for (int i = 0; i < 10; ++i) {
        sender.addMail(QString::number(i), {"x"});
    }
    ASSERT_TRUE(QtWaitUntil([&] { return connects.load() >= 20 && !errors.isEmpty(); }));
    sender.setConfig(configFor(port));
    sender.addMail("after new settings", {"x"});
    ASSERT_TRUE(QtWaitUntil([&] { return errors.size() >= 11; }));
    EXPECT_EQ(connects.load(), 22);
    ASSERT_EQ(errors.size(), 11);
    for (const Report& report : errors) {
        EXPECT_EQ(report.code, kEmailConnection);
        EXPECT_EQ(report.port, port);
    }
    EXPECT_TRUE(errors.at(10).detail.contains("refused")) << errors.at(10).detail.toStdString();
    EXPECT_TRUE(sender.queuedMails().isEmpty());
}

// A port outside 1..65535, as Config.ini may hold it, is refused before any connect, with the
// connection's code and the port as stored.
TEST_F(EmailProTest, PortOutsideTheRangeIsRefusedUntried) {
    for (int port : {-1, -25, 0, 65536, 70000}) {
        SCOPED_TRACE(port);
        std::atomic<int> connects{0};
        CEmailPro sender(configFor(port),
                         SmtpWaits{CEmailPro::kDefaultTimeout, nullptr, nullptr, &connects});
        ErrorLog errors(&sender);
        sender.addMail("s", {"x"});
        ASSERT_TRUE(QtWaitUntil([&] { return !errors.isEmpty(); }));
        EXPECT_EQ(errors.at(0).code, kEmailConnection);
        EXPECT_EQ(errors.at(0).port, port);
        EXPECT_EQ(errors.at(0).detail, QStringLiteral("invalid port %1").arg(port));
        EXPECT_EQ(connects.load(), 0);
    }
}

// mailQueued tells of a mail that is in the queue already: while the thread is busy with an
// earlier mail, a receiver of the signal finds the new mail queued.
TEST_F(EmailProTest, MailQueuedIsSentOnceTheMailIsQueued) {
    SmtpTestPeer::Options silent;
    silent.silentAt = "GREETING";
    SmtpTestPeer peer(silent);
    CEmailPro sender(configFor(peer.port()));
    sender.addMail("first", {"x"});
    ASSERT_TRUE(peer.waitFor([](const auto&, const auto& s) { return !s.empty(); }));
    QStringList queuedWhenTold;
    QObject::connect(&sender, &CEmailPro::mailQueued,
                     [&](const QString& subject, const QStringList&) {
                         for (const QueuedMail& mail : sender.queuedMails()) {
                             queuedWhenTold << mail.subject;
                         }
                     });
    sender.addMail("second", {"y"});
    EXPECT_EQ(queuedWhenTold, QStringList{"second"});
}

// Nobody listening: a connection failure, reported with the settings used.
TEST_F(EmailProTest, NobodyListeningIsAConnectionFailure) {
    const RefusingPort refusing;
    ASSERT_GT(refusing.port(), 0);
    const int port = refusing.port();
    EmailConfig config;
    config.port = port;
    qstrncpy(config.server, "127.0.0.1", sizeof config.server);
    CEmailPro sender(config);
    ErrorLog errors(&sender);
    sender.addMail("s", {"x"});
    ASSERT_TRUE(QtWaitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors.at(0).code, kEmailConnection);
    EXPECT_EQ(errors.at(0).port, port);
}

// getConfig gives the pending settings until the thread takes them up.
TEST_F(EmailProTest, GetConfigGivesPendingSettings) {
    EmailConfig initial;
    initial.port = 25;
    CEmailPro sender(initial);
    EmailConfig out;
    sender.getConfig(&out);
    EXPECT_EQ(out.port, 25);
    EmailConfig next;
    next.port = 465;
    next.ssl = true;
    sender.setConfig(next);
    sender.getConfig(&out);
    EXPECT_EQ(out.port, 465);
    EXPECT_TRUE(out.ssl);
}

}  // namespace

// Both kinds of wait signal, the eventfd and the pipe it falls back to, stay raised until
// taken, however often raised, and one take lowers them; a pipe-made expiry ends the wait of a
// silent server just as the eventfd does.
TEST_F(EmailProTest, WaitSignalOfEitherKindEndsAWait) {
    using Kind = CSmtpWaitSignal::Kind;
    for (const Kind kind : {Kind::EventFd, Kind::Pipe}) {
        SCOPED_TRACE(kind == Kind::Pipe ? "pipe" : "eventfd");
        CSmtpWaitSignal signal(kind);
        ASSERT_GE(signal.fd(), 0);
        EXPECT_FALSE(signal.raised());
        EXPECT_FALSE(signal.take());
        signal.raise();
        signal.raise();
        EXPECT_TRUE(signal.raised());
        EXPECT_TRUE(signal.raised());  // looking leaves it raised
        EXPECT_TRUE(signal.take());
        EXPECT_FALSE(signal.raised());
        EXPECT_FALSE(signal.take());

        SmtpTestPeer::Options options;
        options.silentAt = "GREETING";
        SmtpTestPeer peer(options);
        CSmtpWaitSignal expiry(kind);
        m_sender = std::make_unique<CEmailPro>(
            configFor(peer.port()), SmtpWaits{CEmailPro::kDefaultTimeout, nullptr, &expiry});
        m_errors = std::make_unique<ErrorLog>(m_sender.get());
        m_sender->addMail("s", {"x"});
        ASSERT_TRUE(peer.waitFor([](const auto&, const auto& s) { return !s.empty(); }));
        expiry.raise();
        ASSERT_TRUE(QtWaitUntil([&] { return !m_errors->isEmpty(); }));
        EXPECT_EQ(m_errors->at(0).code, kEmailConnection);
        EXPECT_EQ(m_errors->at(0).detail, QStringLiteral("timed out"));
        m_sender.reset();
    }
}

// A settings field keeps whole characters: a text longer than the field is cut before the
// character that would not fit, never inside it, and the field stays terminated.
TEST(EmailField, CutsBetweenCharactersAndKeepsWhatFits) {
    struct Row {
        const char* what;
        QString text;
        QString kept;
    };
    const QString han = QString::fromUtf8("\xe6\x8a\xa5");  // three bytes in UTF-8
    const Row rows[] = {
        {"fits", QStringLiteral("abc"), QStringLiteral("abc")},
        {"ascii cut at the field", QStringLiteral("abcdefgh"), QStringLiteral("abcdefg")},
        {"three-byte characters", han.repeated(3), han.repeated(2)},
        {"one byte, then a character that does not fit", QStringLiteral("abcde") + han,
         QStringLiteral("abcde")},
    };
    for (const Row& row : rows) {
        char field[8];
        std::memset(field, 'x', sizeof field);
        emailfield::set(field, row.text.toUtf8());
        EXPECT_EQ(emailfield::text(field, sizeof field), row.kept) << row.what;
        EXPECT_EQ(std::strlen(field), static_cast<size_t>(row.kept.toUtf8().size())) << row.what;
    }
}

// EHLO names a domain or an address literal: a host name only when it is a dotted domain.
TEST(SmtpHello, HostNameOnlyWhenItIsADomain) {
    struct Row {
        const char* hostName;
        const char* said;
    };
    const Row rows[] = {
        {"console.depot.example", "console.depot.example"},
        {"ops-1.example", "ops-1.example"},
        {"console", "[192.0.2.7]"},  // one label is no domain
        {"", "[192.0.2.7]"},
        {"console.", "[192.0.2.7]"},
        {".example", "[192.0.2.7]"},
        {"a..example", "[192.0.2.7]"},
        {"-ops.example", "[192.0.2.7]"},
        {"ops_1.example", "[192.0.2.7]"},
        {"my host.example", "[192.0.2.7]"},
        {"10.1.2.3", "[192.0.2.7]"},  // an address goes as a literal
    };
    for (const Row& row : rows) {
        EXPECT_EQ(smtpmail::helloName(row.hostName, "[192.0.2.7]"), row.said) << row.hostName;
    }
}

// No control byte of the settings or the subject reaches the header lines: the header block
// holds printable text and CRLF line ends only, each field on its own line.
TEST(SmtpMessage, HeadersHoldNoControlBytes) {
    EmailConfig config;
    qstrncpy(config.sender, "alarm@exa\x01mple.test\x1b\r\nBcc: a@evil.test", sizeof config.sender);
    qstrncpy(config.receiver,
             "duty@\x7f"
             "example.test\tX-Injected: 1",
             sizeof config.receiver);
    const QueuedMail mail{QStringLiteral("Motion\x08\x0c detect"), {"body\tline\r\n"}};
    const QByteArray message =
        smtpmail::composeMessage(config, mail, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)),
                                 smtpmail::BodyEncoding::SevenBit);
    const int end = message.indexOf("\r\n\r\n");
    ASSERT_GT(end, 0);
    const QByteArray headers = message.left(end + 2);
    for (int i = 0; i < headers.size(); ++i) {
        const auto byte = static_cast<unsigned char>(headers.at(i));
        const bool lineEnd =
            headers.mid(i, 2) == "\r\n" || (i > 0 && headers.mid(i - 1, 2) == "\r\n");
        EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || lineEnd)
            << "byte " << int(byte) << " at " << i;
    }
    const QList<QByteArray> lines = headers.trimmed().split('\n');
    EXPECT_EQ(lines.at(0), "From: alarm@example.testBcc: a@evil.test\r");
    EXPECT_EQ(lines.at(1), "To: duty@example.testX-Injected: 1\r");
    EXPECT_EQ(lines.at(3), "Subject: Motion detect\r");
    EXPECT_EQ(lines.size(), 7);
    EXPECT_EQ(message.mid(end + 4), "body\tline\r\n");  // the body keeps its tabs
}

// init takes port, server, receiver, sender, password and the TLS flag in this order, leaves
// nothing of what the record held before, and cuts a text too long for its field.
TEST(EmailConfigInit, ZeroesAndFillsEachFieldInOrder) {
    EmailConfig config;
    config.ssl = true;
    config.port = 465;
    std::memset(config.server, 'x', sizeof config.server - 1);
    std::memset(config.password, 'y', sizeof config.password - 1);
    const QByteArray longAddress(EmailConfig::kAddressBytes + 5, 'r');
    config.init(25, "smtp.example.test", longAddress, "from@example.test", "pw", false);
    EXPECT_FALSE(config.ssl);
    EXPECT_EQ(config.port, 25);
    EXPECT_STREQ(config.server, "smtp.example.test");
    EXPECT_EQ(QByteArray(config.receiver), longAddress.left(EmailConfig::kAddressBytes - 1));
    EXPECT_STREQ(config.sender, "from@example.test");
    EXPECT_STREQ(config.password, "pw");
    const EmailConfig zero{};
    const size_t used = std::strlen(config.server);
    EXPECT_EQ(std::memcmp(config.server + used, zero.server + used, sizeof config.server - used),
              0);
    EXPECT_EQ(std::memcmp(config.password + 2, zero.password + 2, sizeof config.password - 2), 0);
}
