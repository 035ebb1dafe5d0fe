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

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "client/controller/SdkMetaTypes.h"

namespace fenceread {
struct FenceRead;
}

// A geofence as the controller caches it (CGpsTracks::refreshFences and the fence calls).
struct FenceInfo {
    // What the server's record carries: at most this many device ids, each of at most this many
    // bytes in the local 8-bit code page.
    static constexpr int kMaxDevices = 200;
    static constexpr int kMaxDeviceIdBytes = 31;

    unsigned id = 0;
    int type = 0;  // 0 administrative region, 1 route
    QString name;
    QStringList devices;  // the device ids assigned to the fence
    QString geometry;     // the outline or route text the server keeps
    // False when the last refresh could not read the fence: the record is an earlier one.
    bool refreshed = true;
};

// Whether the device ids fit the server's fence record whole (count and length of each).
bool fenceDevicesFit(const QStringList& devices);

// The state of a track search over several devices: the devices still to query, the span, the
// points of the device queried last, and whether the map still draws them; which search it is,
// and the flag that tells its walk off the GUI thread that the search has ended.
struct GpsPathQuery {
    QStringList devices;
    QDateTime begin;
    QDateTime end;
    QList<P_Client_GpsPoint> points;
    bool busy = false;
    uint64_t search = 0;
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
};

// The controller's GPS part: the devices' uploaded positions (positionRead) and those of
// played-back recordings (playbackPositionRead), the upload switch, the track queries of the
// track playback and the cache of the operator's geofences, with the SDK calls that fill them.
// Owned by CClient (a child), which forwards its GPS methods here and relays its signals as its
// own. GUI thread.
class CGpsTracks : public QObject {
    Q_OBJECT

public:
    explicit CGpsTracks(QObject* parent);

    // An upload text of the device (or channel) `deviceId`, at most `length` bytes of `data`.
    // Kind 1: the position of a played-back recording (playbackPositionRead; the channel's
    // playback record keeps it); else a live upload text (the device keeps the fix;
    // positionRead). Nothing in
    // the embedded build, for an unknown id, or for a text the parser refuses.
    void onParseGPS(QString deviceId, QByteArray data, long length, int kind = 0);
    // P_Client_SetDeviceUploadData; switching off successfully emits uploadStopped.
    int setDeviceUploadData(const QString& deviceId, int on);

    // The span of a new track search, then its devices (each once). setPathTime begins the
    // search: the one before ends as endPathSearch ends it.
    void addPathDevice(const QString& deviceId);
    void setPathTime(const QDateTime& begin, const QDateTime& end);
    // Ends the track search: its devices and points go, it is busy no more, and what its reads
    // still bring is dropped (no track, no prompt); its walk asks no further device.
    void endPathSearch();
    // Queries the next device's track off the GUI thread: 0 when the query started, -1 when no
    // device is left, -2 while busy. When the answer comes, a track is drawn
    // (trackRead; the query stays busy until queryPath), or "Tip.No Path Record!"
    // is shown.
    int queryNextPath();
    // Moves on to the devices after the one drawn, up to the first with a track, off the GUI
    // thread; the prompt is shown once if devices on the way had none.
    void queryPath();
    const QList<P_Client_GpsPoint>& pathPoints() const;
    // Refreshes the fence cache from the server off the GUI thread: the list, the records and
    // the outlines are read as one job, the new cache is swapped in on the GUI thread and
    // fencesRefreshed follows. A request while a refresh runs joins it (its fencesRefreshed is
    // the answer), unless a fence was created or deleted since it began: then it reads again.
    void refreshFences();
    bool refreshingFences() const;
    // The result of a change: the SDK's result and the fence's id (the new one when created).
    using FenceChanged = std::function<void(int result, unsigned id)>;
    // Creates a fence, or deletes one, off the GUI thread. The cache takes the change when the
    // server accepted it; then `done` runs on the GUI thread, unless `page` is gone by then.
    void createFence(const QString& name, const QString& geometry, int type, QObject* page,
                     FenceChanged done);
    void deleteFence(unsigned id, QObject* page, FenceChanged done);
    // The cached fence (an empty record when it is not cached); 0.
    int getFenceInfo(unsigned id, FenceInfo& record) const;
    // The fence's record as the server holds it now (its devices as another client may have
    // changed them), also into the cache: the SDK's result; `record` unchanged on a failure.
    int readFenceInfo(unsigned id, FenceInfo& record);
    // The cached fences in ascending id order.
    QList<FenceInfo> fences() const { return m_fences.values(); }
    // Assigns the record's devices (at most 200) to the fence; the cache takes the record only
    // when the SDK accepted it. The SDK's result.
    int setFenceInfo(unsigned id, const FenceInfo& info);

    // The calls of the device assignment dialog, off the GUI thread. The cache takes what the
    // server held or accepted whether or not `page` is still there; `done` runs on the GUI
    // thread only while it is.
    // Reads the fence's record as the server holds it now (the SDK's result, the record).
    using FenceRecordRead = std::function<void(int result, const FenceInfo& record)>;
    void readFenceRecord(unsigned id, QObject* page, FenceRecordRead done);
    // What an assignment did: the read of the server's record (the SDK's result), whether its
    // devices differed from those the dialog was built from (then nothing was written), and the
    // write's result with the record written.
    struct FenceAssignment {
        int read = 0;
        FenceInfo server;
        bool changedElsewhere = false;
        int write = 0;
        FenceInfo written;
    };
    using FenceAssigned = std::function<void(const FenceAssignment& answer)>;
    // Reads the fence's record again and writes `devices` to it only when the server still
    // holds `basis`'s devices.
    void assignFenceDevices(const FenceInfo& basis, const QStringList& devices, QObject* page,
                            FenceAssigned done);

signals:
    // A device's uploaded position (a GpsPosition), and one of a played-back recording's
    // channel: receivers read it during delivery only (direct connections on the GUI thread).
    void positionRead(QString deviceId, void* position);
    void playbackPositionRead(QString channelId, void* position);
    // The device's uploads were switched off: its position is shown no more.
    void uploadStopped(QString deviceId);
    // A track query's points are in pathPoints(), to be drawn.
    void trackRead();
    // A refresh is over and the cache holds its result: 0; the list's failure (the cache is as
    // it was, every fence marked not refreshed); or P_CLIENT_ERR_QUERY_TIMEOUT when fences did
    // not come in time (those keep their earlier records, marked not refreshed).
    void fencesRefreshed(int result);

private:
    // The points of one track query's answer, and how many devices it took from the list.
    struct TrackRead {
        QList<P_Client_GpsPoint> points;
        int taken = 0;
        int empty = 0;  // devices without a track on the way
    };
    // Worker thread: the tracks of the devices in order, up to the first with points (only the
    // first device unless `walk`).
    static TrackRead readTracks(const QList<QByteArray>& devices, P_Client_TIME begin,
                                P_Client_TIME end, bool walk, const std::atomic<bool>& ended);
    // The server call of the running track search: one at a time within a search, while the
    // walk of a search that ended may still be waiting for its answer.
    std::string trackQueryKind() const;
    // Starts the query of the devices left; see queryNextPath.
    int startTrackQuery(bool walk);
    void onTracksRead(const TrackRead& read);
    void onFencesRead(const fenceread::FenceRead& read);
    // The cache takes a record read from the server (only a cached fence), or one the server
    // accepted; either keeps the cached outline when the record carries none.
    // The cache takes a record read from the server (its cached outline kept; only a cached
    // fence), or one the server accepted.
    void takeReadRecord(const FenceInfo& fence);
    void takeWrittenRecord(const FenceInfo& fence);
    // Runs a fence change (the SDK's result, the id) off the GUI thread; see createFence.
    void changeFence(std::function<std::pair<int, unsigned>()> job,
                     std::function<void(int, unsigned)> apply, QObject* page, FenceChanged done);

    GpsPathQuery m_query;
    QMap<unsigned, FenceInfo> m_fences;
    int m_fenceChanges = 0;     // fences created, deleted or read afresh by this client
    int m_changesAtRead = 0;    // ... when the running refresh began
    uint64_t m_nextChange = 0;  // tells the change calls apart
};
