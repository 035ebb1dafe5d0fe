#pragma once
// The event filter that drags a frameless window by one of its parts (a title bar, a logo).

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QMouseEvent;
class QWidget;

// Moves a window while the mouse drags a part of it: a press that the start rule accepts begins
// the drag (the cursor's and the window's positions are kept), each move places the window by
// the cursor's travel since the press, and the release of the pressed button ends it. The filter
// watches the part it is made for and is owned by it; the window is not owned and may go away
// first. The part's own mouse handlers still see every event. GUI thread.
class CWindowDragFilter : public QObject {
    Q_OBJECT
public:
    using StartRule = std::function<bool(const QMouseEvent& press)>;

    // Watches `part` (installs itself on it) and moves `window`. Without a rule any press
    // anywhere on the part begins a drag.
    CWindowDragFilter(QWidget* part, QWidget* window, StartRule rule = StartRule());

    bool isDragging() const { return m_dragging; }

signals:
    // A drag moves the window: before the first placement of each move, and after it.
    void aboutToMove();
    void moved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void press(const QMouseEvent& event);
    void move(const QMouseEvent& event);

    QPointer<QWidget> m_window;
    StartRule m_rule;
    bool m_dragging = false;
    Qt::MouseButton m_button = Qt::NoButton;
    QPoint m_pressPos;   // the cursor's global position at the press
    QPoint m_windowPos;  // the window's position at the press
};
