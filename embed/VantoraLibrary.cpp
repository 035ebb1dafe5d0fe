// The exports of libVantora.so: ShowDialog, DestroyDialog and resize over one embedding window.

#include <xcb/xcb.h>

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QPointer>
#include <QThread>
#include <QWindow>

#include "client/shell/pages/ContralPanel.h"
#include "embed/QWinWidget.h"
#include "embed/Vantora.h"
#include "embed/X11Host.h"
#include "embed/picturemaps/dialog/EMapDlg.h"

namespace {

// The library's state lives as long as the process and is never destroyed: nothing of it runs
// when the process ends.
struct LibraryState {
    // The current embedding window. A window of the interface closed with WA_DeleteOnClose can
    // take it along: the guarded pointer then reads null instead of dangling.
    QPointer<QWinWidget> current;
    // A former embedding window whose deletion waits for the loops of its modal windows to
    // return, and the host a ShowDialog named meanwhile (shown once the former one is gone).
    QPointer<QWinWidget> leaving;
    bool showAfterLeaving = false;
    HWND hostAfterLeaving = nullptr;
    // The library made Qt's application: every object in the process is this interface's.
    bool ownsApplication = false;
    // An interface is being built: a loop the host runs meanwhile may call ShowDialog again,
    // which must not build a second interface beside the one under construction.
    bool constructing = false;
};

LibraryState& state() {
    static auto* s = new LibraryState;
    return *s;
}

// Whether Qt would find the X server it is to run on. Qt's xcb platform ends the process when
// it finds none, so a host without a display gets an error from ShowDialog instead.
bool displayReachable() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb")) {
        return true;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return reachable;
}

// The host's loop runs Qt: Qt's own event dispatcher is a GLib one, and a host that is a Qt
// program has its application already. The application made here is never deleted. False when
// there is no application and none can be made, and for a host whose application has no
// widgets (a QGuiApplication or a QCoreApplication): no widget can be made in it.
bool makeApplication() {
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        return qobject_cast<QApplication*>(existing) != nullptr;
    }
    if (!displayReachable()) {
        return false;
    }
    static int argc = 0;
    auto* app = new QApplication(argc, nullptr);
    app->setQuitOnLastWindowClosed(false);
    state().ownsApplication = true;
    return true;
}

bool isInside(const QWidget* widget, const QWidget* window) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == window) {
            return true;
        }
    }
    return false;
}

// Whether a top-level window is the interface's: inside its embedding window, or without a
// parent where the library made the application. A Qt host's own windows never are.
bool isInterfaceWindow(const QWidget* widget, const QWidget* window) {
    return isInside(widget, window) || (!widget->parentWidget() && state().ownsApplication);
}

// Whether a drag that started in the interface may be running its loop below this call: the
// drag object lives under its source until that loop has returned.
bool dragging(QWinWidget* window) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (isInterfaceWindow(w, window) && !w->findChildren<QDrag*>().isEmpty()) {
            return true;
        }
    }
    return false;
}

// Closes the interface's popup menus and modal windows and ends its drag, whose loops may be
// running below this call; true when there were any: the interface must then outlive those
// loops. A Qt host's popups and modal windows stay open.
bool closeModalWindows(QWinWidget* window) {
    QList<QPointer<QWidget>> popups;
    QList<QPointer<QWidget>> modal;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !isInterfaceWindow(w, window)) {
            continue;
        }
        if (w->windowType() == Qt::Popup) {
            popups.append(w);
        } else if (w->isModal()) {
            modal.append(w);
        }
    }
    // No Qt loop below this call: nothing runs on after it that could use the interface.
    const bool inLoop = QThread::currentThread()->loopLevel() > 0;
    const bool drag = inLoop && dragging(window);
    const bool loopsOpen = inLoop && (drag || !popups.isEmpty() || !modal.isEmpty());
    if (drag) {
        QDrag::cancel();
    }
    // From the last opened down (a submenu before its menu), while they are the interface's.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!isInterfaceWindow(popup, window)) {
            break;
        }
        popup->close();
        if (QApplication::activePopupWidget() == popup) {
            break;
        }
    }
    for (const QPointer<QWidget>& popup : popups) {
        if (popup && popup->isVisible()) {
            popup->close();
        }
    }
    for (const QPointer<QWidget>& w : modal) {
        if (auto* dialog = qobject_cast<QDialog*>(w.data())) {
            dialog->reject();
        } else if (w) {
            w->close();
        }
    }
    return loopsOpen;
}

// Delivers the deletions the interface left to deleteLater(): a loop that is not Qt's never
// delivers those. Where the host made the application it runs a Qt loop of its own, which
// delivers them in its time; its own pending deletions are not the library's to deliver.
void deliverDeletions() {
    if (state().ownsApplication) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Fits the interface to its host window; false without an interface.
bool fitToHost() {
    QWinWidget* current = state().current.data();
    if (!current) {
        return false;
    }
    // Without a host window there is nothing to fit.
    const QSize size = x11host::windowSize(reinterpret_cast<WId>(current->parentWindow()));
    if (!size.isEmpty()) {
        current->setGeometry(0, 0, size.width(), size.height());
    }
    return true;
}

void showNew(HWND host) {
    // The control panel's map tile opens the picture maps, which live in this library.
    CContralPanel::setMapDialogFactory([](QWidget* parent) { return new CEMapDlg(parent); });
    state().constructing = true;
    auto* window = new QWinWidget(host, nullptr, Qt::Window);
    state().constructing = false;
    state().current = window;
    // The interface fills its host window from the start, not only after the host's resize().
    fitToHost();
    // A restart the operator agreed to starts the interface afresh in the same host window,
    // after the prompt has returned; never for an interface that is gone by then.
    const QPointer<QWinWidget> guard(window);
    QObject::connect(
        window, &QWinWidget::restartRequested, qApp,
        [guard, host] {
            if (guard && state().current == guard) {
                ShowDialog(host);
            }
        },
        Qt::QueuedConnection);
    window->show();
}

// The former interface is gone: the interface a ShowDialog asked for meanwhile comes now, the
// size of its host (the host's resize() found no interface while the former one was leaving).
void onLeft() {
    state().leaving.clear();
    x11host::flush();
    if (state().showAfterLeaving) {
        state().showAfterLeaving = false;
        showNew(state().hostAfterLeaving);
    }
}

// Destroys the current window. The X server has handled it before this returns: the host may
// destroy its window right after on its own connection, and a request of Qt's about a child of
// that window handled later would fail. Under a modal window's or a menu's loop the window
// cannot go yet (the loop's caller still uses it): those windows are closed, the window leaves the
// host window at once and is deleted once the loops have returned.
void destroyCurrent() {
    QWinWidget* window = state().current.data();
    state().current.clear();
    state().showAfterLeaving = false;
    if (!window) {
        return;
    }
    // The host may have destroyed its window, and the interface's with it, before this call:
    // what Qt does with that window from here on must find one.
    x11host::standInForGone(window->windowHandle());
    if (closeModalWindows(window)) {
        window->hide();
        if (QWindow* native = window->windowHandle()) {
            native->setParent(nullptr);
        }
        x11host::sync();
        state().leaving = window;
        QObject::connect(window, &QObject::destroyed, qApp, &onLeft, Qt::QueuedConnection);
        window->deleteLater();
        return;
    }
    delete window;
    deliverDeletions();
    x11host::sync();
}

}  // namespace

extern "C" {

VANTORA_API int ShowDialog(HWND host) {
    if (state().constructing || !makeApplication()) {
        return -1;
    }
    destroyCurrent();
    if (state().leaving) {
        state().showAfterLeaving = true;
        state().hostAfterLeaving = host;
        return 0;
    }
    showNew(host);
    return 0;
}

VANTORA_API int DestroyDialog(void) {
    destroyCurrent();
    return 0;
}

VANTORA_API int resize(void) {
    return fitToHost() ? 0 : -1;
}

}  // extern "C"
