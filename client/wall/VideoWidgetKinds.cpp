// The live window's title-strip buttons (sound, stop, record, snapshot) and the playback window.

#include "client/wall/VideoWidgetKinds.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "client/wall/SubWidget.h"

namespace {

// A borderless tool button that draws its image as the background; a checkable one shows its
// second image while on.
QToolButton* imageButton(QWidget* parent, const QString& image, const QString& checkedImage) {
    auto* button = new QToolButton(parent);
    button->setMaximumSize(18, 18);
    // Focus comes by Tab alone: a mouse click on the button leaves the keyboard focus where it
    // was.
    button->setFocusPolicy(Qt::TabFocus);
    QString style = QStringLiteral(
                        "QToolButton{border:0px;background-image:url(:/resources/images/%1);}"
                        "QToolButton:hover{border:1px solid #cccccc;border-radius:3px;}")
                        .arg(image);
    // The second image decides the kind: given, the button latches and the checked rule swaps the
    // picture; empty, it is a plain push button whose pressed rule keeps the same image. The hover
    // rule touches the border alone, so it combines with either state.
    if (!checkedImage.isEmpty()) {
        button->setCheckable(true);
        style += QStringLiteral("QToolButton:checked{background-image:url(:/resources/images/%1);}")
                     .arg(checkedImage);
    } else {
        style += QStringLiteral("QToolButton:pressed{background-image:url(:/resources/images/%1);}")
                     .arg(image);
    }
    button->setStyleSheet(style);
    return button;
}

}  // namespace

CMonitorWidget::CMonitorWidget(QWidget* owner, int number) : CVideoWidget(owner, number) {
    setTitleVisible(false);
    QWidget* strip = titleStrip();
    m_audio = imageButton(strip, QStringLiteral("unaudio.png"), QStringLiteral("audio.png"));
    m_stop = imageButton(strip, QStringLiteral("stop.png"), QString());
    m_separator = new QLabel(strip);
    m_separator->setMaximumSize(1, 14);
    m_separator->setStyleSheet(QStringLiteral("border:2px inset gray;"));
    m_record = imageButton(strip, QStringLiteral("unrecord.png"), QStringLiteral("record.png"));
    m_snapshot = imageButton(strip, QStringLiteral("snapshot.png"), QString());
    // The list type is spelled out because the separator is a QLabel among QToolButtons, so a bare
    // braced list has no common type to deduce. List order is layout order.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_audio, m_stop, m_separator, m_record, m_snapshot}) {
        titleLayout()->addWidget(control);
    }
    connect(m_audio, &QToolButton::clicked, this, &CMonitorWidget::slot_onAudioClick);
    connect(m_stop, &QToolButton::clicked, this, &CMonitorWidget::slot_onStopClick);
    connect(m_record, &QToolButton::clicked, this, &CMonitorWidget::slot_onRecordClick);
    connect(m_snapshot, &QToolButton::clicked, this, &CMonitorWidget::slot_onCaptureClick);
}

// Activation goes out first, so a listener that acts on the active window has been told of this
// one before the button arrives.
void CMonitorWidget::reportButton(Btn_type_EX button) {
    emit sig_activWnd(getHWND());
    emit sig_OnBtnClick(getHWND(), button);
}

// Qt has already toggled a checkable button when clicked() arrives. The report carries no check
// state; slot_setBtnCheck() can set it from outside.
void CMonitorWidget::slot_onAudioClick() {
    reportButton(BTN_AUDIO);
}

void CMonitorWidget::slot_onStopClick() {
    reportButton(BTN_STOP);
}

void CMonitorWidget::slot_onRecordClick() {
    reportButton(BTN_RECORD);
}

void CMonitorWidget::slot_onCaptureClick() {
    reportButton(BTN_CAPTURE);
}

// Sound and record are the two checkable buttons; other values are ignored. setChecked() does not
// emit clicked(), so setting the state here sends no new button report.
void CMonitorWidget::slot_setBtnCheck(Btn_type_EX button, bool checked) {
    if (button == BTN_AUDIO) {
        m_audio->setChecked(checked);
    } else if (button == BTN_RECORD) {
        m_record->setChecked(checked);
    }
}

void CMonitorWidget::slot_resetWnd() {
    m_audio->setChecked(false);
    m_record->setChecked(false);
    CVideoWidget::slot_resetWnd();
}

CPlaybackWidget::CPlaybackWidget(QWidget* owner, int number) : CVideoWidget(owner, number) {
    setTitleVisible(false);
    surface()->setSideBarEnabled(false);
}

#include "moc_VideoWidgetKinds.cpp"
