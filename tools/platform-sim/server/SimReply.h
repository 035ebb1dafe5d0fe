#pragma once
// The answer a simulated server builds for a request: the operation's reply message from the
// packet factory, with the server's unit, released when it goes out of scope.

#include <cstdio>

#include "sdk/protocol/messages/CYQMessage.h"
#include "sdk/protocol/messages/CYQOperationTable.h"

class SimReply {
public:
    SimReply(CYQMessageRequest& request, int32_t unit) : m_msg(CreateCYQReply(request)) {
        if (m_msg) {
            m_msg->AddRef();
            m_msg->unit = unit;
        }
    }
    ~SimReply() {
        if (m_msg) {
            m_msg->Release();
        }
    }
    SimReply(const SimReply&) = delete;
    SimReply& operator=(const SimReply&) = delete;
    CYQMessageResponse* get() const { return m_msg; }
    template <class T>
    T* as() const {
        return dynamic_cast<T*>(m_msg);
    }

private:
    CYQMessageResponse* m_msg;
};

// The status line of a reply: the status and "OK" for 2xx, "Refused" otherwise.
inline void SetSimStatus(CYQMessageResponse& reply, int status) {
    reply.statusCode = status;
    std::snprintf(reply.reason, sizeof reply.reason, "%s", status / 100 == 2 ? "OK" : "Refused");
}
