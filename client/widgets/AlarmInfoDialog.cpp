// The alarm pop-up: its title, sliding in and out at the screen's bottom right, Escape ignored.

#include "client/widgets/AlarmInfoDialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

#include "client/foundation/InitLanguage.h"
#include "client/widgets/DialogFrame.h"
#include "client/widgets/TitleBar.h"
#include "ui_AlarmInfoDialog.h"

// Showing the window puts it just below the work area and slides it up to its resting place;
// closeAnimation() slides it down again. Both movements go through slide(), which first drops
// whatever animation is still held. clearAll() is where an animation ends and its pointer is
// reset, so a null m_animation means that no slide is held.
Dialog::Dialog(QWidget* parent) : QDialog(parent), m_ui(new Ui::Dialog), m_title(nullptr) {
    m_ui->setupUi(this);
    m_title = new CDialogTitle(this);
    dressDialogTitle(m_title, uiText("Alarm.DeviceAlarmInfo"));
    m_ui->verticalLayout->insertWidget(0, m_title);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint);
}

Dialog::~Dialog() {
    delete m_ui;
}

void Dialog::addText(const QString& line) {
    m_ui->m_rollingFrame->addText(line);
}

QRect Dialog::availableArea() const {
    QScreen* s = screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s->availableGeometry();
}

QPoint Dialog::shownPosition() const {
    const QRect area = availableArea();
    // On a 1920 by 1040 area at 0,0 a 300 by 200 window rests at 1620,835 and hides at 1620,1040.
    return QPoint(area.x() + area.width() - width(), area.y() + area.height() - 5 - height());
}

QPoint Dialog::hiddenPosition() const {
    const QRect area = availableArea();
    return QPoint(area.x() + area.width() - width(), area.y() + area.height());
}

void Dialog::slide(const QPoint& from, const QPoint& to) {
    clearAll();
    m_animation = new QPropertyAnimation(this, "pos", this);
    m_animation->setDuration(kSlideMs);
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    m_animation->start();
}

void Dialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    move(hiddenPosition());
    slide(hiddenPosition(), shownPosition());
}

void Dialog::closeAnimation() {
    // Starting from pos() lets a close in the middle of the opening slide turn round without a
    // jump.
    slide(pos(), hiddenPosition());
    connect(m_animation, &QPropertyAnimation::finished, this, &Dialog::clearAll);
}

void Dialog::clearAll() {
    if (m_animation) {
        m_animation->stop();
        // This slot also runs from the animation's own finished signal, so the sender must outlive
        // the call.
        m_animation->deleteLater();
        m_animation = nullptr;
    }
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    // QDialog would reject the dialog on this key.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

#include "moc_AlarmInfoDialog.cpp"
