#pragma once
// The base map's tile source in the local settings ("Config.ini"): an XYZ address template, its
// attribution and its largest zoom.

#include <QString>

// The keys of Config.ini that name the map's tile source.
inline constexpr const char* kMapTileUrlKey = "MapTiles/Url";
inline constexpr const char* kMapTileAttributionKey = "MapTiles/Attribution";
inline constexpr const char* kMapTileMaxZoomKey = "MapTiles/MaxZoom";

// Where the map's base tiles come from. The template is an http or https address with the
// places "{z}", "{x}" and "{y}" ("http://tiles.example/{z}/{x}/{y}.png"); anything else leaves
// the map on its degree grid.
struct MapTileSource {
    static constexpr int kDefaultMaxZoom = 18;
    static constexpr int kLargestZoom = 22;

    QString urlTemplate;
    QString attribution;
    int maxZoom = kDefaultMaxZoom;

    bool usable() const;
};

// The source as the file names it; a missing or malformed largest zoom gives the default, and
// one outside 1 to kLargestZoom is brought into that range.
MapTileSource readMapTileSource(const QString& configFile);
// Writes the three keys; false when the file could not be written.
bool writeMapTileSource(const QString& configFile, const MapTileSource& source);
