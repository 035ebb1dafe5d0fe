// Helpers of the map page tests: loading the page, its state read back, recorded requests.
#include "tests/client/map/MapPageTestSupport.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QWebFrame>
#include <QWebPage>

#include "client/foundation/AppFolders.h"
#include "client/map/bridge/GoogleMapView.h"
#include "tests/support/QtWaitUntil.h"

namespace maptest {

QNetworkReply* RequestRecorder::createRequest(Operation op, const QNetworkRequest& request,
                                              QIODevice* data) {
    urls.append(request.url());
    return QNetworkAccessManager::createRequest(op, request, data);
}

QUrl MapPageUrl() {
    return QUrl::fromLocalFile(resourceFolder() + "/map/googleMap.html");
}

bool LoadMapPage(QGoogleMapView& view, PageAnswers& answers) {
    view.setOwner(&answers);
    view.load(MapPageUrl());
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
    return view.page()->mainFrame()->evaluateJavaScript(script);
}

QJsonObject MapState(QGoogleMapView& view) {
    return QJsonDocument::fromJson(Evaluate(view, "mapState()").toString().toUtf8()).object();
}

}  // namespace maptest
