// Bytes of any shape cut into recorder-protocol frames and decoded as every message, as the
// recorder network library and the simulated recorder decode what their peer sends.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/netdev/NetDevProtocol.h"

using namespace netdev;

namespace {

void Touch(std::string_view bytes) {
    volatile char last = bytes.empty() ? 0 : bytes.back();
    (void)last;
}

template <size_t Max>
void Check(const Text<Max>& text) {
    if (text.value.size() > Max)
        __builtin_trap();
}

template <class M>
M Decode(std::string_view body) {
    M message;
    DecodeBody(body, message);
    return message;
}

void DecodeEvery(std::string_view body) {
    Check(Decode<LoginRequest>(body).user);
    Check(Decode<LoginAnswer>(body).model);
    Check(Decode<FindRequest>(body).nameFilter);
    const FindAnswer found = Decode<FindAnswer>(body);
    if (found.files.size() > body.size() / 4)
        __builtin_trap();
    for (const WireFile& f : found.files) Check(f.name);
    Check(Decode<OpenFileRequest>(body).name);
    Decode<OpenTimeRequest>(body);
    Decode<ControlRequest>(body);
    Decode<LiveRequest>(body);
    Decode<PtzRequest>(body);
    Decode<SerialOpenRequest>(body);
    Touch(Decode<SerialBytes>(body).data.bytes);
    Touch(Decode<StreamDataMsg>(body).data.bytes);
    Decode<StreamPosMsg>(body);
    Decode<StreamEndMsg>(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (rest.size() >= kHeaderSize) {
        const FrameHeader h = DecodeHeader(reinterpret_cast<const unsigned char*>(rest.data()));
        rest.remove_prefix(kHeaderSize);
        if (h.bodyLength > kMaxBody)
            break;  // the frame reader refuses it
        const size_t n = h.bodyLength < rest.size() ? h.bodyLength : rest.size();
        DecodeEvery(rest.substr(0, n));
        rest.remove_prefix(n);
    }
    return 0;
}
