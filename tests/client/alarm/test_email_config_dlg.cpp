// The e-mail settings dialog as the operator uses it, offscreen: which fields are open, the SSL
// port rule, Cancel, what Save writes to Config.ini and hands to the sender, and a mail sent
// with the saved settings reaching a real SMTP peer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <functional>

#include "client/alarm/EmailConfigDlg.h"
#include "client/controller/Client.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/PasswordCipher.h"
#include "client/services/alarm/EmailPro.h"
#include "client/widgets/TitleBar.h"
#include "common/xml/OrganizationTree.h"
#include "tests/client/controller/ControllerFixture.h"
#include "tests/client/controller/OrgTextTestSupport.h"
#include "tests/support/HeldSettingsLock.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/SmtpPeerProcess.h"
#include "tests/support/TextInk.h"
#include "ui_EmailConfigDlg.h"

namespace {

using sendral::test::QtWaitUntil;
using sendral::test::SmtpPeerProcess;

class EmailConfigDlgTest : public ControllerFixture {
protected:
    void TearDown() override {
        m_dialog.reset();
        CClient::release();
        ControllerFixture::TearDown();
    }

    // The dialog over the settings of this Config.ini, shown as the main window shows it.
    Ui::EmailConfigDlg* open(const QByteArray& config) {
        writeApp(QStringLiteral("Config.ini"), config);
        CClient::instance();
        m_dialog = std::make_unique<CEmailConfigDlg>(nullptr);
        m_dialog->show();
        EXPECT_TRUE(sendral::test::WaitExposed(m_dialog->windowHandle()));
        return m_dialog->form();
    }

    // Types as a keyboard would, any character (keyClicks knows ASCII keys only).
    static void type(QLineEdit* box, const QString& text) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    static bool fieldsOpen(Ui::EmailConfigDlg* f) {
        const QList<QWidget*> fields{f->m_leServerIP,  f->m_leServerPort,  f->m_leSenderEmail,
                                     f->m_leSenderPwd, f->m_leRecverEmail, f->m_cbSSL};
        int open = 0;
        for (QWidget* field : fields) {
            open += field->isEnabled();
        }
        EXPECT_TRUE(open == 0 || open == fields.size()) << open;
        return open == fields.size();
    }

    QString configPath() const { return m_appDir + QStringLiteral("/Config.ini"); }

    // Presses OK and waits for the save it started (if any) to answer.
    void pressOK(Ui::EmailConfigDlg* f) {
        QTest::mouseClick(f->m_btnOK, Qt::LeftButton);
        EXPECT_TRUE(QtWaitUntil([&] { return !m_dialog->saving(); }));
    }

    // Settings for the peer saved in the dialog (offline mails on, TLS), then an offline mail of
    // the controller about car-1.
    void sendThroughDialog(const SmtpPeerProcess& peer, const SmtpPeerProcess::Options& options) {
        Ui::EmailConfigDlg* f = open("[LocalSet_Info]\n");
        QTest::mouseClick(f->m_cbOfflineEmail, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(f->m_cbSSL, Qt::LeftButton, {}, QPoint(5, 5));
        type(f->m_leServerIP, QStringLiteral("localhost"));
        type(f->m_leServerPort, QString::number(peer.port()));
        type(f->m_leSenderEmail, QString::fromStdString(options.user));
        type(f->m_leSenderPwd, QString::fromStdString(options.password));
        type(f->m_leRecverEmail, QStringLiteral("duty@example.test"));
        pressOK(f);

        CYQOrganization org;
        const std::string text = orgtext::organization(orgtext::department(
            1, "North", orgtext::device("car-1", "car", 1, "9001:1", {{1, "front"}})));
        ASSERT_EQ(org.Parse(text.c_str()), 0);
        CClient::instance()->deviceManager()->build(&org);
        CClient::instance()->sendOfflineEmail(QStringLiteral("Device disconnected"),
                                              findDevice("car-1"));
    }

    // Waits until the error log holds the text; the log's content read last.
    bool waitLogged(const char* text, QByteArray* logged) const {
        QFile log(m_appDir + QStringLiteral("/ErrorLog.txt"));
        return sendral::test::QtWaitUntil([&] {
            *logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
            log.close();
            return logged->contains(text);
        });
    }

    std::unique_ptr<CEmailConfigDlg> m_dialog;
};

// Both boxes off close the fields and SSL; either box opens them; the texts are the UI texts.
TEST_F(EmailConfigDlgTest, SendBoxesOpenAndCloseTheFields) {
    Ui::EmailConfigDlg* f = open("[LocalSet_Info]\n");
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Client - E-mail"));
    EXPECT_TRUE(sendral::test::drawsItsTitle(m_dialog->titleBar()));
    EXPECT_EQ(f->m_lbServerIP->text(), uiText("Server IP:"));
    EXPECT_EQ(f->m_btnOK->text(), uiText("Tool.Confirm"));
    EXPECT_EQ(f->m_leSenderPwd->echoMode(), QLineEdit::Password);
    // The form is at least 300 x 210 and as large as its texts need; a longer text widens the
    // dialog rather than being cut.
    const QSize form = f->m_leServerIP->parentWidget()->size();
    EXPECT_GE(form.width(), 300);
    EXPECT_GE(form.height(), 210);
    f->m_cbOfflineEmail->setText(QStringLiteral("Offline e-mail notices of every device"));
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    EXPECT_GE(f->m_cbOfflineEmail->width(), f->m_cbOfflineEmail->sizeHint().width());
    EXPECT_FALSE(fieldsOpen(f));
    struct Step {
        QCheckBox* box;
        bool open;
    };
    for (const Step& step : {Step{f->m_cbAlarmEmail, true}, Step{f->m_cbOfflineEmail, true},
                             Step{f->m_cbAlarmEmail, true}, Step{f->m_cbOfflineEmail, false},
                             Step{f->m_cbOfflineEmail, true}}) {
        QTest::mouseClick(step.box, Qt::LeftButton, {}, QPoint(5, step.box->height() / 2));
        EXPECT_EQ(fieldsOpen(f), step.open)
            << step.box->objectName().toStdString() << " now " << step.box->isChecked();
    }
}

// Loading keeps the stored port whatever SSL says; ticking SSL sets 465, unticking 25, over
// whatever was typed; the port takes digits only.
TEST_F(EmailConfigDlgTest, SslSetsThePortAndThePortTakesDigits) {
    Ui::EmailConfigDlg* f = open(
        "[LocalSet_Info]\nAlarmEmail=true\nSSL=true\nEmailServerPort=2465\n"
        "EmailServerIP=mail.example.test\n");
    EXPECT_TRUE(fieldsOpen(f));
    EXPECT_TRUE(f->m_cbSSL->isChecked());
    EXPECT_EQ(f->m_leServerPort->text(), QStringLiteral("2465"));
    EXPECT_EQ(f->m_leServerIP->text(), QStringLiteral("mail.example.test"));
    QTest::mouseClick(f->m_cbSSL, Qt::LeftButton, {}, QPoint(5, f->m_cbSSL->height() / 2));
    EXPECT_EQ(f->m_leServerPort->text(), QStringLiteral("25"));
    type(f->m_leServerPort, QStringLiteral("a5b8c7"));
    EXPECT_EQ(f->m_leServerPort->text(), QStringLiteral("587"));
    QTest::mouseClick(f->m_cbSSL, Qt::LeftButton, {}, QPoint(5, f->m_cbSSL->height() / 2));
    EXPECT_EQ(f->m_leServerPort->text(), QStringLiteral("465"));
}

// Cancel changes neither Config.ini's bytes nor the sender's settings.
TEST_F(EmailConfigDlgTest, CancelLeavesEverythingAsItWas) {
    Ui::EmailConfigDlg* f =
        open("[LocalSet_Info]\nOfflineEmail=true\nEmailServerIP=a.test\nEmailServerPort=25\n");
    QFile file(configPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    type(f->m_leServerIP, QStringLiteral("b.test"));
    QTest::mouseClick(f->m_cbSSL, Qt::LeftButton, {}, QPoint(5, f->m_cbSSL->height() / 2));
    QTest::mouseClick(f->m_btnCancel, Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(m_dialog->isVisible());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EmailConfig config;
    CClient::instance()->getEmailConfig(&config);
    EXPECT_STREQ(config.server, "a.test");
    EXPECT_FALSE(config.ssl);
}

// Save: an empty port is 0; a 40-character password is kept whole, and Config.ini (0600) holds
// it only enciphered; the sender takes the new settings; with offline mail alone on, the server
// settings are saved all the same.
TEST_F(EmailConfigDlgTest, SaveWritesConfigAndHandsItToTheSender) {
    Ui::EmailConfigDlg* f = open("[LocalSet_Info]\nAlarmEmail=true\n");
    const QString password = QStringLiteral("0123456789abcdefghijKLMNOPQRST!#%&()*+,-");
    ASSERT_EQ(password.size(), 40);
    QTest::mouseClick(f->m_cbAlarmEmail, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(f->m_cbOfflineEmail, Qt::LeftButton, {}, QPoint(5, 5));
    type(f->m_leServerIP, QStringLiteral("smtp.example.test"));
    type(f->m_leServerPort, QString());
    type(f->m_leSenderEmail, QStringLiteral("alarm@example.test"));
    type(f->m_leSenderPwd, password);
    type(f->m_leRecverEmail, QStringLiteral("duty@example.test"));
    pressOK(f);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);

    EmailConfig config;
    CClient::instance()->getEmailConfig(&config);
    EXPECT_EQ(config.port, 0);
    EXPECT_STREQ(config.server, "smtp.example.test");
    EXPECT_STREQ(config.sender, "alarm@example.test");
    EXPECT_STREQ(config.receiver, "duty@example.test");
    EXPECT_EQ(QString::fromUtf8(config.password), password);
    EXPECT_FALSE(CClient::instance()->localSettings()->alarmEmail);
    EXPECT_TRUE(CClient::instance()->localSettings()->offlineEmail);

    QFile file(configPath());
    EXPECT_EQ(file.permissions() & 0x0FFF, QFile::ReadUser | QFile::WriteUser);  // 0600
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(password.toUtf8())) << bytes.constData();
    EXPECT_FALSE(bytes.contains(password.left(8).toUtf8()));
    CIniSettings ini(configPath());
    EXPECT_TRUE(ini.value("LocalSet_Info/LocalEmailPwd").toString().startsWith("enc:"));
    EXPECT_EQ(ini.value("LocalSet_Info/EmailServerPort").toInt(), 0);
    EXPECT_EQ(ini.value("LocalSet_Info/EmailServerIP").toString(), "smtp.example.test");

    // Read back as the next start reads it: the dialog shows the password whole.
    m_dialog.reset();
    CClient::release();
    CClient::instance();
    m_dialog = std::make_unique<CEmailConfigDlg>(nullptr);
    EXPECT_EQ(m_dialog->form()->m_leSenderPwd->text(), password);
    EXPECT_TRUE(m_dialog->form()->m_cbOfflineEmail->isChecked());
    EXPECT_FALSE(m_dialog->form()->m_cbAlarmEmail->isChecked());
}

// Each text is kept whole up to the bytes its setting holds (UTF-8: a Chinese character takes
// three); one byte more is refused with a message, the field in focus and nothing saved. The
// port takes numbers up to 65535 only.
TEST_F(EmailConfigDlgTest, TooLongSettingIsRefusedNeverCut) {
    using Field = QLineEdit* Ui::EmailConfigDlg::*;
    struct Row {
        const char* what;
        Field field;
        QString text;
        bool saved;
    };
    const QString han = QString::fromUtf8("报");
    const Row rows[] = {
        {"server, 255 bytes", &Ui::EmailConfigDlg::m_leServerIP, han.repeated(85), true},
        {"server, 258 bytes", &Ui::EmailConfigDlg::m_leServerIP, han.repeated(86), false},
        {"sender, 63 bytes", &Ui::EmailConfigDlg::m_leSenderEmail,
         QString(62, QLatin1Char('a')) + QLatin1Char('b'), true},
        {"sender, 65 bytes", &Ui::EmailConfigDlg::m_leSenderEmail,
         QString(62, QLatin1Char('a')) + han, false},
        {"receiver, 63 bytes", &Ui::EmailConfigDlg::m_leRecverEmail, han.repeated(21), true},
        {"receiver, 66 bytes", &Ui::EmailConfigDlg::m_leRecverEmail, han.repeated(22), false},
        {"password, 93 bytes", &Ui::EmailConfigDlg::m_leSenderPwd, han.repeated(31), true},
        {"password, 96 bytes", &Ui::EmailConfigDlg::m_leSenderPwd, han.repeated(32), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Ui::EmailConfigDlg* f = open("[LocalSet_Info]\nAlarmEmail=true\nEmailServerPort=25\n");
        const QByteArray before = readApp(QStringLiteral("Config.ini"));
        QLineEdit* box = f->*row.field;
        type(box, row.text);
        ASSERT_EQ(box->text(), row.text);
        m_boxes.clear();
        pressOK(f);
        EmailConfig config;
        CClient::instance()->getEmailConfig(&config);
        if (!row.saved) {
            ASSERT_EQ(m_boxes.size(), 1);
            EXPECT_EQ(m_boxes[0].text, uiText("Tip.Email setting too long"));
            EXPECT_NE(m_boxes[0].text, QStringLiteral("Tip.Email setting too long"));
            EXPECT_TRUE(m_dialog->isVisible());
            EXPECT_EQ(m_dialog->focusWidget(), box);
            EXPECT_EQ(box->text(), row.text);
            EXPECT_EQ(readApp(QStringLiteral("Config.ini")), before);
            EXPECT_STREQ(config.server, "");
            EXPECT_STREQ(config.password, "");
        } else {
            EXPECT_TRUE(m_boxes.isEmpty());
            EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
            const QString stored = box == f->m_leServerIP      ? QString::fromUtf8(config.server)
                                   : box == f->m_leSenderEmail ? QString::fromUtf8(config.sender)
                                   : box == f->m_leSenderPwd   ? QString::fromUtf8(config.password)
                                                               : QString::fromUtf8(config.receiver);
            EXPECT_EQ(stored, row.text);
        }
        m_dialog.reset();
        CClient::release();
    }

    struct PortRow {
        const char* typed;
        const char* shown;
    };
    const PortRow ports[] = {{"0", "0"},        {"65535", "65535"},  {"65536", "6553"},
                             {"99999", "9999"}, {"123456", "12345"}, {"7x0", "70"}};
    Ui::EmailConfigDlg* f = open("[LocalSet_Info]\nAlarmEmail=true\n");
    for (const PortRow& port : ports) {
        type(f->m_leServerPort, QLatin1String(port.typed));
        EXPECT_EQ(f->m_leServerPort->text(), QLatin1String(port.shown)) << port.typed;
    }
}

// A port outside 0..65535 that reached Config.ini some other way, above the range or below
// it, is refused with the port's own prompt, not saved.
TEST_F(EmailConfigDlgTest, StoredPortOutOfRangeIsRefused) {
    for (const char* stored : {"70000", "-25", "-1"}) {
        SCOPED_TRACE(stored);
        m_dialog.reset();
        CClient::release();
        m_boxes.clear();
        const QByteArray config =
            QByteArray("[LocalSet_Info]\nAlarmEmail=true\nEmailServerPort=") + stored + "\n";
        Ui::EmailConfigDlg* f = open(config);
        EXPECT_EQ(f->m_leServerPort->text(), QLatin1String(stored));
        pressOK(f);
        ASSERT_EQ(m_boxes.size(), 1);
        EXPECT_EQ(m_boxes[0].text, uiText("Tip.Email port out of range"));
        EXPECT_NE(m_boxes[0].text, uiText("Tip.Email setting too long"));
        EXPECT_NE(m_boxes[0].text, QStringLiteral("Tip.Email port out of range"));
        EXPECT_TRUE(m_dialog->isVisible());
        EXPECT_EQ(m_dialog->focusWidget(), f->m_leServerPort);
        EXPECT_EQ(readApp(QStringLiteral("Config.ini")), config);
    }
}

// A save that cannot be done says so: Config.ini cannot be written (a folder stands in its
// place), or a password is typed while no password key can be kept (a folder stands in the key
// file's place). The dialog stays open with what was typed, Config.ini keeps its bytes, and
// neither the flags nor the sender take the unsaved settings. Once the cause is gone, the same
// Save goes through.
TEST_F(EmailConfigDlgTest, SaveThatFailsSaysSoAndKeepsTheDialogOpen) {
    struct Row {
        const char* what;
        std::function<void()> lose;
        std::function<void()> mend;
    };
    const Row rows[] = {
        {"Config.ini is a folder",
         [this] {
             QFile::remove(configPath());
             ASSERT_TRUE(QDir().mkpath(configPath()));
         },
         [this] { ASSERT_TRUE(QDir(configPath()).removeRecursively()); }},
        {"no password key can be kept",
         [] {
             QFile::remove(passwordKeyFile());
             ASSERT_TRUE(QDir().mkpath(passwordKeyFile()));
             ASSERT_TRUE(passwordKey().isEmpty());
             EXPECT_TRUE(passwordKey().isEmpty()) << "second call";
         },
         [] { ASSERT_TRUE(QDir(passwordKeyFile()).removeRecursively()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_boxes.clear();
        Ui::EmailConfigDlg* f = open("[LocalSet_Info]\nAlarmEmail=true\nEmailServerIP=a.test\n");
        const QByteArray before = readApp(QStringLiteral("Config.ini"));
        row.lose();
        type(f->m_leServerIP, QStringLiteral("b.test"));
        type(f->m_leSenderPwd, QStringLiteral("secret-typed"));
        QTest::mouseClick(f->m_cbOfflineEmail, Qt::LeftButton, {}, QPoint(5, 5));
        pressOK(f);
        ASSERT_EQ(m_boxes.size(), 1);
        EXPECT_EQ(m_boxes[0].text, uiText("Tip.Save failed!"));
        EXPECT_NE(m_boxes[0].text, QStringLiteral("Tip.Save failed!"));
        EXPECT_EQ(m_boxes[0].parent, m_dialog.get());
        EXPECT_TRUE(m_dialog->isVisible());
        EXPECT_EQ(f->m_leServerIP->text(), QStringLiteral("b.test"));
        EmailConfig config;
        CClient::instance()->getEmailConfig(&config);
        EXPECT_STREQ(config.server, "a.test");
        EXPECT_FALSE(CClient::instance()->localSettings()->offlineEmail);
        if (QFileInfo(configPath()).isFile()) {
            EXPECT_EQ(readApp(QStringLiteral("Config.ini")), before);
        }

        row.mend();
        pressOK(f);
        EXPECT_EQ(m_boxes.size(), 1);
        EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(m_dialog->isVisible());
        CClient::instance()->getEmailConfig(&config);
        EXPECT_STREQ(config.server, "b.test");
        EXPECT_STREQ(config.password, "secret-typed");
        EXPECT_TRUE(CClient::instance()->localSettings()->offlineEmail);
        EXPECT_EQ(CIniSettings(configPath()).value("LocalSet_Info/EmailServerIP").toString(),
                  "b.test");
        m_dialog.reset();
        CClient::release();
    }
}

// Config.ini is written off the GUI thread: while the save waits for the file (another writer
// holds it), OK returns, the dialog stays with its buttons off and does not close (Esc, the
// title's close), and the sender keeps its settings; once written, the dialog closes and the
// sender has them.
TEST_F(EmailConfigDlgTest, ASaveWaitsForTheFileOffTheGuiThread) {
    Ui::EmailConfigDlg* f = open("[LocalSet_Info]\nAlarmEmail=true\nEmailServerIP=a.test\n");
    type(f->m_leServerIP, QStringLiteral("b.test"));
    EmailConfig config;
    {
        sendral::test::HeldSettingsLock busy(configPath());
        ASSERT_TRUE(busy.held());
        QTest::mouseClick(f->m_btnOK, Qt::LeftButton);
        EXPECT_TRUE(m_dialog->saving());
        EXPECT_FALSE(f->m_btnOK->isEnabled());
        EXPECT_FALSE(f->m_btnCancel->isEnabled());
        m_dialog->reject();
        EXPECT_TRUE(m_dialog->isVisible());
        CClient::instance()->getEmailConfig(&config);
        EXPECT_STREQ(config.server, "a.test");
    }
    ASSERT_TRUE(QtWaitUntil([&] { return !m_dialog->saving(); }));
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(m_dialog->isVisible());
    CClient::instance()->getEmailConfig(&config);
    EXPECT_STREQ(config.server, "b.test");
    EXPECT_EQ(CIniSettings(configPath()).value("LocalSet_Info/EmailServerIP").toString(), "b.test");
}

// Settings saved in the dialog are the ones the next mail goes out with: an offline mail of
// the controller reaches the peer over TLS.
TEST_F(EmailConfigDlgTest, SavedSettingsCarryTheNextMail) {
    SmtpPeerProcess::Options options;
    options.mode = SmtpPeerProcess::Mode::ImplicitTls;
    SmtpPeerProcess peer(options);
    sendThroughDialog(peer, options);
    ASSERT_TRUE(peer.waitFor([](const auto& messages, const auto&) { return !messages.empty(); }));
    const auto message = peer.messages().at(0);
    EXPECT_EQ(message.recipients, std::vector<std::string>{"duty@example.test"});
    const auto parts = sendral::test::SplitMessage(message.content);
    EXPECT_EQ(parts.header("Subject"), "Device disconnected");
    EXPECT_NE(parts.body.find("Device ID: car-1\r\n"), std::string::npos) << parts.body;
    EXPECT_TRUE(peer.sessions().at(0).tls);
}

// A mail whose server shows a certificate for another name fails at the connection: the
// operator's notice names the step, and the error log says why, beside the step's code.
TEST_F(EmailConfigDlgTest, ARefusedCertificateIsLoggedWithItsReason) {
    SmtpPeerProcess::Options options;
    options.mode = SmtpPeerProcess::Mode::ImplicitTls;
    options.certificate = SmtpPeerProcess::Certificate::ForAnotherName;
    SmtpPeerProcess peer(options);
    sendThroughDialog(peer, options);
    QByteArray logged;
    ASSERT_TRUE(waitLogged("certificate refused", &logged)) << logged.constData();
    EXPECT_TRUE(logged.contains("Alarm mail failed at step 1: certificate refused"))
        << logged.constData();
    EXPECT_FALSE(logged.contains(options.password.c_str()));
    EXPECT_TRUE(peer.messages().empty());
}

// A server that echoes the line it refused would put the password into the detail, as typed or
// as sent (in base64): the logged line keeps the rest of the detail and masks both.
TEST_F(EmailConfigDlgTest, ALoggedFailureNeverHoldsThePassword) {
    const QString password = QStringLiteral("s3cret-Pw");
    const QString sent = QString::fromLatin1(password.toUtf8().toBase64());
    CClient::instance()->onEmailCfgErr(
        5, QStringLiteral("localhost"), 25, QStringLiteral("alarm@example.test"), password,
        QStringLiteral("duty@example.test"),
        QStringLiteral("535 refused \"%1\" (%2)").arg(sent, password));
    QByteArray logged;
    ASSERT_TRUE(waitLogged("Alarm mail failed at step 5", &logged)) << logged.constData();
    EXPECT_TRUE(logged.contains("Alarm mail failed at step 5: 535 refused \"***\" (***)"))
        << logged.constData();
    EXPECT_FALSE(logged.contains(password.toUtf8())) << logged.constData();
    EXPECT_FALSE(logged.contains(sent.toUtf8())) << logged.constData();
}

}  // namespace
