#pragma once
// Tells whether the caller runs on the GUI thread.

#include <QCoreApplication>
#include <QThread>

// True on the thread that runs the application object (the GUI thread), where the client's
// process-wide widgets and messengers must be created. Any thread may ask.
inline bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}
