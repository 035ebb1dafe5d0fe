// Runs the set function on the thread, and asks it to return before the thread is destroyed.

#include "client/widgets/MyThread.h"

CMyThread::CMyThread(QObject* parent) : QThread(parent) {}

CMyThread::~CMyThread() {
    m_function = nullptr;
    if (isRunning()) {
        // The function runs no event loop, so exit() alone would not stop it: ask it to return.
        requestStop();
        exit(0);
        wait();
    }
}

void CMyThread::setFunction(Function function, void* parameter) {
    m_function = function;
    m_parameter = parameter;
}

void CMyThread::run() {
    if (Function function = m_function.load())
        function(m_parameter);
}

#include "moc_MyThread.cpp"
