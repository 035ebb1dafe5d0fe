#pragma once
// Makes what a port shows from a decoded picture: colour adjustment, display region, BGRA for
// the window with on-screen text, YV12 for the display callback, and BMP snapshots.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/players/PlayerApi.h"
#include "platform/render/FrameRegistry.h"

extern "C" {
#include <libavutil/frame.h>
}

struct SwsContext;

namespace sendral::players {

struct ColorValues {
    int brightness = PLAYER_COLOR_NEUTRAL;
    int contrast = PLAYER_COLOR_NEUTRAL;
    int saturation = PLAYER_COLOR_NEUTRAL;
    int hue = PLAYER_COLOR_NEUTRAL;
    bool Neutral() const {
        return brightness == PLAYER_COLOR_NEUTRAL && contrast == PLAYER_COLOR_NEUTRAL &&
               saturation == PLAYER_COLOR_NEUTRAL && hue == PLAYER_COLOR_NEUTRAL;
    }
};

// Thread: one object per port, used on its decoding thread only.
class PictureOutput {
public:
    PictureOutput() = default;
    ~PictureOutput();
    PictureOutput(const PictureOutput&) = delete;
    PictureOutput& operator=(const PictureOutput&) = delete;

    // Takes the picture to show (4:2:0 planes, colour applied). False when it cannot be used.
    bool Prepare(const AVFrame* frame, const ColorValues& color);
    // The prepared picture as BGRA: the region (null = whole picture) with the texts drawn.
    // Valid until the next call.
    render::VideoFrame Bgra(const PlayerRect* region, const std::vector<PlayerOsdText>& texts,
                            int64_t timestampMs);
    // The prepared picture as contiguous YV12 (Y, V, U).
    const std::vector<uint8_t>& Yv12(int* width, int* height);

private:
    bool EnsureYuv420(const AVFrame* frame);
    void ApplyColor(const ColorValues& color);

    int m_width = 0;
    int m_height = 0;
    const uint8_t* m_planes[3] = {};
    int m_strides[3] = {};
    std::vector<uint8_t> m_yuv;  // scratch 4:2:0 picture when conversion or colour is needed
    std::vector<uint8_t> m_bgra;
    std::vector<uint8_t> m_yv12;
    SwsContext* m_toYuv = nullptr;
    SwsContext* m_toBgra = nullptr;
};

// Draws the texts on a BGRA picture.
void DrawOsdTexts(uint8_t* bgra, int width, int height, int stride,
                  const std::vector<PlayerOsdText>& texts);
// Writes the picture as a 24-bit bottom-up BMP; false when the file cannot be written.
bool WriteBmp(const AVFrame* frame, const std::string& path);

}  // namespace sendral::players
