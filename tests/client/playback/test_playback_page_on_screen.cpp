// The playback page on a real X server (Xvfb) with four windows playing recordings from the
// simulated platform through the real SDK: the screen is read back and checked for structure
// (the left panel's tabs, 2 x 2 windows showing video, the control bar under them, the time
// panel's rows with their bars). The screenshot is kept as a test artefact.
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>

#include "client/playback/TimeAxle.h"
#include "client/widgets/MyTabWidget.h"
#include "tests/client/playback/PlaybackPageFixture.h"
#include "tests/support/TextInk.h"

namespace {

using sendral::test::QtWaitUntil;

class PlaybackPageOnScreenTest : public PlaybackPageFixture {
protected:
    void configureCms(SimCmsConfig& config) override {
        PlaybackPageFixture::configureCms(config);
        config.recordings.push_back(
            {"ipc-1$0", 2, kT0, kT0 + 3600, "i.ps", kLongKb, m_media.Url("/rec/bars")});
    }
    // A widget's rectangle in the page's screenshot.
    QRect inPage(const QWidget* w) const {
        return QRect(w->mapTo(m_page.get(), QPoint(0, 0)), w->size());
    }
    static bool nearBlack(QRgb p) { return qRed(p) < 30 && qGreen(p) < 30 && qBlue(p) < 30; }
    // Colours found in the shot's rectangle (at most `enough`).
    static int colours(const QImage& shot, const QRect& r, int enough = 8) {
        QSet<QRgb> seen;
        for (int y = r.top(); y <= r.bottom() && seen.size() < enough; y += 2) {
            for (int x = r.left(); x <= r.right() && seen.size() < enough; x += 2) {
                seen.insert(shot.pixel(x, y));
            }
        }
        return seen.size();
    }
};

TEST_F(PlaybackPageOnScreenTest, FourWindowsPlaying) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    CPlayBackPanel* page = openPage();
    page->move(0, 0);
    const QStringList channels{longChannel(), QStringLiteral("van-1-1"), QStringLiteral("mp4-1"),
                               QStringLiteral("ipc-1")};
    for (int i = 0; i < 4; ++i) {
        playRows(channels[i], {0});
        ASSERT_TRUE(waitPlaying(i)) << i;
    }
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(waitVideo(i)) << i;
        ASSERT_TRUE(QtWaitUntil([&] {
            return page->timePanel()->rowStrip(i)->currentTime().isValid();
        })) << i;
    }
    showLeftPage(0);
    QApplication::processEvents();
    const QRect onScreen(page->mapToGlobal(QPoint(0, 0)), page->size());
    const QImage shot =
        page->screen()
            ->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
            .toImage();
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/playback_page_four_windows.png"));
    ASSERT_EQ(shot.size(), page->size());

    // The left panel: three tabs with their texts, left of the windows.
    const QRect wall = inPage(page->wall());
    QButtonGroup* tabs = page->leftPanel()->tabWidget()->buttonGroup();
    ASSERT_EQ(tabs->buttons().size(), 3);
    for (QAbstractButton* tab : tabs->buttons()) {
        ASSERT_TRUE(tab->isVisible());
        const QRect r = inPage(tab);
        EXPECT_LT(r.right(), wall.left());
        EXPECT_GE(colours(shot, r), 3) << "a tab shows its text: " << tab->text().toStdString();
    }

    // 2 x 2 windows, each showing video.
    QRect frames[4];
    for (int i = 0; i < 4; ++i) {
        frames[i] = inPage(frameAt(i));
        EXPECT_TRUE(wall.contains(frames[i])) << i;
        EXPECT_FALSE(nearBlack(shot.pixel(frames[i].center()))) << "video in window " << i;
        EXPECT_GE(frames[i].width(), 100) << i;
    }
    EXPECT_EQ(frames[0].top(), frames[1].top());
    EXPECT_EQ(frames[2].top(), frames[3].top());
    EXPECT_EQ(frames[0].left(), frames[2].left());
    EXPECT_EQ(frames[1].left(), frames[3].left());
    EXPECT_LT(frames[0].right(), frames[1].left());
    EXPECT_LT(frames[0].bottom(), frames[2].top());
    // The colour bars of window 1: its left and right differ.
    const QRect bars = frames[1];
    EXPECT_NE(shot.pixel(bars.left() + bars.width() / 14, bars.top() + bars.height() / 4),
              shot.pixel(bars.right() - bars.width() / 14, bars.top() + bars.height() / 4));

    // The control bar under the windows, the time panel under the bar.
    const QRect barRect = inPage(bar());
    const QRect panel = inPage(page->timePanel());
    EXPECT_GE(barRect.top(), wall.bottom());
    EXPECT_GE(panel.top(), barRect.bottom());
    EXPECT_TRUE(bar()->playButton()->isEnabled());
    EXPECT_GE(colours(shot, barRect), 3);

    // Four rows, each with the played hour drawn as a bar, and nothing early in the morning.
    CTimePanel* time = page->timePanel();
    ASSERT_EQ(time->rowCount(), 4);
    for (int i = 0; i < 4; ++i) {
        CTimePanelItem* strip = time->rowStrip(i);
        const QRect row = inPage(strip);
        EXPECT_GT(row.top(), panel.top()) << i;
        const int inside = time->ruler()->timeToX(at(kT0 + 1800));
        const int early = time->ruler()->timeToX(QDateTime(at(kT0).date(), QTime(1, 0)));
        ASSERT_GT(inside, 0) << i;
        ASSERT_LT(inside, row.width()) << i;
        const QRgb played = shot.pixel(row.left() + inside, row.center().y());
        const QRgb empty = shot.pixel(row.left() + qMax(early, 2), row.center().y());
        EXPECT_NE(played, empty) << "row " << i;
    }
}

}  // namespace

namespace {

// The multi-play box and its label stand apart on the screen: blank columns between the box and
// the first letter of "Multi-play".
TEST_F(PlaybackPageOnScreenTest, MultiPlayBoxStandsApartFromItsLabel) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    CPlayBackPanel* page = openPage();
    page->move(0, 0);
    showLeftPage(0);
    const QWidget* box = form()->MultyCheck;
    const QWidget* label = form()->multiPlayLabel;
    ASSERT_TRUE(QtWaitUntil([&] { return box->isVisible() && label->isVisible(); }));
    const QRect boxArea(box->mapToGlobal(QPoint(0, 0)), box->size());
    const QRect strip = boxArea.united(QRect(label->mapToGlobal(QPoint(0, 0)), label->size()));
    // Whether a column of the strip holds anything but the strip's background.
    const auto inked = [](const QImage& shot, int x) {
        const QColor background(sendral::test::commonestColour(shot, shot.rect()));
        for (int y = 0; y < shot.height(); ++y) {
            if (sendral::test::contrastRatio(background, QColor(shot.pixel(x, y))) >= 1.5) {
                return true;
            }
        }
        return false;
    };
    int gap = -1;
    QImage shot;
    const bool found = QtWaitUntil([&] {
        shot = page->screen()
                   ->grabWindow(0, strip.x(), strip.y(), strip.width(), strip.height())
                   .toImage();
        int boxEnd = boxArea.right() - strip.x();
        while (boxEnd > 0 && !inked(shot, boxEnd)) {
            --boxEnd;
        }
        int letter = boxArea.right() - strip.x() + 1;
        while (letter < shot.width() && !inked(shot, letter)) {
            ++letter;
        }
        gap = letter - boxEnd - 1;
        return boxEnd > 0 && letter < shot.width();
    });
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/playback_multi_play.png"));
    ASSERT_TRUE(found) << "the box and its label are drawn";
    EXPECT_GE(gap, 4) << "the label's first letter touches the box";
}

}  // namespace
