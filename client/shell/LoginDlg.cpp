// The login dialog: the saved login, field checks, refusal texts, remembered password, dragging.

#include "client/shell/LoginDlg.h"
#include "client/controller/settings/LocalSettings.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <utility>

#include "client/controller/Client.h"
#include "client/controller/ResultTexts.h"
#include "client/controller/settings/ClientSettings.h"
#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/PasswordCipher.h"
#include "client/widgets/WindowDragFilter.h"
#include "ui_LoginDlg.h"

namespace {
QString configFile() {
    return CInitLanguage::instance()->appPath() + QStringLiteral("/Config.ini");
}

constexpr QLatin1String kServerKey("Login_Info/ServerIP");
constexpr QLatin1String kPortKey("Login_Info/ServerPort");
constexpr QLatin1String kUserKey("Login_Info/UserName");
constexpr QLatin1String kCheckKey("Login_Info/Check");
constexpr QLatin1String kAutoKey("Login_Info/AutoLogin");
constexpr QLatin1String kPasswordKey("Login_Info/Password");

// A port: 1 to 65535, without leading zeros.
constexpr QLatin1String kPortPattern(
    "[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5]");

// The height (in per cent of the dialog's) of the band at the top that drags the dialog.
constexpr int kDragBandPercent = 17;
}  // namespace

CLoginDlg::CLoginDlg(QWidget* parent) : QDialog(parent), ui(new Ui::LoginDlg) {
    ui->setupUi(this);
    // Enter logs in once, through keyPressEvent: the button is never the dialog's default.
    ui->loginBtn->setAutoDefault(false);
    ui->loginBtn->setDefault(false);
    initConnections();
    initText();
    // The top band of the dialog drags it.
    new CWindowDragFilter(this, this, [this](const QMouseEvent& press) {
        return press.pos().y() <= height() * kDragBandPercent / 100;
    });
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint);
    resize(428, 308);
    // Inside a host window nothing may end the login but a login: the dialog has no cancel
    // (Escape still hides it).
    if (isEmbeddedBuild()) {
        ui->cancelBtn->hide();
    }
    loadSavedLogin();
}

CLoginDlg::~CLoginDlg() {
    delete ui;
}

void CLoginDlg::initConnections() {
    connect(ui->loginBtn, &QPushButton::clicked, this, &CLoginDlg::onLoginClicked);
    connect(ui->cancelBtn, &QToolButton::clicked, this, &CLoginDlg::onCancelClicked);
    connect(ui->saveCB, &QCheckBox::stateChanged, this, &CLoginDlg::onSaveCBClicked);
    connect(ui->autoCB, &QCheckBox::stateChanged, this, &CLoginDlg::onAutoLoginClicked);
}

void CLoginDlg::initText() {
    const QString blanks = QStringLiteral("    ");
    setWindowTitle(uiText("Top.Client"));
    ui->servaddrLE->setPlaceholderText(blanks + uiText("Login.ServerIp"));
    ui->portLE->setPlaceholderText(blanks + uiText("Login.ServerPort"));
    // A port is a number from 1 to 65535: letters, signs, a leading 0 and a digit that would
    // take it past 65535 are not typed in at all.
    ui->portLE->setValidator(
        new QRegularExpressionValidator(QRegularExpression(kPortPattern), this));
    ui->usernameLE->setPlaceholderText(blanks + uiText("Login.Username"));
    ui->passwordLE->setPlaceholderText(blanks + uiText("Login.Password"));
    ui->loginBtn->setText(uiText("Login.OK"));
    ui->saveCB->setText(uiText("Login.Save"));
    ui->autoCB->setText(uiText("Login.AutoLogin"));
}

void CLoginDlg::loadSavedLogin() {
    CIniSettings ini(configFile());
    ui->servaddrLE->setText(ini.value(kServerKey).toString());
    ui->portLE->setText(ini.value(kPortKey).toString());
    ui->usernameLE->setText(ini.value(kUserKey).toString());
    ui->saveCB->setChecked(ini.value(kCheckKey, false).toBool());
    ui->autoCB->setChecked(ini.value(kAutoKey, false).toBool());
    if (ui->saveCB->isChecked()) {
        QString password;
        if (decryptPassword(ini.value(kPasswordKey).toString().toLatin1(), password) ==
            PasswordResult::Ok) {
            ui->passwordLE->setText(password);
        }
    }
}

const char* CLoginDlg::refusalKey(int code) {
    return resulttext::key(ResultTextUse::Login, code);
}

void CLoginDlg::warn(const char* key) {
    showPromptBox(this, QLatin1String(key));
}

bool CLoginDlg::startLogin(QString server, QString port, QString user, QString password) {
    if (working()) {
        return false;  // one login at a time: its answer is on the way
    }
    const struct {
        const QString& text;
        const char* key;
    } fields[] = {{server, "Tip.LoginDlg.Empty Host address."},
                  {port, "Tip.LoginDlg.Empty Port."},
                  {user, "Tip.LoginDlg.Empty User Name."},
                  {password, "Tip.LoginDlg.Empty Password."}};
    for (const auto& field : fields) {
        if (field.text.isEmpty()) {
            warn(field.key);
            return false;
        }
    }
    // The controller the answer comes from is the one that exists now: a session ended since the
    // dialog was made (its embedding window gone) took the controller of that time with it.
    CClient* client = CClient::instance();
    connect(client, &CClient::loginAnswered, this, &CLoginDlg::onAnswered, Qt::UniqueConnection);
    if (!client->startLogin(server, port, user, password)) {
        // Another dialog's login has not answered yet.
        warn("Tip.LoginDlg.Login under way");
        return false;
    }
    m_login = SentLogin{server, port, user, password};
    showWorking(true);
    return true;
}

void CLoginDlg::onAnswered(int result) {
    if (!m_login) {
        return;  // a login this dialog did not start
    }
    const SentLogin login = *std::exchange(m_login, std::nullopt);
    showWorking(false);
    // Embedded, the host may destroy its window, and this dialog with it, while a box is up.
    const QPointer<CLoginDlg> self(this);
    if (result < 0) {
        m_closeOnLogin = false;
        warn(refusalKey(result));
    } else {
        rememberLogin(login);
    }
    if (!self) {
        return;
    }
    emit loginAnswered(result);
    // Embedded, the dialog stays open and the embedding window takes over on logined().
    if (result >= 0 && std::exchange(m_closeOnLogin, false)) {
        if (isEmbeddedBuild()) {
            emit logined();
        } else {
            accept();
        }
    }
}

void CLoginDlg::showWorking(bool working) {
    ui->loginBtn->setEnabled(!working);
    if (working) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

void CLoginDlg::reject() {
    if (!working()) {
        QDialog::reject();
    }
}

// After a successful login, off the GUI thread (the controller's settings run it). The password
// is kept (enciphered) only while "save password" is ticked and it can be read back; otherwise no
// password stays in the file. Only what differs from the file is written: an automatic login
// that changes nothing leaves the file alone.
void CLoginDlg::rememberLogin(const SentLogin& login) {
    const QString file = configFile();
    const bool keepPassword = ui->saveCB->isChecked();
    const bool autoLogin = ui->autoCB->isChecked();
    CClient::instance()->settings()->startLoginSave([file, login, keepPassword, autoLogin] {
        CIniSettings ini(file);
        const auto keep = [&ini](const QLatin1String& key, const QVariant& value) {
            if (!ini.contains(key) || ini.value(key).toString() != value.toString()) {
                ini.setValue(key, value);
            }
        };
        keep(kUserKey, login.user);
        keep(kCheckKey, keepPassword);
        keep(kAutoKey, autoLogin);
        keep(kServerKey, login.server);
        keep(kPortKey, login.port);
        QByteArray stored;
        const bool enciphered =
            keepPassword && encryptPassword(login.password, stored) == PasswordResult::Ok;
        if (enciphered) {
            keep(kPasswordKey, QString::fromLatin1(stored));
        } else if (ini.contains(kPasswordKey)) {
            ini.remove(kPasswordKey);
        }
        return ini.sync() && (enciphered || !keepPassword);
    });
}

void CLoginDlg::onLoginClicked() {
    // The answer closes the dialog (onAnswered) when the login succeeded.
    if (startLogin(ui->servaddrLE->text(), ui->portLE->text(), ui->usernameLE->text(),
                   ui->passwordLE->text())) {
        m_closeOnLogin = true;
    }
}

void CLoginDlg::onCancelClicked() {
    reject();
}

void CLoginDlg::onSaveCBClicked(int state) {
    if (state == Qt::Unchecked) {
        ui->autoCB->setChecked(false);
    }
}

void CLoginDlg::onAutoLoginClicked(int state) {
    const bool on = state == Qt::Checked;
    if (on) {
        ui->saveCB->setChecked(true);
    }
    CClient::instance()->localSettings()->autoLogin = on;
}

void CLoginDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) {
        ui->loginBtn->click();
    }
    QDialog::keyPressEvent(event);
}
