// Window dragging by a part of the window: the press, the moves and the release.
#include "client/widgets/WindowDragFilter.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

// Turns the mouse events of the watched part into moves of the window. The filter sorts events
// into press, move and release: a press stores its button and two positions, and later moves are
// computed from these. The events still go on to the part, since the base class filter reports
// them as unhandled.
CWindowDragFilter::CWindowDragFilter(QWidget* part, QWidget* window, StartRule rule)
    : QObject(part), m_window(window), m_rule(std::move(rule)) {
    part->installEventFilter(this);
}

bool CWindowDragFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            press(*static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseMove:
            move(*static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == m_button) {
                m_dragging = false;
                m_button = Qt::NoButton;
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void CWindowDragFilter::press(const QMouseEvent& event) {
    if (m_rule && !m_rule(event)) {
        return;
    }
    m_dragging = true;
    m_button = event.button();
    m_pressPos = event.globalPos();
    m_windowPos = m_window ? m_window->pos() : QPoint();
}

void CWindowDragFilter::move(const QMouseEvent& event) {
    if (!m_dragging || !m_window) {
        return;
    }
    emit aboutToMove();
    if (m_window) {  // a receiver may have closed it
        // Measured from the press, not from the last move: with the window at (100, 50), a press
        // at (300, 60) and the cursor now at (310, 75), it goes to (110, 65).
        m_window->move(m_windowPos + event.globalPos() - m_pressPos);
    }
    emit moved();
}

#include "moc_WindowDragFilter.cpp"
