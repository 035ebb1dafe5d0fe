#pragma once
// HeldAnswers: a simulated server's answers let go one at a time by the GUI thread, each only
// after the thread has shown it goes on while that answer is held.

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <memory>

#include "tests/support/QtWaitUntil.h"

namespace sendral::test {

// True when a call posted to the GUI thread's event loop runs within the shared limit: no
// handler of the loop is held waiting. Call it on the GUI thread.
inline bool PostedCallRuns() {
    auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
    return QtWaitUntil([ran] { return *ran; });
}

// Lets the server's held answers go, one request at a time, until `done`: each time a request
// waits for its held answer, the GUI thread first runs a posted call, then `whileHeld` (the
// test's checks of the page while it waits), and only then lets the answer go. A GUI thread that
// waited for an answer would never come to let it go: its request would end by the client's own
// deadline instead. The server must hold its answers (DelayAnswers(..., kHoldForever, -1)); its
// rules stay. The number of answers let go, or -1 when neither a held answer nor `done` came
// within the shared limit or the posted call did not run.
template <class Server>
int AnswerEachAfter(Server& server, const std::function<bool()>& done,
                    const std::function<void(int answer)>& whileHeld) {
    for (int answered = 0;; ++answered) {
        bool held = false;
        if (!QtWaitUntil([&] {
                held = server.HeldAnswers() > 0;
                return held || done();
            })) {
            return -1;
        }
        if (!held) {
            return answered;
        }
        if (!PostedCallRuns()) {
            return -1;
        }
        whileHeld(answered);
        server.ReleaseHeldAnswers();
    }
}

}  // namespace sendral::test
