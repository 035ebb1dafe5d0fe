#pragma once
// The operation registry: one constant row per operation tying its id to its name and to the
// factories of its request and response classes, the name and id look-ups over it, and the two
// factories built on it (a decoded message from received bytes, the answer to a pushed request).
// The table is constant; everything here may be called from any thread.

#include <cstddef>
#include <cstdint>

#include "sdk/protocol/messages/CYQOperationList.h"

class CYQMessage;
class CYQMessageRequest;
class CYQMessageResponse;

struct CYQOperationRow {
    uint32_t id;
    const char* name;
    // Each builds an empty message of the row's class (reference count 0, owned by the caller),
    // or returns null when memory runs out.
    CYQMessageRequest* (*newRequest)();
    CYQMessageResponse* (*newResponse)();
};

// Row 0 ("invalidOperation", the placeholder classes) followed by the 135 operation rows.
extern const CYQOperationRow CYQOperationTable[];
constexpr size_t kCYQOperationCount = 135;

// The operation row of an id or a name (compared with case); null when no operation row has it.
// Row 0 is never returned.
const CYQOperationRow* CYQFindOperation(uint32_t id);
const CYQOperationRow* CYQFindOperationByName(const char* name, size_t len);

// Recognises and decodes the message at the front of data (len > 0 bytes, NUL-terminated at
// data[len]). Returns the message (reference count 0, owned by the caller) with the bytes it used
// in *consumed, or null: *consumed is left unchanged when no complete head is there, and holds
// the Decode result (-1 or -2) when the message did not decode. A complete response with a
// status outside 200-299 is returned even when its body does not decode (its fields are then
// left empty).
CYQMessage* CreateCYQPacket(const char* data, int len, int* consumed);
// Whether the message is a response with a status outside 200-299.
bool CYQIsRefusal(const CYQMessage& msg);

// The answer to a decoded request: the operation's response class (or the placeholder) with the
// request's envelope (version, unit, operation, session, sequence, id), status 200 and "OK".
// Null when memory runs out.
CYQMessageResponse* CreateCYQReply(const CYQMessageRequest& request);
