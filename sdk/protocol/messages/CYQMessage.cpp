// The message envelope: unit and operation names, and the Data_Param line written and read.

#include "sdk/protocol/messages/CYQMessage.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "sdk/protocol/base/FieldText.h"
#include "sdk/protocol/messages/CYQFieldCodec.h"
#include "sdk/protocol/messages/CYQOperationTable.h"

namespace {

// The index is the CYQUnitKind value, so the order must match that enum: 7 is "OP_CLIENT". Slot 0
// is null and must not reach a string function.
const char* const kUnitNames[] = {nullptr,     "SS",  "MTS",       "BLS", "DMS",       "WEB", "VMS",
                                  "OP_CLIENT", "DAS", "OP_DECODE", "SMS", "OP_Mobile", "DB"};
constexpr int32_t kUnitCount = sizeof kUnitNames / sizeof kUnitNames[0];

// A Data_Param token has room for 127 characters; a longer one is cut there.
constexpr size_t kTokenRoom = 127;

}  // namespace

const char* CYQUnitName(int32_t unit) {
    // Both bounds matter: 0 would return the null slot, and 13 or a negative value would read
    // outside the table.
    return unit > 0 && unit < kUnitCount ? kUnitNames[unit] : "UnKnown";
}

int32_t CYQUnitFromName(const char* name) {
    // Starts at 1 because strcmp cannot take the null in slot 0. A null name ends the loop at once
    // and gives 0.
    for (int32_t i = 1; name != nullptr && i < kUnitCount; ++i) {
        if (strcmp(kUnitNames[i], name) == 0) {
            return i;
        }
    }
    return 0;
}

CYQMessage::CYQMessage()
    : version("1.0.0.0"), unit(0), operation(0), session(0), sequence(0), id(0), useless() {}

CYQMessage::~CYQMessage() = default;

int CYQMessage::DecodeLargeBody(const char*, int) {
    return 0;
}

int CYQMessage::GetFieldLists(CYQFieldList*) const {
    return 0;
}

void CYQMessage::ParseUnit(const char* name) {
    unit = CYQUnitFromName(name);
}

void CYQMessage::FormatUnit(char* out, size_t size) const {
    const char* name = CYQUnitName(unit);
    fieldtext::CutToFit(out, size, name);
}

void CYQMessage::SetOperationByName(const char* name) {
    // A null or unknown name clears operation to 0 instead of keeping the earlier value.
    const CYQOperationRow* row = name ? CYQFindOperationByName(name, strlen(name)) : nullptr;
    operation = row ? static_cast<int32_t>(row->id) : 0;
}

void CYQMessage::GetOperationName(char* out, size_t size) const {
    // A negative operation turns into a large unsigned id that no row has, so it ends as
    // "invalidOperation".
    const CYQOperationRow* row = CYQFindOperation(static_cast<uint32_t>(operation));
    const char* name = row ? row->name : "invalidOperation";
    fieldtext::CutToFit(out, size, name);
}

int CYQMessage::BuildDataParam(char* text, size_t capacity) {
    char name[32];
    char unitName[16];
    GetOperationName(name, sizeof name);
    FormatUnit(unitName, sizeof unitName);
    char line[256];
    // With the text buffers full the line is 152 characters: 61 fixed, 15 version, 31 operation,
    // 15 unit and three numbers of up to 10 digits. It therefore fits in line uncut, and n is the
    // length really written.
    const int n =
        snprintf(line, sizeof line,
                 "Data_Param:version=%s&operation=%s&session=%u&sequence=%u&unit=%s&id=%u\r\n",
                 version, name, session, sequence, unitName, id);
    // Text without a NUL inside capacity gives used == capacity, which the next check refuses.
    const size_t used = strnlen(text, capacity);
    // The >= keeps a byte for the NUL: with capacity 200 and used 60, n = 139 fits and n = 140
    // returns -1 with text unchanged.
    if (n < 0 || used + static_cast<size_t>(n) >= capacity) {
        return -1;
    }
    memcpy(text + used, line, static_cast<size_t>(n) + 1);
    return 0;
}

// Reads '&'-separated key=value pairs after the first colon. Fields whose key is absent keep their
// values, unknown keys are skipped, and the last of a repeated key wins.
int CYQMessage::ParseDataParam(const char* line) {
    const char* colon = line ? strchr(line, ':') : nullptr;
    if (colon == nullptr || colon == line || strstr(line, "Data_Param") == nullptr) {
        return -1;
    }
    const char* p = colon + 1;
    while (*p != '\0') {
        const char* amp = strchr(p, '&');
        size_t n = amp ? static_cast<size_t>(amp - p) : strlen(p);
        // next is set before n is cut, so a 200-character token is read up to 127 characters and
        // parsing still resumes after its '&'.
        const char* next = amp ? amp + 1 : p + n;
        if (n > kTokenRoom) {
            n = kTokenRoom;
        }
        // The search stops at n, so a token without '=' is skipped and does not borrow the '=' of
        // the next one.
        const char* eq = static_cast<const char*>(memchr(p, '=', n));
        if (eq != nullptr) {
            const CYQView key = CYQTrim({p, static_cast<size_t>(eq - p)});
            // The value is read in place: the token holds no NUL and at most kTokenRoom bytes.
            const CYQView val = CYQTrim({eq + 1, n - static_cast<size_t>(eq - p) - 1});
            const std::string_view k(key.data, key.size);
            if (k == "unit") {
                char value[kTokenRoom + 1];
                // ParseUnit needs a NUL-terminated string, while val points into the middle of the
                // line, hence the copy.
                fieldtext::CutToFit(value, val.data, val.size);
                ParseUnit(value);
            } else if (k == "version") {
                fieldtext::CutToFit(version, val.data, val.size);
            } else if (k == "session") {
                session = CYQParseU32(val.data, val.size);
            } else if (k == "sequence") {
                sequence = CYQParseU32(val.data, val.size);
            } else if (k == "id") {
                id = CYQParseU32(val.data, val.size);
            } else if (k == "operation") {
                const CYQOperationRow* row = CYQFindOperationByName(val.data, val.size);
                operation = row ? static_cast<int32_t>(row->id) : 0;
            }
        }
        p = next;
    }
    return 0;
}

CYQMessageRequest::CYQMessageRequest(int32_t op, int method) : host(), port(0) {
    // operation and methodCode belong to base classes, so they are assigned in the body and cannot
    // stand in the initializer list.
    operation = op;
    methodCode = method;
}

int CYQMessageRequest::OnExtHeader(const char* line) {
    // The -1 that ParseDataParam gives for other header lines is dropped, so 0 is reported for
    // every line.
    ParseDataParam(line);
    return 0;
}

int CYQMessageRequest::AddExtHeaders() {
    // Appends to what the packet buffer already holds, so that text must be NUL-terminated by
    // then. A -1 for lack of room goes to the caller.
    return BuildDataParam(PacketBuffer(), kPacketSize);
}

CYQMessageResponse::CYQMessageResponse(int32_t op) {
    operation = op;
}

int CYQMessageResponse::OnExtHeader(const char* line) {
    ParseDataParam(line);
    return 0;
}

int CYQMessageResponse::AddExtHeaders() {
    return BuildDataParam(PacketBuffer(), kPacketSize);
}
