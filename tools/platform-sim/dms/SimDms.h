#pragma once
// The simulated device management server: accepts the client's connect request (cuConnectToDMS)
// with the token of a grant and gives it a session. Every other request is recorded and answered
// with the operation's empty answer.

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "tools/platform-sim/server/SimServer.h"

// Threads: as CSimServer.
class CSimDms : public CSimServer {
public:
    // token: the value the CMS's grants carry; a connect with another token is refused (403).
    explicit CSimDms(uint32_t token = 7001);
    ~CSimDms() override;

    // Sessions given to connects, in order.
    std::vector<uint32_t> Sessions() const;

protected:
    void OnRequest(int connection, CYQMessageRequest& request, const char* body,
                   int length) override;

private:
    void Connect(int connection, CYQMessageRequest& request);

    const uint32_t m_token;
    mutable std::mutex m_lock;
    uint32_t m_nextSession = 3000;
    std::vector<uint32_t> m_sessions;
};
