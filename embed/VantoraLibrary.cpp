// The exports of libVantora.so: ShowDialog, DestroyDialog and resize over one embedding window.

#include <QApplication>
#include <QPointer>

#include "embed/QWinWidget.h"
#include "embed/Vantora.h"
#include "embed/X11Host.h"

namespace {

// The current embedding window. A window of the interface closed with WA_DeleteOnClose can take
// it along: the guarded pointer then reads null instead of dangling.
QPointer<QWinWidget> g_current;

// The host's loop runs Qt: Qt's own event dispatcher is a GLib one, and a host that is a Qt
// program has its application already. The application made here is never deleted.
void makeApplication() {
    if (QCoreApplication::instance()) {
        return;
    }
    static int argc = 0;
    auto* app = new QApplication(argc, nullptr);
    app->setQuitOnLastWindowClosed(false);
}

// Deletes the current window, then the objects it left to deleteLater(): a loop that is not
// Qt's never delivers those. The X server hears of it at once: the host may destroy its window
// right after, and a request about a child of that window sent later would fail.
void destroyCurrent() {
    delete g_current.data();
    g_current.clear();
    if (QCoreApplication::instance()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        x11host::flush();
    }
}

}  // namespace

extern "C" {

VANTORA_API int ShowDialog(HWND host) {
    makeApplication();
    destroyCurrent();
    auto* window = new QWinWidget(host, nullptr, Qt::Window);
    g_current = window;
    window->show();
    return 0;
}

VANTORA_API int DestroyDialog(void) {
    destroyCurrent();
    return 0;
}

VANTORA_API int resize(void) {
    if (!g_current) {
        return -1;
    }
    // Without a host window there is nothing to fit.
    const QSize size = x11host::windowSize(reinterpret_cast<WId>(g_current->parentWindow()));
    if (!size.isEmpty()) {
        g_current->setGeometry(0, 0, size.width(), size.height());
    }
    return 0;
}

}  // extern "C"
