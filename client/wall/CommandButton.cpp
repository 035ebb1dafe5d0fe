// The command button: a left press reports 1, a release 0 (or the check state when checkable);
// a held press whose release can no longer come reports its release when it is lost.

#include "client/wall/CommandButton.h"

#include <QMouseEvent>

CCommandButton::CCommandButton(QWidget* parent) : QToolButton(parent) {
    setStyleSheet(QStringLiteral("border-radius:0px;"));
}

void CCommandButton::mousePressEvent(QMouseEvent* event) {
    QToolButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        // Watched before the press is told: what the press starts may open a box at once.
        if (!isCheckable()) {
            beginHold();
        }
        emit clicked(m_command, 1);
    }
}

void CCommandButton::mouseReleaseEvent(QMouseEvent* event) {
    QToolButton::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (!isCheckable()) {
        if (!m_held) {
            return;  // its release was told when it was lost
        }
        endHold();
    }
    if (m_releaseInsideOnly && !hitButton(event->pos())) {
        return;
    }
    emit clicked(m_command, isCheckable() ? (isChecked() ? 1 : 0) : 0);
}

void CCommandButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
}

bool CCommandButton::eventFilter(QObject* watched, QEvent* event) {
    if (m_held && watched == m_watched) {
        switch (event->type()) {
            case QEvent::WindowBlocked:
            case QEvent::Hide:
            case QEvent::WindowDeactivate:
                releaseLost();
                break;
            default:
                break;
        }
    }
    return QToolButton::eventFilter(watched, event);
}

void CCommandButton::hideEvent(QHideEvent* event) {
    QToolButton::hideEvent(event);
    if (m_held) {
        releaseLost();
    }
}

void CCommandButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled() && m_held) {
        releaseLost();
    }
}

void CCommandButton::beginHold() {
    endHold();
    m_held = true;
    m_watched = window();
    m_watched->installEventFilter(this);
}

void CCommandButton::endHold() {
    m_held = false;
    if (m_watched) {
        m_watched->removeEventFilter(this);
    }
    m_watched = nullptr;
}

void CCommandButton::releaseLost() {
    endHold();
    setDown(false);
    if (!m_releaseInsideOnly) {
        emit clicked(m_command, 0);
    }
}

#include "moc_CommandButton.cpp"
