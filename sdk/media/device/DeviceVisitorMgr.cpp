// The recorder visitor table: login once per device, find, remove, disconnects and clean-up.

#include "sdk/media/device/DeviceVisitorMgr.h"

#include <vector>

#include "sdk/media/device/DHDeviceVisitor.h"
#include "sdk/media/device/DeviceNetApi.h"

namespace {

constexpr long kConnectWaitMs = 3000;
constexpr long kConnectAttempts = 1;

std::mutex g_instanceLock;
CDeviceVisitorMgr* g_instance = nullptr;

}  // namespace

CDeviceVisitorMgr* CDeviceVisitorMgr::Instance() {
    // The lock makes two first callers on different threads share one manager.
    std::lock_guard<std::mutex> lock(g_instanceLock);
    if (!g_instance) {
        g_instance = new CDeviceVisitorMgr;
    }
    return g_instance;
}

void CDeviceVisitorMgr::DestroyInstance() {
    CDeviceVisitorMgr* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_instanceLock);
        old = g_instance;
        g_instance = nullptr;
    }
    // Deleted outside g_instanceLock, because the destructor releases visitors and a last release
    // can wait for running callbacks.
    delete old;
}

CDeviceVisitorMgr::~CDeviceVisitorMgr() {
    std::map<std::string, CDeviceVisitor*> visitors;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Swapped out so that the releases run without m_lock, for the same reason as in Remove.
        visitors.swap(m_visitors);
    }
    for (auto& entry : visitors) {
        entry.second->Release();
    }
}

void CDeviceVisitorMgr::StartLibrary() {
    // The library hands this pointer back to DisconnectCallback, so the manager has to live as
    // long as the library may call it.
    DeviceNet().Init(&CDeviceVisitorMgr::DisconnectCallback, this);
    DeviceNet().SetConnectTime(kConnectWaitMs, kConnectAttempts);
}

CDeviceVisitor* CDeviceVisitorMgr::Login(int onlyFind, const char* deviceId, const char* address,
                                         int port, const char* user, const char* password,
                                         int* code) {
    const std::string id = deviceId ? deviceId : "";
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Searches again after each wake-up. If the other caller's login succeeded, its visitor is
        // found; if it failed, the id has left m_loggingIn and this caller makes its own attempt.
        for (;;) {
            auto it = m_visitors.find(id);
            if (it != m_visitors.end()) {
                it->second->AddRef();
                if (code) {
                    *code = 0;
                }
                return it->second;
            }
            // Tested after the table search, so a visitor that exists is handed out whatever
            // onlyFind says.
            if (onlyFind) {
                return nullptr;
            }
            if (m_loggingIn.count(id) == 0) {
                break;
            }
            // Another caller logs in to this device: share its visitor when it succeeds.
            m_loginDone.wait(lock);
        }
        // Entered before the lock is let go, which makes this thread the one that logs in to the
        // device while others with the same id wait.
        m_loggingIn.insert(id);
    }
    CDHDeviceVisitor* visitor = new CDHDeviceVisitor;
    visitor->SetParams(deviceId, address, port, user, password);
    const int result = visitor->Login();
    if (code) {
        *code = result;
    }
    bool dropped = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_loggingIn.erase(id);
        // The connection can drop between the login and the table entry. OnDisconnect then finds
        // no visitor and notes the handle: if handle 7 was noted, erase(7) returns 1 and this
        // login counts as dropped.
        dropped = result == 0 && m_droppedDuringLogin.erase(visitor->LoginHandle()) > 0;
        // Handles left over belong to no running login and are forgotten, so that a later login
        // given the same number is not taken for a dropped one.
        if (m_loggingIn.empty()) {
            m_droppedDuringLogin.clear();
        }
        // Wakes all waiters, since callers for different ids and Cleanup share this one condition.
        m_loginDone.notify_all();
        if (result == 0 && !dropped) {
            visitor->AddRef();  // the table's
            visitor->AddRef();  // the caller's
            m_visitors[id] = visitor;
            return visitor;
        }
    }
    // Outside the lock: a dropped login logs out, which waits for its running callbacks.
    delete visitor;
    // The login itself returned 0, so the code is overwritten; otherwise the caller would get null
    // together with success.
    if (dropped && code) {
        *code = kDevFailed;
    }
    return nullptr;
}

CDeviceVisitor* CDeviceVisitorMgr::Find(const char* deviceId) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_visitors.find(deviceId ? deviceId : "");
    if (it == m_visitors.end()) {
        return nullptr;
    }
    it->second->AddRef();
    return it->second;
}

int CDeviceVisitorMgr::Remove(const char* deviceId) {
    CDeviceVisitor* visitor = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_visitors.find(deviceId ? deviceId : "");
        if (it == m_visitors.end()) {
            return -1;
        }
        visitor = it->second;
        m_visitors.erase(it);
    }
    // Released outside the lock: a last release logs out, which waits for the login's running
    // callback, and that callback may be a disconnect waiting for this lock.
    visitor->Release();
    return 0;
}

void CDeviceVisitorMgr::OnDisconnect(long loginHandle) {
    CDeviceVisitor* visitor = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto it = m_visitors.begin(); it != m_visitors.end(); ++it) {
            // Handle 0 matches no visitor, so a disconnect without a login leaves the table as it
            // is.
            if (loginHandle != 0 && it->second->LoginHandle() == loginHandle) {
                visitor = it->second;
                visitor->StopAllStreams();
                m_visitors.erase(it);
                break;
            }
        }
        if (!visitor && loginHandle != 0 && !m_loggingIn.empty()) {
            m_droppedDuringLogin.insert(loginHandle);  // perhaps a login not yet in the table
        }
    }
    if (visitor) {
        // Drops the table's reference outside the lock, as Remove does. Callers that still hold
        // the visitor keep it alive.
        visitor->Release();
    }
}

int CDeviceVisitorMgr::Cleanup() {
    std::map<std::string, CDeviceVisitor*> visitors;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // A login still running would enter its visitor after the table was emptied, so the swap
        // waits until none is left.
        m_loginDone.wait(lock, [this] { return m_loggingIn.empty(); });
        visitors.swap(m_visitors);
    }
    for (auto& entry : visitors) {
        entry.second->Release();
    }
    DeviceNet().Cleanup();
    return 0;
}

void CDeviceVisitorMgr::DisconnectCallback(long login, const char*, long, void* user) {
    if (user) {
        static_cast<CDeviceVisitorMgr*>(user)->OnDisconnect(login);
    }
}

size_t CDeviceVisitorMgr::Size() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_visitors.size();
}
