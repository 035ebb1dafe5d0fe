// The command button: a left press reports 1, a release 0 (or the check state when checkable).

#include "client/wall/CommandButton.h"

#include <QMouseEvent>

CCommandButton::CCommandButton(QWidget* parent) : QToolButton(parent) {
    setStyleSheet(QStringLiteral("border-radius:0px;"));
}

void CCommandButton::mousePressEvent(QMouseEvent* event) {
    QToolButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        emit clicked(m_command, 1);
    }
}

void CCommandButton::mouseReleaseEvent(QMouseEvent* event) {
    QToolButton::mouseReleaseEvent(event);
    if (m_releaseInsideOnly && !hitButton(event->pos())) {
        return;
    }
    if (event->button() == Qt::LeftButton) {
        emit clicked(m_command, isCheckable() ? (isChecked() ? 1 : 0) : 0);
    }
}

void CCommandButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
}

#include "moc_CommandButton.cpp"
