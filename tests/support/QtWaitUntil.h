// Waiting for a condition in Qt tests: the shared limit, with the event loop running meanwhile.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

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

}  // namespace sendral::test
