// Asks a registered video wall for a window's handle, or to show a message in a window.

#include "client/controller/windows/WallAccess.h"

#include <QMetaObject>
#include <QObject>

#include "client/foundation/ObjectRegistry.h"

HWND wallWindowHandle(const QString& wallName, int index) {
    QObject* wall = findObject(wallName);
    void* handle = nullptr;
    if (!wall || !QMetaObject::invokeMethod(wall, "GetWndHandle", Qt::DirectConnection,
                                            Q_RETURN_ARG(void*, handle), Q_ARG(int, index))) {
        return nullptr;
    }
    return static_cast<HWND>(handle);
}

void showWallMessage(const QString& wallName, HWND window, const QString& text) {
    if (QObject* wall = findObject(wallName)) {
        QMetaObject::invokeMethod(wall, "ShowWndMessage", Qt::DirectConnection,
                                  Q_ARG(void*, static_cast<void*>(window)), Q_ARG(QString, text));
    }
}
