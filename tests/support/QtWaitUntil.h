// Waiting for a condition in Qt tests: the shared limit, with the event loop running meanwhile.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "tests/support/WaitUntil.h"

// The window waits below come with the Qt module that has the windows.
#ifdef QT_GUI_LIB
#include <QtGui/qtestsupport_gui.h>
#endif
#ifdef QT_WIDGETS_LIB
#include <QtWidgets/qtestsupport_widgets.h>
#endif

namespace sendral::test {

// Like WaitUntil, but processes queued events (signals posted from other threads, timers,
// paints) between checks, so conditions that the GUI thread must bring about can come true.
inline bool QtWaitUntil(const std::function<bool()>& condition) {
    return WaitUntil(condition, [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QThread::msleep(1);
    });
}

#ifdef QT_GUI_LIB
// Waits until the window is shown on the screen (exposed), within the shared limit.
inline bool WaitExposed(QWindow* window) {
    return QTest::qWaitForWindowExposed(window, WaitLimitMs());
}
// Waits until the window is the active one, within the shared limit.
inline bool WaitActive(QWindow* window) {
    return QTest::qWaitForWindowActive(window, WaitLimitMs());
}
#endif
#ifdef QT_WIDGETS_LIB
// Waits until the widget's window is shown on the screen (exposed), within the shared limit.
inline bool WaitExposed(QWidget* widget) {
    return QTest::qWaitForWindowExposed(widget, WaitLimitMs());
}
// Waits until the widget's window is the active one, within the shared limit.
inline bool WaitActive(QWidget* widget) {
    return QTest::qWaitForWindowActive(widget, WaitLimitMs());
}
#endif

// What ExecWithinLimit returns when nothing ended the loop before the shared limit.
constexpr int kLoopLimitPassed = -0x5E17;

// Runs the application's event loop like QApplication::exec(), but ends it with kLoopLimitPassed
// when nothing else has ended it by the shared limit, so a test whose exit never comes fails
// with a message instead of hanging.
inline int ExecWithinLimit() {
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(kLoopLimitPassed); });
    limit.start(static_cast<int>(WaitLimit().count()));
    return QCoreApplication::exec();
}

}  // namespace sendral::test
