// The payload copy a request owns, and attaching it to and reading it from a request.

#include "sdk/core/bus/BusPayload.h"

#include <algorithm>
#include <cstring>

CBusPayload::CBusPayload(const void* data, size_t length, size_t minSize)
    : m_size(std::max(length, minSize)) {
    m_bytes.reset(new char[m_size + 1]());
    if (data && length) {
        std::memcpy(m_bytes.get(), data, length);
    }
}

void AttachPayload(LogicMsgBody* body, CBusPayload* payload) {
    if (body->message) {
        body->message->Release();
    }
    payload->AddRef();
    body->message = payload;
    body->data = payload->Data();
}

const CBusPayload* RequestPayload(const LogicMsgBody& body) {
    return dynamic_cast<const CBusPayload*>(body.message);
}
