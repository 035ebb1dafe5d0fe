// The map frame's balloon and preview: the HTML the page shows for a marker, and the floating
// video box opened from it.
#include <QPointer>
#include <QWindow>

#include "client/controller/Client.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/windows/PlayWndInfo.h"
#include "client/foundation/InitLanguage.h"
#include "client/map/MapBalloon.h"
#include "client/map/MapDisplayBox.h"
#include "client/map/MapView.h"
#include "client/services/map/GPSRMCParse.h"

namespace {

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

}  // namespace

QString CMapView::idOfMarker(int marker) const {
    for (auto it = m_markers.constBegin(); it != m_markers.constEnd(); ++it) {
        if (it.value() == marker) {
            return it.key();
        }
    }
    return QString();
}

QString CMapView::GetObjInfor(int marker) {
    const QString id = idOfMarker(marker);
    if (id.isEmpty()) {
        return uiText("No GpsInfo!");
    }
    if (const CDevice* device = findDevice(id)) {
        const GpsPosition p = knownFix(id);
        return mapballoon::positionBlock(device->name, p.longitudeLetter, p.longitude,
                                         p.latitudeLetter, p.latitude, p.speed) +
               QStringLiteral(
                   "<div><button style=\"height:22px;width:75px\" onclick=\"onPreview()\">%1"
                   "</button></div>")
                   .arg(escaped(uiText("preview")));
    }
    const CChannel* channel = findChannel(id);
    if (channel && channel->playbackState()) {
        const auto* played = static_cast<const PlaybackFileList*>(channel->playbackState());
        const CDevice* owner = channel->device();
        const QString name =
            QStringLiteral("%1:%2").arg(owner ? owner->name : uiText("Unknow"), channel->name);
        double latitude = played->latitude;
        double longitude = played->longitude;
        double speed = played->speedKmh;
        // A played position without a fix is kept as zeros: the marker stands where it was last
        // drawn.
        if (latitude == 0 && longitude == 0 && m_drawnFixes.contains(id)) {
            const GpsPosition drawn = m_drawnFixes.value(id);
            latitude = drawn.latitude;
            longitude = drawn.longitude;
            speed = drawn.speed;
        }
        return mapballoon::positionBlock(name, 0, longitude, 0, latitude, speed);
    }
    return uiText("Device NotFound!");
}

void CMapView::Preview(int marker) {
    if (!m_ready || !m_balloon.box()) {
        return;
    }
    QString deviceId = idOfMarker(marker);
    if (!findDevice(deviceId)) {
        const CDevice* owner = findDeviceOfChannel(deviceId);
        deviceId = owner ? owner->id : QString();
    }
    if (deviceId.isEmpty()) {
        return;
    }
    // A refused open may show its message in a loop of its own, in which this view may go.
    QPointer<CMapView> self(this);
    QPointer<CMapDisplayBox> box(m_balloon.box());
    box->showDevice(deviceId);
    if (!self || !box) {
        return;
    }
    box->claim(this);
    m_balloon.opened();
    // The box has no parent (it outlives every view): it stays above this view's window.
    box->winId();
    if (QWindow* own = window()->windowHandle()) {
        box->windowHandle()->setTransientParent(own);
    }
    box->show();
    // It goes along when this view's window (or a frame around the view) moves: their moves
    // move no child widget of theirs, and the box would stay behind, off the page.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        w->installEventFilter(this);  // once: a filter installed again replaces itself
    }
    onMoved();  // placed at the size it shows with
    box->raise();
    placeCentreOnBox();
}
