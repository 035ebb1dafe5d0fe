// The change-password dialog: input checks, the platform's answer, the remembered password.

#include "client/shell/pages/ModifyPWDlg.h"

#include <QVBoxLayout>

#include "client/controller/Client.h"
#include "client/controller/ResultTexts.h"
#include "client/controller/settings/ClientSettings.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/widgets/DialogFrame.h"
#include "client/widgets/TitleBar.h"
#include "ui_CModifyPWDlg.h"

// The form is set up on an inner frame, which then goes into the column that frameDialog()
// returns, below the dialog's own title bar.
CModifyPWDlg::CModifyPWDlg(QWidget* parent) : QDialog(parent), m_ui(new Ui::CModifyPWDlg) {
    m_content = new QFrame(this);
    m_ui->setupUi(m_content);

    DialogFrameStyle style;
    style.maximiseButton = false;
    style.flags |= Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint;
    const DialogFrame frame =
        frameDialog(this, programWindowTitle(uiText("Tool.Modify Password")), style);
    m_titleBar = frame.title;
    frame.column->addWidget(m_content);

    m_ui->label->setText(uiText("Tool.Old Password"));
    m_ui->label_2->setText(uiText("Tool.New Password"));
    m_ui->label_3->setText(uiText("Tool.Confirm Password"));
    m_ui->m_btnOk->setText(uiText("Tool.Confirm"));
    m_ui->m_btnCancel->setText(uiText("Tool.Cancel"));

    connect(m_ui->m_btnOk, &QAbstractButton::clicked, this, &CModifyPWDlg::OnBnClickedOk);
    // reject() is virtual, so Cancel runs this class's override and is held back while a change
    // runs.
    connect(m_ui->m_btnCancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(CClient::instance()->settings(), &CClientSettings::passwordChangeAnswered, this,
            &CModifyPWDlg::onAnswered);
}

CModifyPWDlg::~CModifyPWDlg() = default;

// Takes the key of a text, not the translated text.
void CModifyPWDlg::warn(const char* key) {
    showPromptBox(this, QLatin1String(key));
}

// Checks the input locally and stops at the first failure: empty new password, length, then
// confirmation. An empty old password is not refused here but passed on to startPasswordChange().
void CModifyPWDlg::OnBnClickedOk() {
    if (working()) {
        return;  // one change at a time: its answer is on the way
    }
    const QString oldPassword = m_ui->m_leOldPsw->text();
    const QString newPassword = m_ui->m_leNewPsw->text();
    const QString confirm = m_ui->m_leConfirmPsw->text();
    if (newPassword.isEmpty()) {
        warn("Tip.Password is not allow empty!");
        return;
    }
    // Counts QString characters, not bytes; a password of exactly kMaxPasswordLength passes. All
    // three fields are cleared, since the message does not say which one was too long.
    if (oldPassword.length() > kMaxPasswordLength || newPassword.length() > kMaxPasswordLength ||
        confirm.length() > kMaxPasswordLength) {
        warn("Tip.Input string is overload!");
        m_ui->m_leOldPsw->clear();
        m_ui->m_leNewPsw->clear();
        m_ui->m_leConfirmPsw->clear();
        m_ui->m_leOldPsw->setFocus();
        return;
    }
    if (confirm != newPassword) {
        warn("Tip.Failed to confirm password!");
        // Only the confirmation is cleared; the old and new passwords stay for another try.
        m_ui->m_leConfirmPsw->clear();
        m_ui->m_leConfirmPsw->setFocus();
        return;
    }
    // The server's answer comes later (onAnswered); until then the dialog shows that it works.
    if (CClient::instance()->settings()->startPasswordChange(oldPassword, newPassword)) {
        // Reached only if the change was started; otherwise no answer would come to enable the
        // buttons again.
        showWorking(true);
    }
}

// Asks the controller instead of keeping a flag, so a change started elsewhere through the same
// settings object also counts.
bool CModifyPWDlg::working() const {
    return CClient::instance()->settings()->passwordChangeRunning();
}

// Escape and the window's close button arrive here as well as Cancel, because QDialog turns them
// into reject().
void CModifyPWDlg::reject() {
    // The change's answer is told here: the dialog stays until it came.
    if (!working()) {
        QDialog::reject();
    }
}

// Success closes the dialog, while a failure leaves it open with the entries in place for another
// try.
void CModifyPWDlg::onAnswered(int code, bool remembered) {
    showWorking(false);
    showPromptBox(this, QLatin1String(resulttext::key(ResultTextUse::PasswordChange, code)),
                  code == P_CLIENT_OK ? ModalBoxKind::Information : ModalBoxKind::Warning);
    if (code == P_CLIENT_OK) {
        // The password has been changed at this point; only remembering it failed. The operator
        // gets a second box and the dialog still closes.
        if (!remembered) {
            warn("Tip.Password not remembered");
        }
        // accept() does not pass through the reject() override, so its check for a running change
        // cannot hold the dialog open.
        accept();
    }
}

// Must be called in pairs: true once a change has started, false when its answer arrives. Only the
// two buttons are locked, and the entries were already read by then.
void CModifyPWDlg::showWorking(bool working) {
    m_ui->m_btnOk->setEnabled(!working);
    m_ui->m_btnCancel->setEnabled(!working);
    if (working) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}
