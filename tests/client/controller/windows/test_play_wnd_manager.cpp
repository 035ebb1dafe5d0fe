// The play-window registry's records and handles, the pool of log records, and the registry
// of named objects.
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QWindow>

#include <algorithm>
#include <iterator>
#include <memory>

#include "client/controller/Client.h"
#include "client/controller/ClientPrivate.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/ObjectRegistry.h"
#include "tests/client/controller/ControllerFixture.h"
#include "tests/client/controller/LiveFixture.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using sendral::test::QtWaitUntil;

class PlayWndManagerTest : public ControllerFixture {
protected:
    void TearDown() override {
        CPlayWndManager::release();
        clearObjects();
        ControllerFixture::TearDown();
    }
    static HWND window(quintptr n) { return reinterpret_cast<HWND>(n); }
};

// Released ids come back: the first record is id 1, and after its release the next request
// gets the same record with id 1 again; a fresh one continues the counter.
TEST_F(PlayWndManagerTest, LogRecordsAreReusedWithTheirIds) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    LogInfo* first = registry->newLogInfo();
    EXPECT_EQ(first->id, 1);
    LogInfo* second = registry->newLogInfo();
    EXPECT_EQ(second->id, 2);
    EXPECT_EQ(registry->findLogInfo(1), first);
    registry->releaseLogInfo(1);
    EXPECT_EQ(first->released, 1);
    EXPECT_EQ(registry->findLogInfo(1), nullptr);
    registry->releaseLogInfo(1);  // not mapped any more: nothing happens
    LogInfo* again = registry->newLogInfo();
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->id, 1);
    EXPECT_EQ(registry->newLogInfo()->id, 3);
}

// Records nobody gives back are bounded: past the limit the oldest handed out is reused, so the
// system log's pool does not grow for the life of the program.
TEST_F(PlayWndManagerTest, LogRecordsNeverGivenBackAreBounded) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    const int limit = CPlayWndManager::kMaxLogRecords;
    QSet<LogInfo*> records;
    for (int i = 0; i < limit; ++i) {
        records.insert(registry->newLogInfo());
    }
    registry->releaseLogInfo(5);  // given back: reused first, the limit is not reached
    EXPECT_EQ(registry->newLogInfo()->id, 5);
    LogInfo* next = registry->newLogInfo();
    EXPECT_EQ(next->id, 1) << "the oldest record not given back";
    EXPECT_EQ(registry->newLogInfo()->id, 2);
    EXPECT_EQ(registry->findLogInfo(1), next);
    for (int i = 0; i < 3 * limit; ++i) {
        records.insert(registry->newLogInfo());
    }
    EXPECT_EQ(records.size(), limit) << "no record beyond the limit was made";
}

// A record taken back at the limit is announced to its watchers while it still holds its old
// content, before it is handed out again; a record given back is not, nor to a watcher gone.
TEST_F(PlayWndManagerTest, RecordsTakenBackAtTheLimitAreAnnouncedFirst) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    for (int i = 0; i < CPlayWndManager::kMaxLogRecords; ++i) {
        registry->newLogInfo()->text = QStringLiteral("record %1").arg(i + 1);
    }
    QStringList heard;
    auto watcher = std::make_unique<QObject>();
    registry->watchTakenLogInfos(watcher.get(), [&](int id) {
        const LogInfo* record = registry->findLogInfo(id);
        heard << QStringLiteral("%1:%2").arg(id).arg(record ? record->text : QString());
    });
    registry->releaseLogInfo(7);
    EXPECT_EQ(registry->newLogInfo()->id, 7);
    EXPECT_TRUE(heard.isEmpty()) << "a record given back is nobody's any more";
    EXPECT_EQ(registry->newLogInfo()->id, 1);
    EXPECT_EQ(registry->newLogInfo()->id, 2);
    EXPECT_EQ(heard, (QStringList{"1:record 1", "2:record 2"}));
    watcher.reset();
    EXPECT_EQ(registry->newLogInfo()->id, 3);
    EXPECT_EQ(heard.size(), 2);
}

TEST_F(PlayWndManagerTest, WindowRecordsAndHandles) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    EXPECT_EQ(registry->getWndInfo(nullptr), nullptr) << "no active window";
    CPlayWndInfo* a = registry->getWndInfo(window(1));
    CPlayWndInfo* b = registry->getWndInfo(window(2));
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(b->index, 1);
    EXPECT_EQ(registry->getWndInfo(window(1)), a);
    registry->activeWindow = window(2);
    EXPECT_EQ(registry->getWndInfo(nullptr), b);

    CPlayWndInfo* playback = registry->getPlaybackWndInfo(window(9));
    EXPECT_EQ(registry->getWndInfo(window(9)), playback) << "found in the playback map";
    EXPECT_EQ(registry->getPlaybackWndInfo(nullptr), nullptr);
    EXPECT_EQ(registry->getAlarmWndInfo(nullptr), nullptr);

    EXPECT_EQ(registry->removePlayHandle(100300), 0);
    registry->addPlayHandle(100300, QStringLiteral("no-such-channel"), a);
    EXPECT_EQ(registry->liveHandleInfo(100300), a);
    EXPECT_EQ(a->playing, 1);
    EXPECT_EQ(registry->removePlayHandle(100300), 1);
    EXPECT_EQ(a->playHandle, 0);
    EXPECT_EQ(a->channelId, QString());
    EXPECT_EQ(registry->liveHandleInfo(100300), nullptr);

    registry->addMainStreamHandle(7);
    registry->addMainStreamHandle(7);
    EXPECT_TRUE(registry->removeMainStreamHandle(7));
    EXPECT_TRUE(registry->hasMainStream());
    auto* item = new ReconnectItem;
    registry->addReconnectItem(item);
    registry->addReconnectItem(nullptr);
    EXPECT_EQ(registry->getReconnectQueue().size(), 1);
    registry->removeReconnectItem(item);
    EXPECT_TRUE(registry->getReconnectQueue().isEmpty());
}

TEST_F(PlayWndManagerTest, NamedObjects) {
    QObject first, second;
    registerObject(QString(), &first);
    EXPECT_EQ(findObject(QString()), nullptr);
    registerObject(QStringLiteral("Display"), nullptr);
    EXPECT_EQ(findObject(QStringLiteral("Display")), nullptr);
    registerObject(QStringLiteral("Display"), &first);
    registerObject(QStringLiteral("Display"), &second);
    EXPECT_EQ(findObject(QStringLiteral("Display")), &second);
    {
        QObject gone;
        registerObject(QStringLiteral("Gone"), &gone);
    }
    EXPECT_EQ(findObject(QStringLiteral("Gone")), nullptr);
}

// The record's resets: the live part, the playback part, and what a copy carries.
TEST_F(PlayWndManagerTest, RecordResetsAndCopies) {
    CPlayWndInfo info(3);
    EXPECT_EQ(info.fluency, -1);
    EXPECT_EQ(info.speed, 100);
    EXPECT_EQ(info.brightness, 64);
    info.setColor(64, 64, 64, 64);
    EXPECT_EQ(info.colorChanged, 0);
    info.setColor(64, 70, 64, 64);
    EXPECT_EQ(info.colorChanged, 1);
    info.window = reinterpret_cast<HWND>(0x31);
    info.channelId = QStringLiteral("c");
    info.playHandle = 300700;
    info.sound = 1;
    info.recording = 1;
    info.pbs.kind = 2;
    info.pbs.addRange(
        {QDateTime(QDate(2026, 1, 1), QTime(1, 0)), QDateTime(QDate(2026, 1, 1), QTime(2, 0))});
    info.resetPlayback();
    EXPECT_EQ(info.fluency, 1);
    EXPECT_EQ(info.sound, 0);
    EXPECT_EQ(info.recording, 0);
    EXPECT_EQ(info.pbs.kind, 0);
    EXPECT_EQ(info.playHandle, 300700);
    EXPECT_EQ(info.channelId, QStringLiteral("c"));

    CPlayWndInfo copy(0);
    copy.copyFrom(info);
    EXPECT_EQ(copy.index, 3);
    EXPECT_EQ(copy.window, info.window);
    EXPECT_EQ(copy.playHandle, 300700);
    EXPECT_EQ(copy.pbs.ranges, info.pbs.ranges);
    EXPECT_EQ(copy.contrast, 70);

    info.reset();
    EXPECT_EQ(info.playHandle, 0);
    EXPECT_TRUE(info.channelId.isEmpty());
    EXPECT_TRUE(info.pbs.ranges.isEmpty());
    EXPECT_EQ(info.window, reinterpret_cast<HWND>(0x31));
    EXPECT_EQ(info.index, 3);
    EXPECT_EQ(info.contrast, 70) << "colours stay";
}

QDateTime at(int hour, int minute = 0) {
    return QDateTime(QDate(2026, 3, 2), QTime(hour, minute));
}

// Ranges stay ordered by begin, then end; equal ones keep their order; the cursor walks them.
TEST_F(PlayWndManagerTest, PlaybackRangesKeepTheirOrder) {
    PlaybackFileList list;
    list.addRange({at(5), at(6)});
    list.addRange({at(1), at(3)});
    list.addRange({at(1), at(2)});
    list.addRange({at(5), at(6)});
    EXPECT_EQ(list.ranges,
              (QList<TimeRange>{{at(1), at(2)}, {at(1), at(3)}, {at(5), at(6)}, {at(5), at(6)}}));
    list.setCurrent({at(1), at(3)});
    EXPECT_EQ(list.current, 1);
    EXPECT_EQ(list.next(), TimeRange(at(5), at(6)));
    EXPECT_FALSE(list.isLast());
    list.next();
    EXPECT_TRUE(list.isLast());
    list.setCurrent({at(7), at(8)});
    EXPECT_EQ(list.current, -1);
    list.timePos = at(4);
    list.latitude = 30.5;
    list.clear();
    EXPECT_TRUE(list.ranges.isEmpty());
    EXPECT_EQ(list.current, 0);
    EXPECT_FALSE(list.timePos.isValid());
    EXPECT_EQ(list.latitude, 0);
}

// checkTimeInset is strict at both ends and finds the first range in list order.
TEST_F(PlayWndManagerTest, CheckTimeInsetIsStrict) {
    const QList<TimeRange> ranges{{at(1), at(3)}, {at(2), at(5)}, {at(8), at(9)}};
    struct Row {
        QDateTime time;
        bool inside;
        TimeRange found;
    };
    const Row kRows[] = {
        {at(1), false, {}},
        {at(1, 1), true, {at(1), at(3)}},
        {at(2, 30), true, {at(1), at(3)}},
        {at(3), true, {at(2), at(5)}},
        {at(5), false, {}},
        {at(8), false, {}},
        {at(9), false, {}},
        {at(0), false, {}},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.time.toString().toStdString());
        TimeRange found;
        EXPECT_EQ(checkTimeInset(row.time, ranges, &found), row.inside);
        EXPECT_EQ(found, row.found);
    }
    EXPECT_FALSE(checkTimeInset(at(2), {}, nullptr));
}

// The reconnect countdown shows 6 to 1 and "reconnectting", then ends (no controller to reopen
// with here); a second start while it runs and a record of another open type do nothing.
TEST_F(PlayWndManagerTest, ReconnectCountdownTexts) {
    DisplayLog display;
    registerWindowNotices(&display);
    CPlayWndManager* registry = CPlayWndManager::instance();
    registry->intervals.reconnectTickMs = 5;
    CPlayWndInfo* alarm = registry->getAlarmWndInfo(window(0x41));
    alarm->channelId = QStringLiteral("c");
    alarm->openType = 3;
    alarm->startReconnect();
    EXPECT_FALSE(alarm->reconnectTimerRunning());

    CPlayWndInfo* info = registry->getWndInfo(window(0x42));
    info->channelId = QStringLiteral("c");
    info->openType = 1;
    info->startReconnect();
    EXPECT_EQ(info->state, CPlayWndInfo::ReconnectCountdown);
    EXPECT_EQ(info->reconnectCount, 7);
    info->startReconnect();
    EXPECT_EQ(info->reconnectCount, 7);
    ASSERT_TRUE(QtWaitUntil([&] { return !info->reconnectTimerRunning(); }));
    QStringList expected;
    for (int second = 6; second >= 1; --second) {
        expected << CInitLanguage::instance()
                        ->getString(QStringLiteral("reconnect after %1 second"))
                        .arg(second);
    }
    expected << CInitLanguage::instance()->getString(QStringLiteral("reconnectting"));
    EXPECT_EQ(display.of(window(0x42)), expected);
    EXPECT_EQ(info->reconnectCount, 0);
}

// The countdown shows the moment it starts, not a tick later, and under the reason the stream
// ended for, so that the two show together; without a reason, the countdown alone.
TEST_F(PlayWndManagerTest, CountdownShowsAtOnceUnderItsReason) {
    struct Row {
        const char* reason;
        const char* shown;  // before the countdown's line
    } rows[] = {{"Media server lost", "Media server lost\n"}, {"", ""}};
    DisplayLog display;
    registerWindowNotices(&display);
    CPlayWndManager* registry = CPlayWndManager::instance();
    registry->intervals.reconnectTickMs = 600000;  // no tick while the test looks
    const QString first =
        CInitLanguage::instance()->getString(QStringLiteral("reconnect after %1 second")).arg(6);
    int handle = 0x51;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        CPlayWndInfo* info = registry->getWndInfo(window(handle));
        info->channelId = QStringLiteral("c");
        info->openType = 1;
        info->endReason = QLatin1String(row.reason);
        info->startReconnect();
        EXPECT_EQ(display.of(window(handle)), QStringList{QLatin1String(row.shown) + first});
        info->reset();  // the countdown ends
        ++handle;
    }
}

// Windows whose server went at once reopen spread over the countdown's last step: a window's
// share is the same each time and within the spread, 64 wall windows (handles in steps, as a
// window system hands them out) fall across the spread rather than into one slice of it, and of
// two countdowns started together the window with the larger share reopens first.
TEST_F(PlayWndManagerTest, ReopensAreSpreadByWindow) {
    constexpr int kSpreadMs = 1000;
    constexpr int kSlices = 10;
    int perSlice[kSlices] = {};
    for (quintptr i = 0; i < 64; ++i) {
        const HWND w = window(0x3a00005 + 4 * i);
        const int offset = CPlayWndInfo::reopenOffsetMs(w, kSpreadMs);
        ASSERT_GE(offset, 0);
        ASSERT_LT(offset, kSpreadMs);
        EXPECT_EQ(CPlayWndInfo::reopenOffsetMs(w, kSpreadMs), offset);
        ++perSlice[offset * kSlices / kSpreadMs];
    }
    EXPECT_LE(*std::max_element(std::begin(perSlice), std::end(perSlice)), 12);
    EXPECT_EQ(CPlayWndInfo::reopenOffsetMs(window(0x42), 0), 0);

    struct Owner : ILiveWindowOwner {
        void reopenWindow(HWND w, const QString&, int, int) override { reopened << w; }
        void reopenOffline(const QString&) override {}
        void windowDestroyed(HWND) override {}
        QList<HWND> reopened;
    } owner;
    // The owner is this test's while it runs, whatever ends it.
    struct Registered {
        ILiveWindowOwner* const previous = CPlayWndManager::liveOwner();
        explicit Registered(ILiveWindowOwner* owner) { CPlayWndManager::setLiveOwner(owner); }
        ~Registered() { CPlayWndManager::setLiveOwner(previous); }
    } registered(&owner);
    CPlayWndManager* registry = CPlayWndManager::instance();
    registry->intervals.reconnectTickMs = 200;
    registry->intervals.reconnectSpreadMs = 200;
    // Two windows whose shares lie far apart; the one with the smaller share starts first.
    HWND early = nullptr;
    HWND late = nullptr;
    for (quintptr n = 1; !early || !late; ++n) {
        const int offset = CPlayWndInfo::reopenOffsetMs(window(n), 200);
        if (offset >= 160 && !early) {
            early = window(n);
        } else if (offset < 40 && !late) {
            late = window(n);
        }
    }
    for (HWND w : {late, early}) {
        CPlayWndInfo* info = registry->getWndInfo(w);
        info->channelId = QStringLiteral("c");
        info->openType = 1;
        info->startReconnect();
    }
    ASSERT_TRUE(QtWaitUntil([&] { return owner.reopened.size() == 2; }));
    EXPECT_EQ(owner.reopened, (QList<HWND>{early, late}));
}

// The offline wait: the text at the first tick; once the window was reopened (state 1), the
// next tick clears the text (the window plays again), stops and gives the queue's item back.
TEST_F(PlayWndManagerTest, OfflineWaitEndsOnceReopened) {
    DisplayLog display;
    registerWindowNotices(&display);
    CPlayWndManager* registry = CPlayWndManager::instance();
    registry->intervals.offlineTickMs = 5;
    CPlayWndInfo* info = registry->getWndInfo(window(0x51));
    auto* item = new ReconnectItem{window(0x51), QStringLiteral("c"), 1, 1};
    registry->addReconnectItem(item);
    info->disconnectWith(item);
    EXPECT_EQ(info->state, CPlayWndInfo::OfflineWait);
    const QString waiting =
        CInitLanguage::instance()->getString(QStringLiteral("Device offline, waiting start up"));
    ASSERT_TRUE(QtWaitUntil([&] { return display.of(window(0x51)).contains(waiting); }));
    EXPECT_TRUE(info->offlineTimerRunning());
    info->state = CPlayWndInfo::Requested;
    ASSERT_TRUE(QtWaitUntil([&] { return !info->offlineTimerRunning(); }));
    EXPECT_EQ(display.of(window(0x51)).last(), QString());
    EXPECT_TRUE(registry->getReconnectQueue().isEmpty());
    EXPECT_EQ(info->reconnectItem, nullptr);
}

// Playbacks and downloads in the registry: a record under two handles keeps its window until
// the last one goes; a download's record is deleted with it; an unknown state only complains.
TEST_F(PlayWndManagerTest, PlaybackMaps) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    CPlayWndInfo* info = registry->getPlaybackWndInfo(window(0x61));
    info->sound = 1;
    registry->addPlaybackHandle(300701, QStringLiteral("c1"), info);
    registry->addPlaybackHandle(300702, QStringLiteral("c1"), info);
    EXPECT_EQ(registry->playbackWindow(300701), window(0x61));
    EXPECT_EQ(registry->playbackState(300702), &info->pbs);
    EXPECT_EQ(info->pbs.handle, 300702);
    registry->removePlaybackMap(300701);
    EXPECT_EQ(info->sound, 0) << "playback part reset";
    EXPECT_EQ(info->channelId, QStringLiteral("c1"));
    registry->removePlaybackMap(300702);
    EXPECT_TRUE(info->channelId.isEmpty()) << "full reset";
    EXPECT_EQ(registry->playbackHandleInfo(300702), nullptr);

    auto* download = new PlaybackFileList;
    download->state = 3;
    registry->addDownloadHandle(300703, QStringLiteral("c2"), download);
    EXPECT_EQ(registry->playbackState(300703), download);
    registry->removePlaybackMap(300703);
    EXPECT_EQ(registry->playbackState(300703), nullptr);

    auto* odd = new PlaybackFileList;
    odd->state = 1;
    registry->addDownloadHandle(300704, QStringLiteral("c3"), odd);
    registry->removePlaybackMap(300704);
    EXPECT_EQ(registry->playbackState(300704), odd) << "only PlayBackStatusError!";
    odd->state = 4;
    registry->removePlaybackMap(QStringLiteral("c3"));
    EXPECT_EQ(registry->playbackState(300704), nullptr);

    CPlayWndInfo* second = registry->getPlaybackWndInfo(window(0x62));
    registry->addPlaybackHandle(300705, QStringLiteral("c4"), second);
    registry->removePlaybackMap(QStringLiteral("c4"));
    EXPECT_EQ(registry->playbackHandleInfo(300705), nullptr);
    EXPECT_EQ(second->playHandle, 0);
}

// A destroyed render window takes its records and registry entries with it: a new window that
// gets the same id starts clean.
TEST_F(PlayWndManagerTest, DestroyedWindowIsForgotten) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    auto native = std::make_unique<QWindow>();
    native->create();
    const HWND handle = reinterpret_cast<HWND>(native->winId());
    ASSERT_NE(handle, nullptr);
    CPlayWndInfo* info = registry->getWndInfo(handle);
    info->openType = 1;
    registry->incOpenCount();  // as an open counts its session
    registry->addMainStreamHandle(100310);
    registry->addPlayHandle(100310, QStringLiteral("c"), info);
    registry->getPlaybackWndInfo(handle);
    registry->addReconnectItem(new ReconnectItem{handle, QStringLiteral("c"), 1, 1});
    registry->activeWindow = handle;
    native.reset();
    EXPECT_EQ(registry->liveHandleInfo(100310), nullptr);
    EXPECT_EQ(registry->getOpenCount(), 0) << "the session goes from the counters";
    EXPECT_FALSE(registry->hasMainStream());
    EXPECT_FALSE(registry->liveWindows().contains(handle));
    EXPECT_FALSE(registry->playbackWindows().contains(handle));
    EXPECT_TRUE(registry->getReconnectQueue().isEmpty());
    EXPECT_EQ(registry->activeWindow, nullptr);
    CPlayWndInfo* fresh = registry->getWndInfo(handle);
    EXPECT_EQ(fresh->openType, 0);
    EXPECT_EQ(fresh->playHandle, 0);
}

// A record's number is never handed out twice, also after a destroyed window's record went.
TEST_F(PlayWndManagerTest, RecordNumbersAreNotReusedAfterAWindowWent) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    auto first = std::make_unique<QWindow>();
    first->create();
    const HWND gone = reinterpret_cast<HWND>(first->winId());
    EXPECT_EQ(registry->getWndInfo(gone)->index, 0);
    EXPECT_EQ(registry->getWndInfo(window(0x71))->index, 1);
    EXPECT_EQ(registry->getAlarmWndInfo(gone)->index, 0);
    first.reset();
    ASSERT_EQ(registry->findWndInfo(gone), nullptr);
    EXPECT_EQ(registry->getWndInfo(window(0x72))->index, 2);
    EXPECT_EQ(registry->getAlarmWndInfo(window(0x72))->index, 1);
    EXPECT_EQ(registry->findWndInfo(window(0x73)), nullptr) << "found, never made";
    EXPECT_FALSE(registry->liveWindows().contains(window(0x73)));
}

// A moved playback whose new time lies outside its ranges is not restarted: two log lines, and
// its handle is unregistered; a handle the registry does not know only logs.
TEST_F(PlayWndManagerTest, PlaybackRestartOutsideTheRangesUnregisters) {
    CClient* client = CClient::instance();
    CClientPrivate* d = client->findChild<CClientPrivate*>();
    ASSERT_NE(d, nullptr);
    CPlayWndManager* registry = CPlayWndManager::instance();
    CPlayWndInfo* info = registry->getPlaybackWndInfo(window(0x81));
    info->pbs.addRange({at(1), at(2)});
    info->pbs.restartTime = at(2);
    info->restartPending = 1;
    registry->addPlaybackHandle(300800, QStringLiteral("c"), info);
    d->onPlayBackClosed(300800);
    EXPECT_EQ(registry->playbackHandleInfo(300800), nullptr);
    EXPECT_EQ(info->playHandle, 0);
    EXPECT_EQ(info->restartPending, 0);
    const QByteArray log = readApp(QStringLiteral("ClientLog.txt"));
    EXPECT_TRUE(log.contains("onPlaybackClosed(), pWndInfo->m_bReconnect =  1"));
    EXPECT_TRUE(log.contains("onPlaybackClosed(), checkTimeInset() = false"));
    d->onPlayBackClosed(300801);
    EXPECT_TRUE(
        readApp(QStringLiteral("ClientLog.txt")).contains("NULL == pWndInfo, nHandle = 300801"));
    CClient::release();
}

}  // namespace
