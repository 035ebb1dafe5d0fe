#pragma once
// The right-click menu of a video window: its entries, their texts and tick boxes, one row each.

class QAction;
class QMenu;

// The entries of a window menu, as the data each action carries. The live and playback boxes
// derive from this so that their own names (CDisplayBox::Audio) stay the entries' names.
struct WindowMenuEntries {
    enum MenuEntry {
        CloseWindow = 1,
        CloseAllWindows = 2,
        Floating = 3,
        Capture = 4,
        Record = 5,
        Audio = 6,
        Talk = 7,
        PlayMode = 8,
        Osd = 9,
        LocalRange = 10,
        ExitFullScreen = 11,
        Preview = 12  // a decoder output's window: preview the output
    };
};

// The one table of window-menu entries that both video pages build their menus from. GUI thread.
namespace windowmenu {

using Entry = WindowMenuEntries::MenuEntry;

// An entry's row: the UI text key of its action and whether the action has a tick box.
struct Row {
    Entry entry;
    const char* key;
    bool checkable;
};

// The row of an entry (every entry has one, in entry order).
const Row& rowOf(Entry entry);
// Adds the entry's action to the menu: its UI text, the entry as data, ticked when checked and
// the row has a tick box.
QAction* addEntry(QMenu* menu, Entry entry, bool checked = false);
// Marks an action made elsewhere (a sub-menu's) as carrying the entry; its data is the entry too.
void markEntry(QAction* action, Entry entry);
// The entry an action of such a menu carries; 0 for an action without one (a tour, whose data is
// its plan's number, or a sub-menu).
int entryOf(const QAction* action);

}  // namespace windowmenu
