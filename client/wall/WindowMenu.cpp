// The window-menu table: the text key and tick box of each entry.

#include "client/wall/WindowMenu.h"

#include <QAction>
#include <QMenu>

#include "client/foundation/InitLanguage.h"

namespace windowmenu {

namespace {

const Row kRows[] = {
    {WindowMenuEntries::CloseWindow, "Video.CloseWindow", false},
    {WindowMenuEntries::CloseAllWindows, "Video.CloseAllWindows", false},
    {WindowMenuEntries::Floating, "Floating", true},
    {WindowMenuEntries::Capture, "Video.Capture", false},
    {WindowMenuEntries::Record, "Video.Record", true},
    {WindowMenuEntries::Audio, "Video.Audio", true},
    {WindowMenuEntries::Talk, "Video.Talk", true},
    {WindowMenuEntries::PlayMode, "Video.Fluency", true},
    {WindowMenuEntries::Osd, "Video.OSD", true},
    {WindowMenuEntries::LocalRange, "Video.LocalRange", true},
    {WindowMenuEntries::ExitFullScreen, "Video.ExitFullScreen", false},
    {WindowMenuEntries::Preview, "Preview", false},
};

}  // namespace

const Row& rowOf(Entry entry) {
    // The rows are in entry order, from 1.
    static_assert(sizeof(kRows) / sizeof(kRows[0]) == WindowMenuEntries::Preview);
    Q_ASSERT(entry >= WindowMenuEntries::CloseWindow && entry <= WindowMenuEntries::Preview);
    return kRows[entry - 1];
}

// The property that marks an action as an entry of the menu: other actions in it (a tour's)
// carry numbers of their own as data.
constexpr char kEntryProperty[] = "windowMenuEntry";

QAction* addEntry(QMenu* menu, Entry entry, bool checked) {
    const Row& row = rowOf(entry);
    QAction* action = menu->addAction(CInitLanguage::instance()->getString(QLatin1String(row.key)));
    markEntry(action, entry);
    action->setCheckable(row.checkable);
    action->setChecked(row.checkable && checked);
    return action;
}

void markEntry(QAction* action, Entry entry) {
    action->setData(static_cast<int>(entry));
    action->setProperty(kEntryProperty, static_cast<int>(entry));
}

int entryOf(const QAction* action) {
    bool ok = false;
    const int entry = action->property(kEntryProperty).toInt(&ok);
    return ok ? entry : 0;
}

}  // namespace windowmenu
