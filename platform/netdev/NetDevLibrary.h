// The process-wide state of the recorder network library. Internal to platform/netdev.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/netdev/NetDev.h"
#include "platform/netdev/NetDevConnection.h"

namespace sendral::netdev {

int LastErrorCode();

class CLibrary {
public:
    static CLibrary& Instance();

    bool Init(NetDevDisconnectCallback onDisconnect, void* user);
    void Cleanup();
    void SetConnectTime(long waitMs, long attempts);
    // The answer time-out (the connect time-out per attempt).
    int WaitMs();
    // False (last error NETDEV_ERR_NOT_INIT) before Init or after Cleanup.
    bool CheckInit();

    long Login(const char* address, uint16_t port, const char* user, const char* password,
               NetDevDeviceInfo* info, int* error);
    bool Logout(long login);

    // The connection of a login or of a stream's login; null with the last error set.
    std::shared_ptr<CConnection> FindLogin(long login);
    std::shared_ptr<CConnection> FindStream(long stream);
    // A new stream handle of `login`, entered in the stream table.
    long NewStream(long login);
    void ForgetStream(long stream);

private:
    CLibrary() = default;
    long Connect(const char* address, uint16_t port, const char* user, const char* password,
                 NetDevDeviceInfo* info, int& code);
    void OnDrop(CConnection& connection);
    // Drops connections logged out from their own callbacks once their reader has ended.
    void ReapRetired();

    std::mutex m_mutex;  // everything below
    bool m_initialised = false;
    NetDevDisconnectCallback m_onDisconnect = nullptr;
    void* m_disconnectUser = nullptr;
    int m_waitMs = 5000;
    int m_attempts = 3;
    std::map<long, std::shared_ptr<CConnection>> m_logins;
    std::map<long, long> m_streams;  // stream handle -> login handle
    std::vector<std::shared_ptr<CConnection>> m_retired;
    long m_nextStream = 1;
    std::atomic<long> m_nextLogin{1};
};

}  // namespace sendral::netdev
