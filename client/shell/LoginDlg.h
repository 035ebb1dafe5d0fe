#pragma once
// The frameless login dialog: server, port, user and password, the save-password and
// auto-login boxes and the login button. It checks that no field is empty, logs in through the
// controller off the GUI thread (CClient::startLogin), shows a refusal as a warning, and
// remembers the fields in "Login_Info" of Config.ini after a successful login (written off the
// GUI thread). While the login
// runs the dialog shows a busy pointer, its login button is off and neither Cancel nor Escape
// closes it: the SDK answers within its own bound. main also starts its login routine for the
// automatic login at start. GUI thread.

#include <QDialog>
#include <QPoint>
#include <QString>

#include <optional>

namespace Ui {
class LoginDlg;
}

class CLoginDlg : public QDialog {
    Q_OBJECT

public:
    explicit CLoginDlg(QWidget* parent = nullptr);
    ~CLoginDlg() override;

    // The login routine: checks the fields in the order server, port, user, password (a warning
    // for the first empty one) and starts the login. Its answer comes as loginAnswered. False
    // when nothing was started: an empty field, or a login running (another dialog's is told).
    bool startLogin(QString server, QString port, QString user, QString password);
    // Whether the login this dialog started runs.
    bool working() const { return m_login.has_value(); }
    // Closes the dialog, unless a login runs.
    void reject() override;

    // The UI text key of the warning for a refused login's code.
    static const char* refusalKey(int code);

signals:
    // The embedded build's successful login from the button: the dialog stays open (and has no
    // cancel button); the embedding window takes over. The desktop dialog accepts instead.
    void logined();
    // The answer of the login startLogin started: 0 or more logged in, after the write of the
    // fields started (CClientSettings::startLoginSave); a negative SDK code refused, after it was
    // shown as a warning.
    void loginAnswered(int result);

public slots:
    void onLoginClicked();
    void onCancelClicked();
    void onSaveCBClicked(int state);
    void onAutoLoginClicked(int state);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void initConnections();
    void initText();
    void loadSavedLogin();
    // The fields a login was started with: what is remembered when it succeeds, whatever was
    // typed meanwhile.
    struct SentLogin {
        QString server, port, user, password;
    };

    void warn(const char* key);
    // Starts the write of the login's fields to Config.ini off the GUI thread; its failure (not
    // written, or the password to be kept not enciphered) is told when it ends.
    void rememberLogin(const SentLogin& login);
    void onAnswered(int result);
    void showWorking(bool working);

    Ui::LoginDlg* ui;
    std::optional<SentLogin> m_login;  // the login this dialog started, while it runs
    bool m_closeOnLogin = false;       // started by the login button: a success closes
};
