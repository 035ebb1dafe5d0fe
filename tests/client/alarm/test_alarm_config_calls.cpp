// The alarm page's Refresh and Apply against a slow server: the reads and saves run off the GUI
// thread, the page shows that it works and starts no second call, a page closed before its
// answer never receives it, and an edit made while a call runs is kept.
#include <QTimeEdit>

#include "tests/client/alarm/AlarmConfigFixture.h"
#include "tests/support/TickGaps.h"

namespace alarmconfigtest {
namespace {

using sendral::test::QtWaitUntil;

// Every answer of the CMS 300 ms late: Apply of two documents (a read and a save each) keeps the
// operator in control, shows that it works, and a second Apply meanwhile sends nothing more.
TEST_F(AlarmConfigTest, ApplyAgainstASlowServerNeverHoldsTheGuiThreadAndRunsOnce) {
    constexpr int kLateMs = 300;
    openPage();
    pressDevice("bus-1");
    QTest::keyClick(m_page->dayStartEdit(), Qt::Key_Up);
    choose("bus-1-3", 1, 2);
    newSaves();
    newBoxes();
    m_platform->Cms().DelayAnswers(CSimServer::kEveryOperation, kLateMs, -1);
    sendral::test::TickGaps gaps;
    QTest::mouseClick(m_page->applyButton(), Qt::LeftButton);
    EXPECT_TRUE(m_page->working());
    EXPECT_FALSE(m_page->applyButton()->isEnabled());
    EXPECT_FALSE(m_page->refreshButton()->isEnabled());
    EXPECT_EQ(m_page->cursor().shape(), Qt::BusyCursor);
    m_page->onApply();  // as a second press would: nothing more is sent
    m_page->onRefresh();
    waitIdle();
    EXPECT_EQ(newSaves(), (std::vector<std::string>{"1-global.xml", "1-enable.xml"}));
    EXPECT_EQ(newBoxes(),
              QStringList{box(ModalBoxKind::Information, ui("Tip.Upload successfully!"))});
    EXPECT_TRUE(m_page->applyButton()->isEnabled());
    EXPECT_EQ(m_page->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(m_page->globalChanged() || m_page->scheduleChanged());
    // Waiting for one answer would show as a gap of its whole delay, spent asleep; the thread's
    // own work and its waits for a core are left out (the goal of at most 100 ms for the whole
    // gap is the benchmark's: a loaded machine alone makes gaps of hundreds of milliseconds).
    EXPECT_LT(gaps.longestAsleepMs(), kLateMs - 50);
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
