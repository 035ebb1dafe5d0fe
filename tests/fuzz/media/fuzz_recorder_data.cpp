// Recorder stream data of any shape behind the kept header: a run of packets (type, length,
// bytes) that the input spells, delivered as the recorder visitor delivers its data callback.
// Every piece the listener gets must start with the kept header, stay within the header block,
// and carry the packet's bytes in order.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/media/device/DHDeviceVisitor.h"

namespace {

class CheckingListener {
public:
    // The kept header, as the test knows it, and the bytes of the packet being delivered.
    std::string header;
    bool keeping = false;
    std::string delivered;

    int OnDevData(int, const char* data, int length) {
        if (length < 0 || length > kDevHeaderBytes || (length > 0 && data == nullptr)) {
            __builtin_trap();
        }
        if (keeping) {
            if (static_cast<size_t>(length) < header.size() ||
                std::memcmp(data, header.data(), header.size()) != 0) {
                __builtin_trap();
            }
            delivered.append(data + header.size(), static_cast<size_t>(length) - header.size());
        } else {
            delivered.append(data, static_cast<size_t>(length));
        }
        return 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DevKeptHeader kept;
    CheckingListener listener;
    size_t at = 0;
    // Each packet: a type byte (odd: a header packet), a 16-bit little-endian length whose top
    // bit doubles it past the header block, then that many bytes (fewer at the end).
    while (at + 3 <= size) {
        const int type = (data[at] & 1) ? kDevDataHeader : 2;
        size_t length = data[at + 1] | (data[at + 2] & 0x7F) << 8;
        if (data[at + 2] & 0x80) {
            length += kDevHeaderBytes;
        }
        at += 3;
        length = length < size - at ? length : size - at;
        // An exact-size copy, so that a read past the packet is caught.
        std::vector<char> packet(data + at, data + at + length);
        at += length;
        listener.delivered.clear();
        const int result =
            DeliverWithHeader(kept, &listener, 1, type, packet.data(), static_cast<int>(length));
        if (type == kDevDataHeader) {
            if (length < static_cast<size_t>(kDevHeaderBytes)) {
                if (result != -1) {
                    __builtin_trap();
                }
                listener.header.assign(packet.data(), length);
                listener.keeping = true;
            }
            continue;
        }
        if (result != 1 || listener.delivered != std::string(packet.data(), length)) {
            __builtin_trap();
        }
    }
    return 0;
}
