// The name dialog of a new geofence: its form, the prompt per type, OK and Cancel.
#include "client/map/GetFenceName.h"

#include "ui_CGetFenceName.h"

namespace {

// The prompts under the name, by type; the texts of this dialog are fixed, not UI texts.
const char* const kRegionPrompt = "请输入一个省、市、县、区的地名";
const char* const kRoutePrompt = "请为路线设置一个名称";

}  // namespace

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
    m_ui->lbToolTip->setText(QString::fromUtf8(index == 0 ? kRegionPrompt : kRoutePrompt));
}
