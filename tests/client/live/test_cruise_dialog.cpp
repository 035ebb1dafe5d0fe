// The cruise dialog as an operator uses it, against the real SDK and the simulated platform: the
// points added and removed and the cruise deleted reach the simulated CMS, which afterwards holds
// what the dialog shows; a point the SDK refuses adds no row; an edit answered late holds not
// the GUI thread.
#include <gtest/gtest.h>

#include "client/controller/windows/PlayWndManager.h"
#include "client/widgets/TitleBar.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/controller/ClientE2eFixture.h"
#include "tests/client/live/CruiseDialogTestSupport.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/TextInk.h"
#include "tests/support/TickGaps.h"

namespace {

using cruisedriver::addPoint;
using cruisedriver::clickCruise;
using cruisedriver::clickPoint;
using cruisedriver::describe;
using cruisedriver::kCamera;
using cruisedriver::shown;
using sendral::test::QtWaitUntil;

class CruiseDialogE2eTest : public cliente2e::ClientE2eTest {
protected:
    QString server() const { return describe(m_platform->Cms().Cruises(kCamera)); }
};

// The list's hint row shows whole, or cut short with the whole hint as its tip.
TEST_F(CruiseDialogE2eTest, TheAddHintFitsOrTipsItsText) {
    CClient* client = loggedIn();
    const auto window = reinterpret_cast<HWND>(quintptr{0x5101});
    CPlayWndManager::instance()->getWndInfo(window)->channelId = QStringLiteral("car-1-1");
    CCruiseCfgDlg dialog(client, window);
    dialog.show();
    CListWidget* list = dialog.cruiseList();
    QTreeWidgetItem* hint = list->topLevelItem(list->topLevelItemCount() - 1);
    const QString text = hint->text(0);
    const int room = list->visualItemRect(hint).width();
    const bool fits = list->fontMetrics().horizontalAdvance(text) + 8 <= room;
    EXPECT_TRUE(fits || hint->toolTip(0) == text) << text.toStdString() << " in " << room;
}

TEST_F(CruiseDialogE2eTest, EditsReachTheServerAndTheDialogShowsWhatItHolds) {
    m_platform->Cms().SetCruises(
        kCamera,
        "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"1\"><PrePoint id=\"1\" code=\"3\" "
        "stay=\"10\"/></Cruise><Cruise id=\"4\" name=\"gate\" pointId=\"1\"><PrePoint id=\"1\" "
        "code=\"7\" stay=\"20\"/></Cruise></CruiseConfig>");
    CClient* client = loggedIn();
    const auto window = reinterpret_cast<HWND>(quintptr{0x5101});
    CPlayWndManager::instance()->getWndInfo(window)->channelId = QStringLiteral("car-1-1");
    // The document the extension panel loaded for the window's camera.
    client->getCruiseConfig()->Parse(m_platform->Cms().Cruises(kCamera).c_str());

    CCruiseCfgDlg dialog(client, window);
    dialog.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&dialog));
    EXPECT_EQ(shown(dialog), server());
    ASSERT_NE(dialog.findChild<CDialogTitle*>(), nullptr);
    EXPECT_TRUE(sendral::test::drawsItsTitle(dialog.findChild<CDialogTitle*>()));

    // A point appended to cruise 1 with a stay typed in.
    clickCruise(dialog, 0);
    ASSERT_EQ(dialog.currentCruiseId(), 1);
    ASSERT_TRUE(addPoint(dialog, 5, 30));
    ASSERT_EQ(dialog.pointTable()->rowCount(), 2);
    EXPECT_EQ(dialog.pointTable()->item(1, 0)->text(), QStringLiteral("5"));
    EXPECT_TRUE(QtWaitUntil([&] { return server() == QStringLiteral("1: 3/10 5/30; 4: 7/20; "); }))
        << server().toStdString();
    {  // the row holds the id the server gave the point
        XMLCruiseConfigParser held;
        held.Parse(m_platform->Cms().Cruises(kCamera).c_str());
        CruiseInfo* cruise = held.FindCruise(1);
        ASSERT_NE(cruise, nullptr);
        cruise->GetFirstPoint();
        CruisePoint* added = cruise->GetNextPoint();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(dialog.pointTable()->item(1, 0)->data(CCruiseCfgDlg::kPointIdRole).toInt(),
                  added->GetId());
    }

    // The SDK takes presets up to 128: preset 129 is refused and adds no row.
    ASSERT_TRUE(addPoint(dialog, 129, 15));
    EXPECT_EQ(dialog.pointTable()->rowCount(), 2);
    EXPECT_EQ(server(), QStringLiteral("1: 3/10 5/30; 4: 7/20; "));

    // The first point goes by its point id; the second stays.
    clickPoint(dialog, 0);
    QTest::mouseClick(dialog.deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(cruisedriver::answered(dialog));
    ASSERT_EQ(dialog.pointTable()->rowCount(), 1);
    EXPECT_EQ(dialog.pointTable()->item(0, 0)->text(), QStringLiteral("5"));
    EXPECT_TRUE(QtWaitUntil([&] { return server() == QStringLiteral("1: 5/30; 4: 7/20; "); }))
        << server().toStdString();

    // Cruise 4 deleted with the Delete key on its row.
    clickCruise(dialog, 1);
    ASSERT_EQ(dialog.currentCruiseId(), 4);
    QTest::keyClick(dialog.cruiseList(), Qt::Key_Delete);
    ASSERT_TRUE(cruisedriver::answered(dialog));
    EXPECT_TRUE(QtWaitUntil([&] { return server() == QStringLiteral("1: 5/30; "); }))
        << server().toStdString();
    EXPECT_EQ(shown(dialog), server());
}

// The CMS answering the first edit's read of the camera's cruises and its save 300 ms late: the
// GUI thread is not held while the edit waits, the dialog shows that it works and takes no
// second edit, and the new row comes with the answer.
TEST_F(CruiseDialogE2eTest, AnEditAnsweredLateNeverHoldsTheGuiThreadAndIsSentOnce) {
    constexpr int kLateMs = 300;
    m_platform->Cms().SetCruises(
        kCamera,
        "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"1\"><PrePoint id=\"1\" code=\"3\" "
        "stay=\"10\"/></Cruise><Cruise id=\"4\" name=\"gate\" pointId=\"1\"/></CruiseConfig>");
    CClient* client = loggedIn();
    const auto window = reinterpret_cast<HWND>(quintptr{0x5102});
    CPlayWndManager::instance()->getWndInfo(window)->channelId = QStringLiteral("car-1-1");
    client->getCruiseConfig()->Parse(m_platform->Cms().Cruises(kCamera).c_str());
    CCruiseCfgDlg dialog(client, window);
    dialog.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&dialog));
    clickCruise(dialog, 0);
    ASSERT_EQ(dialog.currentCruiseId(), 1);
    const size_t loads = m_platform->Cms().Log().Count(CYQOP_cuLoadCruise);
    const size_t saves = m_platform->Cms().Log().Count(CYQOP_cuSaveCruise);
    m_platform->Cms().DelayAnswers(CYQOP_cuLoadCruise, kLateMs);
    m_platform->Cms().DelayAnswers(CYQOP_cuSaveCruise, kLateMs);

    sendral::test::TickGaps gaps;
    cruisedriver::clickAdd(dialog, 5, 30);
    ASSERT_TRUE(dialog.working()) << "the click returned before the answer";
    EXPECT_EQ(dialog.cursor().shape(), Qt::BusyCursor);
    EXPECT_FALSE(dialog.addButton()->isEnabled());
    EXPECT_FALSE(dialog.cruiseList()->isEnabled());
    EXPECT_EQ(dialog.pointTable()->rowCount(), 1);
    // A second add and the removal of cruise 4, as further presses would: neither is sent.
    dialog.addPrePoint();
    dialog.removeCruise(dialog.cruiseList()->model()->index(1, 0));
    ASSERT_TRUE(cruisedriver::answered(dialog));
    EXPECT_LT(gaps.longestAsleepMs(), kLateMs - 50);

    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuLoadCruise), loads + 1);
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuSaveCruise), saves + 1);
    EXPECT_EQ(server(), QStringLiteral("1: 3/10 5/30; 4:; "));
    ASSERT_EQ(dialog.pointTable()->rowCount(), 2);
    EXPECT_EQ(dialog.pointTable()->item(1, 0)->text(), QStringLiteral("5"));
    EXPECT_EQ(dialog.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(dialog.addButton()->isEnabled());
    EXPECT_EQ(shown(dialog), server());
}

}  // namespace
