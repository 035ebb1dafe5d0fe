// The map frame's balloon and preview: the HTML the page shows for a marker, and the floating
// video box opened from it.
#include <QPointer>
#include <QWindow>

#include <cmath>

#include "client/controller/Client.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/windows/PlayWndInfo.h"
#include "client/foundation/InitLanguage.h"
#include "client/map/MapDisplayBox.h"
#include "client/map/MapView.h"
#include "client/services/map/GPSRMCParse.h"

namespace {

QString number6(double value) {
    return QString::number(value, 'g', 6);
}

// The hemisphere letter as sent, else from the sign.
QString letter(char sent, double value, char positive, char negative) {
    if (sent == positive || sent == negative) {
        return QString(QLatin1Char(sent));
    }
    return QString(QLatin1Char(value > 0 ? positive : negative));
}

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Name, "E/W longitude, N/S latitude" and speed; the names are already escaped.
QString positionBlock(const QString& name, const QString& east, double longitude,
                      const QString& north, double latitude, double speed) {
    return QStringLiteral(
               "<div height=\"80\" width=\"80\"><div>%1</div><div>%2%3, %4%5</div>"
               "<div>%6km/h</div></div>")
        .arg(name, east, number6(std::fabs(longitude)), north, number6(std::fabs(latitude)),
             number6(speed));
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
        return positionBlock(escaped(device->name),
                             letter(p.longitudeLetter, p.longitude, 'E', 'W'), p.longitude,
                             letter(p.latitudeLetter, p.latitude, 'N', 'S'), p.latitude, p.speed) +
               QStringLiteral(
                   "<div><button style=\"height:22px;width:75px\" onclick=\"onPreview()\">%1"
                   "</button></div>")
                   .arg(escaped(uiText("preview")));
    }
    const CChannel* channel = findChannel(id);
    if (channel && channel->playbackState()) {
        const auto* played = static_cast<const PlaybackFileList*>(channel->playbackState());
        const CDevice* owner = channel->device();
        const QString name = QStringLiteral("%1:%2").arg(
            escaped(owner ? owner->name : uiText("Unknow")), escaped(channel->name));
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
        return positionBlock(name, letter(0, longitude, 'E', 'W'), longitude,
                             letter(0, latitude, 'N', 'S'), latitude, speed);
    }
    return uiText("Device NotFound!");
}

void CMapView::Preview(int marker) {
    if (!m_ready || !m_box) {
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
    QPointer<CMapDisplayBox> box(m_box);
    box->showDevice(deviceId);
    if (!self || !box) {
        return;
    }
    box->claim(this);
    m_previewOpen = true;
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
