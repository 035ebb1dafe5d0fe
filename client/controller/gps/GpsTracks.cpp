// The controller's GPS part: upload texts to device positions, the upload switch, the track
// queries of track playback and the cache of the operator's geofences.

#include "client/controller/gps/GpsTracks.h"

#include <QPointer>
#include <QSet>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client/controller/SdkTime.h"
#include "client/controller/calls/ServerCalls.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/gps/FenceReads.h"
#include "client/controller/windows/PlayWndInfo.h"
#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/WireText.h"
#include "client/services/map/GPSRMCParse.h"

namespace {

// The time-out of a fence's creation or deletion: the wait of every fence call.
constexpr unsigned long kFenceChangeMs = fenceread::sdkTimeoutFor(fenceread::kServerWaitMs);
// Configuration type of a GPS track query.
constexpr int kGpsTrackConfig = 11;
// The most points of one track taken from the server.
constexpr int kMaxPathPoints = 1000000;
// The server call of a fence refresh (one at a time).
constexpr char kFenceRefresh[] = "fence refresh";
// The server call of a track search's reads, with the search's number.
constexpr char kTrackQuery[] = "track query ";

}  // namespace

CGpsTracks::CGpsTracks(QObject* parent) : QObject(parent) {}

void CGpsTracks::onParseGPS(QString deviceId, QByteArray data, long length, int kind) {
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
        emit playbackPositionRead(deviceId, &position);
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
    emit positionRead(deviceId, &position);
}

int CGpsTracks::setDeviceUploadData(const QString& deviceId, int on) {
    const int r = P_Client_SetDeviceUploadData(toGb18030(deviceId).constData(), on);
    if (on == 0 && r >= 0) {
        emit uploadStopped(deviceId);
    }
    return r;
}

void CGpsTracks::addPathDevice(const QString& deviceId) {
    if (!m_query.devices.contains(deviceId)) {
        m_query.devices.append(deviceId);
    }
}

void CGpsTracks::setPathTime(const QDateTime& begin, const QDateTime& end) {
    endPathSearch();
    m_query.begin = begin;
    m_query.end = end;
}

void CGpsTracks::endPathSearch() {
    m_query.ended->store(true);
    m_query.ended = std::make_shared<std::atomic<bool>>(false);
    ++m_query.search;
    m_query.devices.clear();
    m_query.points.clear();
    m_query.busy = false;
}

std::string CGpsTracks::trackQueryKind() const {
    return kTrackQuery + std::to_string(m_query.search);
}

int CGpsTracks::queryNextPath() {
    return startTrackQuery(false);
}

void CGpsTracks::queryPath() {
    if (CServerCalls::isRunning(this, trackQueryKind().c_str())) {
        return;  // its answer comes: the map moves on from there
    }
    m_query.busy = false;
    startTrackQuery(true);
}

int CGpsTracks::startTrackQuery(bool walk) {
    const std::string kind = trackQueryKind();
    if (m_query.busy || CServerCalls::isRunning(this, kind.c_str())) {
        return -2;
    }
    if (m_query.devices.isEmpty()) {
        return -1;
    }
    m_query.busy = true;
    m_query.points.clear();
    QList<QByteArray> devices;
    for (const QString& id : m_query.devices) {
        devices.append(toGb18030(id));
    }
    const P_Client_TIME begin = sdkTime(m_query.begin);
    const P_Client_TIME end = sdkTime(m_query.end);
    const std::shared_ptr<std::atomic<bool>> ended = m_query.ended;
    CServerCalls::run(
        this, kind.c_str(),
        [devices, begin, end, walk, ended] {
            return readTracks(devices, begin, end, walk, *ended);
        },
        [this, ended](const TrackRead& read) {
            if (!ended->load()) {
                onTracksRead(read);
            }
        });
    return 0;
}

CGpsTracks::TrackRead CGpsTracks::readTracks(const QList<QByteArray>& devices, P_Client_TIME begin,
                                             P_Client_TIME end, bool walk,
                                             const std::atomic<bool>& ended) {
    TrackRead read;
    for (const QByteArray& id : devices) {
        if (CServerCalls::ending() || ended.load()) {
            break;  // the controller is being cleared up, or the search ended: nobody takes it
        }
        ++read.taken;
        P_Client_GpsTrackQuery query{};
        query.begin = begin;
        query.end = end;
        unsigned int unused = 0;
        int r = P_Client_GetDeviceConfig(kGpsTrackConfig, id.constData(), 0, &query, sizeof query,
                                         &unused);
        if (r >= 0 && query.count > 0 && !ended.load()) {
            // The server's count is capped, and the capped count asked for, so that the SDK
            // writes no more than the buffer holds.
            query.count = std::min(query.count, kMaxPathPoints);
            std::vector<P_Client_GpsPoint> buffer(static_cast<size_t>(query.count));
            query.points = buffer.data();
            r = P_Client_GetDeviceConfig(kGpsTrackConfig, id.constData(), 0, &query, sizeof query,
                                         &unused);
            if (r >= 0) {
                // Only the points the SDK wrote: the track may have shrunk since it was counted.
                buffer.resize(static_cast<size_t>(std::clamp(query.count, 0, int(buffer.size()))));
                read.points.reserve(static_cast<int>(buffer.size()));
                for (const P_Client_GpsPoint& point : buffer) {
                    read.points.append(point);
                }
            }
        }
        if (!read.points.isEmpty() || !walk) {
            break;
        }
        ++read.empty;
    }
    return read;
}

void CGpsTracks::onTracksRead(const TrackRead& read) {
    // Devices added meanwhile were appended: the ones read are still the first.
    m_query.devices.erase(
        m_query.devices.begin(),
        m_query.devices.begin() + std::min(read.taken, int(m_query.devices.size())));
    m_query.points = read.points;
    if (!m_query.points.isEmpty()) {
        emit trackRead();
    } else {
        m_query.busy = false;
    }
    if (read.points.isEmpty() || read.empty > 0) {
        showPromptBox(nullptr, QStringLiteral("Tip.No Path Record!"));
    }
}

const QList<P_Client_GpsPoint>& CGpsTracks::pathPoints() const {
    return m_query.points;
}

void CGpsTracks::refreshFences() {
    const auto start = CServerCalls::run(
        this, kFenceRefresh, [] { return fenceread::readAll(); },
        [this](const fenceread::FenceRead& read) { onFencesRead(read); });
    if (start == CServerCalls::Start::Started) {
        m_changesAtRead = m_fenceChanges;
    }
}

bool CGpsTracks::refreshingFences() const {
    return CServerCalls::isRunning(this, kFenceRefresh);
}

void CGpsTracks::onFencesRead(const fenceread::FenceRead& read) {
    if (m_changesAtRead != m_fenceChanges) {
        // Read before this client's own change came: it would take the change back.
        refreshFences();
        return;
    }
    m_fences = fenceread::merge(m_fences, read);
    emit fencesRefreshed(read.result);
}

void CGpsTracks::changeFence(std::function<std::pair<int, unsigned>()> job,
                             std::function<void(int, unsigned)> apply, QObject* page,
                             FenceChanged done) {
    // Every change is a call of its own: the operator may add one fence while removing another.
    const std::string kind = "fence change " + std::to_string(++m_nextChange);
    QPointer<QObject> receiver(page);
    CServerCalls::run(this, kind.c_str(), std::move(job),
                      [this, apply, receiver, done](const std::pair<int, unsigned>& answer) {
                          if (answer.first >= 0) {
                              apply(answer.first, answer.second);
                              ++m_fenceChanges;
                          }
                          if (receiver) {
                              done(answer.first, answer.second);
                          }
                      });
}

void CGpsTracks::createFence(const QString& name, const QString& geometry, int type, QObject* page,
                             FenceChanged done) {
    const QByteArray nameBytes = toGb18030(name);
    const QByteArray shape = toGb18030(geometry);
    auto job = [nameBytes, shape, type] {
        unsigned created = 0;
        const int r = P_Client_ModifyFence(&created, nameBytes.constData(), shape.constData(),
                                           shape.size(), type, kFenceChangeMs);
        return std::make_pair(r, created);
    };
    auto apply = [this, name, geometry, type](int, unsigned created) {
        if (created == 0) {
            return;
        }
        FenceInfo fence;
        fence.id = created;
        fence.type = type;
        fence.name = name;
        fence.geometry = geometry;
        m_fences.insert(created, fence);
    };
    changeFence(std::move(job), std::move(apply), page, std::move(done));
}

void CGpsTracks::deleteFence(unsigned id, QObject* page, FenceChanged done) {
    auto job = [id] {
        unsigned gone = id;
        const int r = P_Client_ModifyFence(&gone, nullptr, nullptr, 0, 0, kFenceChangeMs);
        return std::make_pair(r, id);
    };
    auto apply = [this](int, unsigned gone) { m_fences.remove(gone); };
    changeFence(std::move(job), std::move(apply), page, std::move(done));
}

int CGpsTracks::getFenceInfo(unsigned id, FenceInfo& record) const {
    record = m_fences.value(id);
    return 0;
}

int CGpsTracks::readFenceInfo(unsigned id, FenceInfo& record) {
    FenceInfo fence = m_fences.value(id);  // the outline stays as cached
    const int r = fenceread::readRecord(id, &fence);
    if (r < 0) {
        return r;
    }
    takeReadRecord(fence);
    record = fence;
    return r;
}

bool fenceDevicesFit(const QStringList& devices) {
    if (devices.size() > FenceInfo::kMaxDevices) {
        return false;
    }
    return std::all_of(devices.begin(), devices.end(), [](const QString& id) {
        return toGb18030(id).size() <= FenceInfo::kMaxDeviceIdBytes;
    });
}

int CGpsTracks::setFenceInfo(unsigned id, const FenceInfo& info) {
    const int r = fenceread::writeDevices(id, info);
    if (r >= 0) {
        takeWrittenRecord(info);
    }
    return r;
}

void CGpsTracks::takeReadRecord(const FenceInfo& fence) {
    if (m_fences.contains(fence.id)) {
        FenceInfo kept = fence;
        kept.geometry = m_fences.value(fence.id).geometry;  // the read leaves the outline out
        m_fences.insert(fence.id, kept);
        ++m_fenceChanges;  // a refresh read before it would put the older record back
    }
}

void CGpsTracks::takeWrittenRecord(const FenceInfo& fence) {
    FenceInfo kept = fence;
    if (kept.geometry.isEmpty()) {
        kept.geometry = m_fences.value(fence.id).geometry;  // a record read carries no outline
    }
    m_fences.insert(fence.id, kept);
    ++m_fenceChanges;  // a refresh read before it would take it back
}

void CGpsTracks::readFenceRecord(unsigned id, QObject* page, FenceRecordRead done) {
    const std::string kind = "fence record " + std::to_string(++m_nextChange);
    QPointer<QObject> receiver(page);
    auto job = [id] {
        FenceInfo fence;
        const int r = fenceread::readRecord(id, &fence);
        return std::make_pair(r, fence);
    };
    CServerCalls::run(this, kind.c_str(), job,
                      [this, receiver, done](const std::pair<int, FenceInfo>& answer) {
                          if (answer.first >= 0) {
                              takeReadRecord(answer.second);
                          }
                          if (receiver) {
                              done(answer.first, answer.second);
                          }
                      });
}

void CGpsTracks::assignFenceDevices(const FenceInfo& basis, const QStringList& devices,
                                    QObject* page, FenceAssigned done) {
    const std::string kind = "fence assignment " + std::to_string(++m_nextChange);
    QPointer<QObject> receiver(page);
    auto job = [basis, devices] {
        FenceAssignment answer;
        answer.read = fenceread::readRecord(basis.id, &answer.server);
        if (answer.read < 0) {
            return answer;
        }
        answer.changedElsewhere =
            QSet<QString>(answer.server.devices.begin(), answer.server.devices.end()) !=
            QSet<QString>(basis.devices.begin(), basis.devices.end());
        if (answer.changedElsewhere) {
            return answer;
        }
        answer.written = basis;
        answer.written.devices = devices;
        answer.write = fenceread::writeDevices(basis.id, answer.written);
        return answer;
    };
    CServerCalls::run(this, kind.c_str(), job,
                      [this, receiver, done](const FenceAssignment& answer) {
                          if (answer.read >= 0) {
                              takeReadRecord(answer.server);
                          }
                          if (answer.read >= 0 && !answer.changedElsewhere && answer.write >= 0) {
                              takeWrittenRecord(answer.written);
                          }
                          if (receiver) {
                              done(answer);
                          }
                      });
}

#include "moc_GpsTracks.cpp"
