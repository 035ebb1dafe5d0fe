// The map view's geofences: outlines and routes asked of the page or the boundary cache, the
// fence created on the server, and the drawing of outlines and routes.
#include <QApplication>
#include <QPointer>
#include <QtDebug>

#include "client/controller/Client.h"
#include "client/map/FenceTexts.h"
#include "client/map/MapView.h"
#include "client/map/boundary/BoundaryInfoStore.h"
#include "client/map/bridge/MapScriptSink.h"
#include "client/services/map/OutlineWalk.h"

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
        if (drawn == 0) {
            return;
        }
    }
    const QByteArray bytes = text.toUtf8();
    for (const outlinewalk::OutlinePoint& point :
         outlinewalk::walk(std::string_view(bytes.constData(), bytes.size()))) {
        sink()->drawPolygon(drawn, point.polygon, QByteArray::fromStdString(point.second),
                            QByteArray::fromStdString(point.first));
    }
}

void CMapView::path(int fenceId, const QString& name, const QString& text, bool save) {
    int drawn = fenceId;
    if (save) {
        drawn = static_cast<int>(createFence(fenceId, name, text, kRoute));
        if (drawn == 0) {
            return;
        }
    }
    const QByteArray bytes = text.toUtf8();
    for (const outlinewalk::OutlinePoint& point :
         outlinewalk::walk(std::string_view(bytes.constData(), bytes.size()))) {
        sink()->pushPathPoint(drawn, QString::fromStdString(point.second).toDouble(),
                              QString::fromStdString(point.first).toDouble());
    }
}

void CMapView::onShowFence(bool show) {
    CClient* client = CClient::instance();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const FenceInfo& fence : client->fences()) {
        const int id = static_cast<int>(fence.id);
        if (!show) {
            removeBoundary(id, fence.name);
            continue;
        }
        QString text;
        if (fence.type == kRegion) {
            if (!CBoundaryInfoStore::instance()->lookup(fence.name, text)) {
                client->getFence(id, text);
            }
            boundary(id, fence.name, text, false);
        } else {
            client->getFence(id, text);
            path(id, fence.name, text, false);
        }
    }
    QApplication::restoreOverrideCursor();
}
