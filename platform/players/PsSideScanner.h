#pragma once
// Watches the bytes of a program stream for what the demuxer does not report: the elementary
// stream types of the stream map (G.711 audio) and our info packets.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace sendral::players {

// Thread: used only on the decoding thread that reads the stream.
class PsSideScanner {
public:
    using InfoHandler = std::function<void(const uint8_t* data, size_t length)>;
    explicit PsSideScanner(InfoHandler onInfo) : m_onInfo(std::move(onInfo)) {}

    void Feed(const uint8_t* data, size_t length);
    // Stream type of the stream map for a stream id (0xC0.. / 0xE0..), 0 when not declared.
    int StreamType(int streamId) const { return m_streamTypes[streamId & 0xFF]; }

private:
    void Dispatch();
    void ParseStreamMap();

    InfoHandler m_onInfo;
    uint32_t m_window = 0xFFFFFFFF;  // last four bytes seen while searching
    int m_code = 0;                  // stream id being collected, 0 while searching
    int m_lengthBytes = 0;
    size_t m_length = 0;
    std::vector<uint8_t> m_payload;
    int m_streamTypes[256] = {};
};

}  // namespace sendral::players
