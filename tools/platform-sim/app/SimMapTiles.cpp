// Generated base-map tiles: the town drawn pixel by pixel in Web Mercator, the tile's name in a
// small bitmap font, and a palette PNG with stored (uncompressed) deflate blocks.

#include "tools/platform-sim/app/SimMapTiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/platform-sim/app/SimVehicles.h"

// A namespace of its own: the unity build puts this file beside others with helpers of like names.
namespace simmaptiles {

constexpr int kTileSize = 256;
constexpr double kPi = 3.14159265358979323846;

// The palette, by index.
enum Colour : uint8_t { kBlock, kStreet, kMajor, kPark, kCountry, kInk, kBorder, kColours };
constexpr uint8_t kPalette[kColours][3] = {
    {232, 224, 208},  // blocks of the town
    {255, 255, 255},  // streets, and the box of the tile's name
    {244, 192, 76},   // main roads and the vehicles' routes
    {200, 230, 180},  // parks
    {242, 239, 233},  // land outside the town
    {32, 32, 32},     // the tile's name
    {216, 208, 192},  // the tile's edge
};

// The town around the routes of the simulator's vehicles.
constexpr double kTownSouth = 39.80, kTownNorth = 40.15;
constexpr double kTownWest = 116.30, kTownEast = 116.75;
constexpr double kMajorStep = 0.01;      // main roads, degrees apart
constexpr double kMinorStepLat = 0.002;  // streets between them
constexpr double kMinorStepLon = 0.0025;
constexpr int kRouteVehicles = 100;  // the vehicles whose routes are drawn

// A 5 x 7 font of the characters a tile's name uses: one byte a row, the leftmost pixel in bit 4.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
};

using Pixels = std::vector<uint8_t>;  // kTileSize * kTileSize palette indices

// Pixels from the nearest multiple of step, for a value that has pixelsPerUnit pixels a unit.
double PixelsOffGrid(double value, double step, double pixelsPerUnit) {
    return std::fabs(value - std::round(value / step) * step) * pixelsPerUnit;
}

struct Ring {
    double x, y, radius;  // in world pixels of the tile's zoom
};

// The vehicles' circular routes near the tile, in world pixels.
std::vector<Ring> RoutesNear(double worldSize, double left, double top, double margin) {
    std::vector<Ring> rings;
    for (int v = 0; v < kRouteVehicles; ++v) {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (int step = 0; step < kSimRouteSteps; step += kSimRouteSteps / 4) {
            const SimRoutePoint p = SimVehicleRoutePoint(v, step);
            const double x = (p.longitude + 180) / 360 * worldSize;
            const double s = std::sin(p.latitude * kPi / 180);
            const double y = (0.5 - std::log((1 + s) / (1 - s)) / (4 * kPi)) * worldSize;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        const Ring ring{(x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0 + y1 - y0) / 4};
        if (ring.x + ring.radius + margin >= left &&
            ring.x - ring.radius - margin <= left + kTileSize &&
            ring.y + ring.radius + margin >= top &&
            ring.y - ring.radius - margin <= top + kTileSize) {
            rings.push_back(ring);
        }
    }
    return rings;
}

void DrawTown(Pixels& pixels, int z, int tx, int ty) {
    const double worldSize = kTileSize * std::ldexp(1.0, z);
    const double pixelsPerDegreeLon = worldSize / 360;
    const double scale = std::ldexp(1.0, z - 13);
    const double majorWidth = std::clamp(3 * scale, 1.5, 20.0);
    const double minorWidth = std::clamp(scale, 1.0, 10.0);
    const bool minorStreets = kMinorStepLon * pixelsPerDegreeLon >= 12;
    const bool majorRoads = kMajorStep * pixelsPerDegreeLon >= 12;
    const double left = double(tx) * kTileSize, top = double(ty) * kTileSize;
    const std::vector<Ring> rings =
        z >= 11 ? RoutesNear(worldSize, left, top, majorWidth) : std::vector<Ring>();
    for (int py = 0; py < kTileSize; ++py) {
        const double gy = top + py + 0.5;
        const double lat = std::atan(std::sinh(kPi * (1 - 2 * gy / worldSize))) * 180 / kPi;
        const double pixelsPerDegreeLat = pixelsPerDegreeLon / std::cos(lat * kPi / 180);
        for (int px = 0; px < kTileSize; ++px) {
            const double gx = left + px + 0.5;
            const double lon = gx / worldSize * 360 - 180;
            uint8_t colour = kCountry;
            if (lat >= kTownSouth && lat <= kTownNorth && lon >= kTownWest && lon <= kTownEast) {
                const long block =
                    long(std::floor(lat / kMajorStep)) + long(std::floor(lon / kMajorStep));
                colour = block % 7 == 3 ? kPark : kBlock;
                if (minorStreets &&
                    (PixelsOffGrid(lat, kMinorStepLat, pixelsPerDegreeLat) <= minorWidth / 2 ||
                     PixelsOffGrid(lon, kMinorStepLon, pixelsPerDegreeLon) <= minorWidth / 2)) {
                    colour = kStreet;
                }
                if (majorRoads &&
                    (PixelsOffGrid(lat, kMajorStep, pixelsPerDegreeLat) <= majorWidth / 2 ||
                     PixelsOffGrid(lon, kMajorStep, pixelsPerDegreeLon) <= majorWidth / 2)) {
                    colour = kMajor;
                }
            }
            for (const Ring& ring : rings) {
                if (std::fabs(std::hypot(gx - ring.x, gy - ring.y) - ring.radius) <=
                    majorWidth / 2) {
                    colour = kMajor;
                }
            }
            pixels[size_t(py) * kTileSize + size_t(px)] = colour;
        }
    }
}

// The tile's name at the top left, in ink on a white box, two pixels a font pixel.
void DrawName(Pixels& pixels, const std::string& name) {
    constexpr int kScale = 2, kAdvance = 6 * kScale, kLeft = 4, kTop = 4;
    const int width = int(name.size()) * kAdvance + 2 * kScale;
    const int height = 7 * kScale + 4 * kScale;
    for (int y = kTop; y < kTop + height; ++y) {
        for (int x = kLeft; x < std::min(kLeft + width, kTileSize); ++x) {
            pixels[size_t(y) * kTileSize + size_t(x)] = kStreet;
        }
    }
    for (size_t i = 0; i < name.size(); ++i) {
        const Glyph* glyph = nullptr;
        for (const Glyph& g : kFont) {
            glyph = g.c == name[i] ? &g : glyph;
        }
        for (int row = 0; glyph && row < 7 * kScale; ++row) {
            for (int col = 0; col < 5 * kScale; ++col) {
                const int x = kLeft + 2 * kScale + int(i) * kAdvance + col;
                const int y = kTop + 2 * kScale + row;
                if (x < kTileSize && (glyph->rows[row / kScale] >> (4 - col / kScale) & 1)) {
                    pixels[size_t(y) * kTileSize + size_t(x)] = kInk;
                }
            }
        }
    }
}

// ---- PNG ----

uint32_t Crc(const std::string& bytes, size_t from) {
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) {
        c = table[(c ^ uint8_t(bytes[i])) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

void PutBig32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(char((value >> shift) & 0xFF));
    }
}

void Chunk(std::string& png, const char* type, const std::string& data) {
    PutBig32(png, uint32_t(data.size()));
    const size_t start = png.size();
    png.append(type, 4);
    png += data;
    PutBig32(png, Crc(png, start));
}

// A zlib stream of stored blocks.
std::string Stored(const std::string& raw) {
    std::string out = "\x78\x01";
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    constexpr size_t kBlock = 65535;
    for (size_t at = 0; at < raw.size() || at == 0; at += kBlock) {
        const size_t n = std::min(kBlock, raw.size() - at);
        const bool last = at + n >= raw.size();
        out.push_back(char(last ? 1 : 0));
        out.push_back(char(n & 0xFF));
        out.push_back(char(n >> 8));
        out.push_back(char(~n & 0xFF));
        out.push_back(char((~n >> 8) & 0xFF));
        out.append(raw, at, n);
        if (last) {
            break;
        }
    }
    PutBig32(out, (b << 16) | a);
    return out;
}

std::string EncodePng(const Pixels& pixels) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutBig32(header, kTileSize);
    PutBig32(header, kTileSize);
    header += std::string("\x08\x03\x00\x00\x00", 5);  // 8-bit palette, no interlace
    Chunk(png, "IHDR", header);
    std::string palette;
    for (const auto& rgb : kPalette) {
        palette.append(reinterpret_cast<const char*>(rgb), 3);
    }
    Chunk(png, "PLTE", palette);
    std::string raw;
    raw.reserve(size_t(kTileSize) * (kTileSize + 1));
    for (int y = 0; y < kTileSize; ++y) {
        raw.push_back('\0');  // no filter
        raw.append(reinterpret_cast<const char*>(&pixels[size_t(y) * kTileSize]), kTileSize);
    }
    Chunk(png, "IDAT", Stored(raw));
    Chunk(png, "IEND", std::string());
    return png;
}

}  // namespace simmaptiles

bool SimMapTileCoordinates(const std::string& path, int* z, int* x, int* y) {
    int zoom = -1, column = -1, row = -1, consumed = 0;
    if (std::sscanf(path.c_str(), "/tiles/%d/%d/%d.png%n", &zoom, &column, &row, &consumed) != 3 ||
        size_t(consumed) != path.size() || zoom < 0 || zoom > kSimTileMaxZoom) {
        return false;
    }
    const long tiles = 1L << zoom;
    if (column < 0 || row < 0 || column >= tiles || row >= tiles) {
        return false;
    }
    *z = zoom, *x = column, *y = row;
    return true;
}

std::string SimMapTilePng(int z, int x, int y) {
    if (z < 0 || z > kSimTileMaxZoom || x < 0 || y < 0 || x >= (1L << z) || y >= (1L << z)) {
        return std::string();
    }
    namespace t = simmaptiles;
    t::Pixels pixels(size_t(t::kTileSize) * t::kTileSize, t::kCountry);
    t::DrawTown(pixels, z, x, y);
    for (int i = 0; i < t::kTileSize; ++i) {
        pixels[size_t(i)] = pixels[size_t(i) * t::kTileSize] =
            t::kBorder;  // the top and left edges
    }
    t::DrawName(pixels, std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y));
    return t::EncodePng(pixels);
}
