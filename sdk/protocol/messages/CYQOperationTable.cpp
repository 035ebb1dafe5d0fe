// The operation table, its name and id indexes, and making messages from bytes and requests.

#include "sdk/protocol/messages/CYQOperationTable.h"

#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#include "sdk/protocol/messages/CYQCmsFenceMessages.h"
#include "sdk/protocol/messages/CYQCmsMediaMessages.h"
#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "sdk/protocol/messages/CYQCodings.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "sdk/protocol/messages/CYQServerCameraMessages.h"
#include "sdk/protocol/messages/CYQServerControlMessages.h"
#include "sdk/protocol/messages/CYQServerRecordMessages.h"
#include "sdk/protocol/messages/CYQServerSessionMessages.h"

namespace {

template <class T>
CYQMessageRequest* NewRequest() {
    return new (std::nothrow) T;
}

template <class T>
CYQMessageResponse* NewResponse() {
    return new (std::nothrow) T;
}

// The head of a message is looked at in a 1024-byte work copy.
constexpr size_t kHeadWork = 1024;

}  // namespace

const CYQOperationRow CYQOperationTable[] = {
    {0, "invalidOperation", &NewRequest<CYQUnknownPacketRequest>,
     &NewResponse<CYQUnknownPacketResponse>},
#define CYQ_OPERATION_ROW(id, name, req, resp) {id, #name, &NewRequest<req>, &NewResponse<resp>},
    CYQ_OPERATION_ROWS(CYQ_OPERATION_ROW)
#undef CYQ_OPERATION_ROW
};

static_assert(sizeof CYQOperationTable / sizeof CYQOperationTable[0] == kCYQOperationCount + 1,
              "the table holds row 0 and the 135 operations");

namespace {

// Every message looks its operation up by name when it is decoded and by id when it is encoded:
// both go through indexes built once. Where two rows share a key the first row wins, as in a
// scan of the table.
// Names are short words: a byte-wise FNV-1a hash spreads them well and costs less than the
// library's general string hash.
struct NameHash {
    size_t operator()(std::string_view name) const {
        uint64_t h = 14695981039346656037ull;
        for (const char c : name) {
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        return static_cast<size_t>(h);
    }
};

struct OperationIndex {
    std::unordered_map<uint32_t, const CYQOperationRow*> byId;
    std::unordered_map<std::string_view, const CYQOperationRow*, NameHash> byName;
    OperationIndex() {
        for (size_t i = 1; i <= kCYQOperationCount; ++i) {
            const CYQOperationRow& row = CYQOperationTable[i];
            byId.emplace(row.id, &row);
            byName.emplace(std::string_view(row.name), &row);
        }
    }
};

const OperationIndex& Index() {
    static const OperationIndex index;
    return index;
}

}  // namespace

const CYQOperationRow* CYQFindOperation(uint32_t id) {
    const auto& byId = Index().byId;
    const auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
}

const CYQOperationRow* CYQFindOperationByName(const char* name, size_t len) {
    if (name == nullptr) {
        return nullptr;
    }
    const auto& byName = Index().byName;
    const auto it = byName.find(std::string_view(name, len));
    return it == byName.end() ? nullptr : it->second;
}

namespace {

// The operation a message's head names: between the first "operation=" and the '&' after it,
// within the head; null when it names none the table knows.
const CYQOperationRow* OperationInHead(const char* head, size_t headLen) {
    const char* op = static_cast<const char*>(memmem(head, headLen, "operation=", 10));
    if (op == nullptr) {
        return nullptr;
    }
    op += 10;
    const void* amp = memchr(op, '&', head + headLen - op);
    return amp != nullptr ? CYQFindOperationByName(op, static_cast<const char*>(amp) - op)
                          : nullptr;
}

// A new request or response of the row's operation; of the unknown packet when there is no row
// or it makes none.
CYQMessage* NewMessageOf(const CYQOperationRow* row, bool response) {
    CYQMessage* msg = nullptr;
    if (row != nullptr) {
        msg = response ? static_cast<CYQMessage*>(row->newResponse())
                       : static_cast<CYQMessage*>(row->newRequest());
    }
    if (msg == nullptr) {
        msg = response ? static_cast<CYQMessage*>(NewResponse<CYQUnknownPacketResponse>())
                       : static_cast<CYQMessage*>(NewRequest<CYQUnknownPacketRequest>());
    }
    return msg;
}

}  // namespace

CYQMessage* CreateCYQPacket(const char* data, int len, int* consumed) {
    if (data == nullptr || len <= 0) {
        return nullptr;
    }
    // The head, up to and including the first CR LF CR LF after the first byte, cut to the
    // work copy's size.
    const char* end = len > 1 ? FindBlankLine(data + 1, static_cast<size_t>(len) - 1) : nullptr;
    if (end == nullptr) {
        return nullptr;
    }
    size_t headLen = static_cast<size_t>(end - data) + 4;
    if (headLen > kHeadWork - 1) {
        headLen = kHeadWork - 1;
    }
    const char* head = data;
    while (headLen > 0 && CYQIsBlank(*head)) {
        ++head;
        --headLen;
    }
    const bool response = headLen >= 4 && memcmp(head, "HTTP", 4) == 0;
    const bool request = (headLen >= 3 && memcmp(head, "GET", 3) == 0) ||
                         (headLen >= 4 && memcmp(head, "POST", 4) == 0);
    if (!response && !request) {
        return nullptr;
    }
    const CYQOperationRow* row = OperationInHead(head, headLen);
    CYQMessage* msg = NewMessageOf(row, response);
    if (msg == nullptr) {
        return nullptr;
    }
    int n = msg->Decode(data, len);
    if (n <= 0 && response) {
        // A refusal is handed on with its status even when its body does not read as the
        // operation's answer (or is empty): its head alone says what happened.
        CYQMessage* refusal =
            row ? static_cast<CYQMessage*>(row->newResponse())
                : static_cast<CYQMessage*>(NewResponse<CYQUnknownPacketResponse>());
        bool complete = false;
        const int headed = refusal ? CYQParseMessage(*refusal, data, len, n, &complete) : -1;
        if (headed > 0 && CYQIsRefusal(*refusal)) {
            delete msg;
            msg = refusal;
            n = headed;
        } else {
            delete refusal;
        }
    }
    *consumed = n;
    if (n > 0) {
        return msg;
    }
    delete msg;
    return nullptr;
}

bool CYQIsRefusal(const CYQMessage& msg) {
    if (msg.GetKind() != 2) {
        return false;
    }
    const int status = static_cast<const CYQMessageResponse&>(msg).statusCode;
    return status < 200 || status > 299;
}

CYQMessageResponse* CreateCYQReply(const CYQMessageRequest& request) {
    const CYQOperationRow* row = CYQFindOperation(static_cast<uint32_t>(request.operation));
    CYQMessageResponse* reply = row ? row->newResponse() : nullptr;
    if (reply == nullptr) {
        reply = NewResponse<CYQUnknownPacketResponse>();
    }
    if (reply == nullptr) {
        return nullptr;
    }
    memcpy(reply->version, request.version, sizeof reply->version);
    reply->unit = request.unit;
    reply->operation = request.operation;
    reply->session = request.session;
    reply->sequence = request.sequence;
    reply->id = request.id;
    reply->statusCode = 200;
    CopyString(sizeof reply->reason, "OK", reply->reason);
    return reply;
}
