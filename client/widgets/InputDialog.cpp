// The input dialog: file-name characters refused as typed, and an empty text refused on OK.

#include "client/widgets/InputDialog.h"

#include <QKeyEvent>
#include <QPointer>

#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/widgets/DialogFrame.h"
#include "client/widgets/TitleBar.h"
#include "ui_InputDialog.h"

namespace {
bool isForbiddenFileNameKey(int key) {
    switch (key) {
        case Qt::Key_QuoteDbl:
        case Qt::Key_Asterisk:
        case Qt::Key_Slash:
        case Qt::Key_Colon:
        case Qt::Key_Less:
        case Qt::Key_Greater:
        case Qt::Key_Question:
        case Qt::Key_Backslash:
        case Qt::Key_Bar:
            return true;
        default:
            return false;
    }
}
}  // namespace

CInputDialog::CInputDialog(QWidget* parent) : QDialog(parent), m_ui(new Ui::CInputDialog) {
    m_ui->setupUi(this);
    DialogFrameStyle style;
    style.maximiseButton = false;
    m_title = frameFormDialog(this, QString(), style).title;
    const CInitLanguage* texts = CInitLanguage::instance();
    m_ui->btnOK->setText(texts->getString(QStringLiteral("OK")));
    m_ui->btnCancel->setText(texts->getString(QStringLiteral("Cancel")));
    m_ui->leText->installEventFilter(this);
    connect(m_ui->btnOK, &QPushButton::clicked, this, &CInputDialog::accept);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &CInputDialog::reject);
}

CInputDialog::~CInputDialog() {
    delete m_ui;
}

QString CInputDialog::getText(QWidget* parent, const QString& title, const QString& prompt,
                              QLineEdit::EchoMode mode, const QString& text, bool* accepted) {
    // The parent may go while the dialog runs (its window closed): it takes the dialog with it,
    // and the answer is then "not accepted".
    const QPointer<CInputDialog> dialog(new CInputDialog(parent));
    dialog->m_title->setTitle(title);  // the window's title too
    dialog->m_ui->lbPrompt->setText(prompt);
    dialog->m_ui->leText->setEchoMode(mode);
    dialog->m_ui->leText->setText(text);
    const bool ok = dialog->exec() == QDialog::Accepted && dialog;
    if (accepted)
        *accepted = ok;
    if (!dialog)
        return QString();
    const QString typed = dialog->m_ui->leText->text();
    delete dialog.data();
    return typed;
}

void CInputDialog::accept() {
    if (m_ui->leText->text().isEmpty()) {
        showPromptBox(this, QStringLiteral("Tip.Scheme name can't be empty"));
        return;
    }
    QDialog::accept();
}

bool CInputDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->leText && event->type() == QEvent::KeyPress &&
        isForbiddenFileNameKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

#include "moc_InputDialog.cpp"
