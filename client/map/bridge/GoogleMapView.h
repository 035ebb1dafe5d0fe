#pragma once
// The bridge between the program and the map page "map/googleMap.html": a web view whose slots
// each evaluate one call in the page, and which hands the page a Qt object under the window name
// "qt" for the page's answers. GUI thread only.

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebView>

#include <string>
#include <vector>

#include "client/foundation/MapTileSettings.h"
#include "client/map/bridge/MapScriptSink.h"
#include "client/services/map/script/MapPageScript.h"

// The address that loads the map page file with its base map: the tile source's template,
// attribution and largest zoom as the query items "tiles", "attribution" and "maxZoom" (none
// when the source is not usable: the page then shows its degree grid).
QUrl mapPageAddress(const QString& pageFile, const MapTileSource& tiles);

class QGoogleMapView : public QWebView, public IMapScriptSink {
    Q_OBJECT
public:
    // Runs the page without plug-ins (its own settings; the process-wide ones stay as they are)
    // and re-adds "qt" on every clearing of the page's window object, so that it is there from the
    // first script of every load. The view offers no context menu (no "Reload") and takes no drops,
    // which would load another document in the map's place.
    explicit QGoogleMapView(QWidget* parent = nullptr);
    ~QGoogleMapView() override;

    // The object the page sees as "qt" (not owned; the view itself while there is none). Takes
    // effect at the next load; the owner must outlive the page's calls.
    void setOwner(QObject* owner);
    QObject* owner() const { return m_owner; }
    // Installs the filter on the view, its page and the page's main frame.
    void installEventFilters(QObject* filter);

public slots:
    void addJavaScriptObject();

    // Each slot evaluates one call in the main frame; every argument reaches the page as a
    // string literal, and the result is ignored. Names are passed as typed.
    void setMarker(double latitude, double longitude, int marker, bool showPath) override;
    void moveMarker(double latitude, double longitude, int marker) override;
    void reSetMarker(int marker) override;
    void showMarker(int marker) override;
    void setCenterObj(int marker) override;
    void setCenter(double latitude, double longitude) override;
    void setCenterOnEnable(int enable) override;
    // Directions 0 to 7 name the heading icons; any other value is passed as degrees (-1 for an
    // offline device).
    void setMarkerDirection(int marker, int direction) override;
    void setPath(int track, double latitude, double longitude);
    void pushPathPoint(int track, double latitude, double longitude) override;
    // The points in one "pushPathPoints" call.
    void pushPathPoints(int track, const QVector<MapPathPoint>& points) override;
    // The calls in between are evaluated as one script at the last endCalls(); a new document
    // drops those held for the one before it.
    void beginCalls() override;
    void endCalls() override;
    // Evaluates the calls held so far now (the rest of the group still waits for its end):
    // what reads the page directly sees every call made before.
    void flushCalls();
    void resetPath(int track) override;
    void getAddress(int marker, double latitude, double longitude) override;
    void getBoundary(int fence, const QString& name) override;
    // Removes the fence's polygons (and its route track); the name is not sent.
    void removeBoundary(int fence, const QString& name) override;
    // Asks for a route by name; the id is not sent.
    void getPath(int id, const QString& name) override;
    // Reads the page's "placeNames" of regions (0) or routes (1), after the calls held so far.
    QStringList placeNames(int type) override;
    // second, first: a point's number texts as the outline gave them (UTF-8).
    void drawPolygon(int fence, int polygon, const QByteArray& second,
                     const QByteArray& first) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void evaluate(const std::string& script);
    // The moves held since the last other call join the calls held, as one moveMarkers call.
    void holdMoves();

    QPointer<QObject> m_owner;
    int m_callDepth = 0;
    std::string m_calls;
    // Moves made in a group after the last other call: they reach the page together.
    std::vector<mappagescript::MarkerMove> m_moves;
};
