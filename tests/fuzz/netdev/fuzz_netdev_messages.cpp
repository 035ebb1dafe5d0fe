// Bytes of any shape cut into recorder-protocol frames and decoded as every message, as the
// recorder network library and the simulated recorder decode what their peer sends.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/netdev/NetDevProtocol.h"

namespace netdev = sendral::netdev;

namespace {

// Reads the last byte through a volatile, so the compiler must keep the load and a view reaching
// past its memory can be caught; an empty view has no back() to read.
void Touch(std::string_view bytes) {
    volatile char last = bytes.empty() ? 0 : bytes.back();
    (void)last;
}

template <size_t Max>
void Check(const netdev::Text<Max>& text) {
    if (text.value.size() > Max)
        __builtin_trap();
}

// Returns the message whatever DecodeBody made of the body, so the callers' checks also cover what
// a malformed body leaves behind.
template <class M>
M Decode(std::string_view body) {
    M message;
    netdev::DecodeBody(body, message);
    return message;
}

// The frame's type plays no part here: one body goes through every decoder, so each also meets
// bodies laid out for another message.
void DecodeEvery(std::string_view body) {
    Check(Decode<netdev::LoginRequest>(body).user);
    Check(Decode<netdev::LoginAnswer>(body).model);
    Check(Decode<netdev::FindRequest>(body).nameFilter);
    // Bounds the list by the bytes received, not by a count the body claims: 40 bytes allow at
    // most 10 files, 3 bytes none.
    const netdev::FindAnswer found = Decode<netdev::FindAnswer>(body);
    if (found.files.size() > body.size() / 4)
        __builtin_trap();
    for (const netdev::WireFile& f : found.files) Check(f.name);
    Check(Decode<netdev::OpenFileRequest>(body).name);
    Decode<netdev::OpenTimeRequest>(body);
    Decode<netdev::ControlRequest>(body);
    Decode<netdev::LiveRequest>(body);
    Decode<netdev::PtzRequest>(body);
    Decode<netdev::SerialOpenRequest>(body);
    Touch(Decode<netdev::SerialBytes>(body).data.bytes);
    Touch(Decode<netdev::StreamDataMsg>(body).data.bytes);
    Decode<netdev::StreamPosMsg>(body);
    Decode<netdev::StreamEndMsg>(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (rest.size() >= netdev::kHeaderSize) {
        const netdev::FrameHeader h =
            netdev::DecodeHeader(reinterpret_cast<const unsigned char*>(rest.data()));
        rest.remove_prefix(netdev::kHeaderSize);
        if (h.bodyLength > netdev::kMaxBody)
            break;  // the frame reader refuses it
        // A body cut short is still decoded: 100 bytes announced with 30 left gives 30. The clamp
        // also keeps remove_prefix within the view.
        const size_t n = h.bodyLength < rest.size() ? h.bodyLength : rest.size();
        DecodeEvery(rest.substr(0, n));
        rest.remove_prefix(n);
    }
    return 0;
}
