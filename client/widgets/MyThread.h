#pragma once
// CMyThread: runs one plain function on a thread of its own, with a stop request.

#include <QThread>

#include <atomic>

// Runs one plain function on a thread of its own, once per start(). A function that runs long
// polls CMyThread::stopRequested() and returns when it turns true; the destructor requests the
// stop and waits for the function to return (a function that never polls keeps it waiting).
// It takes no subclass: a subclass's destructor would run, and change the object, before that
// wait, while the thread still ends its run on the object.
class CMyThread final : public QThread {
    Q_OBJECT
public:
    using Function = int (*)(void*);

    explicit CMyThread(QObject* parent = nullptr);
    ~CMyThread() override;

    // The function that run() calls, with its parameter; set it before start().
    void setFunction(Function function, void* parameter);
    static void msleep(unsigned long milliseconds) { QThread::msleep(milliseconds); }

    // Asks the running function to return. Any thread.
    void requestStop() { requestInterruption(); }
    // For the function: whether the CMyThread it runs on was asked to stop.
    static bool stopRequested() { return QThread::currentThread()->isInterruptionRequested(); }

protected:
    void run() override;

private:
    std::atomic<Function> m_function{nullptr};
    void* m_parameter = nullptr;
};
