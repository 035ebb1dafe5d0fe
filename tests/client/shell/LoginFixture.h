#pragma once
// The login dialog as the operator meets it: the controller started against the real SDK and
// the simulated platform, the dialog shown, and the fields typed as a person types them. Every
// message box is recorded (ControllerFixture) instead of shown.

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>

#include "client/controller/Client.h"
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
        client_ = CClient::instance();
        client_->init();
    }
    void TearDown() override {
        dialog_.reset();
        ClientE2eTest::TearDown();
    }

    CLoginDlg* openDialog() {
        dialog_ = std::make_unique<CLoginDlg>(nullptr);
        dialog_->show();
        EXPECT_TRUE(sendral::test::WaitExposed(dialog_.get()));
        CLoginDlg* d = dialog_.get();
        form_.servaddrLE = d->findChild<QLineEdit*>(QStringLiteral("servaddrLE"));
        form_.portLE = d->findChild<QLineEdit*>(QStringLiteral("portLE"));
        form_.usernameLE = d->findChild<QLineEdit*>(QStringLiteral("usernameLE"));
        form_.passwordLE = d->findChild<QLineEdit*>(QStringLiteral("passwordLE"));
        form_.saveCB = d->findChild<QCheckBox*>(QStringLiteral("saveCB"));
        form_.autoCB = d->findChild<QCheckBox*>(QStringLiteral("autoCB"));
        form_.loginBtn = d->findChild<QPushButton*>(QStringLiteral("loginBtn"));
        form_.cancelBtn = d->findChild<QToolButton*>(QStringLiteral("cancelBtn"));
        EXPECT_TRUE(form_.servaddrLE && form_.portLE && form_.usernameLE && form_.passwordLE &&
                    form_.saveCB && form_.autoCB && form_.loginBtn && form_.cancelBtn);
        return d;
    }
    const LoginForm* form() const { return &form_; }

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
    void pressEnter() { QTest::keyClick(form()->passwordLE, Qt::Key_Return); }
    // A click on the box's indicator, as a person ticks it.
    static void clickBox(QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
    }

    QString port() const { return QString::number(platform_->Cms().Port()); }
    size_t logins() const { return platform_->Cms().Log().Count(CYQOP_cuLogin); }
    QString configPath() const { return appDir_ + QStringLiteral("/Config.ini"); }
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

    CClient* client_ = nullptr;
    std::unique_ptr<CLoginDlg> dialog_;
    LoginForm form_;
};
