#pragma once
// Generated base-map tiles of the simulated platform: a town of streets and blocks around the
// moving vehicles' routes, in the usual XYZ tiling (Web Mercator, 256 x 256 pixels), each tile
// with its z/x/y written on it, as PNG bytes.

#include <string>

// The tile path template under which the simulator serves its tiles.
constexpr const char kSimTilePathTemplate[] = "/tiles/{z}/{x}/{y}.png";
// The largest zoom it draws.
constexpr int kSimTileMaxZoom = 19;

// The coordinates of a tile path ("/tiles/15/26980/12422.png"); false for any other path or
// for coordinates outside the tiling.
bool SimMapTileCoordinates(const std::string& path, int* z, int* x, int* y);

// The PNG of a tile; empty for coordinates outside the tiling.
std::string SimMapTilePng(int z, int x, int y);
