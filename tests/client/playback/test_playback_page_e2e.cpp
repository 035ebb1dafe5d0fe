// The playback page as an operator uses it, with the controller on the real SDK against the
// simulated platform: searching and playing recordings into the windows, the mark moving on,
// the time panel fed, the control bar's speeds, the failure texts of the windows, hiding the
// page and closing it while it plays.
#include <QSignalSpy>

#include "tests/client/playback/PlaybackPageFixture.h"

namespace {

using sendral::test::QtWaitUntil;

class PlaybackPageE2eTest : public PlaybackPageFixture {};

TEST_F(PlaybackPageE2eTest, PlayByFileIntoTheActiveWindowAndTheTimePanel) {
    CPlayBackPanel* page = openPage();
    EXPECT_EQ(page->objectName(), QStringLiteral("PlayBackPanel"));
    EXPECT_TRUE(page->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(wall()->GetWndCount(), 4);
    EXPECT_EQ(page->leftPanel()->tabWidget()->currentPage(), 0);
    EXPECT_EQ(page->timePanel()->objectName(), QStringLiteral("TimeLine"));
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(recordAt(i), nullptr);
        EXPECT_EQ(recordAt(i)->index, i);
    }

    // Nothing ticked: nothing plays.
    tickChannel(QStringLiteral("car-1-1"));
    searchDevice();
    ASSERT_EQ(page->resultPanel()->table()->model()->rowCount(), 3);
    QTest::mouseClick(page->resultPanel()->playButton(), Qt::LeftButton);
    EXPECT_EQ(recordAt(0)->state, 0);

    // Window 3 active, three rows ticked, Play: the recording shows there, the mark moves on.
    clickWindow(3);
    ASSERT_EQ(wall()->GetActiveWndIndex(), 3);
    EXPECT_EQ(page->timePanel()->currentRow(), 3);
    for (int row : {0, 1, 2}) {
        tickResult(row);
    }
    QTest::mouseClick(page->resultPanel()->playButton(), Qt::LeftButton);
    EXPECT_EQ(wall()->GetActiveWndIndex(), 0);
    ASSERT_TRUE(waitVideo(3));
    EXPECT_EQ(recordAt(3)->channelId, QStringLiteral("car-1-1"));
    // The picture is the recording's: "a" shows red, then blue.
    const QImage shown = frameAt(3)->grab().toImage();
    const QRgb centre = shown.pixel(shown.rect().center());
    EXPECT_TRUE((qRed(centre) > 180 && qBlue(centre) < 80) ||
                (qBlue(centre) > 180 && qRed(centre) < 80))
        << std::hex << centre;
    EXPECT_EQ(recordAt(0)->state, 0);

    // The time panel: the record bars, the played range and a moving position line.
    CTimePanelItem* strip = page->timePanel()->rowStrip(3);
    ASSERT_TRUE(QtWaitUntil([&] { return !strip->highlightRanges().isEmpty(); }));
    ASSERT_TRUE(QtWaitUntil([&] { return strip->currentTime().isValid(); }));
    const QDateTime first = strip->currentTime();
    EXPECT_GE(first, at(kT0));
    ASSERT_TRUE(QtWaitUntil([&] { return strip->currentTime() > first; }));

    // Closing by the bar's stop: the window goes idle and the bar is disabled.
    clickWindow(3);
    QTest::mouseClick(page->controlBar()->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(3)->playHandle == 0; }));
    EXPECT_FALSE(page->controlBar()->playButton()->isEnabled());
}

TEST_F(PlaybackPageE2eTest, SpeedTextsFollowTheBar) {
    CPlayBackPanel* page = openPage();
    playRows(longChannel(), {0});
    ASSERT_TRUE(waitPlaying(0));
    ASSERT_TRUE(waitVideo(0));
    clickWindow(0);
    CPlayBackBar* bar = page->controlBar();
    ASSERT_TRUE(bar->fastButton()->isEnabled());

    // Fast four times and slow three times: the row text and the speed tooltip.
    QStringList fast;
    QStringList tips;
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(bar->fastButton(), Qt::LeftButton);
        fast << rowSuffix(0);
        tips << bar->fastButton()->toolTip();
    }
    EXPECT_EQ(fast, (QStringList{"x2", "x4", "x8", ""}));
    EXPECT_EQ(tips.mid(0, 3), (QStringList{"x2", "x4", "x8"}));
    EXPECT_EQ(tips[3], ui("Playback.Fast"));
    QStringList slow;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(bar->slowButton(), Qt::LeftButton);
        slow << rowSuffix(0);
    }
    EXPECT_EQ(slow, (QStringList{"1/2", "1/4", ""}));

    // Play while faster goes back to normal speed; paused, play resumes.
    QTest::mouseClick(bar->fastButton(), Qt::LeftButton);
    ASSERT_EQ(recordAt(0)->pbs.speedLevel, 1);
    QTest::mouseClick(bar->playButton(), Qt::LeftButton);
    EXPECT_EQ(recordAt(0)->pbs.speedLevel, 0);
    EXPECT_EQ(rowSuffix(0), QString());
    QTest::mouseClick(bar->pauseButton(), Qt::LeftButton);
    EXPECT_EQ(recordAt(0)->pbs.state, 2);
    QTest::mouseClick(bar->playButton(), Qt::LeftButton);
    EXPECT_EQ(recordAt(0)->pbs.state, 1);

    // Hiding the page ends the playback.
    page->hide();
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->playHandle == 0; }));
    EXPECT_EQ(runningOn(longChannel()), 0);
}

TEST_F(PlaybackPageE2eTest, FailureCodesShowTheirTextsInTheWindow) {
    openPage();
    CVideoWidget* widget = wall()->GetWidget(window(2));
    QSignalSpy shown(widget, &CVideoWidget::sig_wndMesInfo);
    const struct {
        int code;
        QString text;
    } cases[] = {
        {-51, ui("Tip.Not login")},
        {-206, ui("Tip.Timeout!")},
        {-207, ui("Tip.Login device failed")},
        {-208, ui("Tip.Query failed")},
        {-209, ui("Tip.No VOD")},
        {-210, ui("Tip.No Record")},
        {-211, ui("Tip.SS disconnected")},
        {-212, ui("Tip.Open file error")},
        {-213, ui("Tip.Write file error")},
        {-214, ui("Tip.Abnormal finish")},
        {-215, ui("Tip.SS server port may not mapping")},
        {-216, ui("Tip.VIDEO_Rtsp_Ack_Failed.")},
        {-217, ui("Tip.Connect Rtp Error")},
        {-218, ui("Tip.Camera playback or download is under process")},
        {-219, ui("Tip.No device")},
        {-220, ui("Tip.Reach the limit of PU playback")},
        {-221, ui("Tip.Reach system limit.")},
        {-222, ui("Tip.Other user is playbacking this camera")},
        {-1000, ui("Tip.Recorde removed")},
        {-7, ui("Tip.UnKnow_Error") + QStringLiteral(" code:-7")},
    };
    for (const auto& c : cases) {
        shown.clear();
        emit m_client->playBackFiled(window(2), c.code);
        ASSERT_EQ(shown.count(), 1) << c.code;
        EXPECT_EQ(shown[0][2].toString(), c.text) << c.code;
        EXPECT_FALSE(c.text.isEmpty()) << c.code;
    }
    shown.clear();
    emit m_client->playBackFiled(window(2), 0);
    EXPECT_EQ(shown.count(), 0);
}

// Closing the page while two windows play: the windows' playbacks end as the windows go, and
// the reports of their end reach neither the page nor its box, which are gone by then.
TEST_F(PlaybackPageE2eTest, ClosingThePageWhilePlayingEndsThePlaybacks) {
    openPage();
    const QStringList channels{longChannel(), QStringLiteral("van-1-1")};
    for (int i = 0; i < channels.size(); ++i) {
        clickWindow(i);
        playRows(channels[i], {0});
        ASSERT_TRUE(waitPlaying(i)) << i;
    }
    const HWND windows[] = {window(0), window(1)};
    QSignalSpy closed(m_client, &CClient::playBackClosed);
    m_page.reset();
    EXPECT_EQ(closed.count(), 2);
    CPlayWndManager* registry = CPlayWndManager::instance();
    for (HWND w : windows) {
        EXPECT_FALSE(registry->playbackWindows().contains(w));
    }
    EXPECT_EQ(runningOn(longChannel()), 0);
}

}  // namespace
