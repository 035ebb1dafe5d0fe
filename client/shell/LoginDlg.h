#pragma once
// The frameless login dialog: server, port, user and password, the save-password and
// auto-login boxes and the login button. It checks that no field is empty, logs in through the
// controller (which blocks for up to the SDK's time-out), shows a refusal as a warning, and
// remembers the fields in "Login_Info" of Config.ini after a successful login. main also calls
// its login routine for the automatic login at start. GUI thread.

#include <QDialog>
#include <QPoint>
#include <QString>

namespace Ui {
class LoginDlg;
}

class CLoginDlg : public QDialog {
    Q_OBJECT

public:
    explicit CLoginDlg(QWidget* parent = nullptr);
    ~CLoginDlg() override;

    // -1 for an empty field (checked in the order server, port, user, password), else the
    // controller's login result: 0 or more logged in, a negative SDK code refused. Every
    // refusal has been shown as a warning when it returns.
    int login(QString server, QString port, QString user, QString password);

    // The UI text key of the warning for a refused login's code.
    static const char* refusalKey(int code);

signals:
    // The embedded build's successful login from the button: the dialog stays open (and has no
    // cancel button); the embedding window takes over. The desktop dialog accepts instead.
    void logined();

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
    void warn(const char* key);
    // False when the settings could not be written, or the password to be kept not enciphered.
    bool rememberLogin(const QString& user, const QString& password);

    Ui::LoginDlg* ui;
};
