// Checks and reads the stream header into stream hints, and makes one for a caller.

#include "platform/players/StreamHeader.h"

#include <cstring>

namespace sendral::players {
namespace {

// Turns the stream header into StreamHints and builds one from a caller's choices. Fields are
// little-endian and handled a byte at a time, so neither the host's byte order nor the alignment
// of the input matters. Reading and writing share the same offsets and the same checks on
// container and codecs.
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void PutLe16(uint8_t* p, unsigned v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v) {
    PutLe16(p, v & 0xFFFF);
    PutLe16(p + 2, v >> 16);
}

bool KnownContainer(int c) {
    return c == PLAYER_CONTAINER_PS || c == PLAYER_CONTAINER_ANNEXB;
}
bool KnownVideo(int v) {
    return v >= PLAYER_VIDEO_NONE && v <= PLAYER_VIDEO_H265;
}
bool KnownAudio(int a) {
    return a >= PLAYER_AUDIO_NONE && a <= PLAYER_AUDIO_MULAW;
}

}  // namespace

bool HasHeaderMagic(const uint8_t* data, size_t length) {
    return data != nullptr && length >= 4 && std::memcmp(data, PLAYER_HEADER_MAGIC, 4) == 0;
}

// Fills a local copy first, so hints keeps its old content on NotOurs and Invalid. With null hints
// only the verdict is given.
HeaderCheck ParseStreamHeader(const uint8_t* data, size_t length, StreamHints* hints) {
    // A block shorter than a whole header is NotOurs even when it starts with the magic.
    if (length < PLAYER_HEADER_SIZE || !HasHeaderMagic(data, length)) {
        return HeaderCheck::NotOurs;
    }
    StreamHints h;
    h.container = Le16(data + 6);
    h.videoCodec = Le16(data + 8);
    h.audioCodec = Le16(data + 10);
    h.audioSampleRate = static_cast<int>(Le32(data + 12));
    h.audioChannels = Le16(data + 16);
    h.frameRate = Le16(data + 22);
    if (!KnownContainer(h.container) || !KnownVideo(h.videoCodec) || !KnownAudio(h.audioCodec)) {
        return HeaderCheck::Invalid;
    }
    if (hints != nullptr) {
        *hints = h;
    }
    return HeaderCheck::Valid;
}

}  // namespace sendral::players

extern "C" int PlayerMakeStreamHeader(PlayerStreamHeader* out, int container, int videoCodec,
                                      int audioCodec, int width, int height, int frameRate) {
    using namespace sendral::players;
    if (out == nullptr || !KnownContainer(container) || !KnownVideo(videoCodec) ||
        !KnownAudio(audioCodec)) {
        return 0;
    }
    static_assert(sizeof(PlayerStreamHeader) == PLAYER_HEADER_SIZE, "header layout");
    // Zeroed first, because no field below fills bytes 24 to 39.
    uint8_t raw[PLAYER_HEADER_SIZE] = {};
    std::memcpy(raw, PLAYER_HEADER_MAGIC, 4);
    PutLe16(raw + 4, 1);
    PutLe16(raw + 6, static_cast<unsigned>(container));
    PutLe16(raw + 8, static_cast<unsigned>(videoCodec));
    PutLe16(raw + 10, static_cast<unsigned>(audioCodec));
    bool g711 = audioCodec == PLAYER_AUDIO_ALAW || audioCodec == PLAYER_AUDIO_MULAW;
    // For the two G.711 codecs bytes 12 to 15 become 40 1F 00 00; a rate of 0 leaves it open.
    PutLe32(raw + 12, g711 ? 8000u : 0u);
    PutLe16(raw + 16, audioCodec == PLAYER_AUDIO_NONE ? 0u : 1u);
    // PutLe16 keeps the low 16 bits, so these three fields hold 0 to 65535.
    PutLe16(raw + 18, static_cast<unsigned>(width));
    PutLe16(raw + 20, static_cast<unsigned>(height));
    PutLe16(raw + 22, static_cast<unsigned>(frameRate));
    std::memcpy(out, raw, sizeof raw);
    return 1;
}
