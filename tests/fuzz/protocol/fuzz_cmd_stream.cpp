// Received bytes of any shape through the command stream parser, cut into chunks whose sizes the
// input chooses, and through the packet factory directly. Every message handed out is read,
// encoded again and, for requests, answered.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sdk/protocol/messages/CYQCmsFenceMessages.h"
#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "sdk/protocol/messages/CYQOperationTable.h"
#include "sdk/protocol/messages/CmdStreamParser.h"

namespace {

void Exercise(CYQMessage* msg, const char* body, int length) {
    if (auto* data = dynamic_cast<CYQCULoadDataResponse*>(msg)) {
        data->ParseBody(body, length);
    } else if (auto* fence = dynamic_cast<CYQCUGetFenceResponse*>(msg)) {
        fence->ParseBody(body, length);
    }
    char name[32];
    msg->GetOperationName(name, sizeof name);
    if (msg->GetKind() == 1) {
        CYQMessageResponse* reply = CreateCYQReply(*dynamic_cast<CYQMessageRequest*>(msg));
        if (reply == nullptr || reply->Encode() != 0) {
            __builtin_trap();  // a reply always encodes
        }
        delete reply;
    }
    msg->Encode();
    if (msg->Http().GetPacketLength() < 0) {
        __builtin_trap();
    }
}

class Listener : public ICmdListener {
public:
    int OnCmd(int, int, CYQMessage* msg) override {
        Exercise(msg, msg->Http().GetBodyBuffer(), msg->Http().GetBodyLength());
        return 0;
    }
    int OnLargeCmd(int, int, CYQMessage* msg, const char* body) override {
        if (msg->Http().contentLength < HTTPCommon::kMaxBodyLength) {
            __builtin_trap();
        }
        Exercise(msg, body, msg->Http().contentLength);
        return 0;
    }
};

// One parser for the process: its receive block is built once, and a reset between inputs
// drops what an input left behind, as a new connection does.
CCmdStreamParser& Parser() {
    static Listener listener;
    static CCmdStreamParser* parser = new CCmdStreamParser(&listener, 0, 0, 1 << 20);
    return *parser;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The factory reads up to data[len], which the caller terminates: an exact copy plus NUL.
    std::vector<char> bytes(data, data + size);
    bytes.push_back('\0');
    int consumed = 0;
    CYQMessage* msg = CreateCYQPacket(bytes.data(), static_cast<int>(size), &consumed);
    if (msg != nullptr) {
        if (consumed <= 0 || static_cast<size_t>(consumed) > size) {
            __builtin_trap();
        }
        delete msg;
    }

    CCmdStreamParser& parser = Parser();
    parser.Reset();
    const size_t step = size == 0 ? 1 : 1 + (data[0] * 131u) % 9000u;
    for (size_t i = 0; i < size; i += step) {
        const size_t n = size - i < step ? size - i : step;
        std::vector<char> chunk(data + i, data + i + n);  // exact size: over-reads are caught
        parser.OnData(chunk.data(), static_cast<int>(n));
        if (parser.GetPending() >= CCmdStreamParser::kBufferSize) {
            __builtin_trap();
        }
    }
    return 0;
}
