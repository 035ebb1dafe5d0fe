#include "tools/platform-sim/dms/SimDms.h"

#include <cstdio>

#include "sdk/protocol/CYQDmsMessages.h"
#include "sdk/protocol/CYQOperationTable.h"

CSimDms::CSimDms(uint32_t token) : CSimServer("sim-dms"), m_token(token) {}

CSimDms::~CSimDms() {
    Stop();
}

std::vector<uint32_t> CSimDms::Sessions() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sessions;
}

void CSimDms::OnRequest(int connection, CYQMessageRequest& request, const char*, int) {
    if (request.operation == CYQOP_cuConnectToDMS) {
        Connect(connection, request);
        return;
    }
    CYQMessageResponse* reply = CreateCYQReply(request);
    if (reply) {
        reply->AddRef();
        reply->unit = CYQUnitDMS;
        SendAnswer(connection, *reply);
        reply->Release();
    }
}

void CSimDms::Connect(int connection, CYQMessageRequest& request) {
    auto* req = dynamic_cast<CYQCUConnectToDMSRequest*>(&request);
    auto* reply = dynamic_cast<CYQCUConnectToDMSResponse*>(CreateCYQReply(request));
    if (!reply) {
        return;
    }
    reply->AddRef();
    reply->unit = CYQUnitDMS;
    if (req && req->token == m_token) {
        std::lock_guard<std::mutex> lock(m_lock);
        reply->session = ++m_nextSession;
        m_sessions.push_back(reply->session);
    } else {
        reply->statusCode = 403;
        std::snprintf(reply->reason, sizeof reply->reason, "Forbidden");
    }
    SendAnswer(connection, *reply);
    reply->Release();
}
