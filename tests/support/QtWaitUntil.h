// Waiting for a condition in Qt tests: the shared limit, with the event loop running meanwhile.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "tests/support/WaitUntil.h"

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
