// The playback page's result list and captures as an operator meets them, with the controller on
// the real SDK against the simulated platform: the list stays through a play by time and a seek,
// a platform that answers in its storage order is listed by time, and a paused playback can be
// captured, and a playback without pictures recorded.
#include <QDesktopServices>
#include <QDir>
#include <QImage>

#include "client/controller/settings/LocalSettings.h"
#include "client/playback/TimeAxle.h"
#include "client/wall/RenderFrame.h"
#include "tests/client/playback/PlaybackPageFixture.h"

namespace {

using sendral::test::QtWaitUntil;

class PlaybackResultsE2eTest : public PlaybackPageFixture {
protected:
    static constexpr int kPlatformSource = 0;

    // Platform records of car-1's first camera, stored out of time order, and a platform that
    // answers in the order it stores them.
    void configureCms(SimCmsConfig& config) override {
        PlaybackPageFixture::configureCms(config);
        const std::string url = m_media.Url("/rec/long");
        for (uint32_t begin : {kT0 + 600, kT0 + 60, kT0 + 1800, kT0 + 300}) {
            config.recordings.push_back({"car-1$0", 3, begin, begin + 60, "p.ps", 100, url});
        }
        config.recordsInStorageOrder = true;
    }

    // The texts of the result list's rows, column by column ("number|time|size").
    QStringList resultRows() const {
        const QAbstractItemModel* model = m_page->resultPanel()->table()->model();
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column) {
                cells << model->index(row, column).data().toString();
            }
            rows << cells.join('|');
        }
        return rows;
    }
    void searchPlatform(const QString& channel) {
        tickChannel(channel);
        showLeftPage(0);
        ASSERT_EQ(form()->sourceCode(), kPlatformSource);
        form()->dateEdit->setDate(at(kT0).date());
        form()->beginTimeEdit->setTime(QTime(0, 0));
        form()->endTimeEdit->setTime(QTime(23, 59, 59));
        QTest::mouseClick(form()->searchButton, Qt::LeftButton);
        ASSERT_TRUE(searchAnswered());
        tickChannel(channel);  // unticked again for the next search
    }
};

TEST_F(PlaybackResultsE2eTest, PlatformRecordsAreListedByTime) {
    openPage();
    searchPlatform(QStringLiteral("car-1-1"));
    const auto span = [](uint32_t begin) {
        return QStringLiteral("%1-%2").arg(at(begin).toString(QStringLiteral("hh:mm:ss")),
                                           at(begin + 60).toString(QStringLiteral("hh:mm:ss")));
    };
    const QStringList expected = {
        QStringLiteral("1|%1|0.10").arg(span(kT0 + 60)),
        QStringLiteral("2|%1|0.10").arg(span(kT0 + 300)),
        QStringLiteral("3|%1|0.10").arg(span(kT0 + 600)),
        QStringLiteral("4|%1|0.10").arg(span(kT0 + 1800)),
    };
    EXPECT_EQ(resultRows(), expected);
}

// A search's list stays while other channels are played by time and a playing window seeks:
// those read records for the time panel only.
TEST_F(PlaybackResultsE2eTest, ResultsStayThroughAPlayByTimeAndASeek) {
    CPlayBackPanel* page = openPage();
    tickChannel(QStringLiteral("car-1-1"));
    searchDevice();
    tickChannel(QStringLiteral("car-1-1"));
    const QStringList listed = resultRows();
    ASSERT_EQ(listed.size(), 3) << listed.join('\n').toStdString();

    clickWindow(1);
    tickChannel(longChannel());
    chooseDeviceSource();
    setSpan(kT0 + 60, kT0 + 1200);
    QTest::mouseClick(form()->playByTimeButton, Qt::LeftButton);
    ASSERT_TRUE(waitPlaying(1));
    EXPECT_EQ(resultRows(), listed) << "after a play by time";

    CTimePanelItem* strip = page->timePanel()->rowStrip(1);
    const int x = page->timePanel()->ruler()->timeToX(at(kT0 + 900));
    ASSERT_GT(x, 0);
    ASSERT_LT(x, strip->width());
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(x, strip->height() / 2));
    ASSERT_TRUE(QtWaitUntil([&] { return m_platform->Cms().Playbacks().size() == 2; }));
    ASSERT_TRUE(waitPlaying(1));
    EXPECT_EQ(resultRows(), listed) << "after a seek";
    showLeftPage(1);
    EXPECT_EQ(page->resultPanel()->table()->model()->rowCount(), 3) << "and on the screen";
}

// Capture on a paused playback writes the paused picture to the picture folder and opens it,
// as on a playing one.
TEST_F(PlaybackResultsE2eTest, CaptureWhilePausedWritesThePicture) {
    UrlCatcher opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    openPage();
    playRows(longChannel(), {0});
    ASSERT_TRUE(waitPlaying(0));
    ASSERT_TRUE(waitVideo(0));
    clickWindow(0);
    QTest::mouseClick(bar()->pauseButton(), Qt::LeftButton);
    ASSERT_EQ(recordAt(0)->pbs.state, 2);
    ASSERT_TRUE(bar()->isPaused());

    EXPECT_EQ(menuOf(0, ui("Video.Capture")).filter(ui("Video.Capture")).size(), 1);
    const QString saved = ui("Tip.Capture saved");
    const auto notice = [&] {
        for (const QString& text : m_notices) {
            if (text.startsWith(saved.left(saved.indexOf(QLatin1String("%1"))))) {
                return text;
            }
        }
        return QString();
    };
    ASSERT_TRUE(QtWaitUntil([&] { return !notice().isEmpty(); }))
        << m_notices.join('|').toStdString();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(opened.urls.isEmpty()) << "no viewer started";
    const QString file =
        QDir::fromNativeSeparators(notice().mid(saved.indexOf(QLatin1String("%1"))));
    EXPECT_EQ(QFileInfo(file).absolutePath(),
              QFileInfo(m_client->localSettings()->picPath).absoluteFilePath());
    const QImage picture(file);
    ASSERT_FALSE(picture.isNull()) << file.toStdString();
    EXPECT_EQ(picture.size(), frameAt(0)->currentPicture().size());
    EXPECT_EQ(recordAt(0)->pbs.state, 2) << "still paused";
}

// A playback whose pictures stopped coming (the media server holds them) recorded from the
// window's menu shows the REC sign; paused, so that no picture comes, and the recording stopped
// from the menu, it loses the sign.
TEST_F(PlaybackResultsE2eTest, RecordingAPlaybackWithoutPicturesShowsItsSign) {
    m_media.HoldMediaAfterFrames("/rec/long", 1);
    openPage();
    m_client->localSettings()->recordPath = m_temp.path() + QStringLiteral("/rec");
    playRows(longChannel(), {0});
    ASSERT_TRUE(waitPlaying(0));
    ASSERT_TRUE(waitVideo(0));  // of the one frame the server sent
    clickWindow(0);
    CSurfaceOverlay* overlay = frameAt(0)->overlay();
    ASSERT_FALSE(overlay->recordingSign());

    const QStringList entries = menuOf(0, ui("Video.Record"));
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->recording == 1; }))
        << entries.join('|').toStdString();
    EXPECT_TRUE(QtWaitUntil([&] { return overlay->recordingSign() && overlay->isVisible(); }));
    QTest::mouseClick(bar()->pauseButton(), Qt::LeftButton);
    ASSERT_EQ(recordAt(0)->pbs.state, 2);
    EXPECT_TRUE(menuOf(0).contains(ui("Video.Record") + QStringLiteral(" ticked")));
    menuOf(0, ui("Video.Record"));
    ASSERT_EQ(recordAt(0)->recording, 0);
    EXPECT_TRUE(QtWaitUntil([&] { return !overlay->recordingSign() && overlay->isHidden(); }));
    EXPECT_EQ(recordAt(0)->pbs.state, 2) << "still paused";
    m_media.ReleaseMedia();
}

}  // namespace
