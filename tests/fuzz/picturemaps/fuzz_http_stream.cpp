// Responses of any shape, cut into reads of any size, through the picture maps' HTTP stream
// assembler: the body pieces of one response never add up to more than its Content-Length,
// every piece lies within the bytes handed over, and the buffer never holds more than it can.
// The first two bytes choose the read sizes; the rest is the byte stream. The seeds also run
// as an ordinary test (test_picturemaps_http).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "embed/picturemaps/HTTPStreamAssembler.h"

namespace {

// Checks every call against the response it belongs to.
class CheckingListener : public IHTTPStreamListener {
public:
    int OnStreamData(int, int, const char* data, int length, int contentLength) override {
        if (length <= 0 || contentLength < 0 || (m_started && contentLength != m_contentLength)) {
            __builtin_trap();
        }
        m_started = true;
        m_contentLength = contentLength;
        m_delivered += length;
        if (m_delivered > static_cast<int64_t>(contentLength)) {
            __builtin_trap();
        }
        // Every byte is read, so that a piece outside its buffer is caught.
        for (int i = 0; i < length; ++i) {
            m_checksum += static_cast<unsigned char>(data[i]);
        }
        return 0;
    }
    int OnStreamComplete(int, int, int) override {
        m_started = false;
        m_delivered = 0;
        return 0;
    }
    int OnStreamBroken(int) override {
        m_broken = true;
        return 0;
    }
    // True once after the stream broke.
    bool TakeBroken() {
        const bool broken = m_broken;
        m_broken = false;
        return broken;
    }

private:
    bool m_started = false;
    int m_contentLength = 0;
    int64_t m_delivered = 0;
    uint64_t m_checksum = 0;
    bool m_broken = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // Small reads, or reads up to past the buffer's size.
    uint32_t state = static_cast<uint32_t>(data[0]) << 8 | data[1];
    const uint32_t largest = (state & 1) != 0 ? 70000 : 64;
    CheckingListener listener;
    auto assembler = std::make_unique<HTTPStreamAssembler>(1, &listener);
    size_t at = 2;
    while (at < size) {
        state = state * 1103515245u + 12345u;
        const size_t read = std::min<size_t>(size - at, 1 + (state >> 8) % largest);
        // Each read in a buffer of its own size.
        std::unique_ptr<char[]> bytes(new char[read]);
        std::copy(data + at, data + at + read, bytes.get());
        // A broken stream is reported to the listener and by the result, together; the client
        // then drops the connection and a new one starts from nothing.
        const bool broken = assembler->OnData(bytes.get(), static_cast<int>(read)) ==
                            HTTPStreamAssembler::kStreamBroken;
        if (broken != listener.TakeBroken() || (broken && assembler->Buffered() != 0)) {
            __builtin_trap();
        }
        if (assembler->Buffered() < 0 ||
            assembler->Buffered() >= HTTPStreamAssembler::kBufferSize) {
            __builtin_trap();
        }
        at += read;
    }
    return 0;
}
