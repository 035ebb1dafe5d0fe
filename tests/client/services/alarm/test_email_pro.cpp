// The mail sender against a real SMTP server, plain and with verified TLS, and against a
// scripted one for what real servers never do: what arrives, what is refused, how failures are
// reported, time-outs and the end of the thread.
#include <QCoreApplication>
#include <QDateTime>
#include <QVariant>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/services/alarm/EmailPro.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/SmtpPeerProcess.h"
#include "tests/support/SmtpTestPeer.h"

namespace {

using sendral::test::QtWaitUntil;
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

// The failures a sender reports, as the GUI thread receives them (queued, like CClient's
// connection): a QSignalSpy would record them on the sender thread.
class ErrorLog {
public:
    explicit ErrorLog(CEmailPro* sender) {
        QObject::connect(sender, &CEmailPro::EmailConfigErr, &m_receiver,
                         [this](int code, const QString& text, int port, const QString& server,
                                const QString& receiver, const QString& senderAddress) {
                             m_reports << QList<QVariant>{code,   text,     port,
                                                          server, receiver, senderAddress};
                         });
    }
    int size() const { return m_reports.size(); }
    bool isEmpty() const { return m_reports.isEmpty(); }
    const QList<QVariant>& at(int i) const { return m_reports.at(i); }
    QList<QList<QVariant>>::const_iterator begin() const { return m_reports.begin(); }
    QList<QList<QVariant>>::const_iterator end() const { return m_reports.end(); }

private:
    QObject m_receiver;  // lives on the GUI thread
    QList<QList<QVariant>> m_reports;
};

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
        return m_errors->isEmpty() ? 0 : m_errors->at(0).at(0).toInt();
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
        rows.push_back({"certificate refused",
                        "localhost",
                        options,
                        good,
                        "s",
                        {"x"},
                        kEmailConnection,
                        "",
                        ""});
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
            EXPECT_EQ(m_errors->at(0).at(3).toString(), QString::fromLatin1(row.server));
            EXPECT_EQ(m_errors->at(0).at(2).toInt(), peer.port());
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
        EXPECT_EQ(commands[0].rfind("EHLO ", 0), 0u) << commands[0];
        EXPECT_EQ(std::vector<std::string>(commands.begin() + 1, commands.end()),
                  (std::vector<std::string>{"AUTH LOGIN", "MAIL FROM:<alarm@example.test>",
                                            "RCPT TO:<duty@example.test>", "DATA", "QUIT"}));
        ASSERT_EQ(peer.logins().size(), 1u);
        EXPECT_TRUE(peer.logins().at(0).accepted);
        m_sender.reset();
    }
}

// The same failure under the same settings is reported once; new settings report it again.
// The text names what the server said and never the password.
TEST_F(EmailProTest, EachDistinctFailureIsReportedOnce) {
    SmtpPeerProcess peer({});
    EmailConfig config = configFor(peer.port(), "127.0.0.1", "not-the-password");
    CEmailPro sender(config);
    ErrorLog errors(&sender);
    sender.addMail("one", {"x"});
    sender.addMail("two", {"x"});
    ASSERT_TRUE(peer.waitFor([](const auto&, const auto& s) { return s.size() == 2; }));
    sender.setConfig(config);  // the same values, saved again
    sender.addMail("three", {"x"});
    // The third mail is taken after the second has ended: once its report has arrived, the
    // second's would have too.
    ASSERT_TRUE(QtWaitUntil([&] { return errors.size() >= 2; }));
    // The peer's lines are read on a thread of their own: wait until the third session is in.
    ASSERT_TRUE(peer.waitFor([](const auto&, const auto& s) { return s.size() >= 3; }));
    EXPECT_EQ(peer.sessions().size(), 3u);
    ASSERT_EQ(errors.size(), 2);
    for (const QList<QVariant>& args : errors) {
        EXPECT_EQ(args.at(0).toInt(), kEmailPassword);
        EXPECT_TRUE(args.at(1).toString().startsWith("535")) << args.at(1).toString().toStdString();
        EXPECT_EQ(args.at(4).toString(), QString::fromLatin1(kReceiver));
        EXPECT_EQ(args.at(5).toString(), QStringLiteral("alarm@example.test"));
        for (const QVariant& arg : args) {
            EXPECT_FALSE(arg.toString().contains("not-the-password"));
        }
    }
}

// Ten mails while the server is down: ten connection attempts, one report, an empty queue.
TEST_F(EmailProTest, TenMailsWithTheServerDownGiveTenAttemptsAndOneReport) {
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
    ASSERT_TRUE(QtWaitUntil([&] { return errors.size() >= 2; }));
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(errors.at(0).at(0).toInt(), kEmailConnection);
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
        EXPECT_EQ(m_errors->at(0).at(0).toInt(), row.code);
        EXPECT_EQ(m_errors->at(0).at(1).toString(), QStringLiteral("timed out"));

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
    int port = 0;
    {
        SmtpTestPeer gone({});
        port = gone.port();
    }
    EmailConfig config;
    config.port = port;
    qstrncpy(config.server, "127.0.0.1", sizeof config.server);
    CEmailPro sender(config);
    ErrorLog errors(&sender);
    sender.addMail("s", {"x"});
    ASSERT_TRUE(QtWaitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors.at(0).at(0).toInt(), kEmailConnection);
    EXPECT_EQ(errors.at(0).at(2).toInt(), port);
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
