// The PTZ extension panel over the controller's preset and cruise lists, against the real SDK
// and the simulated platform with the camera playing: the presets the camera holds show red,
// the cruise dialog run from the panel's button edits what the CMS keeps and the panel's list
// afterwards equals it (also when the dialog closed before its edit answered), and a list
// reloaded while the dialog is open leaves the dialog acting on the reloaded cruises.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QTimer>

#include "client/controller/live/LivePresets.h"
#include "client/controller/live/LiveVideo.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/wall/PTZExtendPanel.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/controller/LiveFixture.h"
#include "tests/client/live/CruiseDialogTestSupport.h"
#include "tests/support/QtWaitUntil.h"
#include "tools/platform-sim/server/SimServer.h"

namespace {

using cruisedriver::addPoint;
using cruisedriver::clickCruise;
using cruisedriver::clickPoint;
using cruisedriver::describe;
using cruisedriver::doubleClickCruise;
using cruisedriver::kCamera;
using cruisedriver::shown;
using livewindow::Window;
using sendral::test::QtWaitUntil;

const QString kChannel = QStringLiteral("car-1-1");

// Cruise 1 (preset 3 for 10 s) and cruise 4 (preset 7 for 20 s).
const char kTwoCruises[] =
    "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"1\"><PrePoint id=\"1\" code=\"3\" "
    "stay=\"10\"/></Cruise><Cruise id=\"4\" name=\"gate\" pointId=\"1\"><PrePoint id=\"1\" "
    "code=\"7\" stay=\"20\"/></Cruise></CruiseConfig>";

class ExtendPanelE2eTest : public LiveFixture {
protected:
    QString server() const { return describe(m_platform->Cms().Cruises(kCamera)); }
    size_t saves() const { return m_platform->Cms().Log().Count(CYQOP_cuSaveCruise); }

    // The controller logged in, the camera playing in the active window and the panel showing
    // the controller's lists.
    CClient* playing(Window& window) {
        CClient* client = loggedIn();
        m_panel.setModels(client->getPresetModel(), client->getCruiseModel());
        EXPECT_TRUE(openAndPlay(client, window, kChannel));
        CPlayWndManager::instance()->activeWindow = window.handle;
        return client;
    }
    // The preset numbers the panel's list draws red.
    QList<int> redPresets() const {
        QList<int> numbers;
        QAbstractItemModel* model = m_panel.presetList()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QVariant brush = model->index(row, 0).data(Qt::ForegroundRole);
            if (brush.value<QBrush>().color() == Qt::red) {
                numbers << row + 1;
            }
        }
        return numbers;
    }
    // The cruises of the panel's list as "id:" in the list's order, and the same of the CMS.
    QString listed() const {
        QString text;
        QAbstractItemModel* model = m_panel.cruiseList()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const int id = index.data(CPTZExtendPanel::kCruiseIdRole).toInt();
            EXPECT_EQ(index.data().toString(), QString::number(id + 1));
            text += QString::number(id) + QLatin1Char(';');
        }
        return text;
    }
    QString serverIds() const {
        XMLCruiseConfigParser document;
        document.Parse(m_platform->Cms().Cruises(kCamera).c_str());
        QString text;
        for (CruiseInfo* c = document.GetFirstCruise(); c; c = document.GetNextCruise()) {
            text += QString::number(c->GetId()) + QLatin1Char(';');
        }
        return text;
    }
    // The controller's list once the SDK holds the cruises the CMS keeps.
    bool reloaded(CClient* client) {
        return QtWaitUntil([&] {
            client->getPTZTourData(kChannel);
            return describe(*client->getCruiseConfig()) == server() && listed() == serverIds();
        });
    }

    CPTZExtendPanel m_panel;
};

// The presets the camera holds are red in the panel's list, every other row black; a preset set
// or cleared on the camera changes its colour when the SDK reports the change.
TEST_F(ExtendPanelE2eTest, PresetsTheCameraHoldsShowRed) {
    m_platform->Cms().SetPresets(kCamera, {{3, "gate"}, {7, "door"}});
    Window window(401);
    CClient* client = playing(window);
    ASSERT_EQ(m_panel.presetList()->count(), 254);
    EXPECT_TRUE(QtWaitUntil([&] {
        client->GetPrePonitData(kChannel);
        return redPresets() == QList<int>{3, 7};
    })) << redPresets().size();

    client->ptzControl(kChannel, 15, 12);  // set preset 12, as the panel's release leads to
    EXPECT_TRUE(QtWaitUntil([&] { return redPresets() == QList<int>{3, 7, 12}; }));
    client->ptzControl(kChannel, 16, 3);
    EXPECT_TRUE(QtWaitUntil([&] { return redPresets() == QList<int>{7, 12}; }));
}

// The panel's cruise button runs the dialog for the active window; what the operator does there
// reaches the CMS, and once the dialog closes the panel lists what the CMS keeps: a cruise
// created in the dialog without a point is not among them.
TEST_F(ExtendPanelE2eTest, CruiseDialogFromThePanelAndTheListAfterwards) {
    m_platform->Cms().SetCruises(kCamera, kTwoCruises);
    Window window(402);
    CClient* client = playing(window);
    ASSERT_TRUE(reloaded(client));
    ASSERT_EQ(listed(), QStringLiteral("1;4;"));
    m_panel.setCruiseConfigRunner([&] { CCruiseCfgDlg::runForActiveWindow(client, &m_panel); });
    m_panel.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&m_panel));

    bool edited = false;
    QTimer::singleShot(0, [&] {
        CCruiseCfgDlg* dialog = cruisedriver::modalDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(sendral::test::WaitExposed(dialog));
        EXPECT_EQ(shown(*dialog), server());
        // A new cruise (the smallest free id, 0) with one point.
        doubleClickCruise(*dialog, 2);
        ASSERT_EQ(dialog->currentCruiseId(), 0);
        ASSERT_TRUE(addPoint(*dialog, 9, 12));
        EXPECT_TRUE(QtWaitUntil([&] {
            return server() == QStringLiteral("1: 3/10; 4: 7/20; 0: 9/12; ");
        })) << server().toStdString();
        // Cruise 1 loses its only point; cruise 4 goes.
        clickCruise(*dialog, 0);
        clickPoint(*dialog, 0);
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
        ASSERT_TRUE(cruisedriver::answered(*dialog));
        EXPECT_TRUE(QtWaitUntil([&] {
            return server() == QStringLiteral("1:; 4: 7/20; 0: 9/12; ");
        })) << server().toStdString();
        clickCruise(*dialog, 1);
        ASSERT_EQ(dialog->currentCruiseId(), 4);
        QTest::keyClick(dialog->cruiseList(), Qt::Key_Delete);
        ASSERT_TRUE(cruisedriver::answered(*dialog));
        EXPECT_TRUE(QtWaitUntil([&] { return server() == QStringLiteral("1:; 0: 9/12; "); }))
            << server().toStdString();
        // A further cruise that never gets a point lives only in the dialog.
        const int placeholder = dialog->cruiseList()->topLevelItemCount() - 1;
        doubleClickCruise(*dialog, placeholder);
        EXPECT_EQ(dialog->currentCruiseId(), 2);
        edited = true;
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::mouseClick(m_panel.configButton(), Qt::LeftButton);
    ASSERT_TRUE(edited);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(listed(), serverIds());
    EXPECT_EQ(listed(), QStringLiteral("1;0;"));
    EXPECT_EQ(describe(*client->getCruiseConfig()), server());
}

// The channel's cruises are reloaded while the dialog is open (the live page does so when the
// channel opens in another window): the next point added or removed acts on the reloaded cruise of
// the same id, and a row whose cruise the reload dropped does nothing.
TEST_F(ExtendPanelE2eTest, ListReloadedWhileTheDialogIsOpen) {
    m_platform->Cms().SetCruises(kCamera, kTwoCruises);
    Window window(403), again(404);
    CClient* client = playing(window);
    ASSERT_TRUE(reloaded(client));
    CCruiseCfgDlg dialog(client, window.handle);
    dialog.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&dialog));
    clickCruise(dialog, 0);
    ASSERT_EQ(dialog.currentCruiseId(), 1);
    ASSERT_EQ(dialog.pointTable()->rowCount(), 1);

    // Meanwhile another editor gives cruise 1 a second point and deletes cruise 4 through the
    // SDK; the live page reloads the channel's cruises when it opens in another window.
    ASSERT_EQ(client->ptzControlEx(kChannel, 19, 1, 8, 15), 0);
    ASSERT_EQ(client->ptzControlEx(kChannel, 21, 4, 0, 0), 0);
    ASSERT_EQ(server(), QStringLiteral("1: 3/10 8/15; "));
    ASSERT_TRUE(openAndPlay(client, again, kChannel));
    ASSERT_TRUE(reloaded(client));
    ASSERT_EQ(describe(*client->getCruiseConfig()), QStringLiteral("1: 3/10 8/15; "));

    ASSERT_TRUE(addPoint(dialog, 5, 30));
    EXPECT_TRUE(QtWaitUntil([&] { return server() == QStringLiteral("1: 3/10 8/15 5/30; "); }))
        << server().toStdString();
    // The rows show the points the SDK holds, with the ids it gave them.
    XMLCruiseConfigParser held;
    held.Parse(m_platform->Cms().Cruises(kCamera).c_str());
    QList<int> heldIds;
    CruiseInfo* cruise = held.FindCruise(1);
    ASSERT_NE(cruise, nullptr);
    for (CruisePoint* point = cruise->GetFirstPoint(); point; point = cruise->GetNextPoint()) {
        heldIds << point->GetId();
    }
    QList<int> rowIds;
    for (int row = 0; row < dialog.pointTable()->rowCount(); ++row) {
        rowIds << dialog.pointTable()->item(row, 0)->data(CCruiseCfgDlg::kPointIdRole).toInt();
    }
    EXPECT_EQ(rowIds, heldIds);
    // The new point goes again, then the first one: each by the id the SDK knows.
    clickPoint(dialog, 2);
    QTest::mouseClick(dialog.deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(cruisedriver::answered(dialog));
    EXPECT_TRUE(QtWaitUntil([&] { return server() == QStringLiteral("1: 3/10 8/15; "); }))
        << server().toStdString();
    clickPoint(dialog, 0);
    QTest::mouseClick(dialog.deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(cruisedriver::answered(dialog));
    EXPECT_TRUE(QtWaitUntil([&] { return server() == QStringLiteral("1: 8/15; "); }))
        << server().toStdString();
    EXPECT_EQ(shown(dialog), QStringLiteral("1: 8/15; 4:; "));

    // Cruise 4's row: nothing to list and nothing to delete.
    const size_t saved = saves();
    clickCruise(dialog, 1);
    EXPECT_FALSE(dialog.pointTable()->parentWidget()->isEnabled());
    EXPECT_EQ(dialog.pointTable()->rowCount(), 0);
    QTest::keyClick(dialog.cruiseList(), Qt::Key_Delete);
    ASSERT_TRUE(cruisedriver::answered(dialog));
    EXPECT_EQ(dialog.cruiseList()->topLevelItemCount(), 3);
    ASSERT_TRUE(addPoint(dialog, 6, 10));
    EXPECT_EQ(saves(), saved);
    EXPECT_EQ(server(), QStringLiteral("1: 8/15; "));
}

// The dialog closed while its edit still waits for the CMS (the camera's cruises are not read
// yet, so the edit reads them first): nothing reaches the gone dialog, and once the edit has
// answered the panel lists what the CMS keeps, the new cruise among them.
TEST_F(ExtendPanelE2eTest, DialogClosedBeforeItsEditAnswered) {
    m_platform->Cms().SetCruises(kCamera, kTwoCruises);
    m_platform->Cms().DelayAnswers(CYQOP_cuLoadCruise, CSimServer::kHoldForever, -1);
    Window window(405);
    CClient* client = playing(window);
    m_panel.setCruiseConfigRunner([&] { CCruiseCfgDlg::runForActiveWindow(client, &m_panel); });
    m_panel.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&m_panel));

    bool sent = false;
    QTimer::singleShot(0, [&] {
        CCruiseCfgDlg* dialog = cruisedriver::modalDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->cruiseList()->topLevelItemCount(), 1);  // the SDK holds none yet
        doubleClickCruise(*dialog, 0);
        ASSERT_EQ(dialog->currentCruiseId(), 0);
        cruisedriver::clickAdd(*dialog, 9, 12);
        sent = dialog->working();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::mouseClick(m_panel.configButton(), Qt::LeftButton);
    ASSERT_TRUE(sent);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(listed(), QString());

    m_platform->Cms().ReleaseAnswers(CYQOP_cuLoadCruise);
    EXPECT_TRUE(QtWaitUntil([&] { return !client->live()->presets()->cruiseEditRunning(); }));
    EXPECT_EQ(server(), QStringLiteral("1: 3/10; 4: 7/20; 0: 9/12; "));
    EXPECT_EQ(listed(), QStringLiteral("1;4;0;"));
    EXPECT_EQ(describe(*client->getCruiseConfig()), server());
}

}  // namespace
