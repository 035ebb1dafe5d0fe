// The play-window record with its reconnect countdown and offline wait, the playback range list
// and the range check.

#include "client/controller/windows/PlayWndInfo.h"
#include "client/controller/ClientCodes.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimerEvent>

#include <algorithm>
#include <cstdint>

#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/controller/windows/WallAccess.h"
#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/InitLanguage.h"

namespace {

// Holds the recovery logic of one video window as two timer loops on its record. startReconnect()
// leads through a signal to onStartReconnect(), whose ticks count down and then ask the live owner
// to reopen the window; disconnectWith() leads in the same way to onDisconnect(), whose ticks wait
// until the state turns to Requested. A timer id of 0 means that a loop is not running, and the
// start slots go by that. reset() stops both loops and clears the session, and the playback range
// helpers keep a sorted list with a current index.
constexpr int kNeutralColor = 64;
// Ticks of one reconnect countdown: the texts for 5 to 1, "reconnectting", then the reopen.
constexpr int kReconnectTicks = 7;
// Offline ticks after the first text: the text would come again after this many.
constexpr int kOfflineRepeatTicks = 10000;

// A strict order: of two equal ranges neither is less, which lets addRange() walk past equal ones
// and insert behind them.
bool rangeLess(const TimeRange& a, const TimeRange& b) {
    return a.first < b.first || (a.first == b.first && a.second < b.second);
}

}  // namespace

void PlaybackFileList::addRange(const TimeRange& range) {
    int at = 0;
    while (at < ranges.size() && !rangeLess(range, ranges.at(at))) {
        ++at;
    }
    ranges.insert(at, range);
}

void PlaybackFileList::setCurrent(const TimeRange& range) {
    // A range that is not listed gives -1, and the following next() then steps to index 0, the
    // first range.
    current = ranges.indexOf(range);
}

TimeRange PlaybackFileList::next() {
    // The index moves even when nothing is left: with three ranges and current at 2, it becomes 3,
    // an empty range comes back and isLast() turns false.
    ++current;
    return current >= 0 && current < ranges.size() ? ranges.at(current) : TimeRange();
}

bool PlaybackFileList::isLast() const {
    return current == ranges.size() - 1;
}

void PlaybackFileList::clear() {
    *this = PlaybackFileList{};
}

// On false, found is left as it was, so a caller has to go by the result and not by the range.
bool checkTimeInset(const QDateTime& time, const QList<TimeRange>& ranges, TimeRange* found) {
    for (const TimeRange& range : ranges) {
        if (range.first < time && time < range.second) {
            if (found) {
                *found = range;
            }
            return true;
        }
    }
    return false;
}

CRecordingNotices* CRecordingNotices::instance() {
    // The application deletes the object as its child; the QPointer then turns null, so a later
    // call makes a new one instead of returning a dangling pointer.
    static QPointer<CRecordingNotices> notices;
    if (!notices) {
        notices = new CRecordingNotices;
        notices->setParent(QCoreApplication::instance());
    }
    return notices;
}

void CPlayWndInfo::setRecording(bool on) {
    // Only a change is told, so reset() and copyFrom() can call this freely without repeating a
    // notice.
    if ((recording != 0) == on) {
        return;
    }
    // Stored before the signal goes out, so that a receiver reading the record already sees the
    // new value.
    recording = on ? 1 : 0;
    emit CRecordingNotices::instance()->recordingChanged(window);
}

CPlayWndInfo::CPlayWndInfo(int number) : index(number) {
    reset();
    colorChanged = 0;
    connect(this, &CPlayWndInfo::toReconnect, this, &CPlayWndInfo::onStartReconnect);
    connect(this, &CPlayWndInfo::toDisconnect, this, &CPlayWndInfo::onDisconnect);
    connect(this, &CPlayWndInfo::offlineReconnection, this, [](const QString& channel) {
        // The owner is looked up as each signal goes, so one registered after this record was made
        // is served too.
        if (ILiveWindowOwner* owner = CPlayWndManager::liveOwner()) {
            owner->reopenOffline(channel);
        }
    });
    // The embedded build shows no countdown or offline texts in its windows. Records outlive
    // pages, so the build is asked as each text goes.
    connect(this, &CPlayWndInfo::wndMessage, this, [](HWND window, const QString& text) {
        if (!isEmbeddedBuild()) {
            showWindowNotice(window, text);
        }
    });
}

CPlayWndInfo::~CPlayWndInfo() {
    stopReconnectTimer();
    stopOfflineTimer();
}

void CPlayWndInfo::stopReconnectTimer() {
    if (reconnectTimer != 0) {
        killTimer(reconnectTimer);
        // A stale id here would make onStartReconnect() take the countdown for running and refuse
        // the next one.
        reconnectTimer = 0;
    }
}

void CPlayWndInfo::stopOfflineTimer() {
    if (offlineTimer != 0) {
        killTimer(offlineTimer);
        offlineTimer = 0;
    }
}

void CPlayWndInfo::reset() {
    stopReconnectTimer();
    stopOfflineTimer();
    if (reconnectItem) {
        // instance() would make a registry when there is none; without one there is no queue to
        // give the item back to.
        if (CPlayWndManager* registry = CPlayWndManager::existing()) {
            registry->removeReconnectItem(reconnectItem);
        }
        // The registry deletes an item it finds in its queue, so the pointer must not outlive the
        // call.
        reconnectItem = nullptr;
    }
    state = Idle;
    liveOpened = 0;
    playing = 0;
    openType = 0;
    alarmStart = 0;
    alarmStay = 0;
    stream = codeOf(LiveStream::Main);
    fluency = -1;
    restartPending = 0;
    playbackText.clear();
    channelId.clear();
    videoParams = nullptr;
    playHandle = 0;
    playbackWord1 = 0;
    playbackWord2 = 0;
    regionSet = 0;
    region = QRect();  // the next video starts unzoomed
    playbackFlag = 0;
    setRecording(false);
    recordStart = QDateTime();
    recordFile.clear();
    sound = 0;
    speed = 100;
    osd = 0;
    // Emptied in place: the registry's state map may hold the address of pbs, which stays valid.
    pbs.clear();
    for (int& counter : playbackCounters) {
        counter = 0;
    }
}

// endPlaybackOf() uses this while another playback handle still leads to the record. So of pbs
// only the state and kind go; its handle, times and ranges stay.
void CPlayWndInfo::resetPlayback() {
    fluency = 1;
    restartPending = 0;
    playbackFlag = 0;
    setRecording(false);
    sound = 0;
    osd = 0;
    regionSet = 0;
    region = QRect();
    recordStart = QDateTime();
    recordFile.clear();
    speed = 100;
    playbackWord1 = 0;
    pbs.state = 0;
    pbs.kind = 0;
}

// The timers and the offline wait's item are left out on purpose: a timer id belongs to the object
// that started it, and an item is given back by the one record that holds it.
void CPlayWndInfo::copyFrom(const CPlayWndInfo& other) {
    window = other.window;
    index = other.index;
    state = other.state;
    playing = other.playing;
    openType = other.openType;
    stream = other.stream;
    restartPending = other.restartPending;
    playbackText = other.playbackText;
    channelId = other.channelId;
    videoParams = other.videoParams;
    playHandle = other.playHandle;
    playbackWord1 = other.playbackWord1;
    // Comes after the window is copied, so that the notice names the window this record now stands
    // for.
    setRecording(other.recording != 0);
    recordFile = other.recordFile;
    playbackFlag = other.playbackFlag;
    pbs = other.pbs;
    for (int i = 0; i < 3; ++i) {
        playbackCounters[i] = other.playbackCounters[i];
    }
    regionSet = other.regionSet;
    region = other.region;
    colorChanged = other.colorChanged;
    brightness = other.brightness;
    contrast = other.contrast;
    saturation = other.saturation;
    hue = other.hue;
}

void CPlayWndInfo::setColor(int b, int c, int s, int h) {
    brightness = b;
    contrast = c;
    saturation = s;
    hue = h;
    colorChanged =
        (b == kNeutralColor && c == kNeutralColor && s == kNeutralColor && h == kNeutralColor) ? 0
                                                                                               : 1;
}

void CPlayWndInfo::showWaitingData() {
    // This state is also what offlineTick() looks for to end an offline wait that is still
    // running.
    state = Requested;
    emit wndMessage(window, uiText("Waiting data"));
    emit offlineReconnection(channelId);
}

bool CPlayWndInfo::keptLiveChannel(KeptLiveChannel* out) const {
    // In an offline wait the record's own channel may already be cleared by reset(), so the item's
    // copy is read. Without an item the record's own fields count, and the wait alone does not ask
    // for a reopening.
    const ReconnectItem* waiting = state == OfflineWait ? reconnectItem : nullptr;
    const QString& id = waiting ? waiting->channelId : channelId;
    const int type = waiting ? waiting->openType : openType;
    if (type != codeOf(LiveOpenKind::LivePage) || id.isEmpty()) {
        return false;
    }
    out->channelId = id;
    out->stream = waiting ? waiting->stream : stream;
    out->toReopen = state == Requested || state == ReconnectCountdown || waiting != nullptr;
    return true;
}

void CPlayWndInfo::disconnectWith(ReconnectItem* item) {
    // Stored before the signal, whose slot puts the record into OfflineWait: from then on
    // keptLiveChannel() reads the item. The queue goes on owning it.
    reconnectItem = item;
    emit toDisconnect();
}

void CPlayWndInfo::onStartReconnect() {
    // A second call during a countdown does not start it over, and only a live-page window with a
    // channel has something to reopen.
    if (reconnectTimer != 0 || channelId.isEmpty() || openType != codeOf(LiveOpenKind::LivePage)) {
        return;
    }
    // With 7 the first text says 6 at once, the ticks say 5 down to 1, the sixth tick says
    // "reconnectting" and the seventh reopens.
    reconnectCount = kReconnectTicks;
    state = ReconnectCountdown;
    reconnectTimer = startTimer(CPlayWndManager::instance()->intervals.reconnectTickMs);
    // The countdown shows as it starts, under the reason the stream ended for.
    emit wndMessage(window,
                    countdownText(uiText("reconnect after %1 second").arg(reconnectCount - 1)));
}

QString CPlayWndInfo::countdownText(const QString& line) const {
    return endReason.isEmpty() ? line : endReason + QLatin1Char('\n') + line;
}

void CPlayWndInfo::onDisconnect() {
    if (offlineTimer != 0) {
        return;
    }
    // One, so that the first tick already brings it to 0 and shows the text.
    offlineCount = 1;
    state = OfflineWait;
    offlineTimer = startTimer(CPlayWndManager::instance()->intervals.offlineTickMs);
}

void CPlayWndInfo::timerEvent(QTimerEvent* event) {
    if (event->timerId() == reconnectTimer && reconnectTimer != 0) {
        reconnectTick();
    } else if (event->timerId() == offlineTimer && offlineTimer != 0) {
        offlineTick();
    }
}

void CPlayWndInfo::reconnectTick() {
    --reconnectCount;
    if (reconnectCount > 1) {
        emit wndMessage(window,
                        countdownText(uiText("reconnect after %1 second").arg(reconnectCount - 1)));
    } else if (reconnectCount == 1) {
        emit wndMessage(window, countdownText(uiText("reconnectting")));
        // The last step is this window's share of the spread shorter.
        const PlayWindowIntervals& intervals = CPlayWndManager::instance()->intervals;
        // Bounded by the tick, so that the offset stays below it and the delay cannot go negative.
        // With a tick of 1000 ms, a spread of 400 and an offset of 250, the last step takes 750
        // ms.
        const int spreadMs = std::min(intervals.reconnectSpreadMs, intervals.reconnectTickMs);
        stopReconnectTimer();
        reconnectTimer = startTimer(intervals.reconnectTickMs - reopenOffsetMs(window, spreadMs));
    } else {
        // The reopen resets this record, and a close before it may end the window and delete
        // the record: what the reopen needs is copied first, and nothing here is used after.
        stopReconnectTimer();
        const HWND target = window;
        const QString channel = channelId;
        const int streamType = stream;
        const int type = openType;
        if (ILiveWindowOwner* owner = CPlayWndManager::liveOwner()) {
            owner->reopenWindow(target, channel, streamType, type);
        }
    }
}

int CPlayWndInfo::reopenOffsetMs(HWND window, int spreadMs) {
    if (spreadMs <= 0) {
        return 0;
    }
    // Window handles often come in steps: a multiplicative hash scatters them first.
    const uint64_t mixed =
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(window)) * 0x9E3779B97F4A7C15ull;
    // The upper half of the product is used because its low bits depend only on the handle's low
    // bits, which are often alike. An upper half of 1000 with a spread of 400 gives 200.
    return static_cast<int>((mixed >> 32) % static_cast<uint64_t>(spreadMs));
}

void CPlayWndInfo::offlineTick() {
    // A running countdown takes over the window; the item stays with the record until reset()
    // gives it back.
    if (reconnectTimer != 0) {
        stopOfflineTimer();
        return;
    }
    // The first tick goes from 1 to 0 and shows the text. The ticks after it only check whether
    // the window was reopened, until the count runs out again.
    --offlineCount;
    if (offlineCount == 0) {
        offlineCount = kOfflineRepeatTicks;
        emit wndMessage(window, uiText("Device offline, waiting start up"));
    } else if (state == Requested) {
        // The window was reopened: the wait ends, and its text goes from the window, which plays
        // again or shows its own open's progress. The wait ends before the signal goes out: its
        // receiver may end the window.
        stopOfflineTimer();
        if (reconnectItem) {
            CPlayWndManager::instance()->removeReconnectItem(reconnectItem);
            reconnectItem = nullptr;
        }
        emit wndMessage(window, QString());
    }
}

#include "moc_PlayWndInfo.cpp"
