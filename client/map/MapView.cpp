// The map frame stand-in: it records centring, track points and requests, and reports presses.

#include "client/map/MapView.h"

#include <QLabel>
#include <QMouseEvent>

#include "client/widgets/TitleBar.h"

CMapView::CMapView(QWidget* parent) : QFrame(parent), m_osd(new QLabel) {
    setObjectName(QStringLiteral("MapView"));
    m_osd->setObjectName(QStringLiteral("MapOsd"));
    m_osd->setFixedHeight(20);
    setMinimumHeight(20);
}

void CMapView::connectLiveGps() {
    m_live = true;
    m_playback = false;
}

void CMapView::connectPlaybackGps() {
    m_live = false;
    m_playback = true;
}

void CMapView::setAccept(bool accept) {
    m_accept = accept;
}

void CMapView::setShowMode(bool topLevel) {
    setWindowFlags(topLevel ? Qt::Window | Qt::FramelessWindowHint : Qt::Widget);
}

void CMapView::getBoundary(int fenceId, const QString& name) {
    m_requests << QStringLiteral("boundary %1 %2").arg(fenceId).arg(name);
}

void CMapView::getPath(int fenceId, const QString& name) {
    m_requests << QStringLiteral("path %1 %2").arg(fenceId).arg(name);
}

QWidget* CMapView::osdWidget() const {
    return m_osd;
}

void CMapView::setCenter(const QString& deviceId) {
    m_centred = deviceId;
}

void CMapView::setCenter(double latitude, double longitude) {
    m_centred = QStringLiteral("%1,%2").arg(latitude).arg(longitude);
}

void CMapView::removeBoundary(int fenceId, const QString& name) {
    m_requests << QStringLiteral("remove %1 %2").arg(fenceId).arg(name);
}

void CMapView::linkTitleBar(CTitleBar* bar) {
    m_linkedBar = bar;
}

CTitleBar* CMapView::linkedTitleBar() const {
    return m_linkedBar.data();
}

void CMapView::setGpsPath(const QString&, double first, double second) {
    m_path << QPointF(first, second);
}

void CMapView::cleanGpsPath(const QString&) {
    m_path.clear();
}

void CMapView::cleanGpsLocation(const QString& deviceId) {
    m_removedLocations << deviceId;
}

void CMapView::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    emit mousePressed();
}
