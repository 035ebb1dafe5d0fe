// The colour panel: the four sliders' labels and moves, and the two default buttons' requests.

#include "client/wall/ColorControlWidget.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/wall/PtzCtrlPanel.h"
#include "client/wall/WallText.h"
#include "client/widgets/TitleBar.h"
#include "ui_CColorControl.h"

CColorControlWidget::CColorControlWidget(QWidget* parent)
    : QFrame(parent), m_ui(new Ui::CColorControl) {
    // Filled in by makeSidePanelTitle(); the form is added to that layout below the title.
    QVBoxLayout* layout = nullptr;
    m_title = makeSidePanelTitle(this, QStringLiteral("Title.ColorTitle"), &layout);

    m_form = new QWidget(this);
    m_ui->setupUi(m_form);
    layout->addWidget(m_form);

    m_ui->m_chromaValue->setFixedWidth(25);
    m_ui->m_btnDefalut->setText(wndText(QStringLiteral("Title.SetDefault")));
    m_ui->m_btnDefalut->setFixedHeight(21);
    m_ui->m_btnSetDefalut->setText(wndText(QStringLiteral("Color.SetWndDefault")));
    m_ui->m_brightness->setText(wndText(QStringLiteral("Color.Brightness")));
    m_ui->m_contrast->setText(wndText(QStringLiteral("Color.Contrast")));
    m_ui->m_hue->setText(wndText(QStringLiteral("Color.Hue")));
    m_ui->m_saturation->setText(wndText(QStringLiteral("Color.Saturation")));
    // Has to follow the texts above, because the widths are measured from them.
    fitTexts();

    // One row per slider: the label showing its number and the slot reporting its move. The slider
    // named m_chromaSlider is the brightness one.
    const struct {
        QSlider* slider;
        QLabel* value;
        void (CColorControlWidget::*slot)(int);
    } rows[] = {
        {m_ui->m_chromaSlider, m_ui->m_chromaValue, &CColorControlWidget::onBrightnessChanged},
        {m_ui->m_hueSlider, m_ui->m_hueValue, &CColorControlWidget::onHueChanged},
        {m_ui->m_contrastSlider, m_ui->m_contrastValue, &CColorControlWidget::onContrastChanged},
        {m_ui->m_saturationSlider, m_ui->m_saturationValue,
         &CColorControlWidget::onSaturationChanged},
    };
    for (const auto& row : rows) {
        // The label is connected first, so it shows the new number before colorChanged goes out.
        // It does not depend on m_emitting and follows silent changes too. The cast picks the int
        // version of setNum(), which also exists for double.
        connect(row.slider, &QSlider::valueChanged, row.value,
                static_cast<void (QLabel::*)(int)>(&QLabel::setNum));
        connect(row.slider, &QSlider::valueChanged, this, row.slot);
    }
    connect(m_ui->m_btnDefalut, &QPushButton::clicked, this, &CColorControlWidget::onDefault);
    connect(m_ui->m_btnSetDefalut, &QPushButton::clicked, this, &CColorControlWidget::onSetDefault);

    // The window flag makes the panel a top-level window even when it has a parent.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    resize(200, 100);
    // emitColour() reports only while this is set. The methods below clear it for the length of a
    // change and then set it again.
    m_emitting = true;
}

// Defaulted here, where the form's header makes Ui::CColorControl a complete type.
CColorControlWidget::~CColorControlWidget() = default;

// The labels and buttons are at least as wide as their texts in the language shown (the form's
// widths fit the shortest): the panel grows instead of cutting a text off.
void CColorControlWidget::fitTexts() {
    for (QLabel* label : {m_ui->m_brightness, m_ui->m_hue, m_ui->m_contrast, m_ui->m_saturation}) {
        // Applies the style, and with it the final font, before the size hint is read.
        label->ensurePolished();
        // A maximum width from the form could hold the label narrower than its text, so it is
        // lifted first.
        label->setMaximumWidth(QWIDGETSIZE_MAX);
        label->setMinimumWidth(label->sizeHint().width());
    }
    for (QPushButton* button : {m_ui->m_btnDefalut, m_ui->m_btnSetDefalut}) {
        // A button's minimum only grows: with a minimum of 60, a hint of 85 raises it to 85, and a
        // later hint of 70 leaves it there. The labels above take each new hint, smaller ones too.
        button->setMinimumWidth(qMax(button->minimumWidth(), button->sizeHint().width()));
    }
}

void CColorControlWidget::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // Both changes can alter how wide the same text is drawn, so the widths are measured again.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        fitTexts();
    }
}

QSlider* CColorControlWidget::brightnessSlider() const {
    return m_ui->m_chromaSlider;
}
QSlider* CColorControlWidget::contrastSlider() const {
    return m_ui->m_contrastSlider;
}
QSlider* CColorControlWidget::saturationSlider() const {
    return m_ui->m_saturationSlider;
}
QSlider* CColorControlWidget::hueSlider() const {
    return m_ui->m_hueSlider;
}
QPushButton* CColorControlWidget::setDefaultButton() const {
    return m_ui->m_btnSetDefalut;
}
QPushButton* CColorControlWidget::defaultButton() const {
    return m_ui->m_btnDefalut;
}

// Sends all four values whichever slider moved, so a receiver gets the full colour each time.
void CColorControlWidget::emitColour() {
    if (m_emitting) {
        emit colorChanged(brightnessSlider()->value(), contrastSlider()->value(),
                          saturationSlider()->value(), hueSlider()->value());
    }
}

// The argument of these four slots is not needed: the slider already holds its new value when it
// signals, and emitColour() reads it there.
void CColorControlWidget::onBrightnessChanged(int) {
    emitColour();
}
void CColorControlWidget::onContrastChanged(int) {
    emitColour();
}
void CColorControlWidget::onSaturationChanged(int) {
    emitColour();
}
void CColorControlWidget::onHueChanged(int) {
    emitColour();
}

void CColorControlWidget::onSetDefault() {
    // A directly connected receiver runs inside the emit below, so slider moves it makes there
    // send no colorChanged.
    m_emitting = false;
    emit colorDefault(brightnessSlider()->value(), contrastSlider()->value(),
                      saturationSlider()->value(), hueSlider()->value());
    m_emitting = true;
}

// Sends no values, only the request. As in onSetDefault(), sliders moved by a directly connected
// receiver are not reported back.
void CColorControlWidget::onDefault() {
    m_emitting = false;
    emit defaultColor();
    m_emitting = true;
}

// Shows a colour without reporting it. Otherwise each setValue() that changes a slider would send
// colorChanged, the first ones with a mix of new and old values. The number labels still follow,
// and QSlider clamps a value outside its range.
void CColorControlWidget::setColorValues(int brightness, int contrast, int saturation, int hue) {
    m_emitting = false;
    brightnessSlider()->setValue(brightness);
    contrastSlider()->setValue(contrast);
    saturationSlider()->setValue(saturation);
    hueSlider()->setValue(hue);
    m_emitting = true;
}

#include "moc_ColorControlWidget.cpp"
