#pragma once
// Reading and writing the 40-byte stream header (layout in PlayerApi.h).

#include <cstddef>
#include <cstdint>

#include "platform/players/PlayerApi.h"

namespace sendral::players {

// What a stream header, or the first bytes of a stream, say about the stream.
// Container value for talk audio frames; internal, never in a header.
constexpr int kContainerTalkFrames = 100;

struct StreamHints {
    int container = 0;  // PLAYER_CONTAINER_*, 0 = probe
    int videoCodec = PLAYER_VIDEO_NONE;
    int audioCodec = PLAYER_AUDIO_NONE;
    int frameRate = 0;
    int audioSampleRate = 0;
    int audioChannels = 0;
};

enum class HeaderCheck { NotOurs, Valid, Invalid };

bool HasHeaderMagic(const uint8_t* data, size_t length);
// NotOurs without the magic; Invalid with the magic but an unknown container or codec.
HeaderCheck ParseStreamHeader(const uint8_t* data, size_t length, StreamHints* hints);

}  // namespace sendral::players
