#pragma once
// Bytes that a request carries to the module that sends them (configuration data, fence
// geometry, fence assignments): a copy owned by the request, so that no module thread reads a
// caller's memory after the caller may have returned.

#include <cstddef>
#include <memory>

#include "sdk/core/bus/LogicMsg.h"
#include "sdk/protocol/base/SyncPrimitives.h"

// Reference counted; a request holds one reference in LogicMsgBody::message for its receiver,
// which releases it when it has sent the bytes (a dropped request is released by the bus).
class CBusPayload : public PQ_IAddRefAble {
public:
    // A copy of length bytes, zero-padded to at least minSize, with no reference yet.
    CBusPayload(const void* data, size_t length, size_t minSize = 0);

    char* Data() { return m_bytes.get(); }
    const char* Data() const { return m_bytes.get(); }
    size_t Size() const { return m_size; }

private:
    std::unique_ptr<char[]> m_bytes;
    size_t m_size;
};

// Gives the body its payload: message = the payload (one reference, the receiver's) and
// data = its bytes. A payload the body carried before is released.
void AttachPayload(LogicMsgBody* body, CBusPayload* payload);
// The payload a request carries, or null.
const CBusPayload* RequestPayload(const LogicMsgBody& body);
