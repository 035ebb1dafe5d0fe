#pragma once
// CPlayWndInfo: the record of a live, alarm or playback window, with its playback state.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QRect>
#include <QString>

#include "client/controller/ClientCodes.h"
#include "client/controller/SdkMetaTypes.h"
#include "client/foundation/LogInfo.h"

struct ChannelVideoParams;

// Tells whoever shows the windows that a window's local recording started or ended (a start,
// a stop, a failure, a reset of its record), pictures or not: the window's REC sign follows it.
// Made on first use, a child of the application. GUI thread.
class CRecordingNotices : public QObject {
    Q_OBJECT

public:
    static CRecordingNotices* instance();

signals:
    void recordingChanged(HWND window);
};

// A time range of a playback: (begin, end).
using TimeRange = QPair<QDateTime, QDateTime>;

// The playback state of a window or of a download: its handle and state words, the query words
// a restart passes again, the play and restart times, the last GPS fix of the played channel
// and the ordered time ranges with the current one. GUI thread (the playback progress reads it
// under the controller's locks).
struct PlaybackFileList {
    int handle = 0;
    int state = 0;  // 1 playing, 2 paused, 4 stepping; 3 and 4 also mark downloads
    int kind = 0;   // 1 by file, 2 by time, 6 picture mode
    int speedLevel = 0;
    int source = 0;      // query word passed again on a restart
    int recordType = 0;  // query word passed again on a restart
    int pictureIndex = 0;
    QDateTime timePos;      // current play time
    QDateTime restartTime;  // where a moved playback restarts
    double latitude = 0;    // degrees
    double longitude = 0;   // degrees
    float speedKmh = 0;
    QList<TimeRange> ranges;  // ascending by begin, then end
    int current = 0;          // index into ranges; -1 when setCurrent found none

    // Inserts before the first greater range; equal ranges keep their insertion order.
    void addRange(const TimeRange& range);
    // The current index becomes that of the first equal range, else -1.
    void setCurrent(const TimeRange& range);
    // Steps to the next range and returns it (an empty range past the end).
    TimeRange next();
    bool isLast() const;
    // Every word 0, times null, GPS fix zeroed, no ranges.
    void clear();
};

// True when some range has begin < time < end (both strict); the first such range in list
// order goes to found (may be null).
bool checkTimeInset(const QDateTime& time, const QList<TimeRange>& ranges, TimeRange* found);

// A window waiting for its device to come back (the offline wait). Owned by the registry's
// reconnect queue.
struct ReconnectItem {
    HWND window = nullptr;
    QString channelId;
    int stream = 0;
    int openType = 0;
};

// The live-page channel a window shows or waits to show again, as the saved layout keeps it.
struct KeptLiveChannel {
    QString channelId;
    int stream = 0;
    // The window plays it, counts down to reopening it, or waits for its device to come back:
    // it is to be opened again.
    bool toReopen = false;
};

// The play-window record of one video window: what it shows (channel, play handle, stream, open
// type), how (sound, recording, display options, colours, playback ranges) and its two
// recovery loops: the reconnect countdown after a failed or broken stream and the offline wait
// while the channel's device is offline. Created by the play-window registry the first time the
// window is asked for; reset whenever its session ends; deleted with the registry or when its
// render window is destroyed. Lives on the GUI thread with its timers.
class CPlayWndInfo : public QObject {
    Q_OBJECT

public:
    // States of the record.
    enum State { Idle = 0, Requested = 1, ReconnectCountdown = 5, OfflineWait = 6 };

    // A record with that index and no window; connects its own loops, the controller's
    // offline-reconnection slot (when a controller exists) and its texts to the display
    // registered for them (when one is).
    explicit CPlayWndInfo(int index);
    ~CPlayWndInfo() override;

    // Kills both timers (giving the offline wait's item back to the queue) and returns the
    // fields to their idle values, the zoom region too; window, index, colours, ranges' owner
    // and the end reason stay.
    void reset();
    // Ends the playback part only: window, channel and handle stay.
    void resetPlayback();
    // Copies what a playback restart carries over (see the definition).
    void copyFrom(const CPlayWndInfo& other);
    // Marks the window recording or not; a change is told (CRecordingNotices).
    void setRecording(bool on);
    // Stores the colours; the colour flag is set unless all four are neutral (64).
    void setColor(int brightness, int contrast, int saturation, int hue);
    // A reopened window waits for data: state 1, "Waiting data" over it, the channel marked.
    void showWaitingData();
    void startReconnect() { emit toReconnect(); }
    // A line of the countdown as the window shows it: under the reason the stream ended for,
    // when there is one, so that the two show together.
    QString countdownText(const QString& line) const;
    // How much earlier than the countdown's end the window reopens: the same for a window each
    // time, spread over [0, spreadMs) between windows, so that windows whose server went at once
    // do not all reopen in the same tick.
    static int reopenOffsetMs(HWND window, int spreadMs);
    // Takes the offline wait's item and starts the wait.
    void disconnectWith(ReconnectItem* item);

    // The live-page channel of the window: its own, or while it waits for its device (when the
    // record itself was reset) that of its offline wait's item. False when it has none.
    bool keptLiveChannel(KeptLiveChannel* out) const;

    bool reconnectTimerRunning() const { return reconnectTimer != 0; }
    bool offlineTimerRunning() const { return offlineTimer != 0; }

    HWND window = nullptr;
    int index = 0;
    int state = Idle;
    int playing = 0;  // a WindowPlay code: 1 live handle registered, 2 playback
    int openType = 0;
    // An alarm video's start (seconds on the alarm video pop-up's monotonic stay clock, 0 when
    // unset) and its stay in seconds, set by the pop-up.
    qint64 alarmStart = 0;
    int alarmStay = 0;
    int stream = codeOf(LiveStream::Main);
    int fluency = -1;
    quint8 restartPending = 0;
    int reconnectTimer = 0;
    int reconnectCount = 0;
    int offlineTimer = 0;
    int offlineCount = 0;
    QString playbackText;
    QString channelId;
    ChannelVideoParams* videoParams = nullptr;  // the channel's, while a live session runs
    int playHandle = 0;
    int playbackWord1 = 0;
    int playbackWord2 = 0;
    QList<TimeRange> timeRanges;
    quint8 regionSet = 0;
    QRect region;
    quint8 playbackFlag = 0;
    quint8 recording = 0;
    QDateTime recordStart;
    QString recordFile;  // the file the local recording writes now
    quint8 sound = 0;
    int speed = 100;
    quint8 osd = 0;
    quint8 colorChanged = 0;
    int brightness = 64;
    int contrast = 64;
    int saturation = 64;
    int hue = 64;
    PlaybackFileList pbs;
    int playbackCounters[3] = {0, 0, 0};
    ReconnectItem* reconnectItem = nullptr;  // the offline wait's, owned by the queue
    // The live stream has opened (the SDK said so) since its open started.
    quint8 liveOpened = 0;
    // How the window's last live open or stream ended, shown over it: kept through the close
    // that follows (a reset leaves it) until an open really starts or the operator closes it.
    QString endReason;

signals:
    // Text to show over the window (empty clears it).
    void wndMessage(HWND window, const QString& text);
    void toReconnect();
    void toDisconnect();
    void offlineReconnection(QString channelId);

public slots:
    void onStartReconnect();
    void onDisconnect();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void reconnectTick();
    void offlineTick();
    void stopReconnectTimer();
    void stopOfflineTimer();
};
