#pragma once
// Fetches the E-map document from the CMS on a thread of its own and reports the outcome through
// the status callback (status message 13, param 1); the CMS module keeps the document as data
// block 2.

#include <memory>
#include <mutex>

#include "sdk/protocol/base/ThreadBase.h"

class CRequestWaiter;

// Threads: Start and Stop from any thread; Stop cancels a running fetch (no status message is
// sent then) and waits for the thread. One pass per Start; the thread ends after it.
class CGetEMapXmlThread : public ThreadBase {
public:
    static CGetEMapXmlThread& Instance();
    ~CGetEMapXmlThread() override;

    bool Start() override;
    bool Stop() override;
    int Run() override;

    // The UI text key of an outcome (timed out, or the answer's result and error word).
    static const char* OutcomeKey(bool timedOut, int result, int error);

private:
    std::mutex m_lock;
    bool m_cancel = false;
    std::shared_ptr<CRequestWaiter> m_waiter;  // of the running fetch
};
