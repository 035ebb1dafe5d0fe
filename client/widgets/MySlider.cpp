// The slider between minus and plus buttons: value, range and step through the inner slider.

#include "client/widgets/MySlider.h"

#include "client/widgets/WidgetResources.h"
#include "ui_MySlider.h"

CMySlider::CMySlider(QWidget* parent) : QWidget(parent), m_ui(new Ui::CMySlider) {
    ensureWidgetResources();
    m_ui->setupUi(this);
    m_ui->m_btnSub->hide();
    m_ui->m_btnPlus->hide();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_ui->m_slider, &QSlider::valueChanged, this, &CMySlider::valueChanged);
}

CMySlider::~CMySlider() {
    delete m_ui;
}

int CMySlider::value() const {
    return m_ui->m_slider->value();
}

void CMySlider::setRange(int minimum, int maximum) {
    m_ui->m_slider->setRange(minimum, maximum);
}

void CMySlider::setPageStep(int step) {
    m_ui->m_slider->setPageStep(step);
}

void CMySlider::setValue(int value) {
    m_ui->m_slider->setValue(value);
}

void CMySlider::on_m_btnPlus_clicked() {
    setValue(value() + 1);
}

void CMySlider::on_m_btnSub_clicked() {
    setValue(value() - 1);
}

#include "moc_MySlider.cpp"
