#pragma once
// Helpers of the map page tests: an owner that records the page's calls on "qt", a network
// manager that records every request of the page, and reading the page's state back.

#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include "client/foundation/MapTileSettings.h"

class QGoogleMapView;

namespace maptest {

// What the page calls on "qt", each call as [name, arguments...] in order.
class PageAnswers : public QObject {
    Q_OBJECT
public:
    QList<QVariantList> calls;
    // The balloon HTML that GetObjInfor hands out.
    QString balloonHtml = QStringLiteral(
        "<div>Car</div><div><button style=\"height:22px;width:75px\" "
        "onclick=\"onPreview()\">preview</button></div>");

    bool received(const QVariantList& call) const { return calls.contains(call); }

public slots:
    void loadFailed(int code) { calls.append({"loadFailed", code}); }
    void setAddress(int marker, const QString& address) {
        calls.append({"setAddress", marker, address});
    }
    void boundary(int fence, const QString& name, const QString& text) {
        calls.append({"boundary", fence, name, text});
    }
    void path(int id, const QString& name, const QString& text) {
        calls.append({"path", id, name, text});
    }
    QString GetObjInfor(int marker) {
        calls.append({"GetObjInfor", marker});
        return balloonHtml;
    }
    void Preview(int marker) { calls.append({"Preview", marker}); }
};

// Passes every request on, keeping its address.
class RequestRecorder : public QNetworkAccessManager {
    Q_OBJECT
public:
    using QNetworkAccessManager::QNetworkAccessManager;
    QList<QUrl> urls;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* data) override;
};

// The map page of the resource folder, with the tile source when there is one.
QUrl MapPageUrl(const MapTileSource& tiles = MapTileSource());
// Loads the page with the answers as its "qt" and waits for its load report.
bool LoadMapPage(QGoogleMapView& view, PageAnswers& answers);
// The page's mapState() as JSON (empty when the page has none).
QJsonObject MapState(QGoogleMapView& view);
// Evaluates a script in the page, after the calls the view holds, and returns its result.
QVariant Evaluate(QGoogleMapView& view, const QString& script);
// Where the page draws a point, in pixels of the view (the page's screenPoint()).
QPoint ScreenPoint(QGoogleMapView& view, double latitude, double longitude);

}  // namespace maptest
