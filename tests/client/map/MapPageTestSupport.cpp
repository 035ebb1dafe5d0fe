// Helpers of the map page tests: loading the page, its state read back, recorded requests.
#include "tests/client/map/MapPageTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QPoint>
#include <QWebFrame>
#include <QWebPage>

#include "client/foundation/AppFolders.h"
#include "client/map/bridge/GoogleMapView.h"
#include "tests/support/QtWaitUntil.h"

namespace maptest {

QNetworkReply* RequestRecorder::createRequest(Operation op, const QNetworkRequest& request,
                                              QIODevice* data) {
    // The address is noted before the request is passed on, so a request that later fails is
    // listed as well.
    urls.append(request.url());
    return QNetworkAccessManager::createRequest(op, request, data);
}

QUrl MapPageUrl(const MapTileSource& tiles) {
    return mapPageAddress(resourceFolder() + "/map/googleMap.html", tiles);
}

bool LoadMapPage(QGoogleMapView& view, PageAnswers& answers) {
    // The owner is set before the load starts, so the page's first calls on "qt" already reach the
    // recorder.
    view.setOwner(&answers);
    view.load(MapPageUrl());
    // Any "loadFailed" call ends the wait, whatever its code, so callers check the code
    // themselves. A report left in the recorder from an earlier load would end it at once.
    return sendral::test::QtWaitUntil([&] {
        for (const QVariantList& call : answers.calls) {
            if (call.value(0) == "loadFailed") {
                return true;
            }
        }
        return false;
    });
}

QVariant Evaluate(QGoogleMapView& view, const QString& script) {
    view.flushCalls();
    return view.page()->mainFrame()->evaluateJavaScript(script);
}

QPoint ScreenPoint(QGoogleMapView& view, double latitude, double longitude) {
    // 17 significant digits carry a double through the script text unchanged. The page answers
    // with a JSON array as text; anything else parses to an empty array, whose missing elements
    // read as 0, giving the point (0, 0).
    const QJsonArray at =
        QJsonDocument::fromJson(Evaluate(view, QStringLiteral("screenPoint(%1, %2)")
                                                   .arg(latitude, 0, 'g', 17)
                                                   .arg(longitude, 0, 'g', 17))
                                    .toString()
                                    .toUtf8())
            .array();
    return QPoint(qRound(at.at(0).toDouble()), qRound(at.at(1).toDouble()));
}

QJsonObject MapState(QGoogleMapView& view) {
    return QJsonDocument::fromJson(Evaluate(view, "mapState()").toString().toUtf8()).object();
}

}  // namespace maptest
