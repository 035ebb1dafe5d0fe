// The window menu's play-mode sub-menu.

#include "client/live/PlayModeMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "client/foundation/InitLanguage.h"
#include "client/wall/WindowMenu.h"

namespace {

// Builds a sub-menu in which an entry's position in this table is its fluency value. The
// constructor appends the actions in table order, and check() and modeOf() both work by that
// index, so moving a key changes the mode its entry stands for.
const char* const kPlayModeKeys[CPlayModeMenu::kModes] = {
    "Video.MostRealtime", "Video.Realtime",       "Video.Fluent",     "Video.RelativelyFluent",
    "Video.VeryFluent",   "Video.VeryVeryFluent", "Video.MostFluent",
};

}  // namespace

CPlayModeMenu::CPlayModeMenu(QWidget* box) : QObject(box) {
    CInitLanguage* language = CInitLanguage::instance();
    m_menu = new QMenu(
        language->getString(QLatin1String(windowmenu::rowOf(WindowMenuEntries::PlayMode).key)),
        box);
    m_group = new QActionGroup(box);
    m_group->setExclusive(true);
    for (const char* key : kPlayModeKeys) {
        QAction* action = m_menu->addAction(language->getString(QLatin1String(key)));
        action->setCheckable(true);
        windowmenu::markEntry(action, WindowMenuEntries::PlayMode);
        m_actions << action;
        m_group->addAction(action);
    }
}

void CPlayModeMenu::check(int mode) {
    for (int i = 0; i < m_actions.size(); ++i) {
        // Setting every entry also clears the old tick for a mode such as -1, where no newly
        // ticked entry would make the group do it.
        m_actions[i]->setChecked(i == mode);
    }
}
