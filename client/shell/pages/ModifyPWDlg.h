#pragma once
// CModifyPWDlg: the dialog in which the operator changes the platform password.

#include <QDialog>
#include <memory>

class CDialogTitle;
class QFrame;
namespace Ui {
class CModifyPWDlg;
}

// The modal dialog in which the logged-in operator changes the password on the platform: old
// password, new password and its confirmation. It checks the input, asks the controller for the
// change and reports every refusal and result in a message box; it closes itself only after a
// successful change. The server is asked off the GUI thread: until it answered, the dialog shows
// a busy pointer with OK and Cancel off (working()), and neither a second OK nor closing it does
// anything.
class CModifyPWDlg : public QDialog {
    Q_OBJECT
public:
    // The longest password the dialog takes, in characters.
    static constexpr int kMaxPasswordLength = 20;

    explicit CModifyPWDlg(QWidget* parent);
    ~CModifyPWDlg() override;

    Ui::CModifyPWDlg* form() const { return m_ui.get(); }
    CDialogTitle* titleBar() const { return m_titleBar; }

    // A change asked of the server waits for its answer.
    bool working() const;

public slots:
    void OnBnClickedOk();
    void reject() override;

private:
    void warn(const char* key);
    void onAnswered(int code, bool remembered);
    void showWorking(bool working);

    std::unique_ptr<Ui::CModifyPWDlg> m_ui;
    CDialogTitle* m_titleBar;
    QFrame* m_content;
};
