#pragma once
// The login dialog as the operator meets it: the controller started against the real SDK and
// the simulated platform, the dialog shown, and the fields typed as a person types them. Every
// message box is recorded (ControllerFixture) instead of shown.

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>

#include "client/controller/Client.h"
#include "client/controller/settings/ClientSettings.h"
#include "client/foundation/FoundationResources.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/PasswordCipher.h"
#include "client/shell/LoginDlg.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/controller/ClientE2eFixture.h"
#include "tests/support/QtWaitUntil.h"

// The dialog's controls, found by their object names.
struct LoginForm {
    QLineEdit* servaddrLE = nullptr;
    QLineEdit* portLE = nullptr;
    QLineEdit* usernameLE = nullptr;
    QLineEdit* passwordLE = nullptr;
    QCheckBox* saveCB = nullptr;
    QCheckBox* autoCB = nullptr;
    QPushButton* loginBtn = nullptr;
    QToolButton* cancelBtn = nullptr;
};

class LoginFixture : public cliente2e::ClientE2eTest {
protected:
    void SetUp() override {
        initFoundationResources();
        ClientE2eTest::SetUp();
        m_client = CClient::instance();
        m_client->init();
    }
    void TearDown() override {
        m_dialog.reset();
        ClientE2eTest::TearDown();
    }

    CLoginDlg* openDialog() {
        m_dialog = std::make_unique<CLoginDlg>(nullptr);
        m_dialog->show();
        EXPECT_TRUE(sendral::test::WaitExposed(m_dialog.get()));
        CLoginDlg* d = m_dialog.get();
        m_form.servaddrLE = d->findChild<QLineEdit*>(QStringLiteral("servaddrLE"));
        m_form.portLE = d->findChild<QLineEdit*>(QStringLiteral("portLE"));
        m_form.usernameLE = d->findChild<QLineEdit*>(QStringLiteral("usernameLE"));
        m_form.passwordLE = d->findChild<QLineEdit*>(QStringLiteral("passwordLE"));
        m_form.saveCB = d->findChild<QCheckBox*>(QStringLiteral("saveCB"));
        m_form.autoCB = d->findChild<QCheckBox*>(QStringLiteral("autoCB"));
        m_form.loginBtn = d->findChild<QPushButton*>(QStringLiteral("loginBtn"));
        m_form.cancelBtn = d->findChild<QToolButton*>(QStringLiteral("cancelBtn"));
        EXPECT_TRUE(m_form.servaddrLE && m_form.portLE && m_form.usernameLE && m_form.passwordLE &&
                    m_form.saveCB && m_form.autoCB && m_form.loginBtn && m_form.cancelBtn);
        return d;
    }
    const LoginForm* form() const { return &m_form; }

    // Clicks into the field, selects what it holds and types the text over it.
    static void type(QLineEdit* edit, const QString& text) {
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    void typeAll(const QString& server, const QString& port, const QString& user,
                 const QString& password) {
        type(form()->servaddrLE, server);
        type(form()->portLE, port);
        type(form()->usernameLE, user);
        type(form()->passwordLE, password);
    }
    // Waits, as a person does for the busy pointer to go, until the login started has answered,
    // and until the write of the fields it remembers (off the GUI thread) has ended.
    bool answered() {
        return sendral::test::QtWaitUntil([&] {
            return !m_dialog->working() && !CClient::instance()->settings()->loginSaveRunning();
        });
    }
    void pressEnter() {
        QTest::keyClick(form()->passwordLE, Qt::Key_Return);
        EXPECT_TRUE(answered());
    }
    void clickLogin() {
        QTest::mouseClick(form()->loginBtn, Qt::LeftButton);
        EXPECT_TRUE(answered());
    }
    // The dialog's login routine with these fields, and its answer; -1 when nothing started.
    int answerOf(const QString& server, const QString& port, const QString& user,
                 const QString& password) {
        QSignalSpy answers(m_dialog.get(), &CLoginDlg::loginAnswered);
        if (!m_dialog->startLogin(server, port, user, password)) {
            return -1;
        }
        return sendral::test::QtWaitUntil([&] { return answers.count() > 0; })
                   ? answers.at(0).at(0).toInt()
                   : -1;
    }
    // A click on the box's indicator, as a person ticks it.
    static void clickBox(QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
    }

    QString port() const { return QString::number(m_platform->Cms().Port()); }
    size_t logins() const { return m_platform->Cms().Log().Count(CYQOP_cuLogin); }
    QString configPath() const { return m_appDir + QStringLiteral("/Config.ini"); }
    QVariant config(const char* key) const {
        CIniSettings ini(configPath());
        return ini.value(QLatin1String(key));
    }
    // The remembered password as it deciphers, or "<unreadable>".
    QString rememberedPassword() const {
        QString password;
        return decryptPassword(config("Login_Info/Password").toString().toLatin1(), password) ==
                       PasswordResult::Ok
                   ? password
                   : QStringLiteral("<unreadable>");
    }
    static QString text(const char* key) {
        return CInitLanguage::instance()->getString(QLatin1String(key));
    }

    CClient* m_client = nullptr;
    std::unique_ptr<CLoginDlg> m_dialog;
    LoginForm m_form;
};
