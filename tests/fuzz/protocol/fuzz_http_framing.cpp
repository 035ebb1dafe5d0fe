// Received bytes of any shape through the framing, in both factory modes; a parsed message
// is serialised again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/protocol/http/CreateHTTPPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that a read past the end is caught.
    std::vector<char> bytes(data, data + size);
    const int length = static_cast<int>(size);
    for (const auto mode : {HTTPPacketMode::CompleteOnly, HTTPPacketMode::AllowPartialBody}) {
        int consumed = 0;
        HTTPCommon* message = CreateHTTPPacket(bytes.data(), length, &consumed, mode);
        if (message == nullptr) {
            continue;
        }
        if (consumed > length || message->GetBodyLength() > HTTPCommon::kMaxBodyLength) {
            __builtin_trap();
        }
        message->Serialize();
        if (message->GetPacketLength() < 0) {
            __builtin_trap();
        }
        delete message;
    }
    return 0;
}
