// Reading and writing the map's tile source in the local settings.
#include "client/foundation/MapTileSettings.h"

#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <algorithm>

#include "client/foundation/IniSettings.h"

namespace {

// A value with a comma reads as a list: its parts are joined again.
QString textOf(const QVariant& value) {
    if (value.type() == QVariant::StringList) {
        // Parts "a" and "b" give "a, b": the separator always brings a space.
        return value.toStringList().join(QStringLiteral(", "));
    }
    return value.toString();
}

}  // namespace

bool MapTileSource::usable() const {
    const QUrl url(urlTemplate);
    const QString scheme = url.scheme();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty() && urlTemplate.contains(QLatin1String("{z}")) &&
           urlTemplate.contains(QLatin1String("{x}")) && urlTemplate.contains(QLatin1String("{y}"));
}

MapTileSource readMapTileSource(const QString& configFile) {
    const CIniSettings ini(configFile);
    MapTileSource source;
    source.urlTemplate = textOf(ini.value(QLatin1String(kMapTileUrlKey))).trimmed();
    source.attribution = textOf(ini.value(QLatin1String(kMapTileAttributionKey))).trimmed();
    bool number = false;
    // An absent value becomes an empty string, which toInt() rejects, so maxZoom stays at 18.
    const int zoom = ini.value(QLatin1String(kMapTileMaxZoomKey)).toString().toInt(&number);
    if (number) {
        // A stored 0 becomes 1 and a stored 30 becomes 22.
        source.maxZoom = std::clamp(zoom, 1, MapTileSource::kLargestZoom);
    }
    return source;
}

bool writeMapTileSource(const QString& configFile, const MapTileSource& source) {
    CIniSettings ini(configFile);
    // Values go out as given, neither trimmed, clamped nor checked with usable();
    // readMapTileSource() trims and clamps when it reads them back.
    ini.setValue(QLatin1String(kMapTileUrlKey), source.urlTemplate);
    ini.setValue(QLatin1String(kMapTileAttributionKey), source.attribution);
    ini.setValue(QLatin1String(kMapTileMaxZoomKey), source.maxZoom);
    return ini.sync();
}
