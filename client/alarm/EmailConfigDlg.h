#pragma once
// The modal e-mail notice settings dialog: alarm and offline mail, SMTP server, TLS, account.

#include <QDialog>

#include <memory>

class CDialogTitle;
class QFrame;
namespace Ui {
class EmailConfigDlg;
}

// The dialog in which the operator switches alarm and offline mail on or off and sets the SMTP
// server, port, SSL, sending account and receiver. It reads the settings from the controller
// (the sender's pending ones when a change has not been taken up yet) and saves them through
// CClient::setEmailConfig, which writes Config.ini and hands them to the mail sender. The main
// window builds it on the stack and runs exec(). GUI thread.
class CEmailConfigDlg : public QDialog {
    Q_OBJECT

public:
    explicit CEmailConfigDlg(QWidget* parent = nullptr);
    ~CEmailConfigDlg() override;

    Ui::EmailConfigDlg* form() const { return m_ui.get(); }
    CDialogTitle* titleBar() const { return m_titleBar; }

public slots:
    // Either send box changed: the fields and the SSL box are enabled while one is checked.
    void onSendStateChanged(int state);
    // The SSL box changed: the port becomes 465 when checked, 25 when not.
    void onSSLStateChanged(int state);
    // Saves the settings and the two send flags, then accepts; when Config.ini cannot be
    // written, says so and stays open.
    void onOK();
    // Closes without saving.
    void onCancel();

private:
    void setTexts();
    void fillFromSettings();

    std::unique_ptr<Ui::EmailConfigDlg> m_ui;
    CDialogTitle* m_titleBar;
    QFrame* m_content;
};
