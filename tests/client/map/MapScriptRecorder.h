#pragma once
// A stand-in for the map page: records every call the map view makes, as the script text the
// page bridge would evaluate ("setCenter(\"39.9\",\"116.4\")").

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include "client/map/bridge/MapScriptSink.h"
#include "client/services/map/script/MapPageScript.h"

namespace maptest {

class ScriptRecorder : public IMapScriptSink {
public:
    QStringList calls;
    // Told of every call after it was recorded, as its script text (a test may pass it on to
    // the real page and look at it there).
    std::function<void(const QString& script)> onCall;

    // The calls whose text starts with the prefix ("setMarker(").
    QStringList callsOf(const QString& prefix) const {
        QStringList found;
        for (const QString& call : calls) {
            if (call.startsWith(prefix)) {
                found << call;
            }
        }
        return found;
    }
    void clear() { calls.clear(); }

    void setMarker(double latitude, double longitude, int marker, bool showPath) override {
        add(mappagescript::setMarker(latitude, longitude, marker, showPath));
    }
    void moveMarker(double latitude, double longitude, int marker) override {
        add(mappagescript::moveMarker(latitude, longitude, marker));
    }
    void reSetMarker(int marker) override { add(mappagescript::reSetMarker(marker)); }
    void showMarker(int marker) override { add(mappagescript::showMarker(marker)); }
    void setCenterObj(int marker) override { add(mappagescript::setCenterObj(marker)); }
    void setCenter(double latitude, double longitude) override {
        add(mappagescript::setCenter(latitude, longitude));
    }
    void setCenterOnEnable(int enable) override { add(mappagescript::setCenterOnEnable(enable)); }
    void setMarkerDirection(int marker, int direction) override {
        add(mappagescript::setMarkerIcon(marker, direction));
    }
    void pushPathPoint(int track, double latitude, double longitude) override {
        add(mappagescript::pushPathPoint(track, latitude, longitude));
    }
    void resetPath(int track) override { add(mappagescript::resetPath(track)); }
    void getAddress(int marker, double latitude, double longitude) override {
        add(mappagescript::getAddress(marker, latitude, longitude));
    }
    void getBoundary(int fence, const QString& name) override {
        add(mappagescript::getBoundary(fence, name.toStdString()));
    }
    void removeBoundary(int fence, const QString&) override {
        add(mappagescript::removePolygon(fence));
    }
    void getPath(int, const QString& name) override {
        add(mappagescript::getPath(name.toStdString()));
    }
    void drawPolygon(int fence, int polygon, const QByteArray& second,
                     const QByteArray& first) override {
        add(mappagescript::drawPolygon(fence, polygon, second.toStdString(), first.toStdString()));
    }

private:
    void add(const std::string& script) {
        calls << QString::fromStdString(script);
        if (onCall) {
            onCall(calls.last());
        }
    }
};

}  // namespace maptest
