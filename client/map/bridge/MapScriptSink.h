#pragma once
// The calls the map view makes in the map page "map/googleMap.html", as an interface: the page
// bridge evaluates each in the page, and a recorder may stand in its place. MapScriptCalls
// groups calls for the length of a scope.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// One point of a track, as the map draws it.
struct MapPathPoint {
    double latitude;
    double longitude;
};

// One method a call of the page, with the arguments the map view passes. Called on the GUI
// thread only; a call returns once the page (or whatever stands in) has taken it, and nothing is
// kept of the arguments.
class IMapScriptSink {
public:
    virtual ~IMapScriptSink() = default;

    // The calls made between beginCalls() and the matching endCalls() may reach the page
    // together, in their order, by the time endCalls() returns (pairs nest).
    virtual void beginCalls() {}
    virtual void endCalls() {}

    virtual void setMarker(double latitude, double longitude, int marker, bool showPath) = 0;
    virtual void moveMarker(double latitude, double longitude, int marker) = 0;
    virtual void reSetMarker(int marker) = 0;
    virtual void showMarker(int marker) = 0;
    virtual void setCenterObj(int marker) = 0;
    virtual void setCenter(double latitude, double longitude) = 0;
    virtual void setCenterOnEnable(int enable) = 0;
    // Directions 0 to 7 name the heading icons (north, then clockwise); -1 an offline device.
    virtual void setMarkerDirection(int marker, int direction) = 0;
    virtual void pushPathPoint(int track, double latitude, double longitude) = 0;
    // Many points of one track in order: the same calls as pushPathPoint for each, which the
    // page may receive together.
    virtual void pushPathPoints(int track, const QVector<MapPathPoint>& points) {
        for (const MapPathPoint& point : points) {
            pushPathPoint(track, point.latitude, point.longitude);
        }
    }
    virtual void resetPath(int track) = 0;
    virtual void getAddress(int marker, double latitude, double longitude) = 0;
    virtual void getBoundary(int fence, const QString& name) = 0;
    virtual void removeBoundary(int fence, const QString& name) = 0;
    virtual void getPath(int id, const QString& name) = 0;
    // The names of the page's places of a type (0 regions, 1 routes), read from the page during
    // the call; none where nothing stands for a page.
    virtual QStringList placeNames(int type) {
        Q_UNUSED(type);
        return {};
    }
    // One point of a fence's polygon; second, first: the point's number texts as the outline
    // gave them (UTF-8), second first.
    virtual void drawPolygon(int fence, int polygon, const QByteArray& second,
                             const QByteArray& first) = 0;
};

// Groups the calls made through the sink while it lives (beginCalls/endCalls).
class MapScriptCalls {
public:
    explicit MapScriptCalls(IMapScriptSink* sink) : m_sink(sink) { m_sink->beginCalls(); }
    ~MapScriptCalls() { m_sink->endCalls(); }
    MapScriptCalls(const MapScriptCalls&) = delete;
    MapScriptCalls& operator=(const MapScriptCalls&) = delete;

private:
    IMapScriptSink* m_sink;
};
