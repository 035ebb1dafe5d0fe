#pragma once

#include <QThread>

#include <atomic>

// Runs one plain function on a thread of its own, once per start(). The object waits for a
// running function to return before it is destroyed.
class CMyThread : public QThread {
    Q_OBJECT
public:
    using Function = int (*)(void*);

    explicit CMyThread(QObject* parent = nullptr);
    ~CMyThread() override;

    // The function that run() calls, with its parameter; set it before start().
    void setFunction(Function function, void* parameter);
    static void msleep(unsigned long milliseconds) { QThread::msleep(milliseconds); }

protected:
    void run() override;

private:
    std::atomic<Function> m_function{nullptr};
    void* m_parameter = nullptr;
};
