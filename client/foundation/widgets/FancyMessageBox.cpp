#include "client/foundation/widgets/FancyMessageBox.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>
#include <QThread>

FancyMessageBox* FancyMessageBox::instance_ = nullptr;

namespace {

QFont noticeFont() {
    QFont font;
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

}  // namespace

FancyMessageBox* FancyMessageBox::instance() {
    if (instance_ == nullptr) {
        instance_ = new FancyMessageBox();
    }
    return instance_;
}

void FancyMessageBox::release() {
    delete instance_;
    instance_ = nullptr;
}

void FancyMessageBox::showMessage(const QString& text) {
    FancyMessageBox* box = instance();
    if (QThread::currentThread() != box->thread()) {
        emit box->signal_message(text);
        return;
    }
    box->slot_message(text);
}

FancyMessageBox::FancyMessageBox(QWidget* parent) : QLabel(parent) {
    init();
}

FancyMessageBox::FancyMessageBox(const QString& text, QWidget* parent) : QLabel(text, parent) {
    init();
}

void FancyMessageBox::init() {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(kHeight);

    opacityEffect_ = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(opacityEffect_);

    fadeAnimation_ = new QPropertyAnimation(this, "opacity", this);
    fadeAnimation_->setDuration(kFadeMs);
    fadeAnimation_->setKeyValueAt(0.0, 0.0);
    fadeAnimation_->setKeyValueAt(0.4, 1.0);
    fadeAnimation_->setKeyValueAt(0.9, 1.0);
    fadeAnimation_->setKeyValueAt(1.0, 0.0);
    connect(fadeAnimation_, SIGNAL(finished()), this, SLOT(hide()));

    connect(this, SIGNAL(signal_message(QString)), this, SLOT(slot_message(QString)));
}

qreal FancyMessageBox::opacity() const {
    return opacityEffect_->opacity();
}

void FancyMessageBox::setOpacity(qreal opacity) {
    opacityEffect_->setOpacity(opacity);
}

void FancyMessageBox::slot_message(const QString& text) {
    setText(text);
    const QFontMetrics metrics(noticeFont());
    resize(metrics.horizontalAdvance(text) + 20, kHeight);
    startFade();
}

void FancyMessageBox::startFade() {
    if (fadeAnimation_->state() == QAbstractAnimation::Running) {
        fadeAnimation_->stop();
    }
    show();
    opacityEffect_->setOpacity(0.0);
    fadeAnimation_->start();
}

void FancyMessageBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QColor(127, 127, 127));
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(170, 170, 170));
    gradient.setColorAt(1, QColor(100, 100, 100));
    painter.setBrush(gradient);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(QColor(222, 222, 222));
    painter.setFont(noticeFont());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void FancyMessageBox::showEvent(QShowEvent*) {}
