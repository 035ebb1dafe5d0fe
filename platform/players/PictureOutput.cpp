// A port's picture: YUV 4:2:0, colour, display region, on-screen text, YV12 and BMP files.

#include "platform/players/PictureOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/players/OsdFace.h"
#include "platform/players/OsdFont.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace sendral::players {
namespace {

// The smallest height of on-screen text in the scalable font, and the backing's darkness.
constexpr int kMinOsdPixelHeight = 16;
// Out of 255, so a white pixel behind the text drops to 255 * 51 / 255 = 51.
constexpr int kBackingAlpha = 204;

// A bare cast would wrap around: 256 would turn into 0, a white pixel into a black one.
uint8_t Clamp8(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// The two formats share one plane layout and differ in value range, so planes of either can be
// used without conversion.
bool IsPlanar420(int format) {
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

// Pixel rectangle of a region of the 8192 x 8192 picture space; even origin and size.
void RegionToPixels(const PlayerRect& r, int width, int height, int* x, int* y, int* w, int* h) {
    auto map = [](int v, int size) {
        // Calculated in 64 bits so that the product cannot overflow, then limited to the picture.
        // At a width of 1920, 1004 maps to 1004 * 1920 / 8192 = 235, and the & ~1 below makes a
        // left edge of 234.
        return static_cast<int>(
            std::clamp<int64_t>(int64_t{v} * size / PLAYER_REGION_SPACE, 0, size));
    };
    // min and max let the rectangle come with its edges swapped. The origin is made even so that
    // it falls on a chroma sample, each of which covers 2 x 2 pixels.
    int x0 = map(std::min(r.left, r.right), width) & ~1;
    int x1 = map(std::max(r.left, r.right), width);
    int y0 = map(std::min(r.top, r.bottom), height) & ~1;
    int y1 = map(std::max(r.top, r.bottom), height);
    // A region less than two pixels wide or high has no even size left; the whole picture is used
    // instead.
    if (x1 - x0 < 2 || y1 - y0 < 2) {
        x0 = y0 = 0;
        x1 = width;
        y1 = height;
    }
    *x = x0;
    *y = y0;
    *w = (x1 - x0) & ~1;
    *h = (y1 - y0) & ~1;
}

void FillRect(uint8_t* bgra, int width, int height, int stride, int x, int y, int w, int h,
              uint32_t colorRef) {
    // Clipped to the picture before any pointer is formed. A rectangle wholly outside gives an end
    // no larger than its start, and the loops do not run.
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(width, x + w), y1 = std::min(height, y + h);
    for (int row = y0; row < y1; ++row) {
        uint8_t* p = bgra + static_cast<size_t>(row) * stride + static_cast<size_t>(x0) * 4;
        for (int col = x0; col < x1; ++col, p += 4) {
            // The colour is 0x00BBGGRR while pixels are stored B, G, R, A: 0x000000FF is written
            // as 0, 0, 255, 255, pure red.
            p[0] = static_cast<uint8_t>(colorRef >> 16);
            p[1] = static_cast<uint8_t>(colorRef >> 8);
            p[2] = static_cast<uint8_t>(colorRef);
            p[3] = 255;
        }
    }
}

// Draws the text's characters in one colour, moved `offset` dots right and down: an ASCII
// character as its glyph, a two-byte character of the 8-bit text as an outlined box two cells
// wide.
void DrawCharacters(uint8_t* bgra, int width, int height, int stride, const PlayerOsdText& t,
                    int scale, uint32_t color, int offset) {
    // strnlen, because a text that fills the whole field has no terminating zero.
    const size_t length = strnlen(t.text, sizeof t.text);
    const int cell = kGlyphAdvance * scale;
    const int y = t.y + offset;
    int x = t.x + offset;
    for (size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(t.text[i]);
        if (c >= 0x80) {
            // Two cells less the one-dot gap that ends each cell: at scale 2 a cell is 12 pixels,
            // and the box is 22 wide and 14 high.
            int w = 2 * cell - scale, h = kGlyphHeight * scale;
            FillRect(bgra, width, height, stride, x, y, w, scale, color);
            FillRect(bgra, width, height, stride, x, y + h - scale, w, scale, color);
            FillRect(bgra, width, height, stride, x, y, scale, h, color);
            FillRect(bgra, width, height, stride, x + w - scale, y, scale, h, color);
            x += 2 * cell;
            // Skips the second byte, which may lie in the ASCII range and would otherwise be drawn
            // as a letter of its own.
            i += (i + 1 < length) ? 1 : 0;
            continue;
        }
        const uint8_t* glyph = Glyph(c);
        for (int col = 0; col < kGlyphWidth; ++col) {
            for (int row = 0; row < kGlyphHeight; ++row) {
                // Each glyph byte is a column with bit 0 at the top, so the row number picks the
                // bit; every set bit becomes a square of scale x scale pixels.
                if (glyph[col] & (1 << row)) {
                    FillRect(bgra, width, height, stride, x + col * scale, y + row * scale, scale,
                             scale, color);
                }
            }
        }
        x += cell;
    }
}

// Blends black over the rectangle at alpha/255.
void DarkenRect(uint8_t* bgra, int width, int height, int stride, int x, int y, int w, int h,
                int alpha) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(width, x + w), y1 = std::min(height, y + h);
    for (int row = y0; row < y1; ++row) {
        uint8_t* p = bgra + static_cast<size_t>(row) * stride + static_cast<size_t>(x0) * 4;
        for (int col = x0; col < x1; ++col, p += 4) {
            // Only the three colour bytes are darkened; the fourth is left as it was.
            for (int i = 0; i < 3; ++i) {
                p[i] = static_cast<uint8_t>(p[i] * (255 - alpha) / 255);
            }
        }
    }
}

// The bitmap font's drawing, for a system without a scalable font.
void DrawBitmapText(uint8_t* bgra, int width, int height, int stride, const PlayerOsdText& t) {
    // The size counts two pixels per dot of the font's seven-dot height: 32 gives 32 / 14 = 2.
    // Small sizes are held at 1, as scale 0 would draw nothing.
    int scale = std::max(1, t.size / (2 * kGlyphHeight));
    size_t length = strnlen(t.text, sizeof t.text);
    int cell = kGlyphAdvance * scale;
    if (t.background != 0) {
        // Counting bytes gives the right width for two-byte characters too, since each of them
        // takes two cells. The box starts one dot up and left of the text.
        FillRect(bgra, width, height, stride, t.x - scale, t.y - scale,
                 static_cast<int>(length) * cell + scale, (kGlyphHeight + 2) * scale, 0);
    } else {
        // Without a background every character gets a black shadow one dot down and right,
        // so that the text stays readable over bright video.
        DrawCharacters(bgra, width, height, stride, t, scale, 0, scale);
    }
    // Drawn last so that the text lies over its background or shadow.
    DrawCharacters(bgra, width, height, stride, t, scale, t.color, 0);
}

// The text in the scalable font over a dark backing that keeps any colour readable on any
// picture: solid black with the background flag, else black at 80 %.
void DrawText(uint8_t* bgra, int width, int height, int stride, const PlayerOsdText& t) {
    // One byte longer than the field and zeroed, because the glyph functions need a terminated
    // string and the field may be full.
    char text[sizeof t.text + 1] = {};
    std::memcpy(text, t.text, strnlen(t.text, sizeof t.text));
    const int pixels = std::max(kMinOsdPixelHeight, static_cast<int>(t.size));
    int w = 0, h = 0;
    // Measuring comes first: it tells whether the scalable font exists before anything is drawn,
    // and the backing needs the size. Once it succeeds the font stays loaded for the process, so
    // the drawing result below needs no test.
    if (!MeasureOsdGlyphs(text, pixels, &w, &h)) {
        DrawBitmapText(bgra, width, height, stride, t);
        return;
    }
    // The margin grows with the text: 4 pixels at height 32, and 2 at the smallest height of 16.
    const int pad = std::max(2, pixels / 8);
    DarkenRect(bgra, width, height, stride, t.x - pad, t.y - pad, w + 2 * pad, h + 2 * pad,
               t.background != 0 ? 255 : kBackingAlpha);
    DrawOsdGlyphs(bgra, width, height, stride, t.x, t.y, text, pixels, t.color);
}

}  // namespace

// Only the converters are freed. The plane pointers own nothing: they point into m_yuv or into the
// decoder's frame.
PictureOutput::~PictureOutput() {
    sws_freeContext(m_toYuv);
    sws_freeContext(m_toBgra);
}

// Sets the size and plane pointers that ApplyColor, Bgra and Yv12 read. After a false result those
// must not be used for this frame.
bool PictureOutput::EnsureYuv420(const AVFrame* frame) {
    m_width = frame->width;
    m_height = frame->height;
    if (m_width <= 0 || m_height <= 0) {
        return false;
    }
    // No copy is made here, so the frame has to stay alive and unchanged until the last read of
    // the planes.
    if (IsPlanar420(frame->format)) {
        for (int i = 0; i < 3; ++i) {
            m_planes[i] = frame->data[i];
            m_strides[i] = frame->linesize[i];
        }
        return true;
    }
    // Chroma sizes round up so that an odd last column or row keeps its colour: 5 x 3 luma has 3 x
    // 2 chroma, 15 + 2 * 6 = 27 bytes in all.
    int cw = (m_width + 1) / 2, ch = (m_height + 1) / 2;
    m_yuv.resize(static_cast<size_t>(m_width) * m_height + 2 * static_cast<size_t>(cw) * ch);
    uint8_t* dst[3] = {
        m_yuv.data(), m_yuv.data() + static_cast<size_t>(m_width) * m_height,
        m_yuv.data() + static_cast<size_t>(m_width) * m_height + static_cast<size_t>(cw) * ch};
    int dstStride[3] = {m_width, cw, cw};
    // Returns the old converter while size and format stay the same, and otherwise frees it and
    // makes a new one. The result must therefore replace m_toYuv, even when it is null.
    m_toYuv = sws_getCachedContext(m_toYuv, m_width, m_height,
                                   static_cast<AVPixelFormat>(frame->format), m_width, m_height,
                                   AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (m_toYuv == nullptr) {
        return false;
    }
    sws_scale(m_toYuv, frame->data, frame->linesize, 0, m_height, dst, dstStride);
    for (int i = 0; i < 3; ++i) {
        m_planes[i] = dst[i];
        m_strides[i] = dstStride[i];
    }
    return true;
}

// Has to succeed before Bgra or Yv12 is called for a picture; both then show the same colour
// settings, because the change is made in the planes they share.
bool PictureOutput::Prepare(const AVFrame* frame, const ColorValues& color) {
    if (!EnsureYuv420(frame)) {
        return false;
    }
    // Neutral values skip a full pass over the picture and, for 4:2:0 input, the copy as well.
    if (!color.Neutral()) {
        ApplyColor(color);
    }
    return true;
}

// Brightness shifts luma by 2 per step, contrast scales it around mid-grey, saturation scales
// chroma and hue turns it (64 steps = half a turn).
void PictureOutput::ApplyColor(const ColorValues& color) {
    int cw = (m_width + 1) / 2, ch = (m_height + 1) / 2;
    // A separate buffer, since the planes being read may lie in m_yuv itself.
    std::vector<uint8_t> out(static_cast<size_t>(m_width) * m_height +
                             2 * static_cast<size_t>(cw) * ch);
    uint8_t lut[256];
    for (int v = 0; v < 256; ++v) {
        // With neutral at 64, luma 200 at contrast 96 and brightness 74 gives 72 * 96 / 64 + 128 +
        // 20 = 256, which is held at 255. The table saves this sum for each pixel.
        lut[v] = Clamp8((v - 128) * color.contrast / PLAYER_COLOR_NEUTRAL + 128 +
                        (color.brightness - PLAYER_COLOR_NEUTRAL) * 2);
    }
    uint8_t* y = out.data();
    for (int row = 0; row < m_height; ++row) {
        const uint8_t* src = m_planes[0] + static_cast<size_t>(row) * m_strides[0];
        for (int col = 0; col < m_width; ++col) {
            y[static_cast<size_t>(row) * m_width + col] = lut[src[col]];
        }
    }
    double angle = (color.hue - PLAYER_COLOR_NEUTRAL) * M_PI / PLAYER_COLOR_NEUTRAL;
    double gain = static_cast<double>(color.saturation) / PLAYER_COLOR_NEUTRAL;
    // Sine and cosine are scaled by 1024 so that the pixel loop works in integers; the >> 10 there
    // takes the factor out again.
    int cs = static_cast<int>(std::lround(std::cos(angle) * gain * 1024));
    int sn = static_cast<int>(std::lround(std::sin(angle) * gain * 1024));
    uint8_t* u = y + static_cast<size_t>(m_width) * m_height;
    uint8_t* v = u + static_cast<size_t>(cw) * ch;
    for (int row = 0; row < ch; ++row) {
        const uint8_t* su = m_planes[1] + static_cast<size_t>(row) * m_strides[1];
        const uint8_t* sv = m_planes[2] + static_cast<size_t>(row) * m_strides[2];
        for (int col = 0; col < cw; ++col) {
            // Chroma is turned around its neutral point of 128. A hue of 96 is a quarter turn: cs
            // = 0 and sn = 1024, so offsets a = 10, b = 20 become u = 108 and v = 138.
            int a = su[col] - 128, b = sv[col] - 128;
            u[static_cast<size_t>(row) * cw + col] = Clamp8(128 + ((a * cs - b * sn) >> 10));
            v[static_cast<size_t>(row) * cw + col] = Clamp8(128 + ((a * sn + b * cs) >> 10));
        }
    }
    // Swapped only after the last read of the old planes. From here the old pointers may refer to
    // the buffer that out is about to release, so all three planes and strides are set again.
    m_yuv.swap(out);
    m_planes[0] = m_yuv.data();
    m_planes[1] = m_yuv.data() + static_cast<size_t>(m_width) * m_height;
    m_planes[2] = m_planes[1] + static_cast<size_t>(cw) * ch;
    m_strides[0] = m_width;
    m_strides[1] = m_strides[2] = cw;
}

// Converts the chosen part of the prepared picture and draws the texts on it. The returned frame
// points into m_bgra, so it holds only until the next call or the end of this object.
render::VideoFrame PictureOutput::Bgra(const PlayerRect* region,
                                       const std::vector<PlayerOsdText>& texts,
                                       int64_t timestampMs) {
    int x = 0, y = 0, w = m_width & ~1, h = m_height & ~1;
    if (region != nullptr) {
        RegionToPixels(*region, m_width, m_height, &x, &y, &w, &h);
    }
    // Reached when the picture itself is one pixel wide or high and rounding to even left 0; its
    // true size is used then.
    if (w < 2 || h < 2) {
        w = m_width;
        h = m_height;
        x = y = 0;
    }
    // Cropping just moves the start of each plane, while the strides remain those of the full
    // picture. With x = 234 and y = 100, chroma starts at row 50, column 117.
    const uint8_t* src[3] = {m_planes[0] + static_cast<size_t>(y) * m_strides[0] + x,
                             m_planes[1] + static_cast<size_t>(y / 2) * m_strides[1] + x / 2,
                             m_planes[2] + static_cast<size_t>(y / 2) * m_strides[2] + x / 2};
    m_toBgra = sws_getCachedContext(m_toBgra, w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr);
    render::VideoFrame frame;
    // The caller gets a default-built frame without picture data when no converter can be made.
    if (m_toBgra == nullptr) {
        return frame;
    }
    m_bgra.resize(static_cast<size_t>(w) * h * 4);
    uint8_t* dst[1] = {m_bgra.data()};
    int dstStride[1] = {w * 4};
    sws_scale(m_toBgra, src, m_strides, 0, h, dst, dstStride);
    // Drawn after cropping, so text positions count from the corner of the region and the text is
    // not enlarged with it.
    DrawOsdTexts(m_bgra.data(), w, h, w * 4, texts);
    frame.width = w;
    frame.height = h;
    frame.stride = w * 4;
    frame.data = m_bgra.data();
    frame.timestampMs = timestampMs;
    return frame;
}

// Packs the prepared planes without row padding and without on-screen text. The reference is to a
// member buffer that the next call overwrites.
const std::vector<uint8_t>& PictureOutput::Yv12(int* width, int* height) {
    // Chroma rounds down here, so an odd last column or row gives no chroma of its own: 5 x 3
    // packs into 15 + 2 * 2 = 19 bytes.
    int cw = m_width / 2, ch = m_height / 2;
    m_yv12.resize(static_cast<size_t>(m_width) * m_height + 2 * static_cast<size_t>(cw) * ch);
    uint8_t* out = m_yv12.data();
    for (int row = 0; row < m_height; ++row, out += m_width) {
        // Row by row, because the source stride may be larger than the width.
        std::memcpy(out, m_planes[0] + static_cast<size_t>(row) * m_strides[0], m_width);
    }
    for (int plane : {2, 1}) {  // V before U
        for (int row = 0; row < ch; ++row, out += cw) {
            std::memcpy(out, m_planes[plane] + static_cast<size_t>(row) * m_strides[plane], cw);
        }
    }
    *width = m_width;
    *height = m_height;
    return m_yv12;
}

void DrawOsdTexts(uint8_t* bgra, int width, int height, int stride,
                  const std::vector<PlayerOsdText>& texts) {
    // List order is drawing order: where two texts overlap, the later one covers the earlier.
    for (const PlayerOsdText& t : texts) {
        if (t.visible != 0) {
            DrawText(bgra, width, height, stride, t);
        }
    }
}

// Uses a converter of its own and no port state, so it works on any frame without a Prepare call.
bool WriteBmp(const AVFrame* frame, const std::string& path) {
    int w = frame->width, h = frame->height;
    if (w <= 0 || h <= 0) {
        return false;
    }
    SwsContext* sws = sws_getContext(w, h, static_cast<AVPixelFormat>(frame->format), w, h,
                                     AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (sws == nullptr) {
        return false;
    }
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives (15 + 3) & ~3 = 16.
    int rowBytes = (w * 3 + 3) & ~3;
    std::vector<uint8_t> pixels(static_cast<size_t>(rowBytes) * h);
    // Bottom-up rows: start at the last row and walk backwards.
    uint8_t* dst[1] = {pixels.data() + static_cast<size_t>(rowBytes) * (h - 1)};
    // The negative stride makes each picture row land one row earlier in the buffer: at 5 x 3 they
    // start at bytes 32, 16 and 0.
    int dstStride[1] = {-rowBytes};
    sws_scale(sws, frame->data, frame->linesize, 0, h, dst, dstStride);
    sws_freeContext(sws);

    uint8_t header[54] = {'B', 'M'};
    // Writes the number byte by byte, lowest first, as the format asks, whatever the byte order of
    // the machine.
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            header[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    // The whole file's size, then the offset of the pixels: for 5 x 3 that is 54 + 48 = 102, with
    // pixels from byte 54.
    put32(2, static_cast<uint32_t>(sizeof header + pixels.size()));
    put32(10, sizeof header);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    header[26] = 1;   // planes
    header[28] = 24;  // bits per pixel
    put32(34, static_cast<uint32_t>(pixels.size()));
    put32(38, 2835);  // 72 dpi
    put32(42, 2835);
    // Opened only after the conversion has succeeded, so a frame that cannot be converted leaves
    // an existing file of that name untouched.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(header, sizeof header, 1, file) == 1 &&
              std::fwrite(pixels.data(), pixels.size(), 1, file) == 1;
    // fclose comes first in the expression so that the file is closed even after a failed write.
    // It can also report an error of its own, as buffered data is written out at this point.
    ok = (std::fclose(file) == 0) && ok;
    // A partly written picture is removed, so a file left at the path after a failed write cannot
    // pass for a complete one.
    if (!ok) {
        std::remove(path.c_str());
    }
    return ok;
}

}  // namespace sendral::players
