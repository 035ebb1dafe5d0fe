// Bytes of any shape as a player port takes them: the 40-byte stream header a port may be opened
// with, then the stream through the probe and the demuxer (program streams with their stream map
// and info packets, elementary streams, talk frames), and through the side scanner in pieces the
// input chooses. Every live and playback byte passes here before it is decoded.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/players/PlayerApi.h"
#include "platform/players/PsSideScanner.h"
#include "platform/players/StreamHeader.h"
#include "platform/players/StreamReader.h"

using sendral::players::ByteSource;
using sendral::players::HasHeaderMagic;
using sendral::players::HeaderCheck;
using sendral::players::MediaFrame;
using sendral::players::ParseStreamHeader;
using sendral::players::PsSideScanner;
using sendral::players::StreamHints;
using sendral::players::StreamReader;

namespace {

// Frames read from one input at most: enough to pass every kind of packet of a small input.
constexpr int kMaxFrames = 256;

// The input's bytes as a stream that ends with them.
class InputSource : public ByteSource {
public:
    InputSource(const uint8_t* data, size_t size) : m_data(data), m_left(size) {}
    int Read(uint8_t* out, int length) override {
        if (m_left == 0) {
            return -1;
        }
        const size_t n =
            m_left < static_cast<size_t>(length) ? m_left : static_cast<size_t>(length);
        std::memcpy(out, m_data, n);
        m_data += n;
        m_left -= n;
        return static_cast<int>(n);
    }

private:
    const uint8_t* m_data;
    size_t m_left;
};

void CheckInfo(const uint8_t* data, size_t length) {
    if (length > 0xFFFF || (length > 0 && data == nullptr)) {
        __builtin_trap();
    }
    volatile uint8_t last = length > 0 ? data[length - 1] : 0;
    (void)last;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The header a port would be opened with, when the input starts with one of ours; an
    // invalid one is refused by the open, so nothing of the stream is read.
    StreamHints hints;
    size_t at = 0;
    if (size >= PLAYER_HEADER_SIZE && HasHeaderMagic(data, size)) {
        if (ParseStreamHeader(data, PLAYER_HEADER_SIZE, &hints) == HeaderCheck::Invalid) {
            return 0;
        }
        at = PLAYER_HEADER_SIZE;
    }
    const uint8_t* stream = data + at;
    const size_t length = size - at;

    // The side scanner on its own, in pieces of 1..64 bytes that the first byte chooses.
    PsSideScanner scanner(CheckInfo);
    const size_t piece = size == 0 ? 1 : 1 + data[0] % 64;
    for (size_t i = 0; i < length; i += piece) {
        scanner.Feed(stream + i, length - i < piece ? length - i : piece);
    }
    for (int id = 0; id < 256; ++id) {
        (void)scanner.StreamType(id);
    }

    StreamReader reader(std::make_unique<InputSource>(stream, length), hints, CheckInfo);
    if (reader.Open() != StreamReader::Status::Ok) {
        return 0;
    }
    for (int i = 0; i < kMaxFrames; ++i) {
        MediaFrame frame;
        if (reader.Next(&frame) != StreamReader::Status::Ok) {
            break;
        }
        if (frame.data.size() > (64u << 20)) {
            __builtin_trap();
        }
        volatile uint8_t last = frame.data.empty() ? 0 : frame.data.back();
        (void)last;
    }
    (void)reader.PendingBytes();
    return 0;
}
