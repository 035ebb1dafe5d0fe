// A window's play started again under a new id, against a media server that answers late: the
// move to the next range and a seek wait for the answer off the GUI thread, the window still
// shows what it showed before, a second seek replaces the waiting one, and a window closed
// before the answer gets no play.
#include "client/controller/playback/Playback.h"
#include "tests/client/controller/PlaybackFixture.h"
#include "tests/support/HeldAnswers.h"

namespace {

using livewindow::Window;
using sendral::test::QtWaitUntil;

class PlaybackRestartsTest : public PlaybackFixture {
protected:
    // The restart in the window waits for the media server, which holds SETUP number `setups`.
    bool restartWaits(CClient* client, const Window& window, int setups) {
        return QtWaitUntil([&] {
            return client->playback()->isStarting(window.handle) && rtspCount("SETUP") == setups;
        });
    }
    // The play the CMS handed out last.
    SimCmsPlayback lastPlay() const { return m_platform->Cms().Playbacks().back(); }
};

// Seeks while the media server holds the restart's SETUP: the GUI thread goes on at once, the
// second seek replaces the first without waiting for its answer, and once the server answers
// the window plays from the second seek's time alone, at normal speed.
TEST_F(PlaybackRestartsTest, ASecondSeekReplacesTheWaitingOne) {
    CClient* client = loggedIn();
    Window window(421);
    CPlayWndInfo* info = playingLong(client, window, 2);
    ASSERT_NE(info->playHandle, 0);
    client->playbackControl(window.handle, 1);
    ASSERT_EQ(info->pbs.speedLevel, 1);
    QSignalSpy failed(client, &CClient::playBackFiled);
    m_media.HoldSetups(true);
    client->setPlaybackPos(window.handle, at(kT0 + 600));
    ASSERT_TRUE(restartWaits(client, window, 2));
    client->setPlaybackPos(window.handle, at(kT0 + 1200));
    ASSERT_TRUE(restartWaits(client, window, 3)) << "the second starts without the first's answer";
    m_media.HoldSetups(false);
    ASSERT_TRUE(QtWaitUntil([&] { return !client->playback()->isStarting(window.handle); }));

    ASSERT_EQ(m_platform->Cms().Playbacks().size(), 3u);
    EXPECT_EQ(lastPlay().begin, kT0 + 1200);
    EXPECT_NE(info->playHandle, 0);
    EXPECT_EQ(runningOn(longChannel()), info->playHandle);
    EXPECT_EQ(info->pbs.ranges, QList<TimeRange>{longSpan()}) << "the ranges carried over";
    EXPECT_EQ(info->pbs.speedLevel, 0);
    EXPECT_EQ(info->index, 2);
    // The replaced restart's play is stopped when its late answer comes.
    EXPECT_TRUE(QtWaitUntil([&] { return rtspCount("TEARDOWN") >= 2; }));
    EXPECT_TRUE(failed.isEmpty());
}

// A window closed after a seek gets no play, whether its restart waits for the media server or
// the old play has not closed yet.
TEST_F(PlaybackRestartsTest, AWindowClosedBeforeItsRestartGetsNoPlay) {
    enum class Close { WhileTheStartWaits, BeforeTheOldPlayCloses };
    struct Case {
        const char* name;
        Close when;
    };
    const Case cases[] = {
        {"closed while the restart waits", Close::WhileTheStartWaits},
        {"closed before the old play closes", Close::BeforeTheOldPlayCloses},
    };
    CClient* client = loggedIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(422);
        CPlayWndInfo* info = playingLong(client, window, 3);
        const int old = info->playHandle;
        const size_t plays = m_platform->Cms().Playbacks().size();
        const int setups = rtspCount("SETUP");
        QSignalSpy failed(client, &CClient::playBackFiled);
        m_media.HoldSetups(true);
        client->setPlaybackPos(window.handle, at(kT0 + 600));
        if (c.when == Close::WhileTheStartWaits) {
            ASSERT_TRUE(restartWaits(client, window, setups + 1));
        }
        client->closePlayback(window.handle, false);
        ASSERT_TRUE(QtWaitUntil([&] {
            return CPlayWndManager::instance()->playbackHandleInfo(old) == nullptr;
        })) << "the old play has closed";
        m_media.HoldSetups(false);
        const size_t restarted = c.when == Close::WhileTheStartWaits ? 1 : 0;
        ASSERT_TRUE(QtWaitUntil([&] {
            return !client->playback()->isStarting(window.handle) &&
                   m_platform->Cms().Playbacks().size() == plays + restarted &&
                   runningOn(longChannel()) == 0;
        }));
        EXPECT_EQ(info->playHandle, 0);
        EXPECT_TRUE(info->channelId.isEmpty());
        EXPECT_TRUE(failed.isEmpty());
    }
}

// The second camera holds a short recording right before the long one.
using RangeChangeTest = ShortBeforeLong<PlaybackRestartsTest>;

// The first range ends while the media server holds the next range's SETUP: the GUI thread runs
// its events while the start waits, and once the server answers the next range plays in the
// window with its ranges. (A
// recording going on across it: PlayByFileIntoLongTest.)
TEST_F(RangeChangeTest, TheNextRangeStartsOffTheGuiThread) {
    CClient* client = loggedIn();
    Window window(423);
    CPlayWndInfo* info = playbackRecord(window, 4);
    const QList<TimeRange> ranges{{at(kShortBegin), at(kShortBegin + 4)},
                                  {at(kT0 + 10), at(kT0 + 3600)}};
    client->playbackByFile(window.handle, longChannel(), ranges, 0, kDeviceSource, 0);
    ASSERT_TRUE(startAnswered(client, window.handle));
    const int first = info->playHandle;
    ASSERT_NE(first, 0);
    m_media.HoldSetups(true);
    QSignalSpy cleared(client, &CClient::clearTimes);
    ASSERT_TRUE(restartWaits(client, window, 2));
    ASSERT_TRUE(sendral::test::PostedCallRuns());
    EXPECT_TRUE(client->playback()->isStarting(window.handle)) << "the SETUP is held";
    m_media.HoldSetups(false);
    ASSERT_TRUE(QtWaitUntil([&] { return !client->playback()->isStarting(window.handle); }));

    EXPECT_EQ(lastPlay().begin, kT0 + 10);
    EXPECT_NE(info->playHandle, 0);
    EXPECT_NE(info->playHandle, first);
    EXPECT_EQ(info->pbs.ranges, ranges);
    EXPECT_EQ(info->pbs.current, 1);
    EXPECT_EQ(info->index, 4);
    EXPECT_EQ(cleared.count(), 0) << "the time axis stays";
    EXPECT_EQ(runningOn(longChannel()), info->playHandle);
}

}  // namespace
