// The server calls off the GUI thread: one worker thread a call, its answer queued back.

#include "client/controller/calls/ServerCalls.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "client/foundation/GuiThread.h"

#include <mutex>
#include <thread>

namespace {

// Set while a hub's endAll() waits for its workers.
std::atomic<bool> g_ending{false};

// One for each application object: a test program that makes a second one gets a new hub.
QPointer<CServerCallHub>& theHub() {
    static QPointer<CServerCallHub> hub;
    return hub;
}

}  // namespace

CServerCalls::Start CServerCalls::start(QObject* receiver, const char* kind,
                                        std::function<void()> work, std::function<void()> deliver) {
    return CServerCallHub::hub()->start(receiver, kind, std::move(work), std::move(deliver));
}

bool CServerCalls::isRunning(const QObject* receiver, const char* kind) {
    return CServerCallHub::hub()->isRunning(receiver, kind);
}

bool CServerCalls::ending() {
    return g_ending.load();
}

int CServerCalls::runningCount() {
    return CServerCallHub::hub()->runningCount();
}

void CServerCalls::endAll() {
    // Without a hub no call was started (or the application object ended them with it).
    if (CServerCallHub* hub = theHub()) {
        hub->endAll();
    }
}

CServerCallHub* CServerCallHub::hub() {
    Q_ASSERT(onGuiThread());
    QPointer<CServerCallHub>& hub = theHub();
    if (!hub) {
        hub = new CServerCallHub(QCoreApplication::instance());
    }
    return hub;
}

CServerCallHub::CServerCallHub(QObject* parent) : QObject(parent) {}

CServerCallHub::~CServerCallHub() {
    endAll();
}

CServerCalls::Start CServerCallHub::start(QObject* receiver, const char* kind,
                                          std::function<void()> work,
                                          std::function<void()> deliver) {
    Q_ASSERT(onGuiThread());
    if (isRunning(receiver, kind)) {
        return CServerCalls::Start::AlreadyRunning;
    }
    const uint64_t id = m_nextId++;
    Call& call = m_calls[id];
    call.receiver = receiver;
    call.kind = kind;
    call.deliver = std::move(deliver);
    {
        std::lock_guard<std::mutex> lock(m_finishedLock);
        ++m_workers;
    }
    // Detached: the GUI thread never waits for a worker's end (endAll waits for its last act).
    std::thread([this, id, work = std::move(work)]() mutable {
        work();
        // What the job held goes here, on the worker, before the call counts as finished.
        work = nullptr;
        finished(id);
    }).detach();
    return CServerCalls::Start::Started;
}

bool CServerCallHub::isRunning(const QObject* receiver, const char* kind) const {
    for (const auto& entry : m_calls) {
        const Call& call = entry.second;
        // A receiver gone leaves a null pointer behind: a new object at its address has no call.
        if (call.receiver && call.receiver == receiver && call.kind == kind) {
            return true;
        }
    }
    return false;
}

void CServerCallHub::finished(uint64_t id) {
    {
        std::lock_guard<std::mutex> lock(m_finishedLock);
        m_finished.push_back(id);
    }
    // The hub outlives every worker's last act (its destructor waits for them), so the post is
    // safe here.
    QMetaObject::invokeMethod(
        this, [this] { deliverFinished(); }, Qt::QueuedConnection);
    std::lock_guard<std::mutex> lock(m_finishedLock);
    --m_workers;
    // Notified under the lock: endAll, and the hub with it, may end as soon as it is released.
    m_workersDone.notify_all();
}

void CServerCallHub::deliverFinished() {
    std::vector<uint64_t> ids;
    {
        std::lock_guard<std::mutex> lock(m_finishedLock);
        ids.swap(m_finished);
    }
    for (uint64_t id : ids) {
        auto it = m_calls.find(id);
        if (it == m_calls.end()) {
            continue;  // ended by endAll()
        }
        Call call = std::move(it->second);
        m_calls.erase(it);
        // A done may open a nested event loop that delivers the next ids: each call is out of
        // the book before its done runs, so none is delivered twice.
        if (call.receiver) {
            call.deliver();
        }
    }
}

void CServerCallHub::endAll() {
    // Destroyed last, after the lock is released: the answers go here, on the GUI thread, with
    // the calls.
    std::map<uint64_t, Call> calls;
    calls.swap(m_calls);
    std::unique_lock<std::mutex> lock(m_finishedLock);
    g_ending = true;
    // Every worker's job has returned and its report is made; their reports find no call any
    // more.
    m_workersDone.wait(lock, [this] { return m_workers == 0; });
    g_ending = false;
    m_finished.clear();
}
