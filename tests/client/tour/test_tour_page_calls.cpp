// The tour editor against a slow server: the monitor scheme's read at the first show and its
// saves run off the GUI thread, the editor shows that it works and starts no second call, and
// an edit made while a save runs is kept for the next save.

#include "client/controller/documents/ClientDocuments.h"
#include "tests/client/tour/TourPageFixture.h"
#include "tests/support/HeldAnswers.h"

namespace {

using TourCallsTest = TourPageTest;
using sendral::test::QtWaitUntil;

constexpr char kAlphaAndBeta[] =
    "<MonitorScheme><Tasks idCreator=\"3\"><Task id=\"2\" name=\"alpha\" windows=\"1\" />"
    "<Task id=\"3\" name=\"beta\" windows=\"4\" /></Tasks></MonitorScheme>";

// The monitor scheme's reads and saves held by the server, each until the editor has shown with
// it held that it works and the GUI thread has run its events; then let go. The number let go.
int answerEachHeld(CSimCms& cms, const CTourTaskManagePanel& editor) {
    const int answered = sendral::test::AnswerEachAfter(
        cms, [&] { return !editor.working(); },
        [&](int answer) {
            SCOPED_TRACE(answer);
            EXPECT_TRUE(editor.working()) << "the answer is held";
            EXPECT_FALSE(editor.saveAllButton()->isEnabled());
        });
    cms.ReleaseAnswers();
    return answered;
}
void holdSchemeAnswers(CSimCms& cms) {
    for (int32_t held : {CYQOP_cuGetFile, CYQOP_cuUploadMonitorPlay}) {
        cms.DelayAnswers(held, CSimServer::kHoldForever, -1);
    }
}

// The list's tours come when the server's held answer came; the GUI thread ran its events while
// the answer waited.
TEST_F(TourCallsTest, TheFirstShowReadsTheToursWithoutHoldingTheGuiThread) {
    m_platform->Cms().SetUserData(kAlphaAndBeta);
    m_client = loggedIn();
    ASSERT_TRUE(QtWaitUntil([&] { return !m_client->documents()->monitorSchemeCallRunning(); }));
    holdSchemeAnswers(m_platform->Cms());
    m_editor = std::make_unique<CTourTaskManagePanel>(nullptr);
    m_editor->resize(1400, 600);
    m_editor->show();
    ASSERT_TRUE(m_editor->working()) << "the show returned after the answer";
    EXPECT_FALSE(list()->isEnabled());
    EXPECT_FALSE(m_editor->saveAllButton()->isEnabled());
    EXPECT_EQ(list()->cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(taskRow(QStringLiteral("alpha")), nullptr);
    EXPECT_EQ(answerEachHeld(m_platform->Cms(), *m_editor), 1);
    EXPECT_NE(taskRow(QStringLiteral("alpha")), nullptr);
    EXPECT_NE(taskRow(QStringLiteral("beta")), nullptr);
    EXPECT_TRUE(list()->isEnabled());
    EXPECT_TRUE(m_editor->saveAllButton()->isEnabled());
    EXPECT_EQ(list()->cursor().shape(), Qt::ArrowCursor);
}

// Every answer held until the editor has shown with it held that it works: "Save all" (a read,
// then the save) keeps the operator in control; a second press of either save sends nothing
// more; a window count chosen meanwhile is not in what was sent, stays in the tour and goes with
// the next save.
TEST_F(TourCallsTest, ASaveAgainstASlowServerRunsOnceAndKeepsAnEditMadeMeanwhile) {
    m_platform->Cms().SetUserData(kAlphaAndBeta);
    openEditor();
    selectTask(QStringLiteral("alpha"));
    chooseWindowCount(4);
    const size_t uploads = m_platform->Cms().Log().Count(CYQOP_cuUploadMonitorPlay);
    holdSchemeAnswers(m_platform->Cms());
    m_boxes.clear();
    QTest::mouseClick(m_editor->saveAllButton(), Qt::LeftButton);
    ASSERT_TRUE(m_editor->working()) << "the click returned after the answer";
    EXPECT_FALSE(m_editor->saveAllButton()->isEnabled());
    EXPECT_FALSE(m_editor->saveCurrentButton()->isEnabled());
    EXPECT_FALSE(list()->isEnabled());
    EXPECT_EQ(m_editor->cursor().shape(), Qt::BusyCursor);
    m_editor->onSaveAll();  // as second presses would
    m_editor->onSaveCurrnent();
    chooseWindowCount(9);
    EXPECT_EQ(answerEachHeld(m_platform->Cms(), *m_editor), 2) << "a read, then the save";
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).text, ui("Tip.Upload successfully!"));
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuUploadMonitorPlay), uploads + 1);
    EXPECT_EQ(storedScheme()->FindTaskByName("alpha")->GetWindowCount(), 4);
    EXPECT_EQ(m_editor->currentTask()->GetWindowCount(), 9);
    EXPECT_TRUE(m_editor->saveAllButton()->isEnabled());
    EXPECT_EQ(m_editor->cursor().shape(), Qt::ArrowCursor);

    clickSaveCurrent();
    EXPECT_EQ(lastBoxText(), ui("Tip.Upload successfully!"));
    EXPECT_EQ(storedScheme()->FindTaskByName("alpha")->GetWindowCount(), 9);
}

// The editor closed while its save waits: the scheme takes the answer, the gone page nothing.
TEST_F(TourCallsTest, AnEditorClosedBeforeItsAnswerNeverReceivesIt) {
    m_platform->Cms().SetUserData(kAlphaAndBeta);
    openEditor();
    selectTask(QStringLiteral("beta"));
    chooseWindowCount(9);
    const size_t uploads = m_platform->Cms().Log().Count(CYQOP_cuUploadMonitorPlay);
    m_platform->Cms().DelayAnswers(CYQOP_cuUploadMonitorPlay, CSimServer::kHoldForever);
    m_boxes.clear();
    QTest::mouseClick(m_editor->saveCurrentButton(), Qt::LeftButton);
    ASSERT_TRUE(m_editor->working());
    ASSERT_TRUE(QtWaitUntil(
        [&] { return m_platform->Cms().Log().Count(CYQOP_cuUploadMonitorPlay) > uploads; }));
    m_editor.reset();
    m_platform->Cms().ReleaseAnswers(CYQOP_cuUploadMonitorPlay);
    ASSERT_TRUE(QtWaitUntil([&] { return !m_client->documents()->monitorSchemeCallRunning(); }));
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_EQ(m_client->documents()->lastSave(kMonitorSchemeBlock).outcome, DocumentSave::Saved);
    EXPECT_EQ(storedScheme()->FindTaskByName("beta")->GetWindowCount(), 9);
}

}  // namespace
