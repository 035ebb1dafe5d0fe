// The monitor scheme as the tour editor keeps it on the server, against the real SDK and the
// simulated platform: a read that stopped early is never uploaded, new tours take ids no tour
// holds, tour names stay unique, and the running tour's rows stay whenever it was started.

#include <QAction>

#include "client/controller/documents/ClientDocuments.h"
#include "client/foundation/WireText.h"
#include "tests/client/tour/TourPageFixture.h"

namespace {

using TourDocumentTest = TourPageTest;

// The server holds "alpha" (id 2, one window) and "beta" (id 3, four windows) and no other tour,
// with the id counter at 3.
void expectAlphaAndBeta(const XMLMonitorSchemeParser& stored) {
    const MonitorTask* alpha = stored.FindTaskByName("alpha");
    const MonitorTask* beta = stored.FindTaskByName("beta");
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(alpha->getId(), 2);
    EXPECT_EQ(alpha->GetWindowCount(), 1);
    EXPECT_EQ(beta->getId(), 3);
    EXPECT_EQ(beta->GetWindowCount(), 4);
    EXPECT_EQ(stored.GetTaskCount(), 2);
    EXPECT_EQ(stored.GetIdCreator(), 3);
}

// The reader stops at the second tour's second camera (it lacks its stay time): the scheme holds
// "first" and half of "second", and "third" is not read at all. Neither save may send that: it
// would delete "third" and a camera of "second" on the server.
TEST_F(TourDocumentTest, AReadThatStoppedEarlyIsNeverUploaded) {
    const std::string block =
        "<MonitorScheme><Tasks idCreator=\"3\"><Task id=\"1\" name=\"first\" windows=\"1\" />"
        "<Task id=\"2\" name=\"second\" windows=\"1\"><Window wndNO=\"1\"><Channel "
        "id=\"car-1-1\" subStream=\"1\" timeSpan=\"10\" presetPos=\"0\" /><Channel "
        "id=\"car-1-2\" subStream=\"1\" presetPos=\"0\" /></Window></Task><Task id=\"3\" "
        "name=\"third\" windows=\"1\" /></Tasks></MonitorScheme>";
    m_platform->Cms().SetUserData(block);
    openEditor();
    ASSERT_NE(taskRow(QStringLiteral("second")), nullptr);
    EXPECT_EQ(taskRow(QStringLiteral("third")), nullptr);
    EXPECT_EQ(m_client->documents()->monitorSchemeReadCode(), -202);
    const size_t uploads = m_platform->Cms().Log().Count(CYQOP_cuUploadMonitorPlay);
    selectTask(QStringLiteral("first"));
    chooseWindowCount(4);
    const struct {
        const char* button;
        std::function<void()> click;
    } saves[] = {{"save current", [this] { clickSaveCurrent(); }},
                 {"save all", [this] { clickSaveAll(); }}};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.button);
        m_boxes.clear();
        save.click();
        ASSERT_EQ(m_boxes.size(), 1);
        EXPECT_EQ(m_boxes.at(0).kind, ModalBoxKind::Critical);
        EXPECT_EQ(m_boxes.at(0).title, ui("System.Prompt"));
        EXPECT_EQ(m_boxes.at(0).text,
                  ui("Tip.Document read in part").arg(QStringLiteral("MonitorScheme")).arg(-202));
        EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuUploadMonitorPlay), uploads);
        EXPECT_EQ(m_platform->Cms().UserData(), block);
    }
}

// Another desk saves the tours after this editor read them: a save writes nothing over that
// save and asks. Kept (No), the edit stays here; taken (Yes), the rows are the other desk's
// tours, and the next save writes over them. A scheme taken from the server that reads only in
// part is named at the next save, not asked about again, and never uploaded.
TEST_F(TourDocumentTest, ASaveOverAnotherDesksSaveWritesNothingAndOffersItsTours) {
    m_platform->Cms().SetUserData(
        "<MonitorScheme><Tasks idCreator=\"3\"><Task id=\"2\" name=\"alpha\" windows=\"1\" />"
        "<Task id=\"3\" name=\"beta\" windows=\"4\" /></Tasks></MonitorScheme>");
    openEditor();
    const std::string theirs =
        "<MonitorScheme><Tasks idCreator=\"4\"><Task id=\"2\" name=\"alpha\" windows=\"1\" />"
        "<Task id=\"3\" name=\"beta\" windows=\"4\" /><Task id=\"4\" name=\"gamma\" "
        "windows=\"9\" /></Tasks></MonitorScheme>";
    m_platform->Cms().SetUserData(theirs);
    selectTask(QStringLiteral("alpha"));
    chooseWindowCount(4);
    const size_t uploads = m_platform->Cms().Log().Count(CYQOP_cuUploadMonitorPlay);
    const QString changed =
        ui("Tip.Document changed elsewhere").arg(QStringLiteral("MonitorScheme"));
    m_answer = ModalBoxButton::No;
    m_boxes.clear();
    clickSaveAll();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).kind, ModalBoxKind::Question);
    EXPECT_EQ(m_boxes.at(0).text, changed);
    EXPECT_EQ(m_platform->Cms().UserData(), theirs);
    EXPECT_EQ(taskRow(QStringLiteral("gamma")), nullptr);

    m_answer = ModalBoxButton::Yes;
    m_boxes.clear();
    clickSaveCurrent();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).text, changed);
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuUploadMonitorPlay), uploads);
    EXPECT_EQ(m_platform->Cms().UserData(), theirs);
    ASSERT_NE(taskRow(QStringLiteral("gamma")), nullptr);
    selectTask(QStringLiteral("gamma"));
    chooseWindowCount(4);
    clickSaveCurrent();
    ASSERT_EQ(lastBoxText(), ui("Tip.Upload successfully!"));
    const auto stored = storedScheme();
    EXPECT_EQ(stored->GetTaskCount(), 3);
    EXPECT_EQ(stored->FindTaskByName("alpha")->GetWindowCount(), 1) << "the edit was dropped";
    EXPECT_EQ(stored->FindTaskByName("gamma")->GetWindowCount(), 4);

    // The other desk's next save reads only in part here (the reader stops at a stay missing).
    const std::string inPart =
        "<MonitorScheme><Tasks idCreator=\"3\"><Task id=\"1\" name=\"first\" windows=\"1\">"
        "<Window wndNO=\"1\"><Channel id=\"car-1-1\" subStream=\"1\" presetPos=\"0\" />"
        "</Window></Task><Task id=\"3\" name=\"third\" windows=\"1\" /></Tasks>"
        "</MonitorScheme>";
    m_platform->Cms().SetUserData(inPart);
    selectTask(QStringLiteral("beta"));
    chooseWindowCount(9);
    clickSaveCurrent();
    ASSERT_EQ(lastBoxText(), changed);
    ASSERT_NE(taskRow(QStringLiteral("first")), nullptr);
    const int stopped = m_client->documents()->monitorSchemeReadCode();
    ASSERT_NE(stopped, 0);
    const size_t before = m_platform->Cms().Log().Count(CYQOP_cuUploadMonitorPlay);
    m_boxes.clear();
    clickSaveAll();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).kind, ModalBoxKind::Critical);
    EXPECT_EQ(m_boxes.at(0).text,
              ui("Tip.Document read in part").arg(QStringLiteral("MonitorScheme")).arg(stopped));
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuUploadMonitorPlay), before);
    EXPECT_EQ(m_platform->Cms().UserData(), inPart);
}

// The editor may go while the question about tours changed elsewhere is up (the page closed):
// taking the server's tours then touches nothing of it, from either save.
TEST_F(TourDocumentTest, AnEditorClosedUnderTheChangedQuestionIsLeftAlone) {
    const struct {
        const char* button;
        std::function<void()> click;
    } saves[] = {{"save current", [this] { clickSaveCurrent(); }},
                 {"save all", [this] { clickSaveAll(); }}};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.button);
        m_platform->Cms().SetUserData(
            "<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"2\" name=\"alpha\" "
            "windows=\"1\" /></Tasks></MonitorScheme>");
        openEditor();
        const std::string theirs =
            "<MonitorScheme><Tasks idCreator=\"3\"><Task id=\"2\" name=\"alpha\" "
            "windows=\"1\" /><Task id=\"3\" name=\"beta\" windows=\"4\" /></Tasks>"
            "</MonitorScheme>";
        m_platform->Cms().SetUserData(theirs);
        selectTask(QStringLiteral("alpha"));
        chooseWindowCount(4);
        m_boxes.clear();
        const ModalBoxPresenter before = setModalBoxPresenter([this](const ModalBoxRequest& r) {
            m_boxes.append(r);
            m_editor.reset();
            return ModalBoxButton::Yes;
        });
        save.click();
        setModalBoxPresenter(before);
        EXPECT_EQ(m_editor, nullptr);
        ASSERT_EQ(m_boxes.size(), 1);
        EXPECT_EQ(m_boxes.at(0).kind, ModalBoxKind::Question);
        EXPECT_EQ(m_platform->Cms().UserData(), theirs);
        EXPECT_NE(m_client->documents()->monitorScheme()->FindTaskByName("beta"), nullptr);
    }
}

// The server's counter lies below a stored tour's id: a new tour takes the next id no tour
// holds, so its second save overwrites itself and not the other tour.
TEST_F(TourDocumentTest, ANewTourTakesAnIdNoTourHolds) {
    m_platform->Cms().SetUserData(
        "<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"2\" name=\"alpha\" windows=\"1\" />"
        "</Tasks></MonitorScheme>");
    openEditor();
    newTask();
    typeName(QStringLiteral("beta"));
    clickSaveCurrent();
    ASSERT_EQ(lastBoxText(), ui("Tip.Upload successfully!"));
    chooseWindowCount(4);
    clickSaveCurrent();
    ASSERT_EQ(lastBoxText(), ui("Tip.Upload successfully!"));

    expectAlphaAndBeta(*storedScheme());
}

// A server may hold two tours of one id (saved by a client that reused an id): the second takes
// a free id as it is read, so "Save all" keeps both and each menu entry has a tour of its own.
TEST_F(TourDocumentTest, ToursSharingAStoredIdAreBothKept) {
    m_platform->Cms().SetUserData(
        "<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"2\" name=\"alpha\" windows=\"1\" />"
        "<Task id=\"2\" name=\"beta\" windows=\"4\" /></Tasks></MonitorScheme>");
    openEditor();
    const QList<QAction*> actions = m_client->documents()->monitorPlanActions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_NE(actions.at(0)->data(), actions.at(1)->data());
    clickSaveAll();
    ASSERT_EQ(lastBoxText(), ui("Tip.Upload successfully!"));

    expectAlphaAndBeta(*storedScheme());
}

// A stored tour whose id reads as -1 (4294967295 in the document's unsigned counter) is no
// unsaved row: it takes a free id as it is read, "Save all" with a new tour keeps it whole, and
// the new tour is stored beside it.
TEST_F(TourDocumentTest, AStoredIdOfMinusOneIsKeptThroughSaveAllWithANewTour) {
    m_platform->Cms().SetUserData(
        "<MonitorScheme><Tasks idCreator=\"3\"><Task id=\"4294967295\" name=\"legacy\" "
        "windows=\"9\" /></Tasks></MonitorScheme>");
    openEditor();
    newTask();
    typeName(QStringLiteral("fresh"));
    clickSaveAll();
    ASSERT_EQ(lastBoxText(), ui("Tip.Upload successfully!"));
    const auto stored = storedScheme();
    const MonitorTask* legacy = stored->FindTaskByName("legacy");
    const MonitorTask* fresh = stored->FindTaskByName("fresh");
    ASSERT_NE(legacy, nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(legacy->GetWindowCount(), 9);
    EXPECT_EQ(fresh->GetWindowCount(), 1);
    EXPECT_NE(legacy->getId(), -1);
    EXPECT_NE(fresh->getId(), -1);
    EXPECT_NE(legacy->getId(), fresh->getId());
    EXPECT_EQ(stored->GetTaskCount(), 2);

    // The new tour is saved now: its next save changes it, not a copy of it.
    selectTask(QStringLiteral("fresh"));
    chooseWindowCount(4);
    clickSaveCurrent();
    ASSERT_EQ(lastBoxText(), ui("Tip.Upload successfully!"));
    EXPECT_EQ(storedScheme()->GetTaskCount(), 2);
    EXPECT_EQ(storedScheme()->FindTaskByName("fresh")->GetWindowCount(), 4);
}

// Two renames in the list give a saved tour the name another saved tour still holds in the
// document: "Save current" refuses it rather than store two tours of one name.
TEST_F(TourDocumentTest, SaveCurrentRefusesANameAnotherSavedTourHolds) {
    const std::string block =
        "<MonitorScheme><Tasks idCreator=\"3\"><Task id=\"2\" name=\"alpha\" windows=\"1\" />"
        "<Task id=\"3\" name=\"beta\" windows=\"4\" /></Tasks></MonitorScheme>";
    m_platform->Cms().SetUserData(block);
    openEditor();
    rename(taskRow(QStringLiteral("alpha")), QStringLiteral("gamma"));
    rename(taskRow(QStringLiteral("beta")), QStringLiteral("alpha"));
    selectTask(QStringLiteral("alpha"));  // beta's row
    const size_t uploads = m_platform->Cms().Log().Count(CYQOP_cuUploadMonitorPlay);
    m_boxes.clear();
    clickSaveCurrent();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).text, ui("Tip.This task has exits!"));
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuUploadMonitorPlay), uploads);
    expectAlphaAndBeta(*storedScheme());
}

// Escape closes a new tour's name editor with the name the row was given, which is unique: two
// new rows closed that way are two tours of two names.
TEST_F(TourDocumentTest, NewToursClosedWithEscapeKeepUniqueNames) {
    openEditor();
    QTreeWidgetItem* rows[2];
    for (QTreeWidgetItem*& row : rows) {
        row = newTask();
        QLineEdit* editor = openNameEditor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        ASSERT_EQ(openNameEditor(), nullptr);
    }
    const QString name = ui("New Task");
    EXPECT_EQ(rows[0]->text(0), name);
    EXPECT_EQ(rows[1]->text(0), name + QStringLiteral(" 1"));
    EXPECT_EQ(fromGb18030(QByteArray(list()->taskOf(rows[1])->GetName())), rows[1]->text(0));
    m_boxes.clear();
    clickSaveAll();
    ASSERT_EQ(lastBoxText(), ui("Tip.Upload successfully!"));
    const auto stored = storedScheme();
    EXPECT_NE(stored->FindTaskByName(toGb18030(name).constData()), nullptr);
    EXPECT_NE(stored->FindTaskByName(toGb18030(name + QStringLiteral(" 1")).constData()), nullptr);
}

// Two tours of one name (as a server may hold them) are not saved with "Save all".
TEST_F(TourDocumentTest, SaveAllRefusesTwoToursOfOneName) {
    const std::string block =
        "<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" name=\"dup\" windows=\"1\" />"
        "<Task id=\"2\" name=\"dup\" windows=\"4\" /></Tasks></MonitorScheme>";
    m_platform->Cms().SetUserData(block);
    openEditor();
    const size_t uploads = m_platform->Cms().Log().Count(CYQOP_cuUploadMonitorPlay);
    m_boxes.clear();
    clickSaveAll();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).kind, ModalBoxKind::Warning);
    EXPECT_EQ(m_boxes.at(0).text, ui("Tip.This task has exits!"));
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuUploadMonitorPlay), uploads);
    EXPECT_EQ(m_platform->Cms().UserData(), block);

    // Renamed (the rename makes the name unique), both are saved.
    rename(list()->topLevelItem(1), QStringLiteral("dup"));
    EXPECT_EQ(list()->topLevelItem(1)->text(0), QStringLiteral("dup 1"));
    clickSaveAll();
    EXPECT_EQ(lastBoxText(), ui("Tip.Upload successfully!"));
    EXPECT_NE(storedScheme()->FindTaskByName("dup 1"), nullptr);
}

// A tour started after its task was chosen in the editor keeps its rows as one running when it
// was chosen does.
TEST_F(TourDocumentTest, ATourStartedAfterItWasChosenKeepsItsRows) {
    m_platform->Cms().SetUserData(
        "<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"gate\" windows=\"1\">"
        "<Window wndNO=\"1\"><Channel id=\"car-1-1\" subStream=\"2\" timeSpan=\"10\" "
        "presetPos=\"0\" /></Window></Task></Tasks></MonitorScheme>");
    openEditor();
    selectTask(QStringLiteral("gate"));
    clickTab(1);
    m_client->onMonitorPlan(QStringLiteral("gate"));
    ASSERT_EQ(CPlayWndManager::instance()->runningPlanName, QStringLiteral("gate"));
    CTourPlanTable* table = m_editor->planTable(1);
    ASSERT_EQ(table->topLevelItemCount(), 1);
    m_boxes.clear();
    clickCell(table, table->topLevelItem(0), CTableTree::kCloseColumn);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).text, ui("Tip.Please first stop the task!"));
    EXPECT_EQ(table->topLevelItemCount(), 1);
    EXPECT_EQ(entries(0).size(), 1);

    // Stopped again, the row can go.
    m_client->onMonitorPlan(QStringLiteral("gate"));
    m_boxes.clear();
    clickCell(table, table->topLevelItem(0), CTableTree::kCloseColumn);
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_EQ(table->topLevelItemCount(), 0);
    EXPECT_TRUE(entries(0).isEmpty());
}

}  // namespace
