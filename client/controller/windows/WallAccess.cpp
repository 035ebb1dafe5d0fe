// Asks a registered video wall for a window's handle, to show a message in a window, or to show
// a number of windows, through the windows it registered; hands the window records' messages to
// the display registered for them. The registry is looked up here and nowhere else.

#include "client/controller/windows/WallAccess.h"

#include "client/foundation/ObjectRegistry.h"
#include "client/foundation/WallWindows.h"

HWND wallWindowHandle(const QString& wallName, int index) {
    IWallWindows* wall = findWallWindows(wallName);
    return wall ? static_cast<HWND>(wall->windowAt(index)) : nullptr;
}

void showWallMessage(const QString& wallName, HWND window, const QString& text) {
    if (IWallWindows* wall = findWallWindows(wallName)) {
        wall->showMessageIn(window, text);
    }
}

void setWallWindowCount(const QString& wallName, int count) {
    if (IWallWindows* wall = findWallWindows(wallName)) {
        wall->showWindowCount(count);
    }
}

void showWindowNotice(HWND window, const QString& text) {
    if (IWindowNotices* display = findWindowNotices()) {
        display->showWindowNotice(window, text);
    }
}
