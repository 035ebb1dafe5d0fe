#pragma once
// The DMS module's request table (private to the module).

#include <cstdint>

#include "sdk/core/bus/LogicMsg.h"
#include "sdk/core/servers/ServerCommMdlBase.h"

class CDMSCommMdl;
class CYQMessageRequest;

// An operation built for a request.
using DmsOutgoing = ServerOutgoing;

struct DmsRow {
    using Build = int (*)(CDMSCommMdl& dms, const LogicMsgBody& request, DmsOutgoing* out);
    int32_t code;
    Build build;         // 0 with out->msg set, or the result that answers the request at once
    bool hasDirectPath;  // a directly reached device takes it when the visit type is not 0
};

const DmsRow* FindDmsRow(int32_t code);
