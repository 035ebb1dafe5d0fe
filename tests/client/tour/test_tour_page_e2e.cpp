// A tour from the editor to the live wall, end to end through the real SDK and the simulated
// platform: built and saved in the editor, started and stopped from the live page's window menu
// (or started by name), its rotation driven by the runner's injected clock.

#include <QMenu>
#include <QSignalSpy>

#include "client/live/PreviewLayout.h"
#include "client/wall/VideoWindow.h"

#include "tests/client/tour/TourPageFixture.h"

namespace {

constexpr uint32_t kStart = 1'800'000'000;

// A tour of four windows, the first two with one camera each.
constexpr char kFourWindowTour[] =
    "<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"four\" windows=\"4\">"
    "<Window wndNO=\"1\"><Channel id=\"van-1-1\" subStream=\"1\" timeSpan=\"10\" "
    "presetPos=\"0\" /></Window><Window wndNO=\"2\"><Channel id=\"car-1-1\" "
    "subStream=\"2\" timeSpan=\"10\" presetPos=\"0\" /></Window></Task></Tasks>"
    "</MonitorScheme>";

class TourRunE2eTest : public TourPageTest {
protected:
    // The runner's clock reads m_now; passes run when the test asks (the first one at a start).
    void SetUp() override {
        TourPageTest::SetUp();
        runner()->setClock([this] { return m_now; });
        runner()->setPassInterval(24 * 3600 * 1000);
    }
    void TearDown() override {
        m_menu.reset();  // before the page that owns its submenu's actions goes
        TourPageTest::TearDown();
    }
    static CProcessMonitorProject* runner() {
        return CProjectCommandHandler::instance()->monitorProject();
    }
    // The tour's action in the live page's window menu (the "Video.Tour" submenu).
    QAction* planAction(const QString& name) {
        m_menu = box()->windowMenu();
        for (QAction* entry : m_menu->actions()) {
            if (entry->menu() && entry->menu()->title() == ui("Video.Tour")) {
                for (QAction* plan : entry->menu()->actions()) {
                    if (plan->text() == name) {
                        return plan;
                    }
                }
            }
        }
        ADD_FAILURE() << "no tour action " << name.toStdString();
        return nullptr;
    }
    // The operator opens a channel from the live tree into that window.
    void operatorOpens(int window, const QString& id) {
        clickWindow(window);
        doubleClickRow(id);
        ASSERT_TRUE(sendral::test::QtWaitUntil(
            [&] { return recordAt(window)->playing == 1 && recordAt(window)->openType == 1; }));
    }

    uint32_t m_now = kStart;
    std::unique_ptr<QMenu> m_menu;
};

TEST_F(TourRunE2eTest, ATourBuiltInTheEditorRotatesOnTheLiveWallUntilChosenAgain) {
    openPage();
    QTest::mouseClick(countButton(9), Qt::LeftButton);
    operatorOpens(3, QStringLiteral("ipc-1"));  // closed by the tour's first pass

    openEditor();
    newTask();
    typeName(QStringLiteral("patrol"));
    chooseWindowCount(4);
    clickTab(1);
    setStay(0, 0, 10);
    doubleClickDevice(QStringLiteral("car-1-1"));
    setStay(0, 0, 20);
    doubleClickDevice(QStringLiteral("car-1-2"));
    clickTab(2);
    setStay(0, 0, 15);
    doubleClickDevice(QStringLiteral("van-1-1"));
    clickSaveCurrent();
    ASSERT_EQ(lastBoxText(), ui("Tip.Upload successfully!"));
    {
        const auto stored = storedScheme();
        MonitorTask* task = stored->FindTaskByName("patrol");
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->GetWindowCount(), 4);
        ASSERT_EQ(task->GetWindow(0)->GetChannelCount(), 2);
        EXPECT_STREQ(task->GetWindow(0)->GetFirstChannel()->id, "car-1-1");
        EXPECT_EQ(task->GetWindow(1)->GetFirstChannel()->timeSpan, 15);
    }

    QAction* action = planAction(QStringLiteral("patrol"));
    ASSERT_NE(action, nullptr);
    action->trigger();
    EXPECT_EQ(wall()->GetPage(0)->shownCount(), 4);
    ASSERT_TRUE(waitPlaying({"car-1-1", "van-1-1", "", ""}));
    EXPECT_TRUE(waitVideo(0));
    EXPECT_TRUE(waitVideo(1));
    EXPECT_EQ(recordAt(0)->openType, CProjectCommandHandler::kTourOpenType);
    EXPECT_EQ(recordAt(0)->stream, 2);

    // Past the first camera's stay, one pass opens the window's next camera.
    m_now += 10;
    runner()->pollOnce();
    ASSERT_TRUE(waitPlaying({"car-1-2", "van-1-1", "", ""}));
    const long painted = wall()->GetWidget(window(0))->renderFrame()->paintedPictures();
    EXPECT_TRUE(sendral::test::QtWaitUntil([&] { return showsVideo(0, painted); }));

    // Choosing the tour again stops it and closes its windows.
    planAction(QStringLiteral("patrol"))->trigger();
    ASSERT_TRUE(waitPlaying({"", "", "", ""}));
    EXPECT_EQ(CPlayWndManager::instance()->runningPlanState, 0);
    EXPECT_FALSE(planAction(QStringLiteral("patrol"))->isChecked());
    EXPECT_FALSE(runner()->isRunning());
}

// Started by name (a restored layout) the tour neither changes the layout nor closes windows
// first; a window whose only camera the operator already shows keeps the operator's video, and
// the stop leaves it and the operator's other window alone.
TEST_F(TourRunE2eTest, ATourStartedByNameKeepsTheLayoutAndTheOperatorsWindows) {
    m_platform->Cms().SetUserData(kFourWindowTour);
    openPage();
    m_client->reloadMonitorScheme();
    QTest::mouseClick(countButton(9), Qt::LeftButton);
    operatorOpens(0, QStringLiteral("van-1-1"));
    operatorOpens(2, QStringLiteral("ipc-1"));
    const QString operatorChannel = recordAt(2)->channelId;
    m_client->onMonitorPlan(QStringLiteral("four"));
    ASSERT_TRUE(waitPlaying({"van-1-1", "car-1-1", operatorChannel}));
    EXPECT_EQ(recordAt(0)->openType, 1);
    EXPECT_EQ(recordAt(1)->openType, CProjectCommandHandler::kTourOpenType);
    EXPECT_EQ(wall()->GetPage(0)->shownCount(), 9);
    QAction* action = planAction(QStringLiteral("four"));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isChecked());

    action->trigger();
    ASSERT_TRUE(waitPlaying({"van-1-1", "", operatorChannel}));
    EXPECT_EQ(CPlayWndManager::instance()->runningPlanState, 0);
}

// A tour running with no channel of the operator's on the wall is kept over a lost CMS link as
// the operator's channels are: the loss stops it and saves the layout with its name, and the
// return starts it again.
TEST_F(TourRunE2eTest, ATourRunningAloneRunsAgainWhenTheCmsLinkIsBack) {
    m_platform->Cms().SetUserData(kFourWindowTour);
    openPage();
    m_client->reloadMonitorScheme();
    // The main window's part in the loss and the return.
    QObject::connect(m_client, &CClient::savePreview, box(), [] { CPreviewLayout().save(); });
    QObject::connect(m_client, &CClient::restorePreview, box(),
                     [] { CPreviewLayout().restore(true); });
    planAction(QStringLiteral("four"))->trigger();
    ASSERT_TRUE(waitPlaying({"van-1-1", "car-1-1", "", ""}));

    QSignalSpy statuses(m_client, &CClient::cmsServerStatus);
    m_platform->Cms().DropConnections();
    ASSERT_TRUE(sendral::test::QtWaitUntil(
        [&] { return statuses.count() >= 2 && m_client->cmsLink() == CClient::CmsLink::Up; }));
    EXPECT_EQ(statuses.first().at(0).toInt(), 0);
    EXPECT_TRUE(runner()->isRunning());
    EXPECT_EQ(CPlayWndManager::instance()->runningPlanState, 1);
    EXPECT_EQ(CPlayWndManager::instance()->runningPlanName, QStringLiteral("four"));
    EXPECT_TRUE(planAction(QStringLiteral("four"))->isChecked());
    ASSERT_TRUE(waitPlaying({"van-1-1", "car-1-1", "", ""}));
    EXPECT_EQ(recordAt(1)->openType, CProjectCommandHandler::kTourOpenType);
}

}  // namespace
