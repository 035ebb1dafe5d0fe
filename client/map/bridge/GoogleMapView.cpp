// The map page bridge: each slot one call in the page, built as literals by the map services.
#include "client/map/bridge/GoogleMapView.h"

#include <QUrlQuery>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include "client/foundation/InitLanguage.h"
#include "client/services/map/script/MapPageScript.h"

namespace ms = mappagescript;

namespace {

// The window name under which the page reaches the program.
constexpr const char* kBridgeName = "qt";

std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace

// Without a usable tile source the page gets its bare file address, with no query at all.
QUrl mapPageAddress(const QString& pageFile, const MapTileSource& tiles) {
    QUrl url = QUrl::fromLocalFile(pageFile);
    if (tiles.usable()) {
        QUrlQuery query;
        // QUrlQuery takes values already percent-encoded. Left as it is, an & inside the template
        // would end the item early; encoded, it travels as %26 and stays part of the value.
        query.addQueryItem(QStringLiteral("tiles"),
                           QString::fromUtf8(QUrl::toPercentEncoding(tiles.urlTemplate)));
        query.addQueryItem(QStringLiteral("attribution"),
                           QString::fromUtf8(QUrl::toPercentEncoding(tiles.attribution)));
        query.addQueryItem(QStringLiteral("maxZoom"), QString::number(tiles.maxZoom));
        url.setQuery(query);
    }
    return url;
}

QGoogleMapView::QGoogleMapView(QWidget* parent) : QWebView(parent) {
    // WebKit clears the window object for every new document and drops what was added to it, so
    // the bridge object is added again on each signal, not once here.
    connect(page()->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
            &QGoogleMapView::addJavaScriptObject);
    // The page needs no plug-in: none is loaded for it, and the process's other web views keep
    // their own settings.
    settings()->setAttribute(QWebSettings::PluginsEnabled, false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
}

QGoogleMapView::~QGoogleMapView() = default;

// The owner is read only when a window object is cleared, so one set later reaches the page with
// the next document.
void QGoogleMapView::setOwner(QObject* owner) {
    m_owner = owner;
}

// A filter sees only the events of the object it is installed on, hence the view, its page and the
// main frame each get it.
void QGoogleMapView::installEventFilters(QObject* filter) {
    installEventFilter(filter);
    page()->installEventFilter(filter);
    page()->mainFrame()->installEventFilter(filter);
}

void QGoogleMapView::addJavaScriptObject() {
    // The calls held for the document before this one are not this one's.
    m_calls.clear();
    m_moves.clear();
    QObject* exposed = m_owner ? m_owner.data() : static_cast<QObject*>(this);
    page()->mainFrame()->addToJavaScriptWindowObject(kBridgeName, exposed);
}

// Outside a batch the script runs at once. Inside one it is appended to m_calls and runs when the
// outermost batch ends.
void QGoogleMapView::evaluate(const std::string& script) {
    if (m_callDepth > 0) {
        // Moves collected so far go in ahead of this call, which keeps the order of the slots:
        // moves of markers 5 and 6 followed by setCenterObj(5) become one moveMarkers call, then
        // the centring.
        holdMoves();
        m_calls += script;
        m_calls += ';';
        return;
    }
    page()->mainFrame()->evaluateJavaScript(QString::fromStdString(script));
}

void QGoogleMapView::beginCalls() {
    ++m_callDepth;
}

// Batches nest: with the depth going 1, 2, 1, 0, only the last end sends. An end without a begin
// leaves the depth at 0.
void QGoogleMapView::endCalls() {
    if (m_callDepth > 0 && --m_callDepth == 0) {
        flushCalls();
    }
}

void QGoogleMapView::holdMoves() {
    if (!m_moves.empty()) {
        m_calls += ms::moveMarkers(m_moves);
        m_calls += ';';
        m_moves.clear();
    }
}

void QGoogleMapView::flushCalls() {
    holdMoves();
    if (!m_calls.empty()) {
        std::string calls;
        // m_calls is emptied before the script runs, because the page can call back into the
        // program during the evaluation; a flush started from there must not send the same calls
        // again.
        calls.swap(m_calls);
        page()->mainFrame()->evaluateJavaScript(QString::fromStdString(calls));
    }
}

void QGoogleMapView::setMarker(double latitude, double longitude, int marker, bool showPath) {
    evaluate(ms::setMarker(latitude, longitude, marker, showPath));
}

void QGoogleMapView::moveMarker(double latitude, double longitude, int marker) {
    // Held apart from m_calls, so that a run of moves becomes a single moveMarkers call.
    if (m_callDepth > 0) {
        m_moves.push_back({marker, latitude, longitude});
        return;
    }
    evaluate(ms::moveMarker(latitude, longitude, marker));
}

void QGoogleMapView::reSetMarker(int marker) {
    evaluate(ms::reSetMarker(marker));
}

void QGoogleMapView::showMarker(int marker) {
    evaluate(ms::showMarker(marker));
}

void QGoogleMapView::setCenterObj(int marker) {
    evaluate(ms::setCenterObj(marker));
}

void QGoogleMapView::setCenter(double latitude, double longitude) {
    evaluate(ms::setCenter(latitude, longitude));
}

void QGoogleMapView::setCenterOnEnable(int enable) {
    evaluate(ms::setCenterOnEnable(enable));
}

void QGoogleMapView::setMarkerDirection(int marker, int direction) {
    evaluate(ms::setMarkerIcon(marker, direction));
}

void QGoogleMapView::setPath(int track, double latitude, double longitude) {
    evaluate(ms::pushPathPoint(track, latitude, longitude));
}

void QGoogleMapView::pushPathPoint(int track, double latitude, double longitude) {
    evaluate(ms::pushPathPoint(track, latitude, longitude));
}

void QGoogleMapView::pushPathPoints(int track, const QVector<MapPathPoint>& points) {
    static_assert(sizeof(MapPathPoint) == 2 * sizeof(double), "a point is a latitude, longitude");
    if (!points.isEmpty()) {
        // The points are read as one run of doubles, latitude then longitude, which the assertion
        // above guarantees. The length counts points: three points are six doubles.
        evaluate(ms::pushPathPoints(track, &points.constData()->latitude, size_t(points.size())));
    }
}

void QGoogleMapView::resetPath(int track) {
    evaluate(ms::resetPath(track));
}

void QGoogleMapView::getAddress(int marker, double latitude, double longitude) {
    evaluate(ms::getAddress(marker, latitude, longitude));
}

void QGoogleMapView::getBoundary(int fence, const QString& name) {
    evaluate(ms::getBoundary(fence, utf8(name)));
}

void QGoogleMapView::removeBoundary(int fence, const QString& name) {
    evaluate(ms::removePolygon(fence));
}

void QGoogleMapView::getPath(int id, const QString& name) {
    evaluate(ms::getPath(utf8(name)));
}

// The answer is needed at once, so this call is evaluated directly even inside a batch. The held
// calls are flushed first, so the page has them before it answers; the batch itself stays open.
QStringList QGoogleMapView::placeNames(int type) {
    flushCalls();
    // The names the places file offers the operator's language.
    const std::string language = utf8(CInitLanguage::instance()->currentLanguage());
    const std::string script = ms::call("placeNames", {type == 0 ? "regions" : "routes", language});
    return page()->mainFrame()->evaluateJavaScript(QString::fromStdString(script)).toStringList();
}

void QGoogleMapView::drawPolygon(int fence, int polygon, const QByteArray& second,
                                 const QByteArray& first) {
    evaluate(ms::drawPolygon(fence, polygon, std::string_view(second.constData(), second.size()),
                             std::string_view(first.constData(), first.size())));
}

void QGoogleMapView::paintEvent(QPaintEvent* event) {
    QWebView::paintEvent(event);
}
