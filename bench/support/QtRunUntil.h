#pragma once
// Runs the Qt event loop until a condition holds, for benchmarks that time what a page does
// in answer to the platform. GUI thread.

#include <QApplication>
#include <QElapsedTimer>

namespace benchsupport {

// True once the condition holds; false when `limitMs` passed first.
template <typename Condition>
bool runUntil(Condition condition, qint64 limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace benchsupport
