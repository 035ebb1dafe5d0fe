// The map frame following a vehicle: the text strip with the chosen vehicle's name, position
// and address, the page told which marker to follow, and the centring delay.
#include <QTimeLine>

#include "client/controller/Client.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/map/MapOSDWidget.h"
#include "client/map/MapView.h"
#include "client/map/fix/CoordinateFix.h"

// The strip shows the followed vehicle where it is now, as it reported its position (as the
// balloon does). An address belongs to the position it was asked for: a move clears it, and it is
// asked again for the new position once the page has shown it has addresses to give.
void CMapView::followPosition(const QString& deviceId, const GpsPosition& fix,
                              const CoordinatePair& point) {
    const int marker = m_markers.value(deviceId, -1);
    if (!m_follow.positionDrawn(marker, deviceId == m_follow.chosenDevice(), m_playback, point)) {
        return;
    }
    const bool moved = !m_osd->hasPosition() || m_osd->latitude() != fix.latitude ||
                       m_osd->longitude() != fix.longitude;
    m_osd->setMessage(QString());
    m_osd->setPosition(fix.latitude, fix.longitude, fix.speed);
    if (moved && !m_osd->address().isEmpty()) {
        m_osd->setAddress(QString());
        if (m_follow.addressesCome()) {
            sink()->getAddress(m_playback ? -1 : marker, point.latitude, point.longitude);
        }
    }
    m_osd->update();
}

// ---- Following a device ----

void CMapView::setCenter(QString deviceId) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (registry->centredDevice == deviceId) {
        return;
    }
    CDevice* device = findDevice(deviceId);
    const GpsPosition stored = knownFix(deviceId);
    m_follow.choose(deviceId);
    if (device) {
        m_osd->setName(device->name);
        // The address the strip had was another vehicle's.
        m_osd->setAddress(QString());
        if (!noFix(stored)) {
            m_osd->setMessage(QString());
            m_osd->setPosition(stored.latitude, stored.longitude, stored.speed);
        } else {
            m_osd->setMessage(uiText("There's nothing gps info"));
        }
        m_osd->update();
    }
    if (!m_ready) {
        return;
    }
    // The registry names the device the strip shows, so that choosing the followed device again
    // after one without a marker brings the strip back to it.
    const int marker = m_markers.value(deviceId, -1);
    const MapFollow::Choice choice = m_follow.centreOn(marker);
    if (choice == MapFollow::Choice::NoMarker) {
        registry->centredDevice.clear();
    } else if (choice == MapFollow::Choice::Centre) {
        registry->centredDevice = deviceId;
        sink()->setCenterObj(marker);
        if (device) {
            m_follow.setTarget(Correct(stored.latitude, stored.longitude));
        }
        startCentring();
    } else {
        // The page follows it already (marker 0 from the start): the strip follows it again, and
        // its address is asked now, as no centring is started that would ask it.
        registry->centredDevice = deviceId;
        if (!noFix(stored)) {
            const CoordinatePair point = Correct(stored.latitude, stored.longitude);
            sink()->getAddress(marker, point.latitude, point.longitude);
        }
    }
}

void CMapView::startCentring() {
    m_centringDelay->stop();
    m_centringDelay->setCurrentTime(0);
    m_centringDelay->start();
}

bool CMapView::centringPending() const {
    return m_centringDelay->state() == QTimeLine::Running;
}

// Before any followed position has arrived there is nothing to centre on: the view is not moved
// to 0, 0 (the page's load and a change of mode start a centring at once).
void CMapView::onTime() {
    if (!m_follow.targetKnown()) {
        return;
    }
    const CoordinatePair target = m_follow.target();
    sink()->setCenter(target.latitude, target.longitude);
    sink()->getAddress(m_follow.followedMarker(), target.latitude, target.longitude);
}

void CMapView::setAddress(int marker, QString address) {
    if (m_follow.addressGiven(marker, address)) {
        m_osd->setAddress(address);
        m_osd->update();
    }
}
