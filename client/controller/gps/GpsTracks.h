#pragma once
// CGpsTracks: the controller's GPS part: live and played-back positions, the upload switch, track
// queries over several devices and the geofence cache.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include "client/controller/SdkMetaTypes.h"

class CClient;

// A geofence as the controller caches it (CGpsTracks::loadFences and the fence calls).
struct FenceInfo {
    // What the server's record carries: at most this many device ids, each of at most this many
    // bytes in the local 8-bit code page.
    static constexpr int kMaxDevices = 200;
    static constexpr int kMaxDeviceIdBytes = 31;

    unsigned id = 0;
    int type = 0;  // 0 administrative region, 1 route
    QString name;
    QStringList devices;  // the device ids assigned to the fence
};

// Whether the device ids fit the server's fence record whole (count and length of each).
bool fenceDevicesFit(const QStringList& devices);

// The state of a track query over several devices: the devices still to query, the span, the
// points of the device queried last, and whether the map still draws them.
struct GpsPathQuery {
    QStringList devices;
    QDateTime begin;
    QDateTime end;
    QList<P_Client_GpsPoint> points;
    bool busy = false;
};

// The controller's GPS part: the devices' uploaded positions (CClient::setGPS) and those of
// played-back recordings (CClient::setPlayBackGps), the upload switch, the track queries of the
// track playback and the cache of the operator's geofences, with the SDK calls that fill them.
// Owned by CClient (a child), which forwards its GPS methods here. GUI thread.
class CGpsTracks : public QObject {
    Q_OBJECT

public:
    explicit CGpsTracks(CClient& client);

    // An upload text of the device (or channel) `deviceId`, at most `length` bytes of `data`.
    // Kind 1: the position of a played-back recording (setPlayBackGps; the channel's playback
    // record keeps it); else a live upload text (the device keeps the fix; setGPS). Nothing in
    // the embedded build, for an unknown id, or for a text the parser refuses.
    void onParseGPS(QString deviceId, QByteArray data, long length, int kind = 0);
    // P_Client_SetDeviceUploadData; switching off successfully emits CClient::cleanGps.
    int setDeviceUploadData(const QString& deviceId, int on);

    // The devices and the span of the next track queries.
    void addPathDevice(const QString& deviceId);
    void setPathTime(const QDateTime& begin, const QDateTime& end);
    // Queries the next device's track: 0 when it has points (CClient::playbackPath is emitted
    // and the query stays busy until queryPath), -1 when none ("Tip.No Path Record!" is shown,
    // unless no device is left), -2 while busy.
    int queryNextPath();
    // Moves on to the devices after the one drawn, up to the first with a track.
    void queryPath();
    const QList<P_Client_GpsPoint>& pathPoints() const;
    // Fills the fence cache from the server; the list call's result, or -206 when a fence's
    // details did not come in time: the cache then holds the fences read before it, and no
    // fence after it was asked for.
    int loadFences();
    // A fence's geometry text: 1, or the SDK's negative code (the text unchanged).
    int getFence(int id, QString& geometry);
    // With a non-zero id and an empty name deletes the fence; otherwise creates a new one and
    // writes its id back. The SDK's result.
    int modifyFence(unsigned& id, const QString& name, const QString& geometry, int type);
    // The cached fence (an empty record when it is not cached); 0.
    int getFenceInfo(unsigned id, FenceInfo& record) const;
    // The cached fences in ascending id order.
    QList<FenceInfo> fences() const { return m_fences.values(); }
    // Assigns the record's devices (at most 200) to the fence; the cache takes the record only
    // when the SDK accepted it. The SDK's result.
    int setFenceInfo(unsigned id, const FenceInfo& info);

private:
    CClient& m_client;
    GpsPathQuery m_query;
    QMap<unsigned, FenceInfo> m_fences;
};
