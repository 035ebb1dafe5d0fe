// The live page's PTZ, preset and cruise handling as an operator meets it, with the real SDK
// against the simulated platform: a held move whose video ends during the hold, the extension
// panel's lists and the cruise dialog while other windows open, and preset buttons.
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimer>

#include <functional>

#include "client/live/CruiseCfgDlg.h"
#include "client/live/DeviceTree.h"
#include "client/wall/CommandButton.h"
#include "client/wall/PTZExtendPanel.h"
#include "client/wall/PtzCtrlPanel.h"
#include "client/wall/SideBar.h"
#include "client/wall/WallSideBar.h"
#include "client/widgets/ListWidget.h"
#include "sdk/api/AppPTZProcessor.h"
#include "tests/client/live/CruiseDialogTestSupport.h"
#include "tests/client/live/LivePageFixture.h"
#include "tests/support/LinkDrop.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using sendral::test::QtWaitUntil;

CPtzCtrlPanel* ptzPanel() {
    auto* bar = dynamic_cast<SideBar*>(wallSideBar());
    return bar ? bar->ptzControl() : nullptr;
}

// ---- A held move ----

// The up sector is held on window 0's camera; the video ends during the hold (closed, or the
// server link drops and the page closes every window). The release still stops the move on that
// camera: the SDK repeats it no more.
TEST_F(LivePagePtzTest, HeldMoveStopsWhenTheVideoEndsDuringTheHold) {
    struct Case {
        const char* name;
        // Ends the video of window 0, then calls `release` while it shows nothing.
        std::function<void(const std::function<void()>& release)> endVideo;
    };
    const Case cases[] = {
        {"closed",
         [this](const std::function<void()>& release) {
             m_client->onCloseVideo(window(0));
             release();
         }},
        {"server link dropped",
         [this](const std::function<void()>& release) {
             // The operator lets go while the link is down (the re-login reopens the windows).
             sendral::test::RunWhileTheLinkIsDown(m_client, m_platform->Cms(), release);
         }},
    };
    openPage();
    CPtzCtrlPanel* ptz = ptzPanel();
    ASSERT_NE(ptz, nullptr);
    const QString up = QStringLiteral("1/%1/1@car-1").arg(CPlayWndManager::instance()->ptzSpeed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wall()->SetActiveWnd(window(0), true);
        box()->onOpenVideo(QStringLiteral("car-1-2"), 1);
        ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->playing == 1; }));
        clickWindow(0);
        const int before = ptzSent().count(up);
        emit ptz->ptzContral(PtzCommand::kUp, 1);
        ASSERT_TRUE(waitSent(up, before + 2)) << ptzSent().join(' ').toStdString();
        ASSERT_TRUE(CAppPTZProcessor::Instance().IsRunning());

        bool closedAtRelease = false;
        c.endVideo([&] {
            closedAtRelease = playing(1) == QStringList{""};
            emit ptz->ptzContral(PtzCommand::kUp, 0);
        });
        EXPECT_TRUE(closedAtRelease);
        EXPECT_FALSE(CAppPTZProcessor::Instance().IsRunning()) << "the move repeats on";
    }
}

// ---- Presets and cruises of the active window ----

// Cruise 1 (preset 3 for 10 s) and cruise 4 (preset 7 for 20 s) of car-1's second camera;
// cruises 2 and 3 of van-1's first.
const char kCarCruises[] =
    "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"1\"><PrePoint id=\"1\" code=\"3\" "
    "stay=\"10\"/></Cruise><Cruise id=\"4\" name=\"gate\" pointId=\"1\"><PrePoint id=\"1\" "
    "code=\"7\" stay=\"20\"/></Cruise></CruiseConfig>";
const char kVanCruises[] =
    "<CruiseConfig><Cruise id=\"2\" name=\"dock\" pointId=\"1\"><PrePoint id=\"1\" code=\"5\" "
    "stay=\"30\"/></Cruise><Cruise id=\"3\" name=\"ramp\" pointId=\"1\"><PrePoint id=\"1\" "
    "code=\"6\" stay=\"40\"/></Cruise></CruiseConfig>";

class LivePageCruiseTest : public LivePagePtzTest {
protected:
    void SetUp() override {
        LivePagePtzTest::SetUp();
        m_platform->Cms().SetCruises("car-1$1", kCarCruises);
        m_platform->Cms().SetCruises("van-1$0", kVanCruises);
    }
    QString server(const char* camera) const {
        return cruisedriver::describe(m_platform->Cms().Cruises(camera));
    }
    // The cruise numbers the extension panel lists.
    QStringList listed() const {
        QStringList numbers;
        QComboBox* list = CDisplayBox::extendPanel()->cruiseList();
        for (int i = 0; i < list->count(); ++i) {
            numbers << list->itemText(i);
        }
        return numbers;
    }
    // car-1's second camera plays in window 0, which is active, and the panel lists its cruises.
    bool carInActiveWindow() {
        openPage();
        wall()->SetActiveWnd(window(0), true);
        box()->onOpenVideo(QStringLiteral("car-1-2"), 1);
        return QtWaitUntil([&] { return recordAt(0)->playing == 1; }) && QtWaitUntil([&] {
                   clickWindow(0);
                   return listed() == QStringList{"2", "5"};
               });
    }
};

// "Open all" of van-1 while window 0 stays active: the panel goes on listing window 0's cruises,
// the dialog lists them too, and a delete there removes car-1's cruise, never van-1's.
TEST_F(LivePageCruiseTest, OpeningAnotherDeviceLeavesTheListsOfTheActiveWindow) {
    ASSERT_TRUE(carInActiveWindow());
    clickWindow(0);
    ASSERT_NE(tree()->contextMenu(row(QStringLiteral("van-1"))), nullptr);
    tree()->action(CDeviceTree::OpenAll)->trigger();
    ASSERT_TRUE(waitPlaying({"car-1-2", "van-1-1"}));
    ASSERT_TRUE(QtWaitUntil([&] { return m_display.of(window(1)).contains("<opened>"); }));
    ASSERT_EQ(box()->wall()->GetActiveWnd(), window(0));
    EXPECT_EQ(listed(), (QStringList{"2", "5"}));

    QStringList inDialog;
    bool deleted = false;
    QTimer::singleShot(0, [&] {
        CCruiseCfgDlg* dialog = cruisedriver::modalDialog();
        ASSERT_NE(dialog, nullptr);
        inDialog = QStringList{dialog->cruiseList()->topLevelItem(0)->text(0),
                               dialog->cruiseList()->topLevelItem(1)->text(0)};
        cruisedriver::clickCruise(*dialog, 1);
        QTest::keyClick(dialog->cruiseList(), Qt::Key_Delete);
        deleted = QtWaitUntil([&] { return server("car-1$1") == QStringLiteral("1: 3/10; "); });
        ASSERT_TRUE(cruisedriver::answered(*dialog));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    CDisplayBox::extendPanel()->onCruiseConfig();
    EXPECT_EQ(inDialog, (QStringList{"2", "5"}));
    EXPECT_TRUE(deleted) << server("car-1$1").toStdString();
    EXPECT_EQ(server("van-1$0"), QStringLiteral("2: 5/30; 3: 6/40; "));
    EXPECT_EQ(listed(), QStringList{"2"});
}

// The controller's document is read for another camera while the dialog is open: the dialog
// edits nothing (removing a cruise, adding one) until its own camera's is back.
TEST_F(LivePageCruiseTest, DialogRefusesEditsWhileTheDocumentIsAnotherCameras) {
    ASSERT_TRUE(carInActiveWindow());
    clickWindow(1);
    box()->onOpenVideo(QStringLiteral("van-1-1"), 1);
    ASSERT_TRUE(waitPlaying({"car-1-2", "van-1-1"}));
    clickWindow(0);
    bool refused = false;
    QTimer::singleShot(0, [&] {
        CCruiseCfgDlg* dialog = cruisedriver::modalDialog();
        ASSERT_NE(dialog, nullptr);
        CListWidget* list = dialog->cruiseList();
        ASSERT_EQ(list->topLevelItemCount(), 3);
        const QModelIndex first = list->model()->index(0, 0);
        const QModelIndex placeholder = list->model()->index(2, 0);
        const size_t saves = m_platform->Cms().Log().Count(CYQOP_cuSaveCruise);
        // Read and edited with no event in between: a reopen of window 0 reads car-1's again.
        ASSERT_TRUE(QtWaitUntil([&] {
            m_client->getPTZTourData(QStringLiteral("van-1-1"));
            if (cruisedriver::describe(*m_client->getCruiseConfig()) != server("van-1$0")) {
                return false;
            }
            dialog->removeCruise(first);
            dialog->newCruise(placeholder);
            return true;
        }));
        refused = list->topLevelItemCount() == 3 &&
                  m_platform->Cms().Log().Count(CYQOP_cuSaveCruise) == saves &&
                  cruisedriver::describe(*m_client->getCruiseConfig()) == server("van-1$0");
        // car-1's document back: the same delete goes through.
        m_client->getPTZTourData(QStringLiteral("car-1-2"));
        cruisedriver::clickCruise(*dialog, 0);
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_TRUE(QtWaitUntil([&] { return server("car-1$1") == QStringLiteral("4: 7/20; "); }))
            << server("car-1$1").toStdString();
        ASSERT_TRUE(cruisedriver::answered(*dialog));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    CDisplayBox::extendPanel()->onCruiseConfig();
    EXPECT_TRUE(refused);
    EXPECT_EQ(server("van-1$0"), QStringLiteral("2: 5/30; 3: 6/40; "));
}

// A preset set on van-1's camera is notified while window 0 shows car-1's: the preset list
// goes on showing car-1's presets; a notice of car-1's camera reloads it.
TEST_F(LivePageCruiseTest, PresetNoticeOfAnotherCameraLeavesTheList) {
    m_platform->Cms().SetPresets("car-1$1", {{3, "gate"}});
    ASSERT_TRUE(carInActiveWindow());
    clickWindow(1);
    box()->onOpenVideo(QStringLiteral("van-1-1"), 1);
    ASSERT_TRUE(waitPlaying({"car-1-2", "van-1-1"}));
    clickWindow(0);
    QStandardItemModel* presets = m_client->getPresetModel();
    auto red = [&] {
        QList<int> numbers;
        for (int row = 0; row < presets->rowCount(); ++row) {
            if (presets->item(row)->foreground().color() == Qt::red) {
                numbers << row + 1;
            }
        }
        return numbers;
    };
    ASSERT_TRUE(QtWaitUntil([&] {
        m_client->GetPrePonitData(QStringLiteral("car-1-2"));
        return red() == QList<int>{3};
    }));
    CClientPrivate* d = m_client->findChild<CClientPrivate*>();
    ASSERT_NE(d, nullptr);
    QStringList notices;
    QObject::connect(d, &CClientPrivate::updatePrePoint, [&](QString id) { notices << id; });

    m_client->ptzControl(QStringLiteral("van-1-1"), PtzCommand::kSetPreset, 12);
    ASSERT_TRUE(QtWaitUntil([&] { return notices.contains(QStringLiteral("van-1-1")); }));
    EXPECT_EQ(red(), QList<int>{3});
    m_client->ptzControl(QStringLiteral("car-1-2"), PtzCommand::kSetPreset, 9);
    EXPECT_TRUE(QtWaitUntil([&] { return red() == (QList<int>{3, 9}); })) << red().size();
}

// ---- Preset buttons ----

// A press on "set preset" let go outside the button is the cancel gesture: nothing is stored;
// a click inside stores the preset chosen in the list (the same for "delete").
TEST_F(LivePageCruiseTest, ReleaseOutsideAPresetButtonStoresNothing) {
    ASSERT_TRUE(carInActiveWindow());
    CPTZExtendPanel* extend = CDisplayBox::extendPanel();
    CSimRequestLog& log = m_platform->Dms().Log();
    auto send = [](QWidget* button, QEvent::Type type, QPoint at) {
        QMouseEvent event(type, at, button->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    };
    for (int command : {PtzCommand::kSetPreset, PtzCommand::kDeletePreset}) {
        SCOPED_TRACE(command);
        CCommandButton* button = nullptr;
        for (CCommandButton* b : extend->commandButtons()) {
            if (b->command() == command) {
                button = b;
            }
        }
        ASSERT_NE(button, nullptr);
        const size_t before = log.Count(CYQOP_cuPrePoint);
        const QPoint inside = button->rect().center();
        extend->presetList()->setCurrentIndex(4);
        send(button, QEvent::MouseButtonPress, inside);
        send(button, QEvent::MouseButtonRelease, QPoint(-20, -20));
        extend->presetList()->setCurrentIndex(6);
        send(button, QEvent::MouseButtonPress, inside);
        send(button, QEvent::MouseButtonRelease, inside);
        ASSERT_TRUE(
            log.WaitForOperation(CYQOP_cuPrePoint, before + 1, sendral::test::WaitLimitMs()));
        // The requests arrive in order: the first after the press is the click's (preset 7),
        // none came from the cancelled release (preset 5).
        EXPECT_EQ(log.OfOperation(CYQOP_cuPrePoint).at(before).As<CYQCUPointRequest>()->point, 7);
    }
}

}  // namespace

// A preset stored through the panel's button while another user holds the camera: the device
// refuses it and the operator is told in the words of the error table, not left to believe it
// stored; the preset list marks nothing new.
TEST_F(LivePageCruiseTest, APresetRefusedBecauseAnotherUserHoldsTheCameraIsTold) {
    ASSERT_TRUE(carInActiveWindow());
    CPTZExtendPanel* extend = CDisplayBox::extendPanel();
    CCommandButton* store = nullptr;
    for (CCommandButton* b : extend->commandButtons()) {
        if (b->command() == PtzCommand::kSetPreset) {
            store = b;
        }
    }
    ASSERT_NE(store, nullptr);
    CSimRequestLog& log = m_platform->Dms().Log();
    const size_t before = log.Count(CYQOP_cuPrePoint);
    m_platform->Dms().RefusePtz(524, "duty officer", 7);
    m_boxes.clear();
    extend->presetList()->setCurrentIndex(6);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const QPoint inside = store->rect().center();
        QMouseEvent event(type, inside, store->mapToGlobal(inside), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(store, &event);
    }
    ASSERT_TRUE(log.WaitForOperation(CYQOP_cuPrePoint, before + 1, sendral::test::WaitLimitMs()));
    ASSERT_TRUE(QtWaitUntil([&] { return !m_boxes.isEmpty(); }));
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).text, ui("Error.Preset refused"));
    EXPECT_EQ(m_boxes.at(0).kind, ModalBoxKind::Critical);
}
