// Asks a registered video wall for a window's handle, to show a message in a window, or to show
// a number of windows, through the object registry's signals.

#include "client/controller/windows/WallAccess.h"

#include "client/foundation/ObjectRegistry.h"

HWND wallWindowHandle(const QString& wallName, int index) {
    QObject* wall = findObject(wallName);
    void* handle = nullptr;
    if (wall) {
        emit CRegistrySignals::instance()->windowHandleWanted(wall, index, &handle);
    }
    return static_cast<HWND>(handle);
}

void showWallMessage(const QString& wallName, HWND window, const QString& text) {
    if (QObject* wall = findObject(wallName)) {
        emit CRegistrySignals::instance()->windowMessageWanted(wall, window, text);
    }
}

void setWallWindowCount(const QString& wallName, int count) {
    if (QObject* wall = findObject(wallName)) {
        emit CRegistrySignals::instance()->windowCountWanted(wall, count);
    }
}
