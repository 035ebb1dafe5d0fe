// The cruise dialog as an operator uses it, against the real SDK and the simulated platform: the
// points added and removed and the cruise deleted reach the simulated CMS, which afterwards holds
// what the dialog shows; a point the SDK refuses adds no row; an edit answered late holds not
// the GUI thread.
#include <gtest/gtest.h>

#include <QLabel>

#include <string>
#include <vector>

#include "client/controller/windows/PlayWndManager.h"
#include "client/widgets/TitleBar.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/alarm/SkinTestSupport.h"
#include "tests/client/controller/ClientE2eFixture.h"
#include "tests/client/live/CruiseDialogTestSupport.h"
#include "tests/support/HeldAnswers.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/TextInk.h"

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

// In the program's skin, as drawn: the hint row reads whole, the buttons keep a margin on both
// sides of their texts, and the labels of the point editor, disabled until a cruise is chosen,
// stand at least 4.5:1 from their background.
TEST_F(CruiseDialogE2eTest, TextsReadWholeWithMarginsAndStandOutInTheSkin) {
    CClient* client = loggedIn();
    const auto window = reinterpret_cast<HWND>(quintptr{0x5101});
    CPlayWndManager::instance()->getWndInfo(window)->channelId = QStringLiteral("car-1-1");
    CCruiseCfgDlg dialog(client, window);
    const QString sheet = alarmskin::defaultSkinSheet();
    ASSERT_FALSE(sheet.isEmpty());
    dialog.setStyleSheet(sheet);
    dialog.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&dialog));
    const QImage shot = dialog.grab().toImage();
    ASSERT_EQ(shot.size(), dialog.size()) << "one pixel a pixel";
    const auto inDialog = [&](const QWidget* w, const QRect& r) {
        return QRect(w->mapTo(&dialog, r.topLeft()), r.size());
    };

    CListWidget* list = dialog.cruiseList();
    QTreeWidgetItem* hint = list->topLevelItem(list->topLevelItemCount() - 1);
    const QRect hintRow = inDialog(list->viewport(), list->visualItemRect(hint));
    const QRect hintInk = sendral::test::inkBounds(shot, hintRow);
    QFont italic = list->font();
    italic.setItalic(true);
    const QRect wholeInk = sendral::test::wholeTextInk(italic, hint->text(0));
    EXPECT_GE(hintInk.width(), wholeInk.width() - 1) << hint->text(0).toStdString() << " is cut";

    for (QToolButton* button : {dialog.addButton(), dialog.deleteButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        const QRect face = inDialog(button, button->rect());
        const QRect ink = sendral::test::inkBounds(shot, face.adjusted(2, 2, -2, -2));
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.left() - face.left(), 5) << "the text touches the left edge";
        EXPECT_GE(face.right() - ink.right(), 5) << "the text touches the right edge";
    }

    ASSERT_FALSE(dialog.addButton()->isEnabled()) << "no cruise chosen";
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    int disabled = 0;
    for (const QLabel* label : labels) {
        if (label->isEnabled() || label->text().isEmpty() || !label->isVisible()) {
            continue;
        }
        SCOPED_TRACE(label->text().toStdString());
        ++disabled;
        EXPECT_GE(sendral::test::inkContrast(shot, inDialog(label, label->rect())), 4.5);
    }
    EXPECT_EQ(disabled, 2) << "the preset and stay labels";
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

    // The preset box offers the presets the SDK takes for a cruise point, and no other.
    EXPECT_EQ(dialog.presetBox()->count(), P_CLIENT_CRUISE_PRESET_MAX);
    EXPECT_EQ(dialog.presetBox()->itemText(P_CLIENT_CRUISE_PRESET_MAX - 1),
              client->getPresetModel()->index(P_CLIENT_CRUISE_PRESET_MAX - 1, 0).data().toString());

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

// Each edit is made on the cruises the server holds then: another desk's change since they were
// read here is shown and the edit is not sent (the operator makes it again on what is shown);
// an edit the CMS refuses is told and the dialog, the SDK and the CMS hold the cruises as before.
TEST_F(CruiseDialogE2eTest, AnEditIsMadeOnTheServersCruisesAndARefusalIsTold) {
    CSimCms& cms = m_platform->Cms();
    cms.SetCruises(kCamera,
                   "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"1\"><PrePoint id=\"1\" "
                   "code=\"3\" stay=\"10\"/></Cruise></CruiseConfig>");
    CClient* client = loggedIn();
    const auto window = reinterpret_cast<HWND>(quintptr{0x5103});
    CPlayWndManager::instance()->getWndInfo(window)->channelId = QStringLiteral("car-1-1");
    client->getCruiseConfig()->Parse(cms.Cruises(kCamera).c_str());
    CCruiseCfgDlg dialog(client, window);
    dialog.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&dialog));
    clickCruise(dialog, 0);
    ASSERT_TRUE(addPoint(dialog, 5, 30));
    ASSERT_EQ(server(), QStringLiteral("1: 3/10 5/30; "));

    // Another desk adds a point to cruise 1 and a cruise 7.
    cms.SetCruises(kCamera,
                   "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"3\"><PrePoint id=\"1\" "
                   "code=\"3\" stay=\"10\"/><PrePoint id=\"2\" code=\"5\" stay=\"30\"/><PrePoint "
                   "id=\"3\" code=\"9\" stay=\"15\"/></Cruise><Cruise id=\"7\" name=\"dock\" "
                   "pointId=\"1\"><PrePoint id=\"1\" code=\"4\" stay=\"10\"/></Cruise>"
                   "</CruiseConfig>");
    const QString elsewhere = server();
    const size_t saves = cms.Log().Count(CYQOP_cuSaveCruise);
    m_boxes.clear();
    clickCruise(dialog, 0);
    ASSERT_TRUE(addPoint(dialog, 8, 10));
    EXPECT_EQ(cms.Log().Count(CYQOP_cuSaveCruise), saves) << "nothing sent";
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text, CInitLanguage::instance()->getString(
                                   QStringLiteral("PTZ.Cruises changed elsewhere")));
    EXPECT_EQ(dialog.currentCruiseId(), 1);
    EXPECT_EQ(shown(dialog), elsewhere);
    clickCruise(dialog, 0);
    ASSERT_TRUE(addPoint(dialog, 8, 10));
    EXPECT_EQ(server(), QStringLiteral("1: 3/10 5/30 9/15 8/10; 7: 4/10; "));

    // The CMS refuses the next save.
    const QString stored = server();
    cms.RefuseNext(CYQOP_cuSaveCruise, 500);
    m_boxes.clear();
    clickCruise(dialog, 0);
    ASSERT_TRUE(addPoint(dialog, 2, 10));
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text,
              CInitLanguage::instance()->getString(QStringLiteral("PTZ.Cruises refused")));
    EXPECT_EQ(server(), stored);
    EXPECT_EQ(shown(dialog), stored);
    std::vector<char> held(8192, '\0');
    ASSERT_GT(P_Client_GetPTZTourData("car-1-1", held.data()), 0);
    EXPECT_EQ(describe(std::string(held.data())), stored) << "the SDK holds the server's cruises";
}

// A second dialog on the camera, opened while the first is, lists what the first shows, also
// after an edit found another desk's cruises: both list the controller's one cruise document.
TEST_F(CruiseDialogE2eTest, ASecondDialogOnTheCameraListsWhatTheFirstShows) {
    CSimCms& cms = m_platform->Cms();
    cms.SetCruises(kCamera,
                   "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"1\"><PrePoint id=\"1\" "
                   "code=\"3\" stay=\"10\"/></Cruise></CruiseConfig>");
    CClient* client = loggedIn();
    const auto window = reinterpret_cast<HWND>(quintptr{0x5104});
    CPlayWndManager::instance()->getWndInfo(window)->channelId = QStringLiteral("car-1-1");
    client->getCruiseConfig()->Parse(cms.Cruises(kCamera).c_str());
    CCruiseCfgDlg first(client, window);
    first.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&first));
    clickCruise(first, 0);
    ASSERT_TRUE(addPoint(first, 5, 30));
    cms.SetCruises(kCamera,
                   "<CruiseConfig><Cruise id=\"2\" name=\"dock\" pointId=\"1\"><PrePoint id=\"1\" "
                   "code=\"4\" stay=\"10\"/></Cruise></CruiseConfig>");
    clickCruise(first, 0);
    ASSERT_TRUE(addPoint(first, 8, 10));
    ASSERT_EQ(shown(first), server());

    CCruiseCfgDlg second(client, window);
    second.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&second));
    EXPECT_EQ(shown(second), shown(first));
}

// The CMS holding the first edit's read of the camera's cruises and its save, each until the
// dialog has shown with it held that it works: the GUI thread runs its events while the edit
// waits, the dialog takes no second edit, and the new row comes with the answer.
TEST_F(CruiseDialogE2eTest, AnEditAnsweredLateNeverHoldsTheGuiThreadAndIsSentOnce) {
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
    for (int32_t held : {CYQOP_cuLoadCruise, CYQOP_cuSaveCruise}) {
        m_platform->Cms().DelayAnswers(held, CSimServer::kHoldForever, -1);
    }
    cruisedriver::clickAdd(dialog, 5, 30);
    ASSERT_TRUE(dialog.working()) << "the click returned before the answer";
    EXPECT_EQ(dialog.cursor().shape(), Qt::BusyCursor);
    EXPECT_FALSE(dialog.addButton()->isEnabled());
    EXPECT_FALSE(dialog.cruiseList()->isEnabled());
    EXPECT_EQ(dialog.pointTable()->rowCount(), 1);
    // A second add and the removal of cruise 4, as further presses would: neither is sent.
    dialog.addPrePoint();
    dialog.removeCruise(dialog.cruiseList()->model()->index(1, 0));
    EXPECT_EQ(sendral::test::AnswerEachAfter(
                  m_platform->Cms(), [&] { return !dialog.working(); },
                  [&](int answer) {
                      EXPECT_TRUE(dialog.working()) << "answer " << answer << " is held";
                      EXPECT_EQ(dialog.cursor().shape(), Qt::BusyCursor);
                  }),
              2)
        << "the read, then the save";
    m_platform->Cms().ReleaseAnswers();
    ASSERT_TRUE(cruisedriver::answered(dialog));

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
