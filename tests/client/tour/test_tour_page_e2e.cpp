// A tour from the editor to the live wall, end to end through the real SDK and the simulated
// platform: built and saved in the editor, started and stopped from the live page's window menu
// (or started by name), its rotation driven by the runner's injected clock.

#include <QMenu>
#include <QSignalSpy>

#include "client/foundation/WireText.h"
#include "client/live/PreviewLayout.h"
#include "client/wall/VideoWindow.h"

#include "tests/client/controller/OrgTextTestSupport.h"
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
    // The actions of the live page's window menu's "Video.Tour" submenu.
    QList<QAction*> planActions() {
        m_menu = box()->windowMenu();
        for (QAction* entry : m_menu->actions()) {
            if (entry->menu() && entry->menu()->title() == ui("Video.Tour")) {
                return entry->menu()->actions();
            }
        }
        return {};
    }
    QStringList planTexts() {
        QStringList texts;
        for (QAction* plan : planActions()) {
            texts << plan->text();
        }
        return texts;
    }
    // The tour's action (by its menu text) in that submenu.
    QAction* planAction(const QString& text) {
        for (QAction* plan : planActions()) {
            if (plan->text() == text) {
                return plan;
            }
        }
        ADD_FAILURE() << "no tour action " << text.toStdString();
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
    const QString operatorChannel = recordAt(3)->channelId;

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

    // Choosing the tour again stops it, closes its windows and gives back the wall the tour
    // replaced: nine windows, the operator's camera in the fourth.
    planAction(QStringLiteral("patrol"))->trigger();
    ASSERT_TRUE(waitPlaying({"", "", "", operatorChannel}));
    EXPECT_EQ(wall()->GetPage(0)->shownCount(), 9);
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
    const PreviewWalls walls{box(), nullptr};
    QObject::connect(m_client, &CClient::savePreview, box(),
                     [walls] { CPreviewLayout(walls).save(); });
    QObject::connect(m_client, &CClient::restorePreview, box(),
                     [walls] { CPreviewLayout(walls).restore(true); });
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

// A tour deleted in the editor leaves the live page's tour menu at once: the menu lists the
// tours the document holds, each entry starting its own tour. A tour's '&' shows as itself.
TEST_F(TourRunE2eTest, TheTourMenuFollowsADeletionInTheEditor) {
    m_platform->Cms().SetUserData(
        "<MonitorScheme><Tasks idCreator=\"3\"><Task id=\"1\" name=\"alpha\" windows=\"1\" />"
        "<Task id=\"2\" name=\"beta\" windows=\"4\" /><Task id=\"3\" name=\"R&amp;D\" "
        "windows=\"9\" /></Tasks></MonitorScheme>");
    openPage();
    m_client->reloadMonitorScheme();
    ASSERT_EQ(planTexts(), (QStringList{"alpha", "beta", "R&&D"}));

    openEditor();
    clickCell(list(), taskRow(QStringLiteral("alpha")), 1);
    ASSERT_EQ(taskRow(QStringLiteral("alpha")), nullptr);
    EXPECT_EQ(planTexts(), (QStringList{"beta", "R&&D"}));
    const struct {
        const char* text;
        const char* tour;
        int windows;
    } entries[] = {{"beta", "beta", 4}, {"R&&D", "R&D", 9}};
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.text);
        planAction(QLatin1String(entry.text))->trigger();
        ASSERT_TRUE(runner()->isRunning());
        ASSERT_NE(runner()->task(), nullptr);
        EXPECT_STREQ(runner()->task()->GetName(), entry.tour);
        EXPECT_EQ(wall()->GetPage(0)->shownCount(), entry.windows);
        EXPECT_TRUE(planAction(QLatin1String(entry.text))->isChecked());
    }
}

// A plate-number camera: its id is GB18030 text, as the organisation and the tour document
// carry it. A tour of it stored on the server opens it; the editor shows it and stores it in
// those bytes.
class PlateCameraTourTest : public TourRunE2eTest {
protected:
    static std::string gb(const char* utf8) {
        return toGb18030(QString::fromUtf8(utf8)).toStdString();
    }
    void configureCms(SimCmsConfig& config) override {
        TourRunE2eTest::configureCms(config);
        config.videoUrls[gb("京A12345$0")] = m_media.Url("/live/cam");
    }
    // The sample organisation with the plate camera's recorder in its first department.
    std::string organisationText() const override {
        std::string text = TourRunE2eTest::organisationText();
        text.insert(text.find("</Department>"),
                    orgtext::device(gb("京A12345"), "plate", 2, "9001:1,2$9002:1,2$9007:1,2",
                                    {{1, "cab"}, {2, "rear"}}));
        return text;
    }
};

TEST_F(PlateCameraTourTest, ATourOfAGb18030CameraOpensIt) {
    const QString camera = QString::fromUtf8("京A12345-1");
    m_platform->Cms().SetUserData(
        "<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"plate\" windows=\"1\">"
        "<Window wndNO=\"1\"><Channel id=\"" +
        gb("京A12345-1") +
        "\" subStream=\"1\" timeSpan=\"10\" presetPos=\"0\" /></Window></Task></Tasks>"
        "</MonitorScheme>");
    openPage();
    m_client->reloadMonitorScheme();
    planAction(QStringLiteral("plate"))->trigger();
    ASSERT_TRUE(waitPlaying({camera}));
    EXPECT_TRUE(waitVideo(0));

    openEditor();
    selectTask(QStringLiteral("plate"));
    clickTab(1);
    CTourPlanTable* table = m_editor->planTable(1);
    ASSERT_EQ(table->topLevelItemCount(), 1);
    EXPECT_EQ(table->topLevelItem(0)->text(1), QStringLiteral("plate"));
    EXPECT_EQ(table->topLevelItem(0)->text(2), QStringLiteral("cab"));
    doubleClickDevice(camera);
    clickSaveCurrent();
    ASSERT_EQ(lastBoxText(), ui("Tip.Upload successfully!"));
    const auto scheme = storedScheme();
    MonitorWindow* stored = scheme->FindTaskByName("plate")->GetWindow(0);
    ASSERT_EQ(stored->GetChannelCount(), 2);
    stored->GetFirstChannel();
    EXPECT_EQ(std::string(stored->GetNextChannel()->id), gb("京A12345-1"));
}

}  // namespace
