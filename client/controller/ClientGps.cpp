// The controller's GPS part: upload texts to device positions and the upload switch; the track
// queries and the fence cache forward to CGpsTracks.

#include <algorithm>
#include <cstring>

#include "client/controller/Client.h"
#include "client/controller/GpsTracks.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/windows/PlayWndInfo.h"
#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/WireText.h"
#include "client/services/map/GPSRMCParse.h"

void CClient::onParseGPS(QString deviceId, QByteArray data, long length, int kind) {
    // The embedded build has no map, no fences and no track: positions are not kept.
    if (isEmbeddedBuild()) {
        return;
    }
    CDevice* device = findDevice(deviceId);
    if (!device) {
        device = findDeviceOfChannel(deviceId);
    }
    if (!device) {
        return;
    }
    // The upload callback cuts the text at its first zero byte: never more than is there. A
    // negative length is refused as the parser refuses it, never folded into an int.
    if (length < 0) {
        return;
    }
    const long usable = std::min<long>(length, data.size());
    GpsPosition position{};
    GSensorVector vector{};
    char info[CGPSRMCParse::kInfoBytes] = {};
    GpsStatus status{};
    if (CGPSRMCParse().parse(data.constData(), static_cast<int>(usable), &position, &vector, info,
                             &status) < 0) {
        return;
    }
    if (kind == 1) {
        // The played channel's playback record keeps the last fix.
        CChannel* channel = findChannel(deviceId);
        if (channel && channel->playbackState()) {
            auto* record = static_cast<PlaybackFileList*>(channel->playbackState());
            record->latitude = position.latitude;
            record->longitude = position.longitude;
            record->speedKmh = position.speed;
        }
        emit setPlayBackGps(deviceId, &position);
        return;
    }
    unsigned char storedPosition[sizeof device->gpsPosition] = {};
    char storedStatus[sizeof device->gpsStatus] = {};
    static_assert(sizeof position <= sizeof storedPosition && sizeof status <= sizeof storedStatus,
                  "the device keeps a whole fix and status");
    std::memcpy(storedPosition, &position, sizeof position);
    std::memcpy(storedStatus, &status, sizeof status);
    device->setGps(storedPosition, info, storedStatus);
    // Receivers read the fix during delivery only (direct connections on the GUI thread).
    emit setGPS(deviceId, &position);
}

int CClient::setDeviceUploadData(const QString& deviceId, int on) {
    const int r = P_Client_SetDeviceUploadData(toGb18030(deviceId).constData(), on);
    if (on == 0 && r >= 0) {
        emit cleanGps(deviceId);
    }
    return r;
}

void CClient::addPathDevice(const QString& deviceId) {
    m_gps->addPathDevice(deviceId);
}

void CClient::setPathTime(const QDateTime& begin, const QDateTime& end) {
    m_gps->setPathTime(begin, end);
}

int CClient::queryNextPath() {
    return m_gps->queryNextPath();
}

void CClient::queryPath() {
    m_gps->queryPath();
}

const QList<P_Client_GpsPoint>& CClient::getPathPoints() const {
    return m_gps->pathPoints();
}

int CClient::loadFences() {
    return m_gps->loadFences();
}

int CClient::getFence(int id, QString& geometry) {
    return m_gps->getFence(id, geometry);
}

int CClient::modifyFence(unsigned& id, const QString& name, const QString& geometry, int type) {
    return m_gps->modifyFence(id, name, geometry, type);
}

int CClient::getFenceInfo(unsigned id, FenceInfo& record) const {
    return m_gps->getFenceInfo(id, record);
}

QList<FenceInfo> CClient::fences() const {
    return m_gps->fences();
}

int CClient::setFenceInfo(unsigned id, const FenceInfo& info) {
    return m_gps->setFenceInfo(id, info);
}
