// A 16-window wall on a real X server (Xvfb) fed fixed pictures from a decoding thread: every
// window's pixels on the screen must equal the picture drawn stretched over the window by a
// plain painter (with the window's status text and region outline drawn above it), pixel for
// pixel, before and after the wall changes size. Screenshots are kept as test artefacts.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "client/foundation/InitLanguage.h"
#include "client/wall/RenderFrame.h"
#include "client/wall/VideoWidget.h"
#include "client/wall/VideoWnd.h"
#include "platform/render/FrameRegistry.h"
#include "tests/client/wall/WallTestSupport.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/TextInk.h"

using sendral::test::QtWaitUntil;

namespace {

constexpr int kWindows = 16;

// A fixed picture with detail in every pixel, so that any change in which source pixel lands
// where shows: channels run at different steps per window, with a diagonal pattern in blue.
QImage fixedPicture(int window, QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            row[x] = qRgb((x * 7 + window * 13) & 0xff, (y * 5 + window * 29) & 0xff,
                          ((x ^ y) * 3) & 0xff);
        }
    }
    return picture;
}

// What the windows get: most a 640 x 360 camera picture, some smaller ones (a region zoomed by
// the player arrives as a smaller picture), one tiny picture blown up.
QSize pictureSize(int window) {
    switch (window % 8) {
        case 1:
            return QSize(352, 288);
        case 4:
            return QSize(176, 144);
        case 6:
            return QSize(8, 6);
        default:
            return QSize(640, 360);
    }
}

QRect onScreen(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

QImage grabWall(const CVideoWnd& wall) {
    const QRect r = onScreen(&wall);
    return wall.screen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// What a window showed before the pictures were fitted off the GUI thread: the picture drawn
// over the whole frame by a painter, then the frame's overlay (status text, outline) above.
QImage expectedFrame(const CRenderFrame* frame, const QImage& picture) {
    QImage expected(frame->size(), QImage::Format_RGB32);
    expected.fill(Qt::black);
    QPainter painter(&expected);
    painter.drawImage(expected.rect(), picture);
    const CSurfaceOverlay* overlay = frame->overlay();
    if (!overlay->text().isEmpty() || !overlay->outline().isNull()) {
        const_cast<CSurfaceOverlay*>(overlay)->render(&painter, QPoint(), QRegion(),
                                                      QWidget::DrawChildren);
    }
    return expected;
}

// Pixels of the screenshot inside `place` that differ from `expected`.
int differingPixels(const QImage& shot, const QRect& place, const QImage& expected) {
    int differ = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QPoint p = place.topLeft() + QPoint(x, y);
            if (!shot.rect().contains(p) ||
                (shot.pixel(p) & 0xffffff) != (expected.pixel(x, y) & 0xffffff)) {
                ++differ;
            }
        }
    }
    return differ;
}

void keep(const QImage& shot, const QString& name) {
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/" + name)) << name.toStdString();
}

class WallPicturesOnScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
        wall = walltest::MakeWall(CVideoWnd::kLiveWindows, 256, true, kWindows, QSize(800, 600));
        wall->move(10, 10);
        ASSERT_TRUE(QtWaitUntil([&] { return wall->mapToGlobal(QPoint(0, 0)) != QPoint(); }));
        for (int i = 0; i < kWindows; ++i) {
            pictures.push_back(fixedPicture(i, pictureSize(i)));
        }
    }

    CRenderFrame* frame(int window) const {
        return wall->GetWidget(wall->GetWndHandle(window))->renderFrame();
    }

    // Every window's picture, delivered from one decoding thread as a player delivers it.
    void DeliverAll() {
        std::thread decoder([&] {
            for (int i = 0; i < kWindows; ++i) {
                sendral::render::VideoFrame f;
                f.width = pictures[i].width();
                f.height = pictures[i].height();
                f.stride = pictures[i].bytesPerLine();
                f.data = pictures[i].constBits();
                EXPECT_TRUE(
                    sendral::render::FrameRegistry::Instance().Deliver(wall->GetWndHandle(i), f));
            }
        });
        decoder.join();
    }

    // Waits until every window on the screen equals its expected pixels; on failure, names the
    // windows that differ and by how many pixels.
    void ExpectScreenAsPainted(const QString& shotName) {
        QImage shot;
        std::vector<int> differ(kWindows, 0);
        const bool same = QtWaitUntil([&] {
            shot = grabWall(*wall);
            bool all = true;
            for (int i = 0; i < kWindows; ++i) {
                const CRenderFrame* f = frame(i);
                differ[i] =
                    differingPixels(shot, QRect(f->mapTo(wall.get(), QPoint(0, 0)), f->size()),
                                    expectedFrame(f, pictures[i]));
                all = all && differ[i] == 0;
            }
            return all;
        });
        keep(shot, shotName);
        for (int i = 0; i < kWindows; ++i) {
            EXPECT_EQ(differ[i], 0)
                << "window " << i << " (" << frame(i)->width() << " x " << frame(i)->height()
                << ") differs in " << differ[i] << " pixels";
        }
        EXPECT_TRUE(same);
    }

    // Waits until every window painted more pictures than `since` says it had.
    bool WaitForNextPictures(const std::vector<long>& since) const {
        return QtWaitUntil([&] {
            for (int i = 0; i < kWindows; ++i) {
                if (frame(i)->paintedPictures() <= since[i]) {
                    return false;
                }
            }
            return true;
        });
    }

    std::vector<long> Painted() const {
        std::vector<long> painted;
        for (int i = 0; i < kWindows; ++i) {
            painted.push_back(frame(i)->paintedPictures());
        }
        return painted;
    }

    std::unique_ptr<CVideoWnd> wall;
    std::vector<QImage> pictures;
};

}  // namespace

// Sixteen windows of different sizes of picture, one with a status text, one with a region
// outline, one active: on the screen as a painter stretching each picture shows it; after the
// wall grows (no new picture yet, as with a paused video) and after the next pictures.
TEST_F(WallPicturesOnScreenTest, SixteenWindowsShowTheirPicturesStretched) {
    wall->SetActiveWnd(3);
    wall->ShowWndMessage(wall->GetWndHandle(5), "Reconnecting");
    wall->ShowRegionOutline(wall->GetWndHandle(9), QPoint(12, 10), QPoint(90, 70));
    DeliverAll();
    ExpectScreenAsPainted("wall16_pictures.png");

    wall->resize(930, 690);
    ExpectScreenAsPainted("wall16_pictures_resized.png");

    DeliverAll();
    ExpectScreenAsPainted("wall16_pictures_resized_next.png");
}

// After the wall changed size, the next pictures (other ones than those shown) are fitted to
// the new size on the decoding thread and replace the shown ones on the screen, the status text
// and the outline still above theirs: as a painter stretching them over the windows shows them.
TEST_F(WallPicturesOnScreenTest, NextPicturesAfterAResizeReplaceTheShownOnes) {
    wall->ShowWndMessage(wall->GetWndHandle(2), "No video");
    wall->ShowRegionOutline(wall->GetWndHandle(7), QPoint(4, 6), QPoint(60, 44));
    DeliverAll();
    wall->resize(930, 690);
    ExpectScreenAsPainted("wall16_shown_resized.png");

    for (int i = 0; i < kWindows; ++i) {
        pictures[i] = fixedPicture(i + kWindows, pictureSize(i));
    }
    const std::vector<long> painted = Painted();
    DeliverAll();
    ASSERT_TRUE(WaitForNextPictures(painted));
    ExpectScreenAsPainted("wall16_next_resized.png");
}

// A recording window: its REC sign stands apart from the camera's name that the player draws at
// the picture's top left (white, 16 pixels high, from the picture's (10, 10)), in a window of the
// 16 and in a large one. On the screen the name's pixels are the same with the sign as without
// it, and the sign's pixels lie off the name's.
TEST_F(WallPicturesOnScreenTest, TheRecordingSignLeavesTheCameraNameUncovered) {
    for (int i = 0; i < kWindows; ++i) {
        pictures[i] = QImage(QSize(704, 576), QImage::Format_RGB32);
        pictures[i].fill(QColor(70, 90, 110));
        QPainter painter(&pictures[i]);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(16);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(10, 10, 684, 20), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("Bus 1002:Cam 1"));
    }
    for (const QSize& size : {QSize(800, 600), QSize(400, 300)}) {
        wall->resize(size);
        DeliverAll();
        CRenderFrame* shown = frame(0);
        const QRect place(shown->mapTo(wall.get(), QPoint(0, 0)), shown->size());
        const QImage expected = expectedFrame(shown, pictures[0]);
        QImage without;
        ASSERT_TRUE(QtWaitUntil([&] {
            without = grabWall(*wall);
            return differingPixels(without, place, expected) == 0;
        })) << "the picture without the sign, "
            << size.width();
        const QRect name = sendral::test::inkBounds(without, place);
        ASSERT_FALSE(name.isEmpty());
        ASSERT_LT(name.top(), place.top() + place.height() / 4) << "the name at the top";

        shown->overlay()->setRecordingSign(true);
        QImage with;
        QRect sign;
        EXPECT_TRUE(QtWaitUntil([&] {
            with = grabWall(*wall);
            sign = QRect();
            for (int y = place.top(); y <= place.bottom(); ++y) {
                for (int x = place.left(); x <= place.right(); ++x) {
                    if (with.pixel(x, y) != without.pixel(x, y)) {
                        sign |= QRect(x, y, 1, 1);
                    }
                }
            }
            return !sign.isEmpty();
        })) << "the sign is drawn";
        keep(with, QStringLiteral("wall_recording_sign_%1.png").arg(size.width()));
        EXPECT_FALSE(sign.intersects(name.adjusted(-2, -2, 2, 2)))
            << "sign at " << sign.x() - place.x() << "," << sign.y() - place.y() << " "
            << sign.width() << "x" << sign.height() << ", name at " << name.x() - place.x() << ","
            << name.y() - place.y() << " " << name.width() << "x" << name.height();
        EXPECT_TRUE(place.contains(sign));
        shown->overlay()->setRecordingSign(false);
    }
}

namespace {

// The rows of an area that hold ink (pixels off the area's background), in runs: one a drawn
// line of text.
std::vector<QRect> inkLines(const QImage& shot, const QRect& area) {
    const QColor background(sendral::test::commonestColour(shot, area));
    std::vector<QRect> lines;
    QRect line;
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
        QRect row;
        for (int x = area.left(); y <= area.bottom() && x <= area.right(); ++x) {
            if (sendral::test::contrastRatio(background, QColor(shot.pixel(x, y))) >= 1.5) {
                row |= QRect(x, y, 1, 1);
            }
        }
        if (!row.isEmpty()) {
            line |= row;
        } else if (!line.isEmpty()) {
            lines.push_back(line);
            line = QRect();
        }
    }
    return lines;
}

struct CountdownCase {
    int windows;
    QSize wall;
    const char* reasonKey;
    bool cut;        // the window has no room for every word
    bool countdown;  // false: the reason alone (a stream that is not reopened)
    int pointSize;   // the size the text is drawn at; 0: any the window needs
};

constexpr const char* kRightWithdrawn = "Tip.Camera [%s]'s Monitor right was canceled";

class ReconnectCountdownOnScreenTest : public ::testing::TestWithParam<CountdownCase> {};

}  // namespace

// A window whose stream ended counts down to its reopen under the reason the stream ended for:
// in a window of a 16-split wall and alone on the wall, every line of the two is drawn inside the
// window, none cut at its edges, the countdown's line whole and the reason's words all shown. A
// reason shown alone wraps at the size a reason above a countdown would.
TEST_P(ReconnectCountdownOnScreenTest, TheReasonAndTheCountdownReadWhole) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    const CountdownCase& c = GetParam();
    std::unique_ptr<CVideoWnd> wall =
        walltest::MakeWall(CVideoWnd::kLiveWindows, 256, true, c.windows, c.wall);
    wall->move(10, 10);
    ASSERT_TRUE(QtWaitUntil([&] { return wall->mapToGlobal(QPoint(0, 0)) != QPoint(); }));
    const QString reason = uiText(c.reasonKey).replace(QStringLiteral("%s"), "Bus 1002_Cam 3");
    const QString countdown = uiText("reconnect after %1 second").arg(6);
    ASSERT_FALSE(reason.startsWith(QLatin1String(c.reasonKey))) << "an English text";
    void* window = wall->GetWndHandle(c.windows - 1);
    const QString message = c.countdown ? reason + QLatin1Char('\n') + countdown : reason;
    wall->ShowWndMessage(window, message);

    const CRenderFrame* shown = wall->GetWidget(window)->renderFrame();
    const QRect place(shown->mapTo(wall.get(), QPoint(0, 0)), shown->size());
    // The lines as the window lays them out hold every word of the two, or where the window
    // has no room for them all, the countdown's words under the reason's first ones, cut with
    // "…".
    const SurfaceMessageLayout layout =
        layoutSurfaceMessage(shown->overlay()->font(), place.size(), message);
    if (c.pointSize != 0) {
        ASSERT_EQ(layout.font.pointSize(), c.pointSize) << layout.lines.join('|').toStdString();
    }
    QImage shot;
    std::vector<QRect> lines;
    const bool drawn = QtWaitUntil([&] {
        shot = grabWall(*wall);
        lines = inkLines(shot, place);
        return lines.size() == size_t(layout.lines.size());
    });
    keep(shot, QStringLiteral("wall_countdown_%1_%2.png").arg(c.windows).arg(c.countdown));
    ASSERT_TRUE(drawn) << lines.size() << " lines drawn of "
                       << layout.lines.join('|').toStdString();
    if (!c.countdown) {
        EXPECT_EQ(layout.lines.join(' '), reason);
    } else if (!c.cut) {
        EXPECT_EQ(layout.lines.join(' '), reason + ' ' + countdown);
        EXPECT_EQ(layout.lines.last(), countdown) << "the countdown on a line of its own";
    } else {
        const QString shownText = layout.lines.join(' ');
        const int mark = shownText.indexOf(QChar(0x2026));
        ASSERT_GT(mark, 0) << shownText.toStdString();
        EXPECT_TRUE(reason.startsWith(shownText.left(mark))) << shownText.toStdString();
        EXPECT_EQ(shownText.mid(mark + 1).trimmed().remove(' '), QString(countdown).remove(' '))
            << shownText.toStdString();
    }
    // On the screen: as many lines, each inside the window and off its edges, each as wide as
    // its words drawn whole.
    const QRect inside = place.adjusted(1, 1, -1, -1);
    for (int i = 0; i < layout.lines.size(); ++i) {
        SCOPED_TRACE(layout.lines[i].toStdString());
        const QRect& line = lines[size_t(i)];
        EXPECT_TRUE(inside.contains(line))
            << "a line at " << line.x() - place.x() << "," << line.y() - place.y() << " "
            << line.width() << "x" << line.height() << " in a window " << place.width() << "x"
            << place.height();
        const QRect whole = sendral::test::wholeTextInk(layout.font, layout.lines[i]);
        EXPECT_NEAR(line.width(), whole.width(), 2);
        EXPECT_NEAR(line.height(), whole.height(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Walls, ReconnectCountdownOnScreenTest,
    ::testing::Values(CountdownCase{16, QSize(800, 600), "Tip.Mts disconnect.", false, true, 0},
                      CountdownCase{16, QSize(640, 480), "Tip.Mts disconnect.", false, true, 0},
                      CountdownCase{16, QSize(800, 600), kRightWithdrawn, false, true, 0},
                      CountdownCase{1, QSize(800, 600), "Tip.Mts disconnect.", false, true, 0},
                      CountdownCase{1, QSize(800, 600), kRightWithdrawn, false, true, 0},
                      CountdownCase{64, QSize(640, 480), "Tip.Mts disconnect.", true, true, 0},
                      CountdownCase{16, QSize(800, 600), kRightWithdrawn, false, false, 12}),
    [](const ::testing::TestParamInfo<CountdownCase>& info) {
        return "Split" + std::to_string(info.param.windows) + "Wide" +
               std::to_string(info.param.wall.width()) + "Reason" + std::to_string(info.index);
    });
