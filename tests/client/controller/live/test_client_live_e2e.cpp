// Live video through the controller against the real SDK and the simulated platform: what an
// open shows over the window and in it, closing, two windows on a channel, the other stream,
// the reconnect countdown after a refused SETUP, a dropped media connection, a device going
// offline and coming back, and the open limit while a main stream is shown.
#include "sdk/core/bus/Clock.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/controller/LiveFixture.h"

namespace {

using livewindow::Window;
using sendral::test::QtWaitUntil;

class ClientLiveE2eTest : public LiveFixture {};

// An open shows the three progress texts, then clears them and reports the open; the clip's
// pictures reach the window; the record, the channel and the counters follow.
TEST_F(ClientLiveE2eTest, OpenShowsProgressThenPicturesAndCloseTearsDown) {
    CClient* client = loggedIn();
    Window first(201), second(202);
    ASSERT_TRUE(openAndPlay(client, first, QStringLiteral("car-1-1")));
    EXPECT_EQ(m_display.of(first.handle),
              (QStringList{ui("Request channel"), ui("Request Rtsp"), ui("Waiting data"), QString(),
                           QStringLiteral("<opened>")}));
    livewindow::ExpectBars(first.sink.Last(), "first window");
    CPlayWndManager* registry = CPlayWndManager::instance();
    CPlayWndInfo* info = record(first);
    EXPECT_EQ(info->state, CPlayWndInfo::Requested);
    EXPECT_EQ(info->playing, 1);
    EXPECT_EQ(info->channelId, QStringLiteral("car-1-1"));
    CChannel* channel = findChannel("car-1-1");
    EXPECT_EQ(info->videoParams, &channel->videoParams());
    EXPECT_EQ(registry->getOpenCount(), 1);
    EXPECT_TRUE(registry->hasMainStream());

    // Reopening the same channel in the same window without a reason does nothing.
    const int handle = info->playHandle;
    client->onOpenVideo(first.handle, QStringLiteral("car-1-1"), 1, 1, QString());
    EXPECT_EQ(info->playHandle, handle);

    ASSERT_TRUE(openAndPlay(client, second, QStringLiteral("car-1-1")));
    EXPECT_EQ(channel->playHandles().size(), 2);
    EXPECT_EQ(client->onCloseVideo(first.handle), 1);
    EXPECT_EQ(info->state, CPlayWndInfo::Idle);
    EXPECT_EQ(info->playHandle, 0);
    ASSERT_TRUE(second.More(10)) << "the other window keeps playing";
    EXPECT_EQ(rtspCount("TEARDOWN"), 0);
    EXPECT_EQ(registry->getOpenCount(), 1);

    EXPECT_EQ(client->onCloseVideo(second.handle), 1);
    EXPECT_TRUE(QtWaitUntil([&] { return rtspCount("TEARDOWN") == 1; }));
    EXPECT_EQ(registry->getOpenCount(), 0);
    EXPECT_FALSE(registry->hasMainStream());
    EXPECT_TRUE(channel->playHandles().isEmpty());
    EXPECT_EQ(channel->videoParams().stream, 0);
}

// The sub stream asked for in a live window while the main stream plays closes the channel in
// every window first; a single-node device opens its channel 0; a device with several
// channels opens nothing.
TEST_F(ClientLiveE2eTest, OtherStreamClosesTheChannelEverywhereFirst) {
    CClient* client = loggedIn();
    Window main(211), sub(212), single(213);
    ASSERT_TRUE(openAndPlay(client, main, QStringLiteral("car-1-2")));
    client->onOpenVideo(sub.handle, QStringLiteral("car-1-2"), 0, 1, QString());
    EXPECT_EQ(record(main)->state, CPlayWndInfo::Idle);
    EXPECT_EQ(record(main)->playHandle, 0);
    CChannel* channel = findChannel("car-1-2");
    EXPECT_EQ(channel->playHandles().values(), QList<HWND>{sub.handle});
    EXPECT_EQ(channel->videoParams().stream, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return m_display.of(sub.handle).contains("<opened>"); }));
    EXPECT_FALSE(CPlayWndManager::instance()->hasMainStream());

    client->onOpenVideo(single.handle, QStringLiteral("car-1"), 1, 1, QString());
    EXPECT_EQ(record(single)->playHandle, 0) << "a device of several channels";
    ASSERT_TRUE(openAndPlay(client, single, QStringLiteral("ipc-1")));
    EXPECT_EQ(record(single)->channelId, QStringLiteral("ipc-1-1"));
}

// How an open's first request fails.
enum class OpenFailure {
    RefusedSetup,       // the media server refuses the SETUP
    UnansweredRequest,  // the CMS never answers the video request: it ends at its deadline
};
struct FailedOpenCase {
    const char* name;
    OpenFailure failure;
    int setups;            // SETUPs the media server saw once the reopen was asked
    size_t videoRequests;  // video requests the CMS saw by then
};

class FailedOpenTest : public ClientLiveE2eTest,
                       public testing::WithParamInterface<FailedOpenCase> {};

// An open whose first request fails shows the refusal's text, counts down 6 to 1 under it and
// "reconnectting", and the reopen (answered this time) plays; the failed open is not counted.
TEST_P(FailedOpenTest, CountsDownAndReopens) {
    const FailedOpenCase c = GetParam();
    struct Restore {
        const SdkTimeouts saved = Timeouts();
        ~Restore() { Timeouts() = saved; }
    } restore;
    CClient* client = loggedIn();
    Window window(221);
    if (c.failure == OpenFailure::RefusedSetup) {
        m_media.RefuseSetups(1);
    } else {
        Timeouts().cmsMediaAnswerMs = 300;
        m_platform->Cms().DelayAnswers(CYQOP_cuRequestVideo, CSimServer::kHoldForever);
    }
    client->onOpenVideo(window.handle, QStringLiteral("car-1-1"), 1, 1, QString());
    ASSERT_TRUE(QtWaitUntil([&] { return m_display.of(window.handle).contains("<opened>"); }));
    ASSERT_TRUE(window.More(3));
    const QStringList texts = m_display.of(window.handle);
    const QString refused = ui("Tip.VIDEO_Rtsp_Ack_Failed.");
    const int failed = texts.indexOf(refused);
    ASSERT_GE(failed, 0) << texts.join(" | ").toStdString();
    QStringList countdown;
    for (int second = 6; second >= 1; --second) {
        countdown << refused + "\n" + ui("reconnect after %1 second").arg(second);
    }
    countdown << refused + "\n" + ui("reconnectting");
    EXPECT_EQ(texts.mid(failed + 1, countdown.size()), countdown);
    EXPECT_EQ(texts.mid(failed + 1 + countdown.size()).last(), QStringLiteral("<opened>"));
    EXPECT_EQ(record(window)->state, CPlayWndInfo::Requested);
    EXPECT_EQ(rtspCount("SETUP"), c.setups);
    EXPECT_EQ(m_platform->Cms().VideoSessions().size(), c.videoRequests) << "the reopen asked";
    EXPECT_EQ(CPlayWndManager::instance()->getOpenCount(), 1) << "the failed open is not counted";
}

INSTANTIATE_TEST_SUITE_P(
    FirstRequest, FailedOpenTest,
    testing::Values(FailedOpenCase{"RefusedSetup", OpenFailure::RefusedSetup, 2, 2},
                    FailedOpenCase{"UnansweredRequest", OpenFailure::UnansweredRequest, 1, 2}),
    [](const testing::TestParamInfo<FailedOpenCase>& info) { return info.param.name; });

// A dropped media connection shows the server-link text over the window and closes its session;
// the window counts down and opens the channel again, and plays.
TEST_F(ClientLiveE2eTest, DroppedMediaConnectionShowsItsTextAndReopens) {
    CClient* client = loggedIn();
    Window window(231);
    ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("van-1-1")));
    const int first = record(window)->playHandle;
    m_media.DropConnections();
    ASSERT_TRUE(QtWaitUntil([&] {
        return m_display.of(window.handle).count(QStringLiteral("<opened>")) == 2;
    })) << m_display.of(window.handle).join(" | ").toStdString();
    const QStringList texts = m_display.of(window.handle);
    const int lost = texts.indexOf(ui("Tip.Mts disconnect."));
    ASSERT_GE(lost, 0) << texts.join(" | ").toStdString();
    EXPECT_EQ(texts.value(lost + 1),
              ui("Tip.Mts disconnect.") + "\n" + ui("reconnect after %1 second").arg(6))
        << "the countdown shows at once, under the reason: " << texts.join(" | ").toStdString();
    EXPECT_EQ(texts.mid(lost + 1, 7).last(), ui("Tip.Mts disconnect.") + "\n" + ui("reconnectting"))
        << texts.join(" | ").toStdString();
    EXPECT_NE(record(window)->playHandle, first);
    EXPECT_EQ(record(window)->channelId, QStringLiteral("van-1-1"));
    EXPECT_TRUE(window.More(3));
    EXPECT_EQ(findChannel("van-1-1")->playHandles().size(), 1);
    EXPECT_EQ(CPlayWndManager::instance()->getOpenCount(), 1);
}

// The device goes offline: both windows of its channel close and wait with the offline text;
// it comes back: both reopen, the one queued last first, and play again.
TEST_F(ClientLiveE2eTest, OfflineDeviceWaitsAndReopensLastQueuedFirst) {
    CClient* client = loggedIn();
    Window first(241), second(242);
    ASSERT_TRUE(openAndPlay(client, first, QStringLiteral("car-1-1")));
    ASSERT_TRUE(openAndPlay(client, second, QStringLiteral("car-1-1")));
    CPlayWndManager* registry = CPlayWndManager::instance();
    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("car-1", 0), 1);
    const QString waiting = ui("Device offline, waiting start up");
    ASSERT_TRUE(QtWaitUntil([&] {
        return m_display.of(first.handle).contains(waiting) &&
               m_display.of(second.handle).contains(waiting);
    }));
    EXPECT_EQ(record(first)->state, CPlayWndInfo::OfflineWait);
    EXPECT_EQ(record(second)->state, CPlayWndInfo::OfflineWait);
    ASSERT_EQ(registry->getReconnectQueue().size(), 2);
    EXPECT_EQ(registry->getReconnectQueue().at(0)->window, first.handle);
    EXPECT_TRUE(findChannel("car-1-1")->playHandles().isEmpty());
    EXPECT_EQ(registry->getOpenCount(), 0);

    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("car-1", 1), 1);
    ASSERT_TRUE(QtWaitUntil([&] {
        return m_display.of(first.handle).count("<opened>") == 2 &&
               m_display.of(second.handle).count("<opened>") == 2 &&
               registry->getReconnectQueue().isEmpty();
    }));
    EXPECT_LT(record(second)->playHandle, record(first)->playHandle) << "last queued first";
    EXPECT_TRUE(first.More(3));
    EXPECT_TRUE(second.More(3));
    EXPECT_EQ(registry->getOpenCount(), 2);
    // The reopen ends the offline wait: its text goes, nothing is written over the video.
    ASSERT_TRUE(QtWaitUntil([&] {
        return !record(first)->offlineTimerRunning() && !record(second)->offlineTimerRunning();
    }));
    for (const Window* window : {&first, &second}) {
        const QStringList texts = m_display.of(window->handle);
        EXPECT_FALSE(texts.contains(ui("reconnectting")))
            << texts.join(QLatin1Char('|')).toStdString();
        const int lastWait = texts.lastIndexOf(waiting);
        EXPECT_TRUE(texts.mid(lastWait + 1).contains(QString()))
            << "the offline text is cleared: " << texts.join(QLatin1Char('|')).toStdString();
    }
}

// A zoom belongs to its video: after the window is closed and opens a new video, nothing is
// zoomed, and a new zoom maps into the whole picture as the first one did.
TEST_F(ClientLiveE2eTest, ZoomEndsWithItsVideo) {
    CClient* client = loggedIn();
    Window window(261);
    ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("car-1-1")));
    client->selectedRangeVideo(window.handle, QPoint(10, 20), QPoint(109, 119), 200, 200);
    const QRect zoomed = record(window)->region;
    ASSERT_FALSE(zoomed.isNull());
    EXPECT_LT(zoomed.width(), 8192);
    client->onCloseVideo(window.handle);
    ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("car-1-2")));
    EXPECT_TRUE(record(window)->region.isNull()) << "the new video is not zoomed";
    client->selectedRangeVideo(window.handle, QPoint(10, 20), QPoint(109, 119), 200, 200);
    EXPECT_EQ(record(window)->region, zoomed);
}

// With a main stream shown and 32 sessions counted, a 33rd open only shows the notice; without
// a main stream the count does not limit.
TEST_F(ClientLiveE2eTest, ThirtyTwoChannelsWhileAMainStreamIsShown) {
    CClient* client = loggedIn();
    CPlayWndManager* registry = CPlayWndManager::instance();
    registry->addMainStreamHandle(1);
    for (int i = 0; i < 32; ++i) {
        registry->incOpenCount();
    }
    Window window(251);
    const size_t videos = m_platform->Cms().VideoSessions().size();
    client->onOpenVideo(window.handle, QStringLiteral("car-1-1"), 0, 1, QString());
    EXPECT_EQ(m_notices,
              QStringList{ui("It max can open 32 channels if some channel use main stream")});
    EXPECT_EQ(record(window)->playHandle, 0);
    EXPECT_EQ(m_platform->Cms().VideoSessions().size(), videos);

    registry->clearMainStreamHandles();
    ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("car-1-1")));
    EXPECT_EQ(registry->getOpenCount(), 33);
    EXPECT_EQ(m_notices.size(), 1);
}

// The wall's windows by index: an open there clears the window's text, a close by index ends it.
TEST_F(ClientLiveE2eTest, OpenAndCloseByWallIndex) {
    CClient* client = loggedIn();
    Window window(261);
    WallStub wall;
    wall.windows = {nullptr, window.handle};
    registerObject(QStringLiteral("MonitorWnd"), &wall, &wall);
    CPlayWndManager* registry = CPlayWndManager::instance();
    EXPECT_EQ(registry->getWndInfoByIndex(0), nullptr);
    EXPECT_EQ(registry->getWndInfoByIndex(5), nullptr);
    EXPECT_EQ(registry->getWndInfoByIndex(1), record(window));
    client->openVideoByIndex(0, QStringLiteral("car-1-1"), 1, 1);
    EXPECT_TRUE(wall.messages.isEmpty()) << "no window at index 0";
    client->openVideoByIndex(1, QStringLiteral("car-1-1"), 1, 1);
    ASSERT_EQ(wall.messages.size(), 1);
    EXPECT_EQ(wall.messages.at(0), qMakePair(static_cast<void*>(window.handle), QString()));
    ASSERT_TRUE(QtWaitUntil([&] { return m_display.of(window.handle).contains("<opened>"); }));
    ASSERT_TRUE(window.More(2));
    client->closeVideoByIndex(1);
    EXPECT_EQ(record(window)->playHandle, 0);
    EXPECT_TRUE(QtWaitUntil([&] { return rtspCount("TEARDOWN") == 1; }));
}

// Every stream exception kind shows its text over the channel's window and closes it; kind 5,
// the device gone offline under the stream, has one too.
TEST_F(ClientLiveE2eTest, StreamExceptionKindsShowTheirTextsAndClose) {
    CClient* client = loggedIn();
    CClientPrivate* receiver = client->findChild<CClientPrivate*>();
    ASSERT_NE(receiver, nullptr);
    struct Row {
        int kind;
        const char* key;
    };
    const Row kRows[] = {
        {0, "Tip.Mts disconnect."},         {1, "Tip.Camera [%s]'s Monitor right was canceled"},
        {2, "Tip.Device was removed"},      {3, "Tip.Monitor closed by server"},
        {4, "Device visitor disconnected"}, {5, "Tip.DeviceOffLine."}};
    int n = 0;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.kind);
        Window window(251 + n++);
        ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("van-1-1")));
        QString text = ui(row.key);
        text.replace(QStringLiteral("%s"), getDeviceChannelName(QStringLiteral("van-1-1")));
        ASSERT_FALSE(text.isEmpty());
        emit receiver->videoException(row.kind, QStringLiteral("van-1-1"));  // status message 3
        EXPECT_TRUE(m_display.of(window.handle).contains(text))
            << m_display.of(window.handle).join(" | ").toStdString();
        EXPECT_TRUE(QtWaitUntil([&] { return record(window)->playHandle == 0; }));
    }
}

// The text of every result code and whether the window reconnects after it; alarm windows and
// a running monitor plan show nothing.
// The close of a window's earlier session, heard after the window plays a new one, releases
// that earlier session alone: the session shown keeps its registration, its count and its record.
TEST_F(ClientLiveE2eTest, ALateCloseOfAnEarlierSessionLeavesTheCurrentOne) {
    CClient* client = loggedIn();
    Window window(203);
    ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("car-1-1")));
    CPlayWndManager* registry = CPlayWndManager::instance();
    CPlayWndInfo* info = record(window);
    const int current = info->playHandle;
    constexpr int kEarlier = 900002;
    registry->incOpenCount();
    registry->addPlayHandle(kEarlier, QStringLiteral("car-1-1"), info);
    info->playHandle = current;  // the window went on to its current session
    ASSERT_EQ(registry->getOpenCount(), 2);

    client->onVideoClosed(kEarlier);
    EXPECT_EQ(registry->getOpenCount(), 1);
    EXPECT_EQ(registry->liveHandleInfo(kEarlier), nullptr);
    EXPECT_EQ(registry->liveHandleInfo(current), info);
    EXPECT_EQ(info->playHandle, current);
    EXPECT_EQ(info->playing, 1);
    ASSERT_TRUE(window.More(10)) << "the window keeps playing";
}

TEST_F(ClientLiveE2eTest, ResultCodesShowTheirTextsAndReconnect) {
    CClient* client = loggedIn();
    CClientPrivate* receiver = client->findChild<CClientPrivate*>();
    ASSERT_NE(receiver, nullptr);
    CPlayWndManager* registry = CPlayWndManager::instance();
    registry->intervals.reconnectTickMs = 60000;  // the countdown is looked at, not run
    const HWND window = reinterpret_cast<HWND>(0x5100);
    CPlayWndInfo* info = registry->getWndInfo(window);
    constexpr int kHandle = 900001;
    auto registerSession = [&](int openType) {
        info->reset();
        info->openType = openType;
        info->state = CPlayWndInfo::Requested;
        registry->addPlayHandle(kHandle, QStringLiteral("car-1-1"), info);
    };
    struct Row {
        int code;
        QString text;
        bool reconnect;
    };
    const QString unknown = ui("Tip.Unkonw error num %1");
    const Row kRows[] = {
        {0, QString(), false},
        {1, QString(), false},
        {2, ui("Request channel"), false},
        {3, ui("Request Rtsp"), false},
        {4, ui("Waiting data"), false},
        {-101, ui("Tip.VIDEO_Rtsp_Ack_Failed."), true},
        {-106, ui("Tip.Mts disconnect."), true},
        {-113, ui("Tip.No right to monitor"), false},
        {-114, ui("Tip.DeviceOffLine."), true},
        {-115, ui("Tip.LoginDevice failed"), true},
        {-601, ui("No connect"), false},
        {-602, ui("Invalid server"), false},
        {-603, ui("No domain"), false},
        {-604, ui("No server bean"), false},
        {-605, ui("No MTS to use"), false},
        {-606, ui("Session delete"), false},
        {-701, ui("No DMS to use"), false},
        {-702, ui("Device grant changed"), false},
        {-703, ui("Grant failed"), false},
        {-705, ui("Reach system limit"), false},
        {-706, ui("Invalid device provider"), false},
        {-708, ui("No SS to use"), false},
        {-607, unknown.arg(-607), true},
        {-999, unknown.arg(-999), true},
    };
    QSignalSpy texts(client, &CClient::videoException);
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.code);
        registerSession(1);
        texts.clear();
        receiver->onOpenVideoResult(kHandle, row.code);
        ASSERT_EQ(texts.count(), 1);
        EXPECT_EQ(texts.at(0).at(1).toString(), row.text);
        EXPECT_EQ(info->reconnectTimerRunning(), row.reconnect);
        EXPECT_EQ(info->state,
                  row.reconnect ? CPlayWndInfo::ReconnectCountdown : CPlayWndInfo::Requested);
        registry->removePlayHandle(kHandle);
    }
    texts.clear();
    registerSession(3);
    receiver->onOpenVideoResult(kHandle, -101);
    EXPECT_EQ(texts.count(), 0) << "alarm window";
    registry->removePlayHandle(kHandle);
    registerSession(1);
    registry->runningPlanState = 1;
    receiver->onOpenVideoResult(kHandle, -101);
    EXPECT_EQ(texts.count(), 0) << "monitor plan running";
    registry->removePlayHandle(kHandle);
    registry->runningPlanState = 0;
}

// A recorder named by its plate: the id is GB18030 letters on the wire and in the organisation.
class PlateIdE2eTest : public LiveFixture {
protected:
    // "京A12345" in GB18030, and its first channel.
    static std::string plate() {
        return "\xbe\xa9"
               "A12345";
    }
    static QString plateId() {
        return QString::fromUtf8(
            "\xe4\xba\xac"
            "A12345");
    }
    void configureCms(SimCmsConfig& config) override {
        LiveFixture::configureCms(config);
        config.videoUrls[plate() + "$0"] = m_media.Url("/live/cam");
    }
    // The organisation of the live fixture, with the plate's recorder in South.
    std::string organisationText() const override {
        std::string text = LiveFixture::organisationText();
        const std::string south = "name=\"South\" type=\"1\">";
        const size_t at = text.find(south);
        if (at != std::string::npos) {
            text.insert(at + south.size(),
                        orgtext::device(plate(), "bus", 1, "9001:1,2$9002:1,2", {{1, "front"}}));
        }
        return text;
    }
};

// The device of a GB18030 id answers its status query, plays its channel by that id and follows
// the status notices the DMS sends for it.
TEST_F(PlateIdE2eTest, StatusQueryOpenAndNoticesByItsId) {
    CClient* client = loggedIn();
    ASSERT_NE(findDevice(plateId()), nullptr) << "the organisation holds the plate";
    EXPECT_TRUE(QtWaitUntil([&] { return client->getDeviceStatus(plateId()) == 1; }));
    Window window(291);
    ASSERT_TRUE(openAndPlay(client, window, plateId() + QStringLiteral("-1")));
    EXPECT_EQ(record(window)->channelId, plateId() + QStringLiteral("-1"));
    ASSERT_EQ(m_platform->Dms().PushDeviceStatus(plate(), 0), 1);
    EXPECT_TRUE(QtWaitUntil([&] { return findDevice(plateId())->state == 0; }));
    EXPECT_EQ(client->getDeviceStatus(plateId()), 0);
    EXPECT_TRUE(QtWaitUntil([&] { return record(window)->state == CPlayWndInfo::OfflineWait; }))
        << "the open window waits for its device";
}

}  // namespace
