// The decoder page against a slow server: the pre-programs' read when the page is built and
// their saves run off the GUI thread, the page shows that it works and starts no second call,
// and a page closed before its answer never receives it.

#include "tests/client/tour/DecoderConfigPageFixture.h"
#include "tests/support/HeldAnswers.h"

namespace {

using DecoderPageCallsTest = DecoderConfigPageTest;
using sendral::test::QtWaitUntil;

// Every control that changes or saves the pre-programs is off while a call runs.
bool controlsOff(const CDecCofingPanel& page) {
    for (const QWidget* control : std::initializer_list<const QWidget*>{
             page.schemeBox(), page.view(), page.newButton(), page.modifyButton(),
             page.deleteButton(), page.saveButton()}) {
        if (control->isEnabled()) {
            return false;
        }
    }
    return page.cursor().shape() == Qt::BusyCursor;
}

// The pre-programs' reads and saves held by the server, each until the page has shown with it
// held that it works and the GUI thread has run its events; then let go. The number let go.
int answerEachHeld(CSimCms& cms, const CDecCofingPanel& page) {
    const int answered = sendral::test::AnswerEachAfter(
        cms, [] { return !CClient::instance()->documents()->screenLayoutCallRunning(); },
        [&](int answer) {
            SCOPED_TRACE(answer);
            EXPECT_TRUE(page.working()) << "the answer is held";
            EXPECT_TRUE(controlsOff(page));
        });
    cms.ReleaseAnswers();
    return answered;
}
void holdDocumentAnswers(CSimCms& cms) {
    for (int32_t held : {CYQOP_cuLoadData, CYQOP_cuSaveData}) {
        cms.DelayAnswers(held, CSimServer::kHoldForever, -1);
    }
}

// The schemes come when the server's held answer came; the GUI thread ran its events while the
// answer waited.
TEST_F(DecoderPageCallsTest, TheOpenReadsTheSchemesWithoutHoldingTheGuiThread) {
    m_platform->Cms().SetDataBlock("1-nvrscreenLayout.xml", kThreeDecodersScheme);
    loggedIn();
    holdDocumentAnswers(m_platform->Cms());
    m_page = std::make_unique<CDecCofingPanel>(nullptr);
    m_page->resize(1000, 700);
    m_page->show();
    ASSERT_TRUE(m_page->working()) << "the page was built after the answer";
    EXPECT_TRUE(controlsOff(*m_page));
    EXPECT_TRUE(schemes().isEmpty());
    EXPECT_EQ(answerEachHeld(m_platform->Cms(), *m_page), 1);
    EXPECT_EQ(schemes(), QStringList{QStringLiteral("wall")});
    ASSERT_NE(m_page->currentScheme(), nullptr);
    EXPECT_EQ(m_page->scene()->decoderItems().size(), 3);
    EXPECT_TRUE(m_page->schemeBox()->isEnabled());
    EXPECT_TRUE(m_page->modifyButton()->isEnabled());
    EXPECT_EQ(m_page->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
}

// Every answer held until the page has shown with it held that it works: Save (a read, then the
// save) keeps the operator in control; a second save or a delete asked for meanwhile sends
// nothing more.
TEST_F(DecoderPageCallsTest, ASaveAgainstASlowServerRunsOnceWithTheControlsOff) {
    openPage(kThreeDecodersScheme);
    QTest::mouseClick(m_page->modifyButton(), Qt::LeftButton);
    const size_t before = saves();
    holdDocumentAnswers(m_platform->Cms());
    QTest::mouseClick(m_page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(m_page->working()) << "the click returned after the answer";
    EXPECT_TRUE(controlsOff(*m_page));
    EXPECT_FALSE(m_page->isEditing());
    m_page->onSavePreProgram(true);  // as a second press would
    m_page->onRemoveScheme();
    EXPECT_EQ(answerEachHeld(m_platform->Cms(), *m_page), 2) << "a read, then the save";
    EXPECT_EQ(boxTexts(), QStringList{ui("Tip.Upload successfully!")});
    EXPECT_EQ(saves(), before + 1);
    EXPECT_EQ(schemes(), QStringList{QStringLiteral("wall")});
    EXPECT_EQ(uploadedNames(), QStringList{QStringLiteral("wall")});
    EXPECT_TRUE(m_page->deleteButton()->isEnabled());
    EXPECT_TRUE(m_page->view()->isEnabled());
    EXPECT_EQ(m_page->cursor().shape(), Qt::ArrowCursor);
}

// The page closed while its read or its save waits: the store takes the answer, the gone page
// nothing; a page built afterwards shows the schemes.
TEST_F(DecoderPageCallsTest, APageClosedBeforeItsAnswerNeverReceivesIt) {
    struct Row {
        const char* what;
        int32_t held;  // the operation whose answer waits
    } rows[] = {{"the read", CYQOP_cuLoadData}, {"the save", CYQOP_cuSaveData}};
    openPage(kThreeDecodersScheme);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_boxes.clear();
        const size_t asked = m_platform->Cms().Log().Count(row.held);
        m_platform->Cms().DelayAnswers(row.held, CSimServer::kHoldForever);
        if (row.held == CYQOP_cuLoadData) {
            m_page = std::make_unique<CDecCofingPanel>(nullptr);
            m_page->show();
        } else {
            QTest::mouseClick(m_page->modifyButton(), Qt::LeftButton);
            QTest::mouseClick(m_page->saveButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(m_page->working());
        ASSERT_TRUE(QtWaitUntil([&] { return m_platform->Cms().Log().Count(row.held) > asked; }));
        m_page.reset();
        m_platform->Cms().ReleaseAnswers(row.held);
        waitIdle();
        EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
        CXmlDecoderPreProgramManager* store = CClient::instance()->documents()->preProgramManager();
        ASSERT_EQ(store->programs().size(), 1);
        EXPECT_EQ(store->programs().first()->windows.size(), 3);
        if (row.held == CYQOP_cuSaveData) {
            EXPECT_EQ(CClient::instance()->documents()->lastSave(kScreenLayoutBlock).outcome,
                      DocumentSave::Saved);
        }
        m_page = std::make_unique<CDecCofingPanel>(nullptr);
        m_page->show();
        waitIdle();
        EXPECT_EQ(schemes(), QStringList{QStringLiteral("wall")});
        EXPECT_EQ(m_page->scene()->decoderItems().size(), 3);
    }
}

// Two decoder pages open; a save of the first finds the schemes changed on the server and the
// operator takes the server's version: the second page lets go of the schemes it showed and
// shows the server's, as the first does.
TEST_F(DecoderPageCallsTest, TakingTheServersSchemesRefillsEveryPage) {
    openPage(
        "<PPRPROGRAM><PROGRAM id=\"1\" name=\"a\" used=\"1\" /><GLOBAL index=\"2\" />"
        "</PPRPROGRAM>");
    CDecCofingPanel other(nullptr);
    other.show();
    ASSERT_TRUE(QtWaitUntil([&] { return !other.working() && other.schemeBox()->count() == 1; }));
    m_platform->Cms().SetDataBlock(
        "1-nvrscreenLayout.xml",
        "<PPRPROGRAM><PROGRAM id=\"1\" name=\"a\" used=\"1\" /><PROGRAM id=\"2\" name=\"b\" "
        "used=\"0\" /><GLOBAL index=\"3\" /></PPRPROGRAM>");
    m_answer = ModalBoxButton::Yes;
    QTest::mouseClick(m_page->modifyButton(), Qt::LeftButton);
    clickSave();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Question);
    const QStringList theirs{QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(schemes(), theirs);
    QStringList shown;
    for (int i = 0; i < other.schemeBox()->count(); ++i) {
        shown << other.schemeBox()->itemText(i);
    }
    EXPECT_EQ(shown, theirs);
    CXmlDecoderPreProgramManager* store = CClient::instance()->documents()->preProgramManager();
    EXPECT_EQ(other.currentScheme(), store->programs().first());
    EXPECT_TRUE(other.schemeBox()->isEnabled());
}

}  // namespace
