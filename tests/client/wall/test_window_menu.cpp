// The shared window-menu table: each entry's action carries the entry, its tick box and its text.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "client/wall/WindowMenu.h"

namespace {

// Checks the window-menu entries listed in kCases against the shared table and the actions built
// from it, then checks that actions which carry no entry are not mistaken for one. The first test
// adds each entry to a fresh menu twice, once asking for a tick and once with the default. The
// second keeps a single action and changes only its data between checks.
struct EntryCase {
    WindowMenuEntries::MenuEntry entry;
    bool tickBox;
    const char* englishText;
};

const EntryCase kCases[] = {
    {WindowMenuEntries::CloseWindow, false, "Close window"},
    {WindowMenuEntries::CloseAllWindows, false, "Close all windows"},
    {WindowMenuEntries::Floating, true, "Floating"},
    {WindowMenuEntries::Capture, false, "Capture"},
    {WindowMenuEntries::Record, true, "Record"},
    {WindowMenuEntries::Audio, true, "Audio"},
    {WindowMenuEntries::Talk, true, "Talk"},
    {WindowMenuEntries::PlayMode, true, "Play mode"},
    {WindowMenuEntries::Osd, true, "OSD"},
    {WindowMenuEntries::LocalRange, true, "Local zoom"},
    {WindowMenuEntries::ExitFullScreen, false, "Exit full screen"},
    {WindowMenuEntries::Preview, false, "Preview"},
};

TEST(WindowMenu, EachEntryCarriesItselfItsTickBoxAndItsText) {
    for (const EntryCase& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.entry));
        QMenu menu;
        const windowmenu::Row& row = windowmenu::rowOf(c.entry);
        EXPECT_EQ(row.entry, c.entry);
        // Asks for a tick on every entry, even those without a tick box. For Capture, whose
        // tickBox is false, the request must have no effect: the action is expected neither
        // checkable nor checked.
        QAction* ticked = windowmenu::addEntry(&menu, c.entry, true);
        QAction* plain = windowmenu::addEntry(&menu, c.entry);
        EXPECT_EQ(windowmenu::entryOf(ticked), c.entry);
        EXPECT_EQ(ticked->isCheckable(), c.tickBox);
        EXPECT_EQ(ticked->isChecked(), c.tickBox);
        EXPECT_FALSE(plain->isChecked());
        // The test program runs in English.
        EXPECT_EQ(ticked->text(), QLatin1String(c.englishText));
    }
}

TEST(WindowMenu, AnActionWithoutAnEntryIsNone) {
    QMenu menu;
    QAction* tour = menu.addAction(QStringLiteral("tour"));
    // 0 is the answer for "no entry", here for an action with no data at all; text as data must
    // give the same.
    EXPECT_EQ(windowmenu::entryOf(tour), 0);
    tour->setData(QStringLiteral("plan"));
    EXPECT_EQ(windowmenu::entryOf(tour), 0);
    // A tour's action carries its plan's number, which is no entry (plan 1 is not "close").
    tour->setData(1);
    EXPECT_EQ(windowmenu::entryOf(tour), 0);
}

}  // namespace
