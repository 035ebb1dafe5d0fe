// The map view's geofences: outlines and routes asked of the page or the boundary cache, the
// fence created on the server, and the drawing of outlines and routes.
#include <QMap>
#include <QPointer>
#include <QVector>
#include <QtDebug>

#include "client/controller/Client.h"
#include "client/controller/gps/GpsTracks.h"
#include "client/map/FenceTexts.h"
#include "client/map/MapFenceDrawings.h"
#include "client/map/MapView.h"
#include "client/map/boundary/BoundaryInfoStore.h"
#include "client/map/bridge/MapScriptSink.h"
#include "client/services/map/script/OutlineWalk.h"

namespace {

constexpr int kRegion = MapFenceDrawings::kRegion;
constexpr int kRoute = MapFenceDrawings::kRoute;

}  // namespace

void CMapView::getBoundary(int fenceId, const QString& name) {
    QString stored;
    if (CBoundaryInfoStore::instance()->lookup(name, stored)) {
        boundary(fenceId, name, stored, true);
        return;
    }
    // The page answers during the call: the request is open before it.
    m_fences.ask(fenceId, name, kRegion);
    sink()->getBoundary(fenceId, name);
}

void CMapView::getPath(int fenceId, const QString& name) {
    m_fences.ask(fenceId, name, kRoute);
    sink()->getPath(fenceId, name);
}

QStringList CMapView::placeNames(int type) {
    QStringList names = sink()->placeNames(type);
    if (type == kRegion) {
        names += CBoundaryInfoStore::instance()->names();
    }
    names.removeDuplicates();
    names.sort();
    return names;
}

void CMapView::boundary(int fenceId, QString name, QString text) {
    MapFenceDrawings::Request request;
    if (!m_fences.take(kRegion, fenceId, name, &request)) {
        qDebug() << "map page: an outline nobody asked for is dropped";
        return;
    }
    if (text.isEmpty()) {
        emit getBoundaryResponse(request.fenceId, fenceresult::kNoOutline);
        return;
    }
    CBoundaryInfoStore::instance()->insert(request.name, text);
    boundary(request.fenceId, request.name, text, true);
}

void CMapView::path(int fenceId, QString name, QString text) {
    MapFenceDrawings::Request request;
    if (!m_fences.take(kRoute, fenceId, name, &request)) {
        qDebug() << "map page: a route nobody asked for is dropped";
        return;
    }
    if (text.isEmpty()) {
        emit getBoundaryResponse(request.fenceId, fenceresult::kNoRoute);
        return;
    }
    path(request.fenceId, request.name, text, true);
}

void CMapView::createFence(int fenceId, const QString& name, const QString& text, int type) {
    auto created = [this, fenceId, text, type](int result, unsigned id) {
        QPointer<CMapView> self(this);
        emit getBoundaryResponse(fenceId, result);
        // The answer may have opened a message box: this view may be gone. The list's refresh
        // that the result starts may have drawn the fence already.
        const int drawn = static_cast<int>(id);
        if (!self || result < 0 || id == 0 || m_fences.isDrawn(drawn)) {
            return;
        }
        if (type == kRegion) {
            drawOutline(drawn, text);
        } else {
            drawRoute(drawn, text);
        }
    };
    CClient::instance()->gps()->createFence(name, text, type, this, created);
}

void CMapView::boundary(int fenceId, const QString& name, const QString& text, bool save) {
    if (save) {
        createFence(fenceId, name, text, kRegion);
    } else {
        drawOutline(fenceId, text);
    }
}

void CMapView::path(int fenceId, const QString& name, const QString& text, bool save) {
    if (save) {
        createFence(fenceId, name, text, kRoute);
    } else {
        drawRoute(fenceId, text);
    }
}

void CMapView::drawOutline(int fenceId, const QString& text) {
    const MapScriptCalls calls(sink());
    sink()->removeBoundary(fenceId, QString());
    m_fences.recordDrawn(fenceId, kRegion, text);
    const QByteArray bytes = text.toUtf8();
    for (const outlinewalk::OutlinePoint& point :
         outlinewalk::walk(std::string_view(bytes.constData(), bytes.size()))) {
        sink()->drawPolygon(fenceId, point.polygon, QByteArray::fromStdString(point.second),
                            QByteArray::fromStdString(point.first));
    }
}

void CMapView::drawRoute(int fenceId, const QString& text) {
    sink()->removeBoundary(fenceId, QString());
    m_fences.recordDrawn(fenceId, kRoute, text);
    const QByteArray bytes = text.toUtf8();
    QVector<MapPathPoint> points;
    for (const outlinewalk::OutlinePoint& point :
         outlinewalk::walk(std::string_view(bytes.constData(), bytes.size()))) {
        points.append({QString::fromStdString(point.second).toDouble(),
                       QString::fromStdString(point.first).toDouble()});
    }
    sink()->pushPathPoints(fenceId, points);
}

void CMapView::removeBoundary(int fenceId, const QString& name) {
    sink()->removeBoundary(fenceId, name);
    m_fences.recordRemoved(fenceId);
}

void CMapView::removeFences(bool every) {
    const QMap<int, QString> gone = m_fences.toRemove(every, CClient::instance()->fences());
    for (auto it = gone.constBegin(); it != gone.constEnd(); ++it) {
        removeBoundary(it.key(), it.value());
    }
}

void CMapView::onShowFence(bool show) {
    if (show) {
        drawFences();
    } else {
        removeFences(true);
    }
}

void CMapView::drawFences() {
    // One script evaluation for all of them: fifty fences drawn one call at a time kept the
    // GUI thread busy for a noticeable moment.
    const MapScriptCalls calls(sink());
    removeFences(false);
    for (const FenceInfo& fence : CClient::instance()->fences()) {
        const int id = static_cast<int>(fence.id);
        // A fence the last refresh could not read stays as it was drawn.
        if (!fence.refreshed && m_fences.isDrawn(id)) {
            continue;
        }
        QString text = fence.geometry;
        const int type = MapFenceDrawings::drawnType(fence);
        if (type == kRegion) {
            CBoundaryInfoStore::instance()->lookup(fence.name, text);
        }
        // The page shows it so already: nothing to draw again.
        if (m_fences.shows(id, type, text)) {
            continue;
        }
        if (type == kRegion) {
            drawOutline(id, text);
        } else {
            drawRoute(id, text);
        }
    }
}
