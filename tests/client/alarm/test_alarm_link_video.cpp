// The alarm video pop-up against the real SDK and the simulated platform, offscreen: the waiting
// list, the replace flag, stays, offline cameras, presets, hiding and the split menu.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "client/controller/settings/LocalSettings.h"
#include "client/wall/VideoWindow.h"
#include "client/widgets/TitleBar.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/alarm/AlarmVideoFixture.h"
#include "tests/support/TextInk.h"

namespace {

using alarmtest::AlarmVideoTest;
using cliptest::showsBars;
using sendral::test::QtWaitUntil;

constexpr int kMotion = 3;
constexpr int kVideoLost = 1;
// A stay timer that does not tick while a test looks.
constexpr int kNoTickMs = 3600 * 1000;

// Three identical alarms queued back to back are shown once; one queued behind another alarm is
// shown again. Each follows when the one before has stayed its time.
TEST_F(AlarmVideoTest, RepeatsAtTheHeadCollapseIntoOneShowing) {
    CAlarmLinkVideoDlg* dlg = openPopup(kNoTickMs);
    for (const char* key : {"car-1-1", "car-1-1", "car-1-1", "car-1-2", "car-1-1"}) {
        pushed(key, kMotion);
    }
    EXPECT_EQ(fields(), (QStringList{"5", "car-1:front", "van-1:x"}));
    dlg->setStayInterval(kTickMs);
    ASSERT_TRUE(waitAlarmPlaying({"van-1-1", ""}));
    EXPECT_EQ(waiting(), (QStringList{"car-1-2/3", "car-1-1/3"}));
    EXPECT_EQ(fields(), (QStringList{"2", "car-1:rear", "van-1:y"}));
    m_clockTime = m_clockTime.addSecs(11);
    ASSERT_TRUE(waitAlarmPlaying({"", "van-1-2"}));
    EXPECT_EQ(waiting(), QStringList{"car-1-1/3"});
    m_clockTime = m_clockTime.addSecs(11);
    ASSERT_TRUE(waitAlarmPlaying({"van-1-1", ""}));
    EXPECT_TRUE(waiting().isEmpty());
    EXPECT_EQ(fields(), (QStringList{"", "", ""}));
    m_clockTime = m_clockTime.addSecs(11);
    ASSERT_TRUE(waitAlarmPlaying({"", ""}));
}

// The replace flag shows the alarm's cameras at once and leaves the waiting list and its fields.
TEST_F(AlarmVideoTest, ReplaceShowsAtOnceAndKeepsTheList) {
    openPopup(kNoTickMs);
    pushed("car-1-2", kMotion);
    pushed("car-1-1", kMotion, true);
    EXPECT_EQ(alarmPlaying(2), (QStringList{"van-1-1", ""}));
    EXPECT_EQ(waiting(), QStringList{"car-1-2/3"});
    EXPECT_EQ(fields(), (QStringList{"1", "car-1:rear", "van-1:y"}));
    EXPECT_EQ(alarmRecord(0)->openType, 3);
    EXPECT_EQ(alarmRecord(0)->alarmStart, m_clockTime.toSecsSinceEpoch());
    EXPECT_EQ(alarmRecord(0)->alarmStay, 10);
    EXPECT_TRUE(m_dlg->isVisible());
    ASSERT_TRUE(waitBars(0));
}

// A policy for the camera its window already plays restarts the stay, without a new session:
// at the tick after the first stay, the window shown with it closes, the restarted one stays.
TEST_F(AlarmVideoTest, SameCameraRestartsTheStayWithoutANewSetup) {
    openPopup(kNoTickMs);
    const QDateTime first = m_clockTime;
    pushed("car-1-1", kMotion, true);
    pushed("car-1-2", kMotion, true);
    ASSERT_TRUE(waitBars(0) && waitBars(1));
    const int setups = rtspCount("SETUP");
    m_clockTime = first.addSecs(7);
    pushed("car-1-1", kMotion, true);
    EXPECT_EQ(alarmRecord(0)->alarmStart, m_clockTime.toSecsSinceEpoch());
    m_clockTime = first.addSecs(15);
    m_dlg->setStayInterval(kTickMs);
    ASSERT_TRUE(waitAlarmPlaying({"van-1-1", ""}));
    EXPECT_EQ(rtspCount("SETUP"), setups);
    m_clockTime = first.addSecs(18);
    ASSERT_TRUE(waitAlarmPlaying({"", ""}));
}

// A policy naming a single-node device by its own id keeps the window that plays the device's
// channel: same play handle, no new session, the stay restarted.
TEST_F(AlarmVideoTest, SingleNodeCameraNamedAgainKeepsItsVideo) {
    openPopup(kNoTickMs);
    pushed("ipc-1", kMotion, true);
    ASSERT_TRUE(waitBars(3));
    ASSERT_EQ(alarmRecord(3)->channelId, QStringLiteral("ipc-1-1"));
    const int handle = alarmRecord(3)->playHandle;
    const int setups = rtspCount("SETUP");
    m_clockTime = m_clockTime.addSecs(5);
    pushed("ipc-1", kMotion, true);
    EXPECT_EQ(alarmRecord(3)->playHandle, handle);
    EXPECT_EQ(alarmRecord(3)->alarmStart, m_clockTime.toSecsSinceEpoch());
    ASSERT_TRUE(waitBars(3));
    EXPECT_EQ(rtspCount("SETUP"), setups);
}

// Another camera replaces a window's video only when its device is online; an empty window
// opens it whatever its device's state.
TEST_F(AlarmVideoTest, OfflineCameraDoesNotReplaceAnother) {
    openPopup(kNoTickMs);
    pushed("car-1-1", kMotion, true);
    ASSERT_TRUE(waitAlarmPlaying({"van-1-1"}));
    pushed("car-1-1", kVideoLost, true);  // off-1-1: its recorder is offline
    EXPECT_EQ(alarmPlaying(1), QStringList{"van-1-1"});
    pushed("car-1-2", kVideoLost, true);  // van-1-2: online
    ASSERT_TRUE(waitAlarmPlaying({"van-1-2"}));
    m_client->onCloseVideo(alarmWindow(0));
    pushed("car-1-1", kVideoLost, true);
    EXPECT_EQ(alarmRecord(0)->channelId, QStringLiteral("off-1-1"));
}

// A preset is sent as "go to" with the policy's number; the number 255 (none chosen) sends none.
TEST_F(AlarmVideoTest, PresetNoneSendsNoPresetCommand) {
    openPopup(kNoTickMs);
    pushed("car-1-2", kMotion, true);  // preset 255
    pushed("car-1-1", kMotion, true);  // preset 3
    ASSERT_TRUE(QtWaitUntil([&] { return !presetsSent().isEmpty(); }));
    ASSERT_TRUE(waitAlarmPlaying({"van-1-1", "van-1-2"}));
    EXPECT_EQ(presetsSent(), QStringList{"3/1"});
    EXPECT_EQ(
        m_platform->Dms().Log().OfOperation(CYQOP_cuPrePoint).at(0).As<CYQCUPointRequest>()->devid,
        std::string("van-1"));
}

// Hiding (the title bar's close) closes every video; the waiting alarms stay and are shown, in
// the hidden pop-up, when the timer finds no alarm window.
TEST_F(AlarmVideoTest, HidingClosesEveryVideoAndKeepsTheList) {
    CAlarmLinkVideoDlg* dlg = openPopup(kNoTickMs);
    pushed("car-1-1", kMotion, true);
    pushed("car-1-2", kMotion, true);
    pushed("car-1-2", kMotion);
    ASSERT_TRUE(waitAlarmPlaying({"van-1-1", "van-1-2"}));
    ASSERT_TRUE(waitBars(0) && waitBars(1));
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_TRUE(sendral::test::drawsItsTitle(dlg->findChild<CDialogTitle*>()));
    const int teardowns = rtspCount("TEARDOWN");
    QTest::mouseClick(dlg->findChild<CDialogTitle*>()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(alarmPlaying(2), (QStringList{"", ""}));
    EXPECT_EQ(waiting(), QStringList{"car-1-2/3"});
    ASSERT_TRUE(QtWaitUntil([&] { return rtspCount("TEARDOWN") >= teardowns + 2; }));
    dlg->setStayInterval(kTickMs);
    ASSERT_TRUE(waitAlarmPlaying({"", "van-1-2"}));
    EXPECT_TRUE(waiting().isEmpty());
    EXPECT_TRUE(dlg->isVisible());
}

// The split menu: 9 windows at start, then 1, 4 and 9 as chosen; the talk button is hidden.
TEST_F(AlarmVideoTest, SplitMenuGivesOneFourAndNineWindows) {
    CAlarmLinkVideoDlg* dlg = openPopup(kNoTickMs);
    dlg->show();
    ASSERT_TRUE(sendral::test::WaitExposed(dlg));
    EXPECT_EQ(dlg->wall()->GetPage(0)->shownCount(), 9);
    EXPECT_EQ(dlg->size(), QSize(800, 600));
    EXPECT_FALSE(dlg->talkButton()->isVisible());
    EXPECT_EQ(dlg->splitButton()->popupMode(), QToolButton::InstantPopup);
    QStringList entries;
    for (QAction* action : dlg->splitMenu()->actions()) {
        entries << action->text() + (action->isChecked() ? " ticked" : "");
    }
    EXPECT_EQ(entries, (QStringList{"1 window", "4 windows", "9 windows ticked"}));
    const int counts[] = {1, 4, 9};
    for (int i : {0, 1, 2}) {
        QAction* action = dlg->splitMenu()->actions().at(i);
        action->trigger();
        EXPECT_TRUE(action->isChecked());
        EXPECT_EQ(dlg->wall()->GetPage(0)->shownCount(), counts[i]);
        EXPECT_TRUE(dlg->wall()->GetWidget(alarmWindow(0))->isVisible());
        EXPECT_EQ(dlg->wall()->GetWidget(alarmWindow(counts[i] - 1))->isVisible(), true);
        if (counts[i] < 9) {
            EXPECT_FALSE(dlg->wall()->GetWidget(alarmWindow(counts[i]))->isVisible());
        }
    }
}

// The alarm video switch: off, a linked alarm (at once or waiting) opens no stream and the pop-up
// stays hidden; on, the camera plays in the shown pop-up.
TEST_F(AlarmVideoTest, AlarmVideoSwitchDecidesWhetherLinkedCamerasOpen) {
    CAlarmLinkVideoDlg* dlg = openPopup(kNoTickMs);
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "switch on" : "switch off");
        m_client->localSettings()->alarmVideo = on;
        const int setups = rtspCount("SETUP");
        pushed("car-1-1", kMotion, true);
        pushed("car-1-2", kMotion);
        dlg->onNext();
        if (on) {
            ASSERT_TRUE(waitAlarmPlaying({"van-1-1", "van-1-2"}));
            EXPECT_TRUE(dlg->isVisible());
            ASSERT_TRUE(waitBars(0));
        } else {
            EXPECT_EQ(alarmPlaying(2), (QStringList{"", ""}));
            EXPECT_TRUE(waiting().isEmpty());
            EXPECT_FALSE(dlg->isVisible());
            EXPECT_EQ(rtspCount("SETUP"), setups);
        }
    }
    // An alarm that waited while the switch was on opens nothing once it is off.
    pushed("ipc-1", kMotion);
    ASSERT_EQ(waiting().size(), 1);
    m_client->localSettings()->alarmVideo = false;
    const int setups = rtspCount("SETUP");
    dlg->onNext();
    EXPECT_TRUE(waiting().isEmpty());
    EXPECT_EQ(alarmPlaying(4), (QStringList{"van-1-1", "van-1-2", "", ""}));
    EXPECT_EQ(rtspCount("SETUP"), setups);
}

// Counts the timer events an object receives: the pop-up's stay ticks.
class TickCounter : public QObject {
public:
    explicit TickCounter(QObject* watched) { watched->installEventFilter(this); }
    int ticks() const { return m_ticks; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        m_ticks += event->type() == QEvent::Timer ? 1 : 0;
        return false;
    }

private:
    int m_ticks = 0;
};

// While the link to the CMS is down no camera can open: the waiting alarms stay waiting through
// the ticks, and play in turn once the session has logged in again. The alarm on screen when
// the link dropped waits first in line, and shows again for the stay it had left.
TEST_F(AlarmVideoTest, WaitingAlarmsPlayAfterTheLinkIsBack) {
    CAlarmLinkVideoDlg* dlg = openPopup(kTickMs);
    pushed("car-1-1", kMotion, true);
    ASSERT_TRUE(waitAlarmPlaying({"van-1-1"}));
    pushed("car-1-2", kMotion);
    pushed("ipc-1", kMotion);
    m_clockTime = m_clockTime.addSecs(4);
    loseServerLink();
    EXPECT_EQ(alarmPlaying(1), QStringList{""});
    EXPECT_TRUE(picture(0).isNull()) << "the window keeps no picture of the closed video";
    m_clockTime = m_clockTime.addSecs(11);  // the stay runs on only once it shows again
    TickCounter counter(dlg);
    ASSERT_TRUE(QtWaitUntil([&] { return counter.ticks() >= 3; }));
    EXPECT_EQ(waiting(), (QStringList{"car-1-1/3", "car-1-2/3", "ipc-1/3"}));
    EXPECT_EQ(fields(), (QStringList{"3", "car-1:front", "van-1:x"}));
    dlg->nextButton()->click();  // the button takes nothing either while the link is down
    EXPECT_EQ(waiting(), (QStringList{"car-1-1/3", "car-1-2/3", "ipc-1/3"}));
    restoreServerLink();
    ASSERT_TRUE(waitAlarmPlaying({"van-1-1", ""}));
    EXPECT_EQ(alarmRecord(0)->alarmStay, 6);
    EXPECT_EQ(waiting(), (QStringList{"car-1-2/3", "ipc-1/3"}));
    ASSERT_TRUE(waitBars(0));
    m_clockTime = m_clockTime.addSecs(7);
    ASSERT_TRUE(waitAlarmPlaying({"", "van-1-2"}));
    EXPECT_EQ(waiting(), QStringList{"ipc-1/3"});
    ASSERT_TRUE(waitBars(1));
    m_clockTime = m_clockTime.addSecs(11);
    ASSERT_TRUE(waitAlarmPlaying({"van-1-1", "van-1-2", "car-1-2", "ipc-1-1"}));
    EXPECT_TRUE(waiting().isEmpty());
}

// The link drops while ipc-1's alarm shows in three of its windows (car-1-1's took window 0 over)
// with a repeat of it waiting: the rest of the interrupted showing comes back in those three
// windows for the stay they had left, and the repeat behind it is not folded into it: it
// follows with every window of the rule for its whole stay.
TEST_F(AlarmVideoTest, ARepeatBehindAnInterruptedAlarmShowsEveryWindow) {
    CAlarmLinkVideoDlg* dlg = openPopup(kNoTickMs);
    const QStringList all{"van-1-1", "van-1-2", "car-1-2", "ipc-1-1"};
    pushed("ipc-1", kMotion, true);
    ASSERT_TRUE(waitAlarmPlaying(all));
    m_clockTime = m_clockTime.addSecs(5);
    pushed("car-1-1", kMotion, true);  // van-1-1 in window 0, which keeps it
    pushed("ipc-1", kMotion);
    m_clockTime = m_clockTime.addSecs(1);
    loseServerLink();
    EXPECT_EQ(waiting(), (QStringList{"car-1-1/3", "ipc-1/3", "ipc-1/3"}));
    restoreServerLink();
    dlg->setStayInterval(kTickMs);
    ASSERT_TRUE(waitAlarmPlaying({"van-1-1", "", "", ""}));
    EXPECT_EQ(alarmRecord(0)->alarmStay, 9);
    m_clockTime = m_clockTime.addSecs(10);
    ASSERT_TRUE(waitAlarmPlaying({"", "van-1-2", "car-1-2", "ipc-1-1"}));
    EXPECT_EQ(alarmRecord(1)->alarmStay, 4);
    EXPECT_EQ(waiting(), QStringList{"ipc-1/3"});
    m_clockTime = m_clockTime.addSecs(5);
    ASSERT_TRUE(waitAlarmPlaying(all));
    for (int window = 0; window < 4; ++window) {
        EXPECT_EQ(alarmRecord(window)->alarmStay, 10) << window;
        EXPECT_EQ(alarmRecord(window)->alarmStart, m_clockTime.toSecsSinceEpoch()) << window;
    }
    EXPECT_TRUE(waiting().isEmpty());
    for (int window = 0; window < 4; ++window) {
        ASSERT_TRUE(waitBars(window)) << window;
    }
}

// The stay clock passes a second at each reading while ipc-1's alarm opens its four windows:
// the stay timer still knows each window shows the alarm from the start its record holds, and
// a lost link puts the alarm back with the stays its windows had left.
TEST_F(AlarmVideoTest, AShowingWhoseClockMovedAsItOpenedComesBackAfterALostLink) {
    CAlarmLinkVideoDlg* dlg = openPopup(kNoTickMs);
    const auto stepping = std::make_shared<bool>(true);
    dlg->setClock([this, stepping] {
        const qint64 now = m_clockTime.toSecsSinceEpoch();
        if (*stepping) {
            m_clockTime = m_clockTime.addSecs(1);
        }
        return now;
    });
    pushed("ipc-1", kMotion, true);
    ASSERT_TRUE(waitAlarmPlaying({"van-1-1", "van-1-2", "car-1-2", "ipc-1-1"}));
    *stepping = false;
    dlg->setStayInterval(kTickMs);
    TickCounter counter(dlg);
    ASSERT_TRUE(QtWaitUntil([&] { return counter.ticks() >= 2; }));
    loseServerLink();
    EXPECT_EQ(waiting(), QStringList{"ipc-1/3"});
    ASSERT_EQ(dlg->waitingAlarms().size(), 1);
    EXPECT_EQ(dlg->waitingAlarms().first().stays.size(), 4);
}

// A policy naming a camera of a vehicle the organisation no longer holds: after a lost link its
// alarm is taken, and as its camera opens nothing, its window holds no stay: the one behind it
// plays at once, the clock standing still.
TEST_F(AlarmVideoTest, ACameraOutsideTheOrganisationHoldsNoAlarmBack) {
    CAlarmLinkVideoDlg* dlg = openPopup(kNoTickMs);
    loseServerLink();
    pushed("van-1-1", kMotion);  // gone-1-1
    pushed("car-1-2", kMotion);
    restoreServerLink();
    dlg->setStayInterval(kTickMs);
    ASSERT_TRUE(waitAlarmPlaying({"", "van-1-2"}));
    EXPECT_TRUE(waiting().isEmpty());
    EXPECT_EQ(alarmRecord(0)->alarmStart, 0);
    ASSERT_TRUE(waitBars(1));
}

// The re-login's status queries refused: a refusal tells nothing of a device, and each keeps the
// state it had. An alarm that waited over the lost link opens every camera of its rule as soon
// as the link is back, the clock standing still, and each shows its pictures.
TEST_F(AlarmVideoTest, AnAlarmWaitingOverARefusedStatusReloginOpensAtOnce) {
    CAlarmLinkVideoDlg* dlg = openPopup(kNoTickMs);
    loseServerLink();
    pushed("ipc-1", kMotion);  // van-1-1, van-1-2, car-1-2, ipc-1
    const size_t queries = m_platform->Cms().Log().Count(CYQOP_cuGetDeviceStatus);
    m_platform->Cms().RefuseNext(CYQOP_cuGetDeviceStatus, 500, 4);
    restoreServerLink();
    ASSERT_TRUE(QtWaitUntil(
        [&] { return m_platform->Cms().Log().Count(CYQOP_cuGetDeviceStatus) >= queries + 4; }));
    for (const char* device : {"car-1", "ipc-1", "van-1"}) {
        EXPECT_EQ(m_client->getDeviceStatus(QString::fromLatin1(device)), 1) << device;
    }
    dlg->setStayInterval(kTickMs);
    ASSERT_TRUE(waitAlarmPlaying({"van-1-1", "van-1-2", "car-1-2", "ipc-1-1"}));
    EXPECT_TRUE(waiting().isEmpty());
    for (int window = 0; window < 4; ++window) {
        ASSERT_TRUE(waitBars(window)) << window;
    }
}

// An alarm to show at once that comes while the link is down waits first in line for its return.
TEST_F(AlarmVideoTest, AnAlarmToShowAtOnceWaitsOutALostLink) {
    // No tick before the link is down: one could take the first alarm while the link is still up.
    CAlarmLinkVideoDlg* dlg = openPopup(kNoTickMs);
    pushed("car-1-2", kMotion);
    loseServerLink();
    dlg->setStayInterval(kTickMs);
    pushed("car-1-1", kMotion, true);
    EXPECT_EQ(waiting(), (QStringList{"car-1-1/3", "car-1-2/3"}));
    EXPECT_EQ(alarmPlaying(4), (QStringList{"", "", "", ""}));
    restoreServerLink();
    ASSERT_TRUE(waitAlarmPlaying({"van-1-1"}));
    EXPECT_EQ(waiting(), QStringList{"car-1-2/3"});
}

// Minimising closes the videos; the next alarm with linkage restores the pop-up and plays in it.
TEST_F(AlarmVideoTest, AMinimisedPopupIsShownAgainByTheNextAlarm) {
    CAlarmLinkVideoDlg* dlg = openPopup(kNoTickMs);
    pushed("car-1-1", kMotion, true);
    ASSERT_TRUE(waitAlarmPlaying({"van-1-1"}));
    ASSERT_TRUE(sendral::test::WaitExposed(dlg));
    dlg->showMinimized();
    // The window system's own report of the state comes queued: it is taken before the alarm.
    QCoreApplication::processEvents();
    ASSERT_TRUE(dlg->isMinimized());
    ASSERT_TRUE(waitAlarmPlaying({""}));
    pushed("car-1-2", kMotion, true);
    EXPECT_FALSE(dlg->isMinimized());
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_TRUE(waitAlarmPlaying({"", "van-1-2"}));
    ASSERT_TRUE(waitBars(1));
}

// A rule for windows beyond the split grows the split to show them (the menu says so): with one
// window shown, a rule for the second window plays there; one for four windows shows four.
TEST_F(AlarmVideoTest, ARuleBeyondTheSplitGrowsItToShowItsWindows) {
    CAlarmLinkVideoDlg* dlg = openPopup(kNoTickMs);
    dlg->splitMenu()->actions().at(0)->trigger();  // 1 window
    ASSERT_EQ(dlg->wall()->GetPage(0)->shownCount(), 1);
    pushed("car-1-2", kMotion, true);  // van-1-2 in window 2
    ASSERT_TRUE(waitAlarmPlaying({"", "van-1-2"}));
    EXPECT_EQ(dlg->wall()->GetPage(0)->shownCount(), 4);
    EXPECT_TRUE(dlg->splitMenu()->actions().at(1)->isChecked());
    EXPECT_TRUE(dlg->wall()->GetWidget(alarmWindow(1))->isVisible());
    ASSERT_TRUE(waitBars(1));
    dlg->splitMenu()->actions().at(0)->trigger();
    pushed("ipc-1", kMotion, true);
    ASSERT_TRUE(waitAlarmPlaying({"van-1-1", "van-1-2", "car-1-2", "ipc-1-1"}));
    EXPECT_EQ(dlg->wall()->GetPage(0)->shownCount(), 4);
}

// The points of a grab, one in four each way, that are lit (a picture or a text shows there).
int litPoints(const QImage& shown) {
    int lit = 0;
    for (int y = 0; y < shown.height(); y += 4) {
        for (int x = 0; x < shown.width(); x += 4) {
            lit += qGray(shown.pixel(x, y)) > 40 ? 1 : 0;
        }
    }
    return lit;
}

// When an alarm's stay ends its window shows no picture: neither the last frame nor the name
// drawn in it stays to read as live video, nor when the next alarm plays in another window.
TEST_F(AlarmVideoTest, AWindowWhoseStayEndedShowsNoPicture) {
    CAlarmLinkVideoDlg* dlg = openPopup(kNoTickMs);
    pushed("car-1-1", kMotion, true);
    ASSERT_TRUE(sendral::test::WaitExposed(dlg));
    ASSERT_TRUE(waitBars(0));
    CRenderFrame* frame = dlg->wall()->GetWidget(alarmWindow(0))->renderFrame();
    ASSERT_TRUE(showsBars(frame->grab().toImage()));
    m_clockTime = m_clockTime.addSecs(11);
    dlg->setStayInterval(kTickMs);
    ASSERT_TRUE(waitAlarmPlaying({""}));
    ASSERT_TRUE(QtWaitUntil([&] { return picture(0).isNull(); }));
    const QImage shown = frame->grab().toImage();
    EXPECT_FALSE(showsBars(shown));
    EXPECT_EQ(litPoints(shown), 0) << "the window is dark";
    pushed("car-1-2", kMotion);  // van-1-2 in window 1
    ASSERT_TRUE(waitBars(1));
    EXPECT_EQ(litPoints(frame->grab().toImage()), 0) << "the next alarm leaves it dark";
}

// The alarm video on screen when the link drops ends with it: while the alarm waits to show
// again, its window shows no picture, neither the last frame nor the camera's name.
TEST_F(AlarmVideoTest, AWindowWhoseVideoTheLinkEndedShowsNoPicture) {
    CAlarmLinkVideoDlg* dlg = openPopup(kNoTickMs);
    pushed("car-1-1", kMotion, true);
    ASSERT_TRUE(sendral::test::WaitExposed(dlg));
    ASSERT_TRUE(waitBars(0));
    CRenderFrame* frame = dlg->wall()->GetWidget(alarmWindow(0))->renderFrame();
    ASSERT_TRUE(showsBars(frame->grab().toImage()));
    loseServerLink();
    ASSERT_TRUE(QtWaitUntil([&] { return picture(0).isNull(); }));
    EXPECT_EQ(litPoints(frame->grab().toImage()), 0) << "the window is dark";
    EXPECT_EQ(waiting(), QStringList{"car-1-1/3"});
}

// The source of a single-node device is its name; the next video is the first policy's camera.
TEST_F(AlarmVideoTest, FieldsNameTheSourceAndTheFirstCamera) {
    openPopup(kNoTickMs);
    pushed("ipc-1", kMotion);
    EXPECT_EQ(fields(), (QStringList{"1", "ipc", "van-1:x"}));
    pushed("car-1-2", kMotion);
    EXPECT_EQ(fields(), (QStringList{"2", "ipc", "van-1:x"}));
    m_dlg->nextButton()->click();
    EXPECT_EQ(fields(), (QStringList{"1", "car-1:rear", "van-1:y"}));
    EXPECT_EQ(alarmPlaying(4), (QStringList{"van-1-1", "van-1-2", "car-1-2", "ipc-1-1"}));
}

}  // namespace
