#pragma once
// The modal e-mail notice settings dialog: alarm and offline mail, SMTP server, TLS, account.

#include <QDialog>

#include <memory>

class CDialogTitle;
class QFrame;
class QLineEdit;
namespace Ui {
class EmailConfigDlg;
}

// The dialog in which the operator switches alarm and offline mail on or off and sets the SMTP
// server, port, SSL, sending account and receiver. It reads the settings from the controller
// (the sender's pending ones when a change has not been taken up yet) and saves them through
// CClientSettings::startEmailConfigSave, which writes Config.ini off the GUI thread and hands
// them to the mail sender: the dialog stays, its buttons off, until the outcome, and closes
// only then. The main window builds it on the stack and runs exec(). GUI thread.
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
    // Starts the save of the settings and the two send flags; accepts once it succeeded
    // (onSaved). A text longer than the settings keep, or a port above 65535, is refused with a
    // message and the dialog stays open; so it does when Config.ini cannot be written.
    void onOK();
    // Closes without saving.
    void onCancel();
    // The outcome of the save onOK started.
    void onSaved(bool saved);
    // Whether a save runs (the dialog waits for it).
    bool saving() const { return m_saving; }
    // Ignored while a save runs.
    void reject() override;

private:
    void setTexts();
    // The first field whose text does not fit the settings record, or null.
    QLineEdit* fieldThatDoesNotFit() const;
    // The port field holds a number outside 0..65535.
    bool portOutOfRange() const;
    void fillFromSettings();
    void setSaving(bool saving);

    std::unique_ptr<Ui::EmailConfigDlg> m_ui;
    CDialogTitle* m_titleBar;
    QFrame* m_content;
    bool m_saving = false;
};
