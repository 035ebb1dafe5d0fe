// The playback page's window controls as an operator uses them, with the controller on the real
// SDK against the simulated platform: play by time and the multi-channel play, seeking from the
// time panel, the play button's command, sound following the active window, the window menu,
// the region zoom with its outline and both downloads.
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSlider>

#include "client/controller/playback/PlaybackLogic.h"
#include "client/playback/TimeAxle.h"

#include "tests/client/playback/PlaybackPageFixture.h"

namespace {

using sendral::test::QtWaitUntil;

class PlaybackControlsE2eTest : public PlaybackPageFixture {
protected:
    // The RTSP PLAY requests the media server has received so far.
    std::vector<SimRtspRequest> plays() const {
        std::vector<SimRtspRequest> found;
        for (const SimRtspRequest& r : m_media.Requests()) {
            if (r.method == "PLAY") {
                found.push_back(r);
            }
        }
        return found;
    }
    static bool near(QRgb a, QColor b, int tolerance = 40) {
        return std::abs(qRed(a) - b.red()) < tolerance &&
               std::abs(qGreen(a) - b.green()) < tolerance &&
               std::abs(qBlue(a) - b.blue()) < tolerance;
    }
};

TEST_F(PlaybackControlsE2eTest, PlayByTimeIntoTheActiveWindow) {
    CPlayBackPanel* page = openPage();
    clickWindow(2);
    tickChannel(longChannel());
    chooseDeviceSource();
    setSpan(kT0 + 60, kT0 + 1200);
    QTest::mouseClick(form()->playByTimeButton, Qt::LeftButton);
    ASSERT_TRUE(waitPlaying(2));
    EXPECT_EQ(recordAt(2)->channelId, longChannel());
    EXPECT_EQ(wall()->GetActiveWndIndex(), 3) << "the next play goes to the next window";
    EXPECT_EQ(page->searchSource(), kDeviceSource);
    ASSERT_TRUE(waitVideo(2));
    const std::vector<SimCmsPlayback> started = m_platform->Cms().Playbacks();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(started[0].byTime);
    EXPECT_EQ(started[0].begin, kT0 + 60);
    // The time panel: the day's record bar of the channel and the span being played.
    CTimePanelItem* strip = page->timePanel()->rowStrip(2);
    EXPECT_EQ(strip->recordRanges(), (QList<TimeRange>{longSpan()}));
    EXPECT_TRUE(strip->highlightRanges().contains(TimeRange(at(kT0 + 60), at(kT0 + 1200))));
    ASSERT_TRUE(QtWaitUntil([&] { return strip->currentTime() >= at(kT0 + 60); }));
}

// A play by time paints on the window's bar what it finds recorded in the span (the parts of
// the records inside it), not the span: here three records of 10 s in all, in a span of hours.
TEST_F(PlaybackControlsE2eTest, PlayByTimePaintsOnlyTheRecordedSpans) {
    struct Case {
        const char* name;
        uint32_t begin;
        uint32_t end;
        QList<TimeRange> painted;
    };
    const auto span = [](uint32_t begin, uint32_t end) { return TimeRange(at(begin), at(end)); };
    const QDateTime midnight(at(kT0).date(), QTime(0, 0));
    const auto dayEnd = static_cast<uint32_t>(midnight.toSecsSinceEpoch() + 24 * 3600 - 1);
    const Case cases[] = {
        {"from the first record to the day's end",
         kT0,
         dayEnd,
         {span(kT0, kT0 + 4), span(kT0 + 4, kT0 + 6), span(kT0 + 6, kT0 + 10)}},
        {"a span inside the records",
         kT0 + 2,
         kT0 + 8,
         {span(kT0 + 2, kT0 + 4), span(kT0 + 4, kT0 + 6), span(kT0 + 6, kT0 + 8)}},
    };
    CPlayBackPanel* page = openPage();
    tickChannel(QStringLiteral("car-1-1"));
    chooseDeviceSource();
    int window = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickWindow(window);
        setSpan(c.begin, c.end);
        QTest::mouseClick(form()->playByTimeButton, Qt::LeftButton);
        ASSERT_TRUE(waitPlaying(window));
        EXPECT_EQ(page->timePanel()->rowStrip(window)->highlightRanges(), c.painted);
        ++window;
    }
}

TEST_F(PlaybackControlsE2eTest, MultiPlayFillsWindowsAndCommandsReachThemAll) {
    CPlayBackPanel* page = openPage();
    QTest::mouseClick(form()->MultyCheck, Qt::LeftButton);
    ASSERT_TRUE(CPlayWndManager::instance()->playbackMultiPlay);
    clickWindow(2);
    tickChannel(longChannel());
    tickChannel(QStringLiteral("van-1-1"));
    chooseDeviceSource();
    setSpan(kT0, kT0 + 3000);
    QTest::mouseClick(form()->playByTimeButton, Qt::LeftButton);
    ASSERT_TRUE(waitPlaying(0));
    ASSERT_TRUE(waitPlaying(1));
    EXPECT_EQ(recordAt(0)->channelId, longChannel());
    EXPECT_EQ(recordAt(1)->channelId, QStringLiteral("van-1-1"));
    EXPECT_EQ(recordAt(2)->playHandle, 0) << "windows from 0, whichever is active";
    EXPECT_TRUE(CPlayWndManager::instance()->playbackMultiPlayed);
    ASSERT_TRUE(waitVideo(0));
    ASSERT_TRUE(waitVideo(1));

    // Pause reaches both windows and shows on the bar; stop closes every window.
    clickWindow(0);
    QTest::mouseClick(bar()->pauseButton(), Qt::LeftButton);
    EXPECT_EQ(recordAt(0)->pbs.state, 2);
    EXPECT_EQ(recordAt(1)->pbs.state, 2);
    EXPECT_TRUE(bar()->isPaused());
    QTest::mouseClick(bar()->playButton(), Qt::LeftButton);
    EXPECT_EQ(recordAt(0)->pbs.state, 1);
    EXPECT_EQ(recordAt(1)->pbs.state, 1);
    EXPECT_FALSE(bar()->isPaused());
    QTest::mouseClick(bar()->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] {
        for (int i = 0; i < 4; ++i) {
            if (recordAt(i)->playHandle != 0) {
                return false;
            }
        }
        return true;
    }));
    EXPECT_FALSE(CPlayWndManager::instance()->playbackMultiPlayed);
    EXPECT_EQ(runningOn(longChannel()), 0);
    EXPECT_EQ(runningOn(QStringLiteral("van-1-1")), 0);
    (void)page;
}

TEST_F(PlaybackControlsE2eTest, ClickingTheTimePanelInsideARangeRestartsThere) {
    CPlayBackPanel* page = openPage();
    playRows(longChannel(), {0});
    ASSERT_TRUE(waitPlaying(0));
    CTimePanel* panel = page->timePanel();
    CTimePanelItem* strip = panel->rowStrip(0);
    ASSERT_TRUE(QtWaitUntil([&] { return !strip->highlightRanges().isEmpty(); }));
    const auto clickAt = [&](const QDateTime& time) {
        const int x = panel->ruler()->timeToX(time);
        ASSERT_GT(x, 0);
        ASSERT_LT(x, strip->width());
        QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(x, strip->height() / 2));
    };
    // Outside the played hour: nothing new starts.
    clickAt(at(kT0 - 3 * 3600));
    EXPECT_EQ(m_platform->Cms().Playbacks().size(), 1u);
    // Inside: the playback starts again from the clicked time.
    const int before = recordAt(0)->playHandle;
    clickAt(at(kT0 + 1800));
    ASSERT_TRUE(QtWaitUntil([&] { return m_platform->Cms().Playbacks().size() == 2; }));
    const SimCmsPlayback restart = m_platform->Cms().Playbacks()[1];
    EXPECT_EQ(restart.cameraId, "car-1$1");
    EXPECT_NEAR(double(restart.begin), double(kT0 + 1800), 60.0);
    ASSERT_TRUE(QtWaitUntil(
        [&] { return recordAt(0)->playHandle != 0 && recordAt(0)->playHandle != before; }));
}

TEST_F(PlaybackControlsE2eTest, PlayWhileFasterSendsNormalSpeedElseResume) {
    openPage();
    playRows(longChannel(), {0});
    ASSERT_TRUE(waitPlaying(0));
    ASSERT_TRUE(waitVideo(0));
    clickWindow(0);
    // Faster, then play: the normal speed goes out as a speed change.
    QTest::mouseClick(bar()->fastButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return !plays().empty() && plays().back().speed == "1"; }));
    size_t sent = plays().size();
    QTest::mouseClick(bar()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return plays().size() > sent; }));
    EXPECT_EQ(plays().back().speed, "0");
    EXPECT_EQ(recordAt(0)->pbs.speedLevel, 0);
    // At normal speed, play resumes in the player and changes no speed: the next speed
    // request the server sees is that of the following fast.
    sent = plays().size();
    QTest::mouseClick(bar()->playButton(), Qt::LeftButton);
    EXPECT_EQ(recordAt(0)->pbs.state, 1);
    EXPECT_EQ(recordAt(0)->pbs.speedLevel, 0);
    QTest::mouseClick(bar()->fastButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return plays().size() > sent; }));
    EXPECT_EQ(plays()[sent].speed, "1");
    // Paused, play resumes: the pictures go on.
    QTest::mouseClick(bar()->pauseButton(), Qt::LeftButton);
    ASSERT_EQ(recordAt(0)->pbs.state, 2);
    QTest::mouseClick(bar()->playButton(), Qt::LeftButton);
    EXPECT_EQ(recordAt(0)->pbs.state, 1);
    const long painted = frameAt(0)->paintedPictures();
    EXPECT_TRUE(QtWaitUntil([&] { return frameAt(0)->paintedPictures() > painted + 2; }));
}

TEST_F(PlaybackControlsE2eTest, SoundFollowsTheActiveWindowWithItsVolume) {
    openPage();
    CPlayWndManager* registry = CPlayWndManager::instance();
    playRows(longChannel(), {0});
    ASSERT_TRUE(waitPlaying(0));
    playRows(QStringLiteral("van-1-1"), {0});
    ASSERT_TRUE(waitPlaying(1));
    // Sound opens on a decoding player: both windows show pictures first.
    ASSERT_TRUE(waitVideo(0));
    ASSERT_TRUE(waitVideo(1));

    // Each step: a click on a window (-1 none), then sound switched on and the volume dragged
    // (0 none); then the window whose sound is open (-1 none), the bar's sound tick and slider,
    // and the volumes windows 0 and 1 keep.
    const struct {
        const char* what;
        int click;
        int volume;
        int soundWindow;
        bool ticked;
        int slider;
        int volume0;
        int volume1;
    } steps[] = {
        {"window 0: sound on at 40", 0, 40, 0, true, 40, 40, 100},
        {"window 1 has no sound: window 0's closes", 1, 0, -1, false, 0, 40, 100},
        {"window 1: sound on at 70", -1, 70, 1, true, 70, 40, 70},
        {"back to window 0: its sound with its volume", 0, 0, 0, true, 40, 40, 70},
        {"an idle window: no sound", 3, 0, -1, false, 0, 40, 70},
    };
    for (const auto& step : steps) {
        if (step.click >= 0) {
            clickWindow(step.click);
        }
        if (step.volume > 0) {
            ASSERT_TRUE(bar()->soundButton()->isEnabled()) << step.what;
            QTest::mouseClick(bar()->soundButton(), Qt::LeftButton);
            EXPECT_EQ(bar()->volumeSlider()->value(), 100) << step.what;
            bar()->volumeSlider()->setValue(step.volume);
        }
        EXPECT_EQ(registry->playbackSoundWindow,
                  step.soundWindow < 0 ? nullptr : window(step.soundWindow))
            << step.what;
        EXPECT_EQ(bar()->soundButton()->isChecked(), step.ticked) << step.what;
        EXPECT_EQ(bar()->volumeSlider()->value(), step.slider) << step.what;
        EXPECT_EQ(recordAt(0)->speed, step.volume0) << step.what;
        EXPECT_EQ(recordAt(1)->speed, step.volume1) << step.what;
        ASSERT_NE(recordAt(0)->playHandle, 0) << step.what;
        ASSERT_NE(recordAt(1)->playHandle, 0) << step.what;
    }
    EXPECT_EQ(recordAt(0)->sound, 1) << "the wish for sound stays with the window";
    EXPECT_EQ(recordAt(1)->sound, 1);
}

TEST_F(PlaybackControlsE2eTest, HidingThePageEndsEveryPlaybackAndTheSound) {
    CPlayBackPanel* page = openPage();
    const QStringList channels{longChannel(), QStringLiteral("van-1-1"), QStringLiteral("mp4-1")};
    for (int i = 0; i < channels.size(); ++i) {
        playRows(channels[i], {0});
        ASSERT_TRUE(waitPlaying(i)) << i;
    }
    ASSERT_TRUE(waitVideo(1)) << "sound opens on a decoding player";
    clickWindow(1);
    QTest::mouseClick(bar()->soundButton(), Qt::LeftButton);
    ASSERT_EQ(CPlayWndManager::instance()->playbackSoundWindow, window(1));
    page->hide();
    EXPECT_EQ(CPlayWndManager::instance()->playbackSoundWindow, nullptr);
    ASSERT_TRUE(QtWaitUntil([&] {
        return recordAt(0)->playHandle == 0 && recordAt(1)->playHandle == 0 &&
               recordAt(2)->playHandle == 0;
    }));
    for (const QString& channel : channels) {
        EXPECT_EQ(runningOn(channel), 0) << channel.toStdString();
    }
}

TEST_F(PlaybackControlsE2eTest, WindowMenuFollowsTheWindow) {
    openPage();
    const QString closeAll = ui("Video.CloseAllWindows");
    const QString close = ui("Video.CloseWindow");
    const QString audio = ui("Video.Audio");
    const QString capture = ui("Video.Capture");
    const QString record = ui("Video.Record");
    const QString floating = ui("Floating");
    // Window 0 plays a camera of maker 0, window 1 one of maker 2, window 2 a picture.
    playRows(longChannel(), {0});
    ASSERT_TRUE(waitPlaying(0));
    playRows(QStringLiteral("mp4-1"), {0});
    ASSERT_TRUE(waitPlaying(1));
    tickChannel(QStringLiteral("van-1-2"));
    chooseDeviceSource();
    chooseRecordType(7);
    searchDevice();
    tickResult(0);
    QTest::mouseClick(m_page->resultPanel()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(2)->pbs.kind == 6; }));

    const struct {
        int window;
        QStringList entries;
    } cases[] = {
        {3, {closeAll, "-", floating}},
        {0, {closeAll, "-", close, audio, capture, record, "-", floating}},
        {1, {closeAll, "-", close, floating}},
        {2,
         {closeAll, "-", close, audio + " off", capture + " off", record + " off", "-", floating}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menuOf(c.window), c.entries) << c.window;
    }
    // The ticks follow the window: sound chosen from the menu shows ticked next time.
    ASSERT_TRUE(waitVideo(0)) << "sound opens on a decoding player";
    menuOf(0, audio);
    EXPECT_EQ(recordAt(0)->sound, 1);
    EXPECT_TRUE(menuOf(0).contains(audio + " ticked"));
    // Close all from the menu.
    menuOf(0, closeAll);
    ASSERT_TRUE(QtWaitUntil([&] {
        return recordAt(0)->playHandle == 0 && recordAt(1)->playHandle == 0 &&
               recordAt(2)->pbs.kind == 0;
    }));
    EXPECT_EQ(menuOf(0), (QStringList{closeAll, "-", floating}));
}

// The region mode of local zoom is switched on through the wall (the page itself offers no
// switch for it). A drag draws the red outline while the button is held; the release hands the
// dragged corners and the surface's size to the controller, and the SDK takes the region.
TEST_F(PlaybackControlsE2eTest, DraggedRegionZoomsAndDrawsItsOutline) {
    openPage();
    playRows(QStringLiteral("van-1-1"), {0});
    ASSERT_TRUE(waitPlaying(0));
    ASSERT_TRUE(waitVideo(0));
    CRenderFrame* frame = frameAt(0);
    QSubWidget* surface = surfaceAt(0);
    wall()->SetSelectMode(window(0), 2);
    QSignalSpy regions(wall(), &CVideoWnd::sig_SelectRegion);
    const QPoint from(4, 4);
    const QPoint to(surface->width() / 3, surface->height() / 4);
    QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(surface, to);
    ASSERT_TRUE(QtWaitUntil([&] { return !frame->overlay()->outline().isNull(); }));
    // The red outline over the video, from corner to corner.
    const QRect outline = frame->overlay()->outline();
    EXPECT_EQ(outline, QRect(from, to).normalized().translated(-frame->pos()));
    const QImage drawn = frame->grab().toImage();
    EXPECT_TRUE(near(drawn.pixel(outline.left(), outline.center().y()), QColor(255, 0, 0), 60));
    EXPECT_TRUE(near(drawn.pixel(outline.center().x(), outline.bottom()), QColor(255, 0, 0), 60));
    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_TRUE(frame->overlay()->outline().isNull()) << "the outline goes with the release";
    ASSERT_EQ(regions.count(), 1);
    EXPECT_EQ(regions[0][1].toPoint(), from);
    EXPECT_EQ(regions[0][2].toPoint(), to);
    // The SDK took the region of the drag (the record keeps what it accepted).
    EXPECT_EQ(recordAt(0)->region,
              playbacklogic::zoomRect(QRect(), from, to, surface->width(), surface->height()));
    // A drag on an idle window draws nothing.
    wall()->SetSelectMode(window(1), 2);
    QTest::mousePress(surfaceAt(1), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(surfaceAt(1), to);
    QTest::mouseRelease(surfaceAt(1), Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_TRUE(frameAt(1)->overlay()->outline().isNull());
    EXPECT_TRUE(recordAt(1)->region.isNull());
}

TEST_F(PlaybackControlsE2eTest, DownloadsOfTheSelectedRowsAndByTime) {
    CPlayBackPanel* page = openPage();
    QAbstractItemModel* downloads = m_client->downloadModel();
    // By time: one channel, the span of "a".
    tickChannel(QStringLiteral("car-1-1"));
    chooseDeviceSource();
    setSpan(kT0, kT0 + 4);
    QTest::mouseClick(form()->downloadByTimeButton, Qt::LeftButton);
    ASSERT_TRUE(searchAnswered());
    EXPECT_EQ(page->leftPanel()->tabWidget()->currentPage(), 2);
    ASSERT_EQ(downloads->rowCount(), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return downloads->index(0, 2).data().toInt() >= 100; }));
    const QStringList files = QDir(m_client->localSettings()->recordPath).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_GT(QFileInfo(QDir(m_client->localSettings()->recordPath).filePath(files[0])).size(), 0);

    // The selected result rows: one download each.
    searchDevice();
    tickResult(1);
    tickResult(2);
    QTest::mouseClick(page->resultPanel()->downloadButton(), Qt::LeftButton);
    EXPECT_EQ(page->leftPanel()->tabWidget()->currentPage(), 2);
    ASSERT_EQ(downloads->rowCount(), 3);
    ASSERT_TRUE(QtWaitUntil([&] {
        return downloads->index(1, 2).data().toInt() >= 100 &&
               downloads->index(2, 2).data().toInt() >= 100;
    }));
    EXPECT_EQ(QDir(m_client->localSettings()->recordPath).entryList(QDir::Files).size(), 3);
}

}  // namespace
