// The alarm page's Refresh and Apply against a slow server: the reads and saves run off the GUI
// thread, the page shows that it works and starts no second call, a page closed before its
// answer never receives it, and an edit made while a call runs is kept.
#include <QTimeEdit>

#include "tests/client/alarm/AlarmConfigFixture.h"
#include "tests/support/HeldAnswers.h"

namespace alarmconfigtest {
namespace {

using sendral::test::QtWaitUntil;

// The documents' reads and saves held by the CMS, each until the page has shown with it held
// that the operator stays in control: Apply of two documents (a read and a save each) shows that
// it works, a second Apply meanwhile sends nothing more, and the GUI thread runs its events
// while each of the four answers waits.
TEST_F(AlarmConfigTest, ApplyAgainstASlowServerNeverHoldsTheGuiThreadAndRunsOnce) {
    openPage();
    pressDevice("bus-1");
    QTest::keyClick(m_page->dayStartEdit(), Qt::Key_Up);
    choose("bus-1-3", 1, 2);
    newSaves();
    newBoxes();
    for (int32_t held : {CYQOP_cuLoadData, CYQOP_cuSaveData}) {
        m_platform->Cms().DelayAnswers(held, CSimServer::kHoldForever, -1);
    }
    QTest::mouseClick(m_page->applyButton(), Qt::LeftButton);
    EXPECT_TRUE(m_page->working());
    EXPECT_FALSE(m_page->applyButton()->isEnabled());
    EXPECT_FALSE(m_page->refreshButton()->isEnabled());
    EXPECT_EQ(m_page->cursor().shape(), Qt::BusyCursor);
    m_page->onApply();  // as a second press would: nothing more is sent
    m_page->onRefresh();
    const int answered = sendral::test::AnswerEachAfter(
        m_platform->Cms(), [&] { return !m_page->working(); },
        [&](int answer) {
            SCOPED_TRACE(answer);
            EXPECT_TRUE(m_page->working()) << "the answer is held";
            EXPECT_FALSE(m_page->applyButton()->isEnabled());
            EXPECT_EQ(m_page->cursor().shape(), Qt::BusyCursor);
        });
    m_platform->Cms().ReleaseAnswers();
    EXPECT_EQ(answered, 4) << "a read and a save of each document";
    EXPECT_EQ(newSaves(), (std::vector<std::string>{"1-global.xml", "1-enable.xml"}));
    EXPECT_EQ(newBoxes(),
              QStringList{box(ModalBoxKind::Information, ui("Tip.Upload successfully!"))});
    EXPECT_TRUE(m_page->applyButton()->isEnabled());
    EXPECT_EQ(m_page->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(m_page->globalChanged() || m_page->scheduleChanged());
}

// The page closed while its Apply waits: the answer goes to the documents alone (the edit is
// saved and its mark cleared), the operator is told, and the gone page receives nothing.
TEST_F(AlarmConfigTest, APageClosedBeforeItsAnswerNeverReceivesIt) {
    openPage();
    pressDevice("bus-1");
    choose("bus-1-3", 1, 2);
    newSaves();
    newBoxes();
    const size_t saves = m_platform->Cms().Log().Count(CYQOP_cuSaveData);
    m_platform->Cms().DelayAnswers(CYQOP_cuSaveData, CSimServer::kHoldForever);
    QTest::mouseClick(m_page->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(m_page->working()) << "the click returned before the answer";
    ASSERT_TRUE(
        QtWaitUntil([&] { return m_platform->Cms().Log().Count(CYQOP_cuSaveData) > saves; }));
    m_page.reset();
    m_platform->Cms().ReleaseAnswers(CYQOP_cuSaveData);
    ASSERT_TRUE(QtWaitUntil([&] { return !m_client->documents()->alarmCallRunning(); }));
    EXPECT_EQ(newSaves(), std::vector<std::string>{"1-enable.xml"});
    EXPECT_EQ(newBoxes(),
              QStringList{box(ModalBoxKind::Information, ui("Tip.Upload successfully!"))});
    EXPECT_FALSE(m_client->documents()->alarmEdited(AlarmBlock::Enable));
    EXPECT_EQ(serverEnable()->FindDevice("bus-1")->GetChannel(2)->lostTime, 1);
}

// An edit made while Apply or Refresh waits for the server is not in what they carried: it
// stays in the document with its mark, and the next Apply sends it.
TEST_F(AlarmConfigTest, AnEditMadeWhileTheServerIsAskedKeepsItsMark) {
    enum class Press { Apply, Refresh };
    struct Case {
        const char* name;
        Press press;
        int32_t held;  // the answers held while the edit is made
    };
    const Case cases[] = {
        {"apply", Press::Apply, CYQOP_cuSaveData},
        {"refresh", Press::Refresh, CYQOP_cuLoadData},
    };
    openPage();
    pressDevice("bus-1");
    int choice = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choice = choice == 2 ? 1 : 2;
        choose("bus-1-3", 1, choice);
        const size_t asked = m_platform->Cms().Log().Count(c.held);
        m_platform->Cms().DelayAnswers(c.held, CSimServer::kHoldForever, -1);
        QToolButton* button =
            c.press == Press::Apply ? m_page->applyButton() : m_page->refreshButton();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(m_page->working());
        ASSERT_TRUE(QtWaitUntil([&] { return m_platform->Cms().Log().Count(c.held) > asked; }));
        choose("bus-1-4", 1, choice);
        m_platform->Cms().ReleaseAnswers(c.held);
        waitIdle();
        EXPECT_TRUE(m_page->scheduleChanged());
        EXPECT_EQ(unit("bus-1-4", 1)->status(), choice);
        newSaves();
        apply();
        EXPECT_EQ(newSaves(), std::vector<std::string>{"1-enable.xml"});
        EXPECT_FALSE(m_page->scheduleChanged());
        EXPECT_EQ(serverEnable()->FindDevice("bus-1")->GetChannel(3)->lostTime, choice - 1);
    }
}

}  // namespace
}  // namespace alarmconfigtest
