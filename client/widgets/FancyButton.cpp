// The hover-fading button: the fader animation on enter and leave, and its size with titles.

#include "client/widgets/FancyButton.h"

#include <QAction>
#include <QPainter>
#include <QPropertyAnimation>

// The default action belongs to the button's parent; a button without a parent keeps it itself,
// so that it is not lost.
CFancyButton::CFancyButton(QWidget* parent)
    : QToolButton(parent),
      m_action(new QAction(parent != nullptr ? static_cast<QObject*>(parent) : this)) {
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void CFancyButton::setFader(qreal fader) {
    m_fader = fader;
    update();
}

QSize CFancyButton::sizeHint() const {
    QSize size = iconSize().expandedTo(QSize(64, 38));
    if (!m_action->property("titledAction").toBool())
        return size;
    size.rheight() += 10;
    QFont bold = font();
    bold.setPointSize(10);
    bold.setBold(true);
    const int line = QFontMetrics(bold).height() + 2;
    for (const char* name : {"heading", "subtitle"}) {
        if (!m_action->property(name).toString().isEmpty())
            size.rheight() += line;
    }
    return size;
}

void CFancyButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBackground(&painter, rect());
    paintContents(&painter, rect());
}

void CFancyButton::fadeTo(qreal end) {
    auto* animation = new QPropertyAnimation(this, "fader", this);
    animation->setDuration(kFadeMs);
    animation->setEndValue(end);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CFancyButton::enterEvent(QEvent*) {
    emit mouseEntered();
    fadeTo(1.0);
}

void CFancyButton::leaveEvent(QEvent*) {
    fadeTo(0.0);
}

#include "moc_FancyButton.cpp"
