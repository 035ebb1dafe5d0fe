// The name dialog of a new geofence: its form, the prompt per type, OK and Cancel.
#include "client/map/GetFenceName.h"

#include "client/map/FenceTexts.h"
#include "ui_CGetFenceName.h"

CGetFenceName::CGetFenceName(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CGetFenceName>()) {
    m_ui->setupUi(this);
    connect(m_ui->btnOk, &QPushButton::clicked, this, &CGetFenceName::onOk);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &CGetFenceName::onCancel);
    connect(m_ui->cmbType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CGetFenceName::onTypeChanged);
}

CGetFenceName::~CGetFenceName() = default;

int CGetFenceName::fenceType() const {
    return m_ui->cmbType->currentIndex();
}

QString CGetFenceName::fenceName() const {
    return m_ui->leName->text();
}

void CGetFenceName::onOk() {
    accept();
}

void CGetFenceName::onCancel() {
    reject();
}

void CGetFenceName::onTypeChanged(int index) {
    m_ui->lbToolTip->setText(index == 0 ? fencetext::regionPrompt() : fencetext::routePrompt());
}
