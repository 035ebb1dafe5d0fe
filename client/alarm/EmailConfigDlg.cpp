// The e-mail settings dialog for now: its title and one OK button that closes it.

#include "client/alarm/EmailConfigDlg.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "client/foundation/InitLanguage.h"

CEmailConfigDlg::CEmailConfigDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("EmailConfigDlg"));
    setWindowTitle(CInitLanguage::instance()->getString(QStringLiteral("Tool.Email Config")));
    auto* layout = new QVBoxLayout(this);
    auto* close = new QPushButton(CInitLanguage::instance()->getString(QStringLiteral("OK")), this);
    close->setObjectName(QStringLiteral("closeBtn"));
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

CEmailConfigDlg::~CEmailConfigDlg() = default;
