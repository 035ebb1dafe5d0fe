// The map view's geofences: outlines and routes asked of the page or the boundary cache, the
// fence created on the server, and the drawing of outlines and routes.
#include <QApplication>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QtDebug>

#include "client/controller/Client.h"
#include "client/controller/gps/GpsTracks.h"
#include "client/foundation/ModalBox.h"
#include "client/map/FenceTexts.h"
#include "client/map/MapView.h"
#include "client/map/boundary/BoundaryInfoStore.h"
#include "client/map/bridge/MapScriptSink.h"
#include "client/services/map/script/OutlineWalk.h"

namespace {

constexpr int kRegion = 0;
constexpr int kRoute = 1;

}  // namespace

void CMapView::getBoundary(int fenceId, const QString& name) {
    QString stored;
    if (CBoundaryInfoStore::instance()->lookup(name, stored)) {
        boundary(fenceId, name, stored, true);
        return;
    }
    // The page answers during the call: the request is open before it.
    m_fenceRequests.append({fenceId, name, kRegion});
    sink()->getBoundary(fenceId, name);
}

void CMapView::getPath(int fenceId, const QString& name) {
    m_fenceRequests.append({fenceId, name, kRoute});
    sink()->getPath(fenceId, name);
}

bool CMapView::takeRequest(int type, int fenceId, const QString& name, FenceRequest& request) {
    for (int i = 0; i < m_fenceRequests.size(); ++i) {
        const FenceRequest& open = m_fenceRequests.at(i);
        // The page's route answer carries no id of its own.
        if (open.type == type && open.name == name && (type == kRoute || open.fenceId == fenceId)) {
            request = m_fenceRequests.takeAt(i);
            return true;
        }
    }
    return false;
}

void CMapView::boundary(int fenceId, QString name, QString text) {
    FenceRequest request{};
    if (!takeRequest(kRegion, fenceId, name, request)) {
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
    FenceRequest request{};
    if (!takeRequest(kRoute, fenceId, name, request)) {
        qDebug() << "map page: a route nobody asked for is dropped";
        return;
    }
    if (text.isEmpty()) {
        emit getBoundaryResponse(request.fenceId, fenceresult::kNoRoute);
        return;
    }
    path(request.fenceId, request.name, text, true);
}

unsigned CMapView::createFence(int fenceId, const QString& name, const QString& text, int type) {
    unsigned created = 0;
    const int result = CClient::instance()->modifyFence(created, name, text, type);
    QPointer<CMapView> self(this);
    emit getBoundaryResponse(fenceId, result);
    // The answer may have opened a message box: this view may be gone.
    if (!self || result < 0) {
        return 0;
    }
    return created;
}

void CMapView::boundary(int fenceId, const QString& name, const QString& text, bool save) {
    int drawn = fenceId;
    if (save) {
        drawn = static_cast<int>(createFence(fenceId, name, text, kRegion));
        // The list's refresh that the result starts may have drawn it from the cache already.
        if (drawn == 0 || m_drawnFences.contains(drawn)) {
            return;
        }
    }
    drawOutline(drawn, text);
}

void CMapView::path(int fenceId, const QString& name, const QString& text, bool save) {
    int drawn = fenceId;
    if (save) {
        drawn = static_cast<int>(createFence(fenceId, name, text, kRoute));
        if (drawn == 0 || m_drawnFences.contains(drawn)) {
            return;
        }
    }
    drawRoute(drawn, text);
}

void CMapView::drawOutline(int fenceId, const QString& text) {
    const MapScriptCalls calls(sink());
    sink()->removeBoundary(fenceId, QString());
    m_drawnFences[fenceId] = {kRegion, text};
    const QByteArray bytes = text.toUtf8();
    for (const outlinewalk::OutlinePoint& point :
         outlinewalk::walk(std::string_view(bytes.constData(), bytes.size()))) {
        sink()->drawPolygon(fenceId, point.polygon, QByteArray::fromStdString(point.second),
                            QByteArray::fromStdString(point.first));
    }
}

void CMapView::drawRoute(int fenceId, const QString& text) {
    sink()->removeBoundary(fenceId, QString());
    m_drawnFences[fenceId] = {kRoute, text};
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
    m_drawnFences.remove(fenceId);
}

void CMapView::removeFences(bool every) {
    QMap<int, QString> gone;
    for (auto it = m_drawnFences.constBegin(); it != m_drawnFences.constEnd(); ++it) {
        gone.insert(it.key(), QString());
    }
    for (const FenceInfo& fence : CClient::instance()->fences()) {
        const int id = static_cast<int>(fence.id);
        if (every) {
            gone.insert(id, fence.name);
        } else {
            gone.remove(id);
        }
    }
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
    removeFences(false);
    CClient* client = CClient::instance();
    bool timedOut = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const FenceInfo& fence : client->fences()) {
        const int id = static_cast<int>(fence.id);
        QString text;
        const bool stored =
            fence.type == kRegion && CBoundaryInfoStore::instance()->lookup(fence.name, text);
        if (!stored && client->getFence(id, text) == P_CLIENT_ERR_QUERY_TIMEOUT) {
            // Every fence after it would wait as long again.
            timedOut = true;
            break;
        }
        if (fence.type == kRegion) {
            drawOutline(id, text);
        } else {
            drawRoute(id, text);
        }
    }
    QApplication::restoreOverrideCursor();
    if (timedOut) {
        // Said once the drawing is over, outside whatever asked for it (the page, for one).
        QTimer::singleShot(0, this, [] {
            showModalBox(ModalBoxKind::Warning, fencetext::title(), fencetext::serverTimeout());
        });
    }
}
