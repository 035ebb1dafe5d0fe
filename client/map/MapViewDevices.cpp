// The map view and the device model: the markers of devices that leave the organisation.
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/map/MapOSDWidget.h"
#include "client/map/MapView.h"
#include "client/map/bridge/MapScriptSink.h"

void CMapView::onOrganisationChanged() {
    const QStringList ids = m_markers.keys();
    for (const QString& id : ids) {
        if (!findDevice(id) && !findChannel(id)) {
            forgetMarker(id);
        }
    }
    for (const QString& id : QStringList(m_pending)) {
        if (!findDevice(id) && !findChannel(id)) {
            m_pending.removeAll(id);
        }
    }
}

// The marker is hidden on the page and its id stays reserved; a device of that id that comes
// back gets a new marker.
void CMapView::forgetMarker(const QString& id) {
    const int marker = m_markers.take(id);
    sink()->reSetMarker(marker);
    m_shown.remove(id);
    m_drawnFixes.remove(id);
    if (m_follow.markerGone(marker)) {
        m_osd->clear();
        m_osd->update();
    }
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (!m_playback && registry->centredDevice == id) {
        registry->centredDevice.clear();
    }
}
