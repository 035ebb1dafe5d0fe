// The fading notice box: showing, restarting the fade, and notices from other threads.

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPropertyAnimation>

#include <gtest/gtest.h>

#include <thread>

#include "client/foundation/ErrorMessager.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/widgets/FancyMessageBox.h"
#include "client/foundation/widgets/FoundationWidgets.h"
#include "tests/support/QtWaitUntil.h"

namespace {

// The box is one shared instance, so each test takes it in SetUp and releases it in TearDown;
// text, size or a running fade then can't leak into the next test. After a release, m_box must not
// be used again.
class FancyMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { m_box = FancyMessageBox::instance(); }
    void TearDown() override { FancyMessageBox::release(); }
    // Finds the animation among the box's child objects and gives null if there is none, so tests
    // assert on it before the first use.
    QPropertyAnimation* fade() const { return m_box->findChild<QPropertyAnimation*>(); }
    // Works out the expected width on its own: the advance of the text in 10 point bold plus 20
    // pixels. An empty text therefore gives a box 20 wide.
    static int widthFor(const QString& text) {
        QFont font;
        font.setPointSize(10);
        font.setBold(true);
        return QFontMetrics(font).horizontalAdvance(text) + 20;
    }
    FancyMessageBox* m_box = nullptr;
};

}  // namespace

TEST_F(FancyMessageBoxTest, NoticeShowsSizedAndFadesFromInvisible) {
    // The empty text comes between two longer ones, so the box has to shrink as well as grow.
    for (const QString& text : {QStringLiteral("Too many channels are open"), QString(),
                                QStringLiteral("A much longer notice that widens the box a lot")}) {
        FancyMessageBox::showMessage(text);
        EXPECT_EQ(m_box->text(), text);
        EXPECT_TRUE(m_box->isVisible());
        EXPECT_EQ(m_box->size(), QSize(widthFor(text), 50)) << text.toStdString();
        ASSERT_NE(fade(), nullptr);
        EXPECT_EQ(fade()->state(), QAbstractAnimation::Running);
        // Still exactly 0, because no event loop runs between the notice and this check, and the
        // animation clock advances only through events.
        EXPECT_EQ(fade()->currentTime(), 0);
        EXPECT_DOUBLE_EQ(m_box->opacity(), 0.0);
    }
    EXPECT_EQ(
        m_box->size(),
        QSize(widthFor(QStringLiteral("A much longer notice that widens the box a lot")), 50));
    EXPECT_TRUE(m_box->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(m_box->windowFlags() & Qt::WindowStaysOnTopHint);
}

// Each notice shows over the program's window, centred and near its bottom, wherever the
// window is (not in the screen's corner).
TEST_F(FancyMessageBoxTest, NoticeShowsOverTheProgramsWindowEachTime) {
    QWidget window;
    window.setGeometry(300, 200, 800, 600);
    window.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&window));
    // The second place moves the window's centre from about x = 700 to about x = 440, so a box
    // that kept its first position would fail.
    for (const QPoint at : {QPoint(300, 200), QPoint(40, 400)}) {
        window.move(at);
        // Waits until the window reports the new position, so the notice and the owner rectangle
        // below both work from it.
        ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return window.pos() == at; }));
        FancyMessageBox::showMessage(QStringLiteral("Connect email server failed"));
        const QRect owner = window.frameGeometry();
        EXPECT_TRUE(owner.contains(m_box->geometry())) << at.x() << "," << at.y();
        // One pixel of slack, since integer centres round for even widths.
        EXPECT_NEAR(m_box->geometry().center().x(), owner.center().x(), 1);
        EXPECT_GT(m_box->geometry().top(), owner.center().y()) << "in its lower half";
    }
}

// Steps through the fade by setting its time instead of waiting: half opacity at 600 of 1200 ms,
// full from 1200 to 2700, half again 150 ms later.
TEST_F(FancyMessageBoxTest, SecondNoticeRestartsTheFadeAndTheEndHidesTheBox) {
    FancyMessageBox::showMessage(QStringLiteral("first"));
    // Fetched once and used across both notices, so the second one has to restart this same
    // animation, not replace it.
    QPropertyAnimation* animation = fade();
    ASSERT_NE(animation, nullptr);
    const struct {
        int ms;
        double opacity;
    } curve[] = {{600, 0.5}, {1200, 1.0}, {2000, 1.0}, {2700, 1.0}, {2850, 0.5}};
    for (const auto& point : curve) {
        animation->setCurrentTime(point.ms);
        EXPECT_NEAR(m_box->opacity(), point.opacity, 1e-6) << point.ms;
    }
    // Back to full opacity first, so that the 0.0 read after the second notice can come only from
    // the restart.
    animation->setCurrentTime(2000);
    FancyMessageBox::showMessage(QStringLiteral("second"));
    EXPECT_EQ(m_box->text(), QStringLiteral("second"));
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation->currentTime(), 0);
    EXPECT_DOUBLE_EQ(m_box->opacity(), 0.0);
    EXPECT_TRUE(m_box->isVisible());

    // Reaching the full duration stops the animation inside this call, and the box must be hidden
    // by then too, as no events are processed before the checks.
    animation->setCurrentTime(FancyMessageBox::kFadeMs);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
    EXPECT_FALSE(m_box->isVisible());
}

TEST_F(FancyMessageBoxTest, NoticeFromAnotherThreadIsShownOnTheGuiThread) {
    std::thread sdkThread([] { FancyMessageBox::showMessage(QStringLiteral("from a callback")); });
    sdkThread.join();
    // The other thread has finished its call, yet the text is unchanged: the notice waits in this
    // thread's event queue until it is delivered below.
    EXPECT_NE(m_box->text(), QStringLiteral("from a callback"));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_box->text(), QStringLiteral("from a callback"));
    EXPECT_EQ(m_box->size(), QSize(widthFor(QStringLiteral("from a callback")), 50));
    EXPECT_EQ(fade()->state(), QAbstractAnimation::Running);
}

TEST(FoundationWidgetsStart, NoticeAndMessagerBelongToTheGuiThread) {
    // This test doesn't use the fixture, so it drops the box itself; the early thread then asks
    // for a notice while none exists.
    FancyMessageBox::release();
    // A notice asked for on an SDK thread before the start: the GUI thread makes the box and
    // shows the text once its event loop runs.
    std::thread early([] { FancyMessageBox::showMessage(QStringLiteral("before the start")); });
    early.join();
    ASSERT_TRUE(sendral::test::QtWaitUntil([] {
        FancyMessageBox* box = FancyMessageBox::instance();
        return box->text() == QStringLiteral("before the start");
    }));
    EXPECT_EQ(FancyMessageBox::instance()->thread(), QCoreApplication::instance()->thread());
    EXPECT_TRUE(FancyMessageBox::instance()->isVisible());
    FancyMessageBox::release();

    const ModalBoxPresenter previous = setModalBoxPresenter(nullptr);
    startFoundationWidgets();
    FancyMessageBox* notice = nullptr;
    CErrorMessager* messager = nullptr;
    // A QObject belongs to the thread that creates it, so asking first from here would show up
    // below if either object were made on the calling thread.
    std::thread sdkThread([&] {
        notice = FancyMessageBox::instance();
        messager = CErrorMessager::instance();
    });
    sdkThread.join();
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(messager, nullptr);
    EXPECT_EQ(notice->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(messager->thread(), QCoreApplication::instance()->thread());
    stopFoundationWidgets();
    setModalBoxPresenter(previous);
}
