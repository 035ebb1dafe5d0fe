// The render surface and the video window as a person drives them: PTZ directions by cursor
// position, region drags, pictures and messages, and pictures delivered through the frame
// registry painted on the GUI thread.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "client/wall/RenderFrame.h"
#include "client/wall/SubWidget.h"
#include "client/wall/VideoWidget.h"
#include "client/wall/VideoWidgetKinds.h"
#include "client/wall/WallText.h"
#include "platform/render/FrameRegistry.h"
#include "tests/client/wall/WallTestSupport.h"
#include "tests/support/DisposedPictures.h"
#include "tests/support/PictureAtTheBound.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/TempFolder.h"

namespace {

using sendral::test::QtWaitUntil;

// A window on its own, shown at a known size, the way the wall makes them (owner = host).
struct Host : QWidget {
    Host() {
        resize(400, 300);
        window = new CMonitorWidget(this, 7);
        window->setGeometry(0, 0, 202, 202);  // a surface of 200 x 200 inside the 1-px margin
        show();
        EXPECT_TRUE(walltest::WaitExposed(this));
    }
    QSubWidget* surface() const { return window->surface(); }
    QWidget* frame() const { return reinterpret_cast<QWidget*>(window->renderFrame()); }
    CMonitorWidget* window;
};

}  // namespace

TEST(Surface, PtzDirectionByCursorPosition) {
    struct Case {
        int dx, dy, deadX, deadY, code;
    } cases[] = {{0, 0, 20, 20, 0},
                 {20, -20, 20, 20, 0},
                 {21, 0, 20, 20, 4},
                 {-21, 0, 20, 20, 3},
                 {0, 21, 20, 20, 2},
                 {0, -21, 20, 20, 1},
                 {100, 100, 20, 20, 8},
                 {-100, 100, 20, 20, 6},
                 {-100, -100, 20, 20, 5},
                 {100, -100, 20, 20, 7},
                 // Sector edges at dx 100: tan(pi/8) * 100 = 41.42, tan(3pi/8) * 100 = 241.42.
                 {100, 41, 20, 20, 4},
                 {100, 42, 20, 20, 8},
                 {100, 241, 20, 20, 8},
                 {100, 242, 20, 20, 2},
                 {100, -41, 20, 20, 4},
                 {100, -242, 20, 20, 1},
                 {-100, 41, 20, 20, 3},
                 {-100, 242, 20, 20, 2},
                 // A 9-px wide surface has a horizontal dead zone of 0.
                 {1, 0, 0, 10, 4},
                 {0, 5, 0, 10, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ptzDirectionAt(c.dx, c.dy, c.deadX, c.deadY), c.code)
            << "dx " << c.dx << " dy " << c.dy;
    }
}

// PTZ mode with the button held: right, then right-up, then the dead zone, then out.
TEST(Surface, PtzDragSendsStartsAndStops) {
    Host host;
    QSubWidget* s = host.surface();
    s->setSelectMode(kSelectPtz);
    QSignalSpy ptz(s, &QSubWidget::sig_sendPtzCommand);
    auto sent = [&ptz] {
        QList<QPoint> out;
        for (const QList<QVariant>& args : ptz) {
            out.append(QPoint(args.at(0).toInt(), args.at(1).toInt()));
        }
        ptz.clear();
        return out;
    };
    QTest::mouseMove(host.frame(), QPoint(100, 100));  // the dead zone
    QTest::mousePress(host.frame(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(sent(), QList<QPoint>({{0, 0}})) << "a press in the centre starts direction 0";
    QTest::mouseMove(host.frame(), QPoint(180, 100));
    EXPECT_EQ(sent(), QList<QPoint>({{4, 0}}));
    QTest::mouseMove(host.frame(), QPoint(180, 20));
    EXPECT_EQ(sent(), QList<QPoint>({{4, 1}, {7, 0}}));
    QTest::mouseMove(host.frame(), QPoint(100, 100));
    EXPECT_EQ(sent(), QList<QPoint>({{7, 1}}));
    QTest::mouseMove(host.frame(), QPoint(40, 100));
    EXPECT_EQ(sent(), QList<QPoint>({{3, 0}}));
    QTest::mouseRelease(host.frame(), Qt::LeftButton, {}, QPoint(40, 100));
    EXPECT_EQ(sent(), QList<QPoint>({{3, 1}}));
    EXPECT_EQ(s->cursor().shape(), Qt::BitmapCursor);
}

// A held press whose release the surface cannot see any more ends there: a box opening over its
// window (which then takes the release), its window hidden, disabled or deactivated. A PTZ move is
// stopped and a region drag dropped at once; the release that follows later does nothing.
TEST(Surface, AHeldPressEndsWhenItsReleaseIsLost) {
    struct Case {
        const char* what;
        int mode;
        std::function<void(Host&)> lose, restore;
    };
    QDialog* box = nullptr;
    std::unique_ptr<QWidget> other;
    const Case cases[] = {
        {"a box opens, PTZ", kSelectPtz,
         [&](Host& host) {
             box = new QDialog(&host);
             box->setModal(true);
             box->show();
         },
         [&](Host&) { delete box; }},
        {"a box opens, region", kSelectRegion,
         [&](Host& host) {
             box = new QDialog(&host);
             box->setModal(true);
             box->show();
         },
         [&](Host&) { delete box; }},
        {"the window hides", kSelectPtz, [](Host& host) { host.hide(); },
         [](Host& host) {
             host.show();
             EXPECT_TRUE(walltest::WaitExposed(&host));
         }},
        {"the window is disabled", kSelectPtz, [](Host& host) { host.setEnabled(false); },
         [](Host& host) { host.setEnabled(true); }},
        // Another window takes the activation (a window manager's switch may take the pointer
        // with it): the press ends as its window is deactivated.
        {"another window is activated", kSelectPtz,
         [&](Host&) {
             other = std::make_unique<QWidget>();
             other->resize(100, 100);
             other->show();
             other->activateWindow();
             EXPECT_TRUE(QtWaitUntil([&] { return other->isActiveWindow(); }));
         },
         [&](Host&) { other.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        host.activateWindow();
        ASSERT_TRUE(QtWaitUntil([&] { return host.isActiveWindow(); }));
        QSubWidget* s = host.surface();
        s->setSelectMode(c.mode);
        QSignalSpy ptz(s, &QSubWidget::sig_sendPtzCommand);
        QSignalSpy rects(s, &QSubWidget::sig_RectanglePoint);
        QSignalSpy region(s, &QSubWidget::sig_selectRegion);
        int started = -1;
        QTest::mouseMove(host.frame(), QPoint(180, 100));
        QTest::mousePress(host.frame(), Qt::LeftButton, {}, QPoint(180, 100));
        if (c.mode == kSelectRegion) {
            QTest::mouseMove(host.frame(), QPoint(120, 60));  // a drag under way
        } else {
            ASSERT_EQ(ptz.count(), 1);
            EXPECT_EQ(ptz.at(0).at(1).toInt(), 0) << "a move starts";
            started = ptz.at(0).at(0).toInt();
        }
        ptz.clear();
        rects.clear();
        c.lose(host);
        if (c.mode == kSelectPtz) {
            ASSERT_EQ(ptz.count(), 1) << "the move is stopped";
            EXPECT_EQ(QPoint(ptz.at(0).at(0).toInt(), ptz.at(0).at(1).toInt()), QPoint(started, 1));
        } else {
            ASSERT_GE(rects.count(), 1) << "the drawn drag goes";
            EXPECT_EQ(rects.last().at(1).toPoint(), QPoint(0, 0));
            EXPECT_EQ(rects.last().at(2).toPoint(), QPoint(0, 0));
        }
        c.restore(host);
        ptz.clear();
        QTest::mouseRelease(host.frame(), Qt::LeftButton, {}, QPoint(180, 100));
        EXPECT_EQ(ptz.count(), 0) << "the late release stops nothing again";
        EXPECT_EQ(region.count(), 0);
    }
}

// What a click on a surface reaches may delete the surface with its window (a menu's loop in
// which the page of the window goes): the click ends without touching either. (After a right
// press the platform still tells the pressed widget of a context menu: what goes under a right
// press's menu waits for the event loop; the decoder page's test shows it.)
TEST(Surface, ClickThatDeletesItsWindowEndsWithoutIt) {
    struct Row {
        const char* what;
        bool doubleClick;
    } rows[] = {{"press", false}, {"double click", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Host host;
        const QPointer<CMonitorWidget> window(host.window);
        QSubWidget* s = host.surface();
        const auto remove = [&] { delete window.data(); };
        if (row.doubleClick) {
            QObject::connect(s, &QSubWidget::DoubleClickVideoWidget, &host, remove);
        } else {
            QObject::connect(s, &QSubWidget::action, &host, remove);
        }
        const QPoint at(100, 100);
        if (row.doubleClick) {
            QTest::mouseClick(host.frame(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(host.frame(), Qt::LeftButton, {}, at);
        } else {
            QTest::mousePress(host.frame(), Qt::LeftButton, {}, at);
            ASSERT_TRUE(window.isNull());
            QTest::mouseRelease(&host, Qt::LeftButton, {}, at);
        }
        EXPECT_TRUE(window.isNull());
    }
}

// Region drags: under 5 px nothing; clamped ends; the report and the clearing rectangle.
TEST(Surface, RegionDragTable) {
    struct Case {
        const char* what;
        QPoint press, release;
        bool reported;
        QPoint end;
    } cases[] = {
        {"4 by 4 px", {50, 50}, {54, 54}, false, {54, 54}},
        {"5 px across", {50, 50}, {55, 52}, true, {55, 52}},
        {"5 px down", {50, 50}, {50, 55}, true, {50, 55}},
        {"past the right and bottom", {150, 150}, {260, 320}, true, {200, 200}},
        {"to the left edge", {50, 50}, {-30, 80}, true, {0, 80}},
        {"no move", {50, 50}, {50, 50}, false, {0, 0}},
    };
    Host host;
    QSubWidget* s = host.surface();
    s->setSelectMode(5);
    ASSERT_TRUE(s->isRegionMode()) << "any other value selects region mode";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QSignalSpy region(s, &QSubWidget::sig_selectRegion);
        QSignalSpy rects(s, &QSubWidget::sig_RectanglePoint);
        QTest::mousePress(host.frame(), Qt::LeftButton, {}, c.press);
        if (c.release != c.press) {
            QTest::mouseMove(host.frame(), c.release);
            EXPECT_EQ(s->dragEnd(), c.end);
            if (c.end.x() > 0 && c.end.y() > 0) {
                EXPECT_TRUE(QtWaitUntil([&] { return rects.count() > 0; }))
                    << "the drag is drawn while it lasts";
                EXPECT_EQ(rects.last().at(1).toPoint(), c.press);
                EXPECT_EQ(rects.last().at(2).toPoint(), c.end);
            }
        }
        QTest::mouseRelease(host.frame(), Qt::LeftButton, {}, c.release);
        ASSERT_EQ(region.count(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_EQ(region.at(0).at(1).toPoint(), c.press);
            EXPECT_EQ(region.at(0).at(2).toPoint(), c.end);
            EXPECT_EQ(region.at(0).at(3).toInt(), 200);
            EXPECT_EQ(region.at(0).at(4).toInt(), 200);
            ASSERT_GE(rects.count(), 1);
            EXPECT_EQ(rects.last().at(1).toPoint(), QPoint(0, 0));
            EXPECT_EQ(rects.last().at(2).toPoint(), QPoint(0, 0));
            EXPECT_EQ(s->dragStart(), QPoint(0, 0));
        } else {
            EXPECT_EQ(s->dragStart(), c.press) << "the stored points remain";
        }
    }
}

TEST(Surface, PicturesAndMessages) {
    Host host;
    QSubWidget* s = host.surface();
    EXPECT_EQ(host.window->showPicture(""), -2);
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.png");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    QSignalSpy refused(s, &QSubWidget::pictureRefused);
    EXPECT_EQ(host.window->showPicture(bad), 0);
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return refused.count() == 1; }));
    const QString good = dir.filePath("good.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(good));
    EXPECT_EQ(host.window->showPicture(good), 0);
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return host.window->renderFrame()->isHidden(); }));
    const QImage shot = host.window->grab().toImage();
    EXPECT_EQ(shot.pixel(host.surface()->geometry().center()), QColor(Qt::blue).rgb());
    host.window->stopPicture();
    EXPECT_FALSE(host.window->renderFrame()->isHidden());

    emit host.window->sig_wndMesInfo(MSG_TEXT, 0, "Requesting");
    EXPECT_EQ(s->message(), "Requesting");
    EXPECT_EQ(host.window->renderFrame()->overlay()->text(), "Requesting");
    emit host.window->sig_wndMesInfo(MSG_TITLE, 0, "Gate");
    EXPECT_EQ(host.window->titleText(), "Gate");
    EXPECT_EQ(s->message(), "Requesting") << "a title changes only the title";
    emit host.window->sig_wndMesInfo(static_cast<WndMessage_type>(2), 0, "nothing");
    EXPECT_EQ(s->message(), "Requesting");
    emit host.window->sig_wndMesInfo(MSG_TEXT, 0, "");
    EXPECT_TRUE(s->message().isEmpty());
    EXPECT_EQ(s->heightForWidth(10), 7);
}

// A picture given up while it is decoded (a later picture, a stop, its window gone) is neither
// shown nor refused: a surface shows only the picture wanted last. The give-up comes once the
// decode has opened the file; the surfaces' pictures are decoded one after another, so the
// picture asked for next is told only after the decode given up has ended and told what it
// would.
TEST(Surface, PictureGivenUpWhileDecodedIsNeitherShownNorRefused) {
    QTemporaryDir dir;
    const QString big = dir.filePath("big.png");
    ASSERT_TRUE(sendral::test::WriteFile(big.toStdString(), sendral::test::pictureAtTheBound()));
    const QString blue = dir.filePath("blue.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(blue));
    const QString bad = dir.filePath("bad.png");
    ASSERT_TRUE(sendral::test::WriteFile(bad.toStdString(), "not a picture"));
    enum class GiveUp { LaterPicture, Stop, WindowGone };
    const struct {
        const char* what;
        GiveUp giveUp;
    } rows[] = {{"a later picture", GiveUp::LaterPicture},
                {"a stop", GiveUp::Stop},
                {"its window gone", GiveUp::WindowGone}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Host host;
        auto* other = new CMonitorWidget(&host, 8);
        other->setGeometry(200, 0, 202, 202);
        other->show();
        const bool gone = row.giveUp == GiveUp::WindowGone;
        CMonitorWidget* decoding = gone ? other : host.window;
        CMonitorWidget* next = gone ? host.window : other;  // shows blue afterwards
        int refused = 0;
        QObject::connect(decoding->surface(), &QSubWidget::pictureRefused, &host,
                         [&] { ++refused; });
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(big).constData(), IN_OPEN), 0);
        ASSERT_EQ(decoding->showPicture(big), 0);
        char events[4096];
        ASSERT_TRUE(QtWaitUntil([&] { return ::read(watch, events, sizeof events) > 0; }));
        ::close(watch);
        switch (row.giveUp) {
            case GiveUp::LaterPicture:
                ASSERT_EQ(decoding->showPicture(bad), 0);
                ASSERT_TRUE(QtWaitUntil([&] { return refused > 0; }));
                break;
            case GiveUp::Stop:
                decoding->stopPicture();
                break;
            case GiveUp::WindowGone:
                delete decoding;
                break;
        }
        ASSERT_EQ(next->showPicture(blue), 0);
        ASSERT_TRUE(QtWaitUntil([&] { return next->renderFrame()->isHidden(); }));
        const QImage shot = next->grab().toImage();
        EXPECT_EQ(shot.pixel(next->surface()->geometry().center()), QColor(Qt::blue).rgb());
        if (!gone) {
            EXPECT_FALSE(decoding->surface()->hasPicture());
            EXPECT_FALSE(decoding->renderFrame()->isHidden());
            EXPECT_EQ(refused, row.giveUp == GiveUp::LaterPicture ? 1 : 0);
        }
    }
}

// A large picture let go (a later picture shown, a stop, its window gone) has its pixels freed on
// the disposal thread, never on the GUI thread. (2048 x 2048: 16 MB, past the disposal's bound;
// one at the pixel bound, 256 MB, goes the same way and takes a loaded machine long to decode.)
TEST(Surface, APictureLetGoIsFreedOffTheGuiThread) {
    QTemporaryDir dir;
    const QSize large(2048, 2048);
    const QString big = dir.filePath("big.png");
    QImage bigImage(large, QImage::Format_RGB32);
    bigImage.fill(Qt::darkCyan);
    ASSERT_TRUE(bigImage.save(big));
    bigImage = QImage();
    const QString blue = dir.filePath("blue.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(blue));
    enum class LetGo { LaterPicture, Stop, WindowGone };
    const struct {
        const char* what;
        LetGo letGo;
    } rows[] = {{"a later picture", LetGo::LaterPicture},
                {"a stop", LetGo::Stop},
                {"its window gone", LetGo::WindowGone}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Host host;
        auto* shown = new CMonitorWidget(&host, 8);
        shown->setGeometry(200, 0, 202, 202);
        shown->show();
        ASSERT_EQ(shown->showPicture(big), 0);
        ASSERT_TRUE(QtWaitUntil([&] { return shown->surface()->hasPicture(); }));
        sendral::test::DisposedPictures freed;
        switch (row.letGo) {
            case LetGo::LaterPicture:
                ASSERT_EQ(shown->showPicture(blue), 0);
                ASSERT_TRUE(QtWaitUntil([&] {
                    const QImage shot = shown->grab().toImage();
                    return shot.pixel(shown->surface()->geometry().center()) ==
                           QColor(Qt::blue).rgb();
                }));
                break;
            case LetGo::Stop:
                shown->stopPicture();
                break;
            case LetGo::WindowGone:
                delete shown;
                break;
        }
        ASSERT_TRUE(QtWaitUntil([&] { return freed.count(large) == 1; }));
    }
}

// The live window's buttons live in the hidden strip; check marks follow codes 1 and 3 only.
TEST(Surface, MonitorWindowButtons) {
    Host host;
    EXPECT_TRUE(host.window->titleStrip()->isHidden());
    QSignalSpy clicks(host.window, &CVideoWidget::sig_OnBtnClick);
    QSignalSpy activations(host.window, &CVideoWidget::sig_activWnd);
    host.window->audioButton()->click();
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(1).value<Btn_type_EX>(), BTN_AUDIO);
    EXPECT_EQ(activations.count(), 1);
    emit host.window->sig_resetWnd();
    EXPECT_FALSE(host.window->audioButton()->isChecked());
    for (Btn_type_EX code : {BTN_STOP, BTN_CAPTURE}) {
        emit host.window->sig_setBtnCheck(code, true);
    }
    EXPECT_FALSE(host.window->audioButton()->isChecked());
    EXPECT_FALSE(host.window->recordButton()->isChecked());
    emit host.window->sig_setBtnCheck(BTN_RECORD, true);
    emit host.window->sig_setBtnCheck(BTN_AUDIO, false);
    EXPECT_TRUE(host.window->recordButton()->isChecked());
    emit host.window->sig_resetWnd();
    EXPECT_FALSE(host.window->recordButton()->isChecked());
}

// Pictures from decoding threads: copied, handed over by a queued call, painted scaled; no
// delivery reaches a frame once it is gone.
TEST(Surface, RenderFramePaintsDeliveredPictures) {
    Host host;
    void* handle = host.window->getHWND();
    ASSERT_EQ(handle, reinterpret_cast<void*>(host.window->renderFrame()->winId()));
    std::vector<uint8_t> bgra(16 * 8 * 4);
    for (size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = 0x20;      // blue
        bgra[i + 1] = 0x80;  // green
        bgra[i + 2] = 0xe0;  // red
        bgra[i + 3] = 0xff;
    }
    sendral::render::VideoFrame frame;
    frame.width = 16;
    frame.height = 8;
    frame.stride = 16 * 4;
    frame.data = bgra.data();
    std::thread decoder([&] {
        for (int i = 0; i < 50; ++i) {
            EXPECT_TRUE(sendral::render::FrameRegistry::Instance().Deliver(handle, frame));
        }
    });
    decoder.join();
    ASSERT_TRUE(QtWaitUntil([&] { return host.window->renderFrame()->paintedPictures() > 0; }));
    const QImage shot = host.window->renderFrame()->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(200, 200));
    EXPECT_EQ(shot.pixel(100, 100) & 0xffffff, 0xe08020u);
    EXPECT_EQ(shot.pixel(1, 198) & 0xffffff, 0xe08020u) << "scaled to the whole frame";

    host.window->repaintSurface();
    EXPECT_TRUE(host.window->renderFrame()->currentPicture().isNull())
        << "a repaint after a close clears the last picture";
    delete host.window;
    host.window = nullptr;
    EXPECT_FALSE(sendral::render::FrameRegistry::Instance().IsRegistered(handle));
    EXPECT_FALSE(sendral::render::FrameRegistry::Instance().Deliver(handle, frame));
}

// A picture delivered just before the video is closed is still on its way to the GUI thread
// when the owner clears the window: it does not come back after the clear.
TEST(Surface, ClearingDropsAPictureOnItsWay) {
    Host host;
    void* handle = host.window->getHWND();
    std::vector<uint8_t> bgra(8 * 8 * 4, 0xff);
    sendral::render::VideoFrame frame;
    frame.width = 8;
    frame.height = 8;
    frame.stride = 8 * 4;
    frame.data = bgra.data();
    std::thread decoder(
        [&] { EXPECT_TRUE(sendral::render::FrameRegistry::Instance().Deliver(handle, frame)); });
    decoder.join();
    // The last picture has been handed over but not taken yet: the owner closes the video.
    host.window->repaintSurface();
    QCoreApplication::sendPostedEvents(host.window->renderFrame(), QEvent::MetaCall);
    EXPECT_TRUE(host.window->renderFrame()->currentPicture().isNull());

    // The next picture shows again.
    std::thread next(
        [&] { EXPECT_TRUE(sendral::render::FrameRegistry::Instance().Deliver(handle, frame)); });
    next.join();
    ASSERT_TRUE(
        QtWaitUntil([&] { return !host.window->renderFrame()->currentPicture().isNull(); }));
}

// A window deleted while its decoding thread keeps delivering: the registration goes first, no
// delivery runs into the deleted frame, and no picture handed over before reaches it afterwards.
TEST(Surface, WindowDeletedWhilePicturesArrive) {
    Host host;
    void* handle = host.window->getHWND();
    std::vector<uint8_t> bgra(8 * 8 * 4, 0x40);
    sendral::render::VideoFrame frame;
    frame.width = 8;
    frame.height = 8;
    frame.stride = 8 * 4;
    frame.data = bgra.data();
    std::atomic<int> delivered{0};
    std::atomic<bool> refused{false};
    std::thread decoder([&] {
        while (sendral::render::FrameRegistry::Instance().Deliver(handle, frame)) {
            ++delivered;
        }
        refused = true;
    });
    ASSERT_TRUE(QtWaitUntil([&] { return delivered.load() > 0; }));
    delete host.window;  // pictures may still wait in the GUI thread's queue
    host.window = nullptr;
    EXPECT_FALSE(sendral::render::FrameRegistry::Instance().IsRegistered(handle));
    decoder.join();
    EXPECT_TRUE(refused.load());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST(Surface, WallTextStore) {
    QTemporaryDir dir;
    const QString first = dir.filePath("first.lang");
    const QString second = dir.filePath("second.lang");
    {
        QSettings a(first, QSettings::IniFormat);
        a.setValue("String/Color.Hue", QString::fromUtf8("色调"));
        a.setValue("String/Empty", "");
        QSettings b(second, QSettings::IniFormat);
        b.setValue("String/Color.Hue", "Hue");
    }
    releaseWndText();
    EXPECT_EQ(wndText("Color.Hue"), "Color.Hue") << "before the store is open";
    initWndText(first);
    initWndText(second);
    EXPECT_EQ(wndLanguageFile(), first) << "the first file stays";
    EXPECT_EQ(wndText("Color.Hue"), QString::fromUtf8("色调"));
    EXPECT_EQ(wndText("Empty"), "Empty");
    setWndSkinPath("/skins/blue");
    EXPECT_EQ(wndSkinPath(), "/skins/blue");
    releaseWndText();
    EXPECT_EQ(wndText("Color.Hue"), "Color.Hue");
}

// Pictures reach the GUI thread already at the frame's size, so painting is a plain copy; each
// picture is painted once, and a window whose picture did not change is not repainted while its
// neighbours' pictures come.
TEST(Surface, EachPicturePaintedOnceOnlyWhereItChanged) {
    std::unique_ptr<CVideoWnd> wall =
        walltest::MakeWall(CVideoWnd::kLiveWindows, 256, true, 4, QSize(640, 480));
    auto frameOf = [&](int window) {
        return wall->GetWidget(wall->GetWndHandle(window))->renderFrame();
    };
    auto deliver = [&](int window, uint8_t shade) {
        std::vector<uint8_t> bgra(64 * 36 * 4, shade);
        sendral::render::VideoFrame frame;
        frame.width = 64;
        frame.height = 36;
        frame.stride = 64 * 4;
        frame.data = bgra.data();
        std::thread decoder([&] {
            EXPECT_TRUE(sendral::render::FrameRegistry::Instance().Deliver(
                wall->GetWndHandle(window), frame));
        });
        decoder.join();
    };
    auto shows = [&](int window, uint8_t shade) {
        const QImage picture = frameOf(window)->currentPicture();
        return !picture.isNull() && (picture.pixel(0, 0) & 0xff) == shade;
    };
    deliver(0, 0x10);
    ASSERT_TRUE(QtWaitUntil([&] { return frameOf(0)->paintedPictures() == 1; }));
    const long quietBefore = frameOf(0)->paintedPictures();
    constexpr int kPictures = 12;
    for (int i = 1; i <= kPictures; ++i) {
        deliver(1, static_cast<uint8_t>(0x20 + i));
        ASSERT_TRUE(QtWaitUntil([&] {
            return shows(1, static_cast<uint8_t>(0x20 + i)) && frameOf(1)->paintedPictures() >= i;
        })) << "picture "
            << i;
    }
    EXPECT_EQ(frameOf(1)->paintedPictures(), kPictures) << "each picture painted once";
    EXPECT_EQ(frameOf(0)->paintedPictures(), quietBefore) << "the unchanged window stays as it is";
    EXPECT_EQ(frameOf(2)->paintedPictures(), 0);

    // Painted where it is: the frame's pixels are the picture's shade all over.
    const QImage shot = frameOf(1)->grab().toImage();
    EXPECT_EQ(shot.pixel(0, 0) & 0xffffff, 0x2c2c2cu);
    EXPECT_EQ(shot.pixel(shot.width() - 1, shot.height() - 1) & 0xffffff, 0x2c2c2cu);
}

// A picture that arrives at exactly the frame's size in device pixels fills the frame as it is,
// at any pixel ratio of the screen: its left half left, its right half right (at a ratio of 2
// it must not be drawn at twice its size, showing only its top left quarter).
TEST(Surface, PictureOfTheFramesDeviceSizeFillsTheFrame) {
    Host host;
    CRenderFrame* frame = host.window->renderFrame();
    const qreal ratio = frame->devicePixelRatioF();
    const QSize device = (QSizeF(frame->size()) * ratio).toSize();
    QImage picture(device, QImage::Format_RGB32);
    picture.fill(qRgb(0xe0, 0x20, 0x20));
    for (int y = 0; y < device.height(); ++y) {
        for (int x = device.width() / 2; x < device.width(); ++x) {
            picture.setPixel(x, y, qRgb(0x20, 0x20, 0xe0));
        }
    }
    sendral::render::VideoFrame f;
    f.width = picture.width();
    f.height = picture.height();
    f.stride = picture.bytesPerLine();
    f.data = picture.constBits();
    std::thread decoder([&] {
        EXPECT_TRUE(sendral::render::FrameRegistry::Instance().Deliver(host.window->getHWND(), f));
    });
    decoder.join();
    ASSERT_TRUE(QtWaitUntil([&] { return frame->paintedPictures() > 0; }));
    const QImage shot = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), device);
    for (const QPoint p : {QPoint(device.width() / 4, device.height() / 4),
                           QPoint(device.width() / 4, device.height() * 3 / 4)}) {
        EXPECT_EQ(shot.pixel(p) & 0xffffff, 0xe02020u) << "left half at " << p.x() << "," << p.y();
    }
    for (const QPoint p : {QPoint(device.width() * 3 / 4, device.height() / 4),
                           QPoint(device.width() * 3 / 4, device.height() * 3 / 4)}) {
        EXPECT_EQ(shot.pixel(p) & 0xffffff, 0x2020e0u) << "right half at " << p.x() << "," << p.y();
    }
}
