// The library state behind NetDev.h: the login table, the stream-to-login table, the settings
// and the login handshake. The per-call functions are in NetDevCalls.cpp.
#include "platform/netdev/NetDevLibrary.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace sendral::netdev {

namespace {

// Opens logins to recorders and turns login and stream handles back into the connection that
// serves them. Connect runs the login exchange on the bare socket, then hands socket and reader to
// a CConnection, which has its own threads from Start on. One non-recursive mutex guards the
// tables and settings; it is released before connecting, closing a connection or running the
// disconnect callback, since these can block or call back into the library. Handle lookups need
// Init first and fail again after Cleanup. The last error is kept per thread, so it must be read
// on the thread whose call failed.
thread_local int t_lastError = 0;

// The connected socket's login exchange; 0 or a NetDevLoginError.
int Handshake(int fd, CFrameReader& reader, const char* user, const char* password, int waitMs,
              LoginAnswer& answer) {
    // Runs before the connection's threads exist, so the answer is read here directly and not
    // through the table of waiting callers.
    LoginRequest request;
    request.user.value = user ? user : "";
    request.password.value = password ? password : "";
    const std::string frame = EncodeFrame(kLogin, 1, request);
    if (!SendAll(fd, frame.data(), frame.size()))
        return NETDEV_LOGIN_CONNECT;
    FrameHeader header;
    std::string_view body;
    switch (reader.Next(header, body, waitMs)) {
        case CFrameReader::kFrame:
            break;
        case CFrameReader::kTimeout:
            return NETDEV_LOGIN_TIMEOUT;
        default:
            return NETDEV_LOGIN_PROTOCOL;
    }
    // The answer must repeat the request's type with kAnswerBit set and the tag 1 sent above.
    if (header.type != (kLogin | kAnswerBit) || header.tag != 1 || !DecodeBody(body, answer)) {
        return NETDEV_LOGIN_PROTOCOL;
    }
    if (answer.result == 0)
        return 0;
    // Codes in the known range reach the caller unchanged; any other nonzero result becomes
    // NETDEV_LOGIN_PROTOCOL, so a number the API does not define is not passed on.
    return answer.result >= NETDEV_LOGIN_BAD_PASSWORD && answer.result <= NETDEV_LOGIN_CONNECT
               ? answer.result
               : NETDEV_LOGIN_PROTOCOL;
}

// Cuts the text to fit and always terminates it: with size 4, "abcdef" becomes "abc". The size
// must be at least 1, because size - 1 is unsigned.
void CopyText(char* out, size_t size, const std::string& text) {
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

void SetLastErrorCode(int code) {
    t_lastError = code;
}
int LastErrorCode() {
    return t_lastError;
}

CLibrary& CLibrary::Instance() {
    // Never destroyed: reader threads may outlive static destruction when a program exits
    // without NetDev_Cleanup.
    static CLibrary* library = new CLibrary;
    return *library;
}

bool CLibrary::Init(NetDevDisconnectCallback onDisconnect, void* user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_initialised = true;
    m_onDisconnect = onDisconnect;
    m_disconnectUser = user;
    return true;
}

void CLibrary::Cleanup() {
    std::map<long, std::shared_ptr<CConnection>> logins;
    std::vector<std::shared_ptr<CConnection>> retired;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Checked before anything changes, so a call from a callback leaves the library as it was.
        // Close could not wait for the thread it is running on.
        for (auto& entry : m_logins) {
            if (entry.second->OnCallbackThread())
                return;  // called from a callback
        }
        for (auto& c : m_retired) {
            if (c->OnCallbackThread())
                return;
        }
        m_initialised = false;
        m_onDisconnect = nullptr;
        m_disconnectUser = nullptr;
        // The tables are emptied under the lock but closed after it: Close waits for running
        // callbacks, and one of those may need m_mutex, as OnDrop does.
        logins.swap(m_logins);
        retired.swap(m_retired);
        m_streams.clear();
    }
    for (auto& entry : logins) entry.second->Close();
    logins.clear();
    retired.clear();  // their reader threads are joined by the destructors
}

void CLibrary::SetConnectTime(long waitMs, long attempts) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Zero and negative values become 1, so at least one attempt is made.
    m_waitMs = waitMs > 0 ? static_cast<int>(waitMs) : 1;
    m_attempts = attempts > 0 ? static_cast<int>(attempts) : 1;
}

int CLibrary::WaitMs() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waitMs;
}

bool CLibrary::CheckInit() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_initialised)
        SetLastErrorCode(NETDEV_ERR_NOT_INIT);
    return m_initialised;
}

long CLibrary::Login(const char* address, uint16_t port, const char* user, const char* password,
                     NetDevDeviceInfo* info, int* error) {
    int code = 0;
    long login = 0;
    if (!CheckInit()) {
        code = NETDEV_ERR_NOT_INIT;
    } else {
        login = Connect(address, port, user, password, info, code);
    }
    if (error)
        *error = code;
    // Set on success too, where 0 replaces the error of an earlier call on this thread.
    SetLastErrorCode(code);
    return login;
}

long CLibrary::Connect(const char* address, uint16_t port, const char* user, const char* password,
                       NetDevDeviceInfo* info, int& code) {
    int waitMs, attempts;
    {
        // Copied so that the lock is not held during the connect and the login exchange, which may
        // take several time-outs.
        std::lock_guard<std::mutex> lock(m_mutex);
        waitMs = m_waitMs;
        attempts = m_attempts;
    }
    ReapRetired();
    const int fd = address && *address ? ConnectTcp(address, port, waitMs, attempts) : -1;
    if (fd < 0) {
        code = NETDEV_LOGIN_CONNECT;
        return 0;
    }
    // A recorder that stops reading must not block a caller for ever.
    timeval tv{waitMs / 1000, (waitMs % 1000) * 1000};
    // A wait of 1500 ms gives 1 s and 500000 us.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    CFrameReader reader(fd);
    LoginAnswer answer;
    code = Handshake(fd, reader, user, password, waitMs, answer);
    if (code != 0) {
        // No connection owns the socket yet, so it is closed by hand here; from make_shared on,
        // the connection closes it.
        close(fd);
        return 0;
    }
    const long login = m_nextLogin.fetch_add(1);
    auto connection = std::make_shared<CConnection>(login, fd, std::move(reader), address, port);
    {
        // The check and the insertion share one lock: either Cleanup finds this login in the table
        // and closes it, or the login is refused here.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_initialised) {  // cleaned up meanwhile
            code = NETDEV_ERR_NOT_INIT;
            return 0;  // the connection closes as it goes
        }
        m_logins[login] = connection;
    }
    connection->Start([this](CConnection& c) { OnDrop(c); });
    if (info) {
        info->channelCount = answer.channels;
        CopyText(info->serialNumber, sizeof info->serialNumber, answer.serial.value);
        CopyText(info->model, sizeof info->model, answer.model.value);
    }
    return login;
}

void CLibrary::OnDrop(CConnection& connection) {
    NetDevDisconnectCallback cb;
    void* user;
    {
        // The callback runs without the lock, so it may call Logout or other functions that take
        // m_mutex. The login stays in the table after a drop until Logout or Cleanup removes it.
        std::lock_guard<std::mutex> lock(m_mutex);
        cb = m_onDisconnect;
        user = m_disconnectUser;
    }
    if (cb)
        cb(connection.Login(), connection.Address().c_str(), connection.Port(), user);
}

bool CLibrary::Logout(long login) {
    std::shared_ptr<CConnection> connection;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_logins.find(login);
        if (it == m_logins.end()) {
            SetLastErrorCode(m_initialised ? NETDEV_ERR_BAD_HANDLE : NETDEV_ERR_NOT_INIT);
            return false;
        }
        connection = it->second;
        // Removed before Close, so a second Logout of the same handle fails with
        // NETDEV_ERR_BAD_HANDLE and new calls no longer find the connection. Its stream handles go
        // with it.
        m_logins.erase(it);
        for (auto s = m_streams.begin(); s != m_streams.end();) {
            s = s->second == login ? m_streams.erase(s) : std::next(s);
        }
    }
    if (!connection->Close()) {
        // Logged out from its own callback: its callback thread ends after the callback
        // returns and is joined later, on another thread.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_retired.push_back(connection);
    }
    ReapRetired();
    return true;
}

void CLibrary::ReapRetired() {
    // Declared outside the locked block so that the last references go after the unlock: the
    // destructors, which join threads, then run without m_mutex.
    std::vector<std::shared_ptr<CConnection>> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_retired.begin(); it != m_retired.end();) {
            if ((*it)->ThreadsFinished()) {
                done.push_back(*it);
                it = m_retired.erase(it);
            } else {
                ++it;
            }
        }
    }
}

std::shared_ptr<CConnection> CLibrary::FindLogin(long login) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_initialised) {
        SetLastErrorCode(NETDEV_ERR_NOT_INIT);
        return nullptr;
    }
    auto it = m_logins.find(login);
    if (it == m_logins.end()) {
        SetLastErrorCode(NETDEV_ERR_BAD_HANDLE);
        return nullptr;
    }
    // The shared pointer keeps the connection object alive for the caller even if Logout removes
    // the login meanwhile.
    return it->second;
}

std::shared_ptr<CConnection> CLibrary::FindStream(long stream) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto s = m_streams.find(stream);
    // Two steps, stream to login and login to connection; a miss in either ends at m_logins.end()
    // and is reported the same way.
    auto it = s == m_streams.end() ? m_logins.end() : m_logins.find(s->second);
    if (it == m_logins.end()) {
        SetLastErrorCode(m_initialised ? NETDEV_ERR_BAD_HANDLE : NETDEV_ERR_NOT_INIT);
        return nullptr;
    }
    return it->second;
}

long CLibrary::NewStream(long login) {
    std::lock_guard<std::mutex> lock(m_mutex);
    long handle;
    // After 2147483647 the counter restarts at 1; if stream 1 is still in the table, the loop goes
    // on to 2.
    do {  // positive, below 2^31, not in use
        handle = m_nextStream;
        m_nextStream = m_nextStream >= INT32_MAX ? 1 : m_nextStream + 1;
    } while (m_streams.count(handle) != 0);
    m_streams[handle] = login;
    return handle;
}

void CLibrary::ForgetStream(long stream) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Erasing an unknown handle does nothing, so this may follow a Logout that already removed the
    // stream.
    m_streams.erase(stream);
}

}  // namespace sendral::netdev
