// The e-mail settings dialog: its texts, filling from the controller, the field rules, saving.

#include "client/alarm/EmailConfigDlg.h"

#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "client/controller/Client.h"
#include "client/controller/settings/ClientSettings.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/widgets/DialogFrame.h"
#include "client/widgets/TitleBar.h"
#include "ui_EmailConfigDlg.h"

namespace {

constexpr int kSslPort = 465;
constexpr int kPlainPort = 25;
// A port number: digits only, 0 to 65535 (the field may also be empty, which saves 0).
const char kPortPattern[] =
    "[0-9]{0,4}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5]";
constexpr int kLargestPort = 65535;

}  // namespace

CEmailConfigDlg::CEmailConfigDlg(QWidget* parent) : QDialog(parent), m_ui(new Ui::EmailConfigDlg) {
    setObjectName(QStringLiteral("EmailConfigDlg"));
    m_content = new QFrame(this);
    m_content->setMinimumSize(300, 210);
    m_ui->setupUi(m_content);

    DialogFrameStyle style;
    style.maximiseButton = false;
    style.flags |= Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint;
    const DialogFrame frame = frameDialog(this, QString(), style);
    m_titleBar = frame.title;
    frame.column->addWidget(m_content);
    // The dialog takes the size its texts need, at least the form's 300 x 210.
    frame.column->setSizeConstraint(QLayout::SetFixedSize);

    setTexts();
    m_ui->m_leServerPort->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QLatin1String(kPortPattern)), m_ui->m_leServerPort));
    m_ui->m_leServerIP->setMaxLength(EmailConfig::kServerBytes - 1);
    m_ui->m_leSenderEmail->setMaxLength(EmailConfig::kAddressBytes - 1);
    m_ui->m_leRecverEmail->setMaxLength(EmailConfig::kAddressBytes - 1);
    m_ui->m_leSenderPwd->setMaxLength(EmailConfig::kPasswordBytes - 1);
    fillFromSettings();
    // The SSL box was filled before its signal is connected: loading keeps the stored port.
    onSendStateChanged(0);
    connect(m_ui->m_cbAlarmEmail, &QCheckBox::stateChanged, this,
            &CEmailConfigDlg::onSendStateChanged);
    connect(m_ui->m_cbOfflineEmail, &QCheckBox::stateChanged, this,
            &CEmailConfigDlg::onSendStateChanged);
    connect(m_ui->m_cbSSL, &QCheckBox::stateChanged, this, &CEmailConfigDlg::onSSLStateChanged);
    const LocalSettings* settings = CClient::instance()->localSettings();
    m_ui->m_cbAlarmEmail->setChecked(settings->alarmEmail);
    m_ui->m_cbOfflineEmail->setChecked(settings->offlineEmail);
    connect(m_ui->m_btnOK, &QAbstractButton::clicked, this, &CEmailConfigDlg::onOK);
    connect(m_ui->m_btnCancel, &QAbstractButton::clicked, this, &CEmailConfigDlg::onCancel);
    connect(CClient::instance()->settings(), &CClientSettings::emailConfigSaved, this,
            &CEmailConfigDlg::onSaved);
}

CEmailConfigDlg::~CEmailConfigDlg() = default;

void CEmailConfigDlg::setTexts() {
    const QString title = programWindowTitle(uiText("Tool.Email Config"));
    setWindowTitle(title);
    m_titleBar->setTitle(title);
    m_ui->m_cbAlarmEmail->setText(uiText("Alarm email"));
    m_ui->m_cbOfflineEmail->setText(uiText("Offline email"));
    m_ui->m_lbServerIP->setText(uiText("Server IP:"));
    m_ui->m_lbServerPort->setText(uiText("Server Port:"));
    m_ui->m_lbSenderEmail->setText(uiText("Send Email Addr:"));
    m_ui->m_lbSenderPwd->setText(uiText("Password:"));
    m_ui->m_lbRecverEmail->setText(uiText("Recv Email Addr:"));
    m_ui->m_btnOK->setText(uiText("Tool.Confirm"));
    m_ui->m_btnCancel->setText(uiText("Tool.Cancel"));
}

void CEmailConfigDlg::fillFromSettings() {
    EmailConfig config;
    CClient::instance()->getEmailConfig(&config);
    m_ui->m_leServerIP->setText(emailfield::text(config.server, sizeof config.server));
    m_ui->m_leServerPort->setText(QString::number(config.port));
    m_ui->m_leSenderEmail->setText(emailfield::text(config.sender, sizeof config.sender));
    m_ui->m_leSenderPwd->setText(emailfield::text(config.password, sizeof config.password));
    m_ui->m_leRecverEmail->setText(emailfield::text(config.receiver, sizeof config.receiver));
    m_ui->m_cbSSL->setChecked(config.ssl);
}

void CEmailConfigDlg::onSendStateChanged(int) {
    const bool on = m_ui->m_cbAlarmEmail->isChecked() || m_ui->m_cbOfflineEmail->isChecked();
    for (QWidget* field :
         {static_cast<QWidget*>(m_ui->m_leServerIP), static_cast<QWidget*>(m_ui->m_leServerPort),
          static_cast<QWidget*>(m_ui->m_leSenderEmail), static_cast<QWidget*>(m_ui->m_leSenderPwd),
          static_cast<QWidget*>(m_ui->m_leRecverEmail), static_cast<QWidget*>(m_ui->m_cbSSL)}) {
        field->setEnabled(on);
    }
}

void CEmailConfigDlg::onSSLStateChanged(int state) {
    m_ui->m_leServerPort->setText(QString::number(state == Qt::Checked ? kSslPort : kPlainPort));
}

QLineEdit* CEmailConfigDlg::fieldThatDoesNotFit() const {
    struct Limit {
        QLineEdit* box;
        int bytes;  // the record's room for the UTF-8 text, without its terminating zero
    };
    const Limit limits[] = {
        {m_ui->m_leServerIP, EmailConfig::kServerBytes - 1},
        {m_ui->m_leSenderEmail, EmailConfig::kAddressBytes - 1},
        {m_ui->m_leSenderPwd, EmailConfig::kPasswordBytes - 1},
        {m_ui->m_leRecverEmail, EmailConfig::kAddressBytes - 1},
    };
    for (const Limit& limit : limits) {
        if (limit.box->text().toUtf8().size() > limit.bytes) {
            return limit.box;
        }
    }
    return nullptr;
}

bool CEmailConfigDlg::portOutOfRange() const {
    // A stored port out of range, above it or below, reaches the field without the validator.
    const qlonglong port = m_ui->m_leServerPort->text().toLongLong();
    return port < 0 || port > kLargestPort;
}

void CEmailConfigDlg::onOK() {
    // Nothing is cut to fit: a text that does not fit is refused and shown to the operator.
    QLineEdit* field = fieldThatDoesNotFit();
    const bool badPort = field == nullptr && portOutOfRange();
    if (field != nullptr || badPort) {
        showPromptBox(this, badPort ? QStringLiteral("Tip.Email port out of range")
                                    : QStringLiteral("Tip.Email setting too long"));
        field = badPort ? m_ui->m_leServerPort : field;
        field->setFocus();
        field->selectAll();
        return;
    }
    EmailConfig config;
    config.init(m_ui->m_leServerPort->text().toInt(),  // 0 when empty
                m_ui->m_leServerIP->text().toUtf8(), m_ui->m_leRecverEmail->text().toUtf8(),
                m_ui->m_leSenderEmail->text().toUtf8(), m_ui->m_leSenderPwd->text().toUtf8(),
                m_ui->m_cbSSL->isChecked());
    // Written off the GUI thread; the dialog waits for the outcome (onSaved), its buttons off.
    if (!CClient::instance()->settings()->startEmailConfigSave(
            config, m_ui->m_cbAlarmEmail->isChecked(), m_ui->m_cbOfflineEmail->isChecked())) {
        return;
    }
    setSaving(true);
}

void CEmailConfigDlg::onSaved(bool saved) {
    if (!m_saving) {
        return;
    }
    setSaving(false);
    if (!saved) {
        showPromptBox(this, QStringLiteral("Tip.Save failed!"));
        return;  // the dialog stays open with what was typed
    }
    accept();
}

void CEmailConfigDlg::setSaving(bool saving) {
    m_saving = saving;
    m_ui->m_btnOK->setEnabled(!saving);
    m_ui->m_btnCancel->setEnabled(!saving);
    if (saving) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

void CEmailConfigDlg::reject() {
    // Closed only once a save that runs has answered: it is told then.
    if (!m_saving) {
        QDialog::reject();
    }
}

void CEmailConfigDlg::onCancel() {
    reject();
}
