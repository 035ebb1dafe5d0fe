// How the playback page's plays go on and end, as an operator meets it with the real SDK against
// the simulated platform: a play by time through the platform's files, the next range's play and
// a seek's play at the speed and pause they really have, the bar once a start is answered, the
// page hidden while starts wait, and a window whose play ended.
#include <QDir>

#include <functional>

#include "tests/client/playback/PlaybackPageFixture.h"

namespace {

using sendral::test::QtWaitUntil;

// Besides the fixture's recordings: "pa" (red 2 s, blue 2 s), "pb" (colour bars, 2 s) and "pc"
// (red, blue) of car-1's first camera one after the other in the platform's storage.
class PlaybackEndsTest : public PlaybackPageFixture {
protected:
    void configureCms(SimCmsConfig& config) override {
        PlaybackPageFixture::configureCms(config);
        const auto kb = [](const std::string& bytes) {
            return static_cast<uint32_t>((bytes.size() + 1023) / 1024);
        };
        config.recordings.push_back(
            {"car-1$0", 3, kT0, kT0 + 4, "pa.ps", kb(m_twoColour), m_media.Url("/rec/a")});
        config.recordings.push_back(
            {"car-1$0", 3, kT0 + 4, kT0 + 6, "pb.ps", kb(m_bars), m_media.Url("/rec/b")});
        config.recordings.push_back(
            {"car-1$0", 3, kT0 + 6, kT0 + 10, "pc.ps", kb(m_twoColour), m_media.Url("/rec/c")});
    }

    // Plays the span of the channel by time into window 0 from the source (the platform's
    // storage unless the device's is chosen), with window 0 active afterwards.
    void playTime(const QString& channel, uint32_t begin, uint32_t end, bool device = false) {
        clickWindow(0);
        tickChannel(channel);
        if (device) {
            chooseDeviceSource();
        } else if (form()->sourceCode() != 0) {
            QTest::keyClick(form()->sourceBox, Qt::Key_Up);
        }
        ASSERT_EQ(form()->sourceCode(), device ? kDeviceSource : 0);
        setSpan(begin, end);
        QTest::mouseClick(form()->playByTimeButton, Qt::LeftButton);
        tickChannel(channel);  // unticked again for the next play
        clickWindow(0);
    }
    // The files the CMS handed out to play, in order.
    std::vector<std::string> playedFiles() const {
        std::vector<std::string> names;
        for (const SimCmsPlayback& p : m_platform->Cms().Playbacks()) {
            names.push_back(p.fileName);
        }
        return names;
    }
    size_t setups() const {
        size_t n = 0;
        for (const SimRtspRequest& r : m_media.Requests()) {
            n += r.method == "SETUP" ? 1 : 0;
        }
        return n;
    }
    // Every play the CMS handed out has been stopped again.
    bool everyPlayStopped() const {
        return m_platform->Cms().StoppedPlaybacks().size() == m_platform->Cms().Playbacks().size();
    }
    static int litPoints(const QImage& shown) {
        int lit = 0;
        for (int y = 0; y < shown.height(); y += 4) {
            for (int x = 0; x < shown.width(); x += 4) {
                const QRgb p = shown.pixel(x, y);
                lit += qMax(qRed(p), qMax(qGreen(p), qBlue(p))) > 40 ? 1 : 0;
            }
        }
        return lit;
    }
};

// A play by time over three files of the platform's storage plays all three in turn, each from
// where the span reaches it; the row keeps the three recorded parts while they play.
TEST_F(PlaybackEndsTest, PlayByTimeFromThePlatformPlaysEveryFileOfTheSpan) {
    CPlayBackPanel* page = openPage();
    playTime(QStringLiteral("car-1-1"), kT0 + 3, kT0 + 8);
    ASSERT_TRUE(waitPlaying(0));
    const auto part = [](uint32_t begin, uint32_t end) { return TimeRange(at(begin), at(end)); };
    const QList<TimeRange> parts{part(kT0 + 3, kT0 + 4), part(kT0 + 4, kT0 + 6),
                                 part(kT0 + 6, kT0 + 8)};
    CTimePanelItem* strip = page->timePanel()->rowStrip(0);
    EXPECT_EQ(strip->highlightRanges(), parts);
    ASSERT_TRUE(QtWaitUntil([&] { return playedFiles().size() == 2; })) << "the second file";
    EXPECT_EQ(strip->highlightRanges(), parts) << "the row keeps the span's parts";
    ASSERT_TRUE(QtWaitUntil([&] { return playedFiles().size() == 3; })) << "the third file";
    EXPECT_EQ(playedFiles(), (std::vector<std::string>{"pa.ps", "pb.ps", "pc.ps"}));
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->playHandle == 0 && everyPlayStopped(); }))
        << "the play ends after the last file";
    EXPECT_EQ(playedFiles().size(), 3u);
}

// The page hidden while a play waits for its start, for the ranges of its time axis, or for the
// start of its next range with a recording going on: nothing plays once the answers have come,
// the late plays are stopped and no next recording file is begun.
TEST_F(PlaybackEndsTest, HidingThePageWhileStartsWaitPlaysNothingLater) {
    struct Case {
        const char* name;
        std::function<void()> wait;  // plays into window 0 up to where it waits
        std::function<void()> release;
    };
    const QString records = m_temp.path() + QStringLiteral("/Records");
    const auto files = [&] { return QDir(records).entryList(QDir::Files).size(); };
    const Case cases[] = {
        {"a start",
         [&] {
             m_media.HoldSetups(true);
             const size_t asked = setups();
             playTime(longChannel(), kT0 + 60, kT0 + 1200, true);
             ASSERT_TRUE(QtWaitUntil([&] { return setups() == asked + 1; }));
         },
         [&] { m_media.HoldSetups(false); }},
        {"the ranges of the time axis",
         [&] {
             m_platform->Cms().DelayAnswers(CYQOP_cuQueryRecord, CSimServer::kHoldForever);
             playTime(longChannel(), kT0 + 60, kT0 + 1200, true);
         },
         [&] { m_platform->Cms().ReleaseAnswers(CYQOP_cuQueryRecord); }},
        {"the next range, recording",
         [&] {
             // The first file holds after its first picture until the recording has begun.
             m_media.HoldMediaAfterFrames("/rec/a", 1);
             playTime(QStringLiteral("car-1-1"), kT0 + 2, kT0 + 6);
             ASSERT_TRUE(waitPlaying(0));
             ASSERT_TRUE(QtWaitUntil([&] {
                 m_client->startPlaybackRecord(window(0));
                 return recordAt(0)->recording == 1;
             }));
             ASSERT_TRUE(QtWaitUntil([&] { return files() == 1; }));
             m_media.HoldSetups(true);
             const size_t asked = setups();
             m_media.ReleaseMedia();
             ASSERT_TRUE(QtWaitUntil([&] { return setups() == asked + 1; }));
         },
         [&] { m_media.HoldSetups(false); }},
    };
    CPlayBackPanel* page = openPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->show();
        ASSERT_TRUE(sendral::test::WaitExposed(page));
        const size_t playsBefore = m_platform->Cms().Playbacks().size();
        c.wait();
        ASSERT_TRUE(m_client->playback()->isStarting(window(0)));
        const int filesBefore = files();
        page->hide();
        c.release();
        // Each answer comes in the hidden page; a play it opened is stopped.
        ASSERT_TRUE(QtWaitUntil(
            [&] { return !m_client->playback()->isStarting(window(0)) && everyPlayStopped(); }));
        EXPECT_EQ(recordAt(0)->playHandle, 0);
        EXPECT_EQ(recordAt(0)->recording, 0);
        EXPECT_EQ(files(), filesBefore) << "no next recording file";
        if (std::string(c.name) == "the ranges of the time axis") {
            EXPECT_EQ(m_platform->Cms().Playbacks().size(), playsBefore) << "nothing started";
        }
    }
}

// The play after a range change and after a seek runs at normal speed and plays, and the row,
// the bar's tip and its pause button say so: the next fast is "x2".
TEST_F(PlaybackEndsTest, TheNextRangeAndASeekPlayAtNormalSpeedAndShowIt) {
    openPage();
    // The range change: faster twice in the first file, which holds until then.
    m_media.HoldMediaAfterFrames("/rec/a", 1);
    playTime(QStringLiteral("car-1-1"), kT0 + 2, kT0 + 6);
    ASSERT_TRUE(waitPlaying(0));
    QTest::mouseClick(bar()->fastButton(), Qt::LeftButton);
    QTest::mouseClick(bar()->fastButton(), Qt::LeftButton);
    ASSERT_EQ(rowSuffix(0), QStringLiteral("x4"));
    const int first = recordAt(0)->playHandle;
    m_media.ReleaseMedia();
    ASSERT_TRUE(QtWaitUntil(
        [&] { return recordAt(0)->playHandle != 0 && recordAt(0)->playHandle != first; }));
    EXPECT_EQ(recordAt(0)->pbs.speedLevel, 0);
    EXPECT_EQ(rowSuffix(0), QString());
    EXPECT_EQ(bar()->fastButton()->toolTip(), ui("Playback.Fast"));
    QTest::mouseClick(bar()->fastButton(), Qt::LeftButton);
    EXPECT_EQ(rowSuffix(0), QStringLiteral("x2"));
    m_client->closePlayback(window(0), false);
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->playHandle == 0; }));

    // The seek while paused: the new play plays.
    playTime(longChannel(), kT0, kT0 + 3600, true);
    ASSERT_TRUE(waitPlaying(0));
    ASSERT_TRUE(waitVideo(0));
    QTest::mouseClick(bar()->pauseButton(), Qt::LeftButton);
    ASSERT_TRUE(bar()->isPaused());
    const int paused = recordAt(0)->playHandle;
    m_client->setPlaybackPos(window(0), at(kT0 + 1800));
    ASSERT_TRUE(QtWaitUntil(
        [&] { return recordAt(0)->playHandle != 0 && recordAt(0)->playHandle != paused; }));
    EXPECT_EQ(recordAt(0)->pbs.state, 1);
    EXPECT_EQ(recordAt(0)->state, 1);
    EXPECT_FALSE(bar()->isPaused());
    const long painted = frameAt(0)->paintedPictures();
    EXPECT_TRUE(QtWaitUntil([&] { return frameAt(0)->paintedPictures() > painted + 2; }))
        << "it plays";
}

// After a play in each window the bar serves the active window once its play is there, with
// no click on a window. The SDK's notice that a play started may come before the start's answer
// has attached the play to its window or after it: here the page never hears it, so that only
// the answer can bring the bar back.
TEST_F(PlaybackEndsTest, TheBarServesTheActiveWindowOnceItsPlayIsAnswered) {
    CPlayBackPanel* page = openPage();
    QObject::disconnect(m_client, &CClient::playbackPlayed, page->playbackBox(), nullptr);
    QTest::mouseClick(form()->MultyCheck, Qt::LeftButton);
    clickWindow(0);
    ASSERT_FALSE(bar()->playButton()->isEnabled());
    tickChannel(longChannel());
    tickChannel(QStringLiteral("van-1-1"));
    chooseDeviceSource();
    setSpan(kT0, kT0 + 3000);
    QTest::mouseClick(form()->playByTimeButton, Qt::LeftButton);
    ASSERT_TRUE(waitPlaying(0));
    ASSERT_TRUE(waitPlaying(1));
    EXPECT_EQ(wall()->GetActiveWndIndex(), 0);
    EXPECT_TRUE(bar()->playButton()->isEnabled());
    EXPECT_TRUE(bar()->fastButton()->isEnabled());
}

// A play that ended leaves its window dark, neither its last picture nor its time stamp.
TEST_F(PlaybackEndsTest, AnEndedPlayLeavesItsWindowDark) {
    openPage();
    playTime(QStringLiteral("car-1-1"), kT0 + 2, kT0 + 4, true);
    ASSERT_TRUE(waitPlaying(0));
    ASSERT_TRUE(waitVideo(0));
    EXPECT_GT(litPoints(frameAt(0)->grab().toImage()), 0) << "a picture shows";
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->playHandle == 0; })) << "it ends";
    EXPECT_TRUE(frameAt(0)->currentPicture().isNull());
    EXPECT_EQ(litPoints(frameAt(0)->grab().toImage()), 0) << "the window is dark";
}

}  // namespace
