#pragma once
// CPlayModeMenu: the window menu's play-mode sub-menu, one exclusive entry a fluency.

#include <QList>
#include <QObject>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

// The sub-menu the live box's window menu adds for a playing window: seven entries, from the
// most real-time fluency (0) to the most fluent (6), of which one is ticked. Its menu is a child
// of the box that owns the part. GUI thread only.
class CPlayModeMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int kModes = 7;

    explicit CPlayModeMenu(QWidget* box);

    QMenu* menu() const { return m_menu; }
    QList<QAction*> actions() const { return m_actions; }
    // Ticks the entry of the fluency (none for a value out of range).
    void check(int mode);
    // The fluency an entry stands for; -1 for an action not of the menu.
    int modeOf(QAction* action) const { return m_actions.indexOf(action); }

private:
    QMenu* m_menu;
    QActionGroup* m_group;
    QList<QAction*> m_actions;
};
