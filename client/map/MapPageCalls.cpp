// The page's calls into the program, each handed to the map view.
#include "client/map/MapPageCalls.h"

#include <QEvent>

#include "client/map/MapView.h"

// Receives the page's calls and passes each one on to the view's method of the same name. The view
// is also the QObject parent, so it deletes this object along with its other children. Each
// handler checks m_view first: without a view a call does nothing, and GetObjInfor returns an
// empty string.
CMapPageCalls::CMapPageCalls(CMapView* view) : QObject(view), m_view(view) {
    setObjectName(QStringLiteral("MapPageCalls"));
}

bool CMapPageCalls::event(QEvent* event) {
    // Only the view deletes this object; a deleteLater() from script is dropped.
    if (event->type() == QEvent::DeferredDelete) {
        // QObject::event is where a deferred delete is carried out, so returning before it is what
        // keeps the object alive. A direct delete by the parent sends no such event and still
        // works.
        return true;
    }
    return QObject::event(event);
}

void CMapPageCalls::loadFailed(int code) {
    if (m_view) {
        m_view->loadFailed(code);
    }
}

void CMapPageCalls::setAddress(int marker, QString address) {
    if (m_view) {
        m_view->setAddress(marker, address);
    }
}

void CMapPageCalls::boundary(int fenceId, QString name, QString text) {
    if (m_view) {
        m_view->boundary(fenceId, name, text);
    }
}

void CMapPageCalls::path(int fenceId, QString name, QString text) {
    if (m_view) {
        m_view->path(fenceId, name, text);
    }
}

QString CMapPageCalls::GetObjInfor(int marker) {
    return m_view ? m_view->GetObjInfor(marker) : QString();
}

void CMapPageCalls::Preview(int marker) {
    if (m_view) {
        m_view->Preview(marker);
    }
}

void CMapPageCalls::boundCreated(double first, double second, double third, double fourth) {
    if (m_view) {
        m_view->boundCreated(first, second, third, fourth);
    }
}

void CMapPageCalls::onShowFence(bool show) {
    if (m_view) {
        m_view->onShowFence(show);
    }
}

void CMapPageCalls::setShowPathEnable(bool on) {
    if (m_view) {
        m_view->setShowPathEnable(on);
    }
}

void CMapPageCalls::getAddress(int marker, double latitude, double longitude) {
    if (m_view) {
        m_view->getAddress(marker, latitude, longitude);
    }
}
