// The server calls off the GUI thread: one worker thread a call, its answer queued back.

#include "client/controller/calls/ServerCalls.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "client/foundation/GuiThread.h"

namespace {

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
    call.worker = std::thread([this, id, work = std::move(work)] {
        work();
        finished(id);
    });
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
    // The hub outlives every worker (its destructor joins them), so the post is safe here.
    QMetaObject::invokeMethod(
        this, [this] { deliverFinished(); }, Qt::QueuedConnection);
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
        // The worker has reported its last act; it only returns from here on.
        call.worker.join();
        // A done may open a nested event loop that delivers the next ids: each call is out of
        // the book before its done runs, so none is delivered twice.
        if (call.receiver) {
            call.deliver();
        }
    }
}

void CServerCallHub::endAll() {
    std::map<uint64_t, Call> calls;
    calls.swap(m_calls);
    for (auto& entry : calls) {
        entry.second.worker.join();
    }
    // Their finished reports find no call any more; the answers are destroyed here, on the GUI
    // thread, with the calls.
    std::lock_guard<std::mutex> lock(m_finishedLock);
    m_finished.clear();
}
