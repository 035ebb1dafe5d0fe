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
// successful change.
class CModifyPWDlg : public QDialog {
    Q_OBJECT
public:
    // The longest password the dialog takes, in characters.
    static constexpr int kMaxPasswordLength = 20;

    explicit CModifyPWDlg(QWidget* parent);
    ~CModifyPWDlg() override;

    Ui::CModifyPWDlg* form() const { return m_ui.get(); }
    CDialogTitle* titleBar() const { return m_titleBar; }

public slots:
    void OnBnClickedOk();

private:
    void warn(const char* key);

    std::unique_ptr<Ui::CModifyPWDlg> m_ui;
    CDialogTitle* m_titleBar;
    QFrame* m_content;
};
