// The cruise dialog as an operator uses it, against the real SDK and the simulated platform: the
// points added and removed and the cruise deleted reach the simulated CMS, which afterwards holds
// what the dialog shows; a point the SDK refuses adds no row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "client/controller/PlayWndManager.h"
#include "client/live/CruiseCfgDlg.h"
#include "client/widgets/ListWidget.h"
#include "common/xml/CruiseConfig.h"
#include "sdk/media/MediaCoreParts.h"
#include "tests/client/controller/ClientE2eFixture.h"

namespace {

using sendral::test::QtWaitUntil;

const char kCamera[] = "car-1$0";  // the server's name of channel car-1-1

// "id: preset/stay preset/stay; ..." of every cruise, in order.
QString describe(XMLCruiseConfigParser& document) {
    QString text;
    for (CruiseInfo* cruise = document.GetFirstCruise(); cruise;
         cruise = document.GetNextCruise()) {
        text += QString::number(cruise->GetId()) + QLatin1Char(':');
        for (CruisePoint* point = cruise->GetFirstPoint(); point; point = cruise->GetNextPoint()) {
            text += QStringLiteral(" %1/%2").arg(point->GetCode()).arg(point->GetStay());
        }
        text += QStringLiteral("; ");
    }
    return text;
}

class CruiseDialogE2e : public cliente2e::ClientE2e {
protected:
    QString server() const {
        XMLCruiseConfigParser document;
        document.Parse(platform_->Cms().Cruises(kCamera).c_str());
        return describe(document);
    }

    static void click(QWidget* viewport, const QRect& cell) {
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    static void clickCruise(CCruiseCfgDlg& dialog, int row) {
        CListWidget* list = dialog.cruiseList();
        click(list->viewport(), list->visualItemRect(list->topLevelItem(row)));
    }
    static void clickPoint(CCruiseCfgDlg& dialog, int row) {
        QTableWidget* table = dialog.pointTable();
        click(table->viewport(), table->visualItemRect(table->item(row, 0)));
    }
    // What the dialog shows, read as an operator does: each cruise row clicked, its points read.
    static QString shown(CCruiseCfgDlg& dialog) {
        QString text;
        CListWidget* list = dialog.cruiseList();
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            if (list->topLevelItem(row)->data(0, CCruiseCfgDlg::kPlaceholderRole).toInt()) {
                continue;
            }
            clickCruise(dialog, row);
            text +=
                QString::number(list->topLevelItem(row)->text(0).toInt() - 1) + QLatin1Char(':');
            QTableWidget* table = dialog.pointTable();
            for (int p = 0; p < table->rowCount(); ++p) {
                text += QStringLiteral(" %1/%2").arg(table->item(p, 0)->text(),
                                                     table->item(p, 1)->text());
            }
            text += QStringLiteral("; ");
        }
        return text;
    }
    static void addPoint(CCruiseCfgDlg& dialog, int preset, int stay) {
        dialog.presetBox()->setCurrentIndex(preset - 1);
        QSpinBox* box = dialog.stayBox();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::number(stay));
        QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
    }
};

TEST_F(CruiseDialogE2e, EditsReachTheServerAndTheDialogShowsWhatItHolds) {
    platform_->Cms().SetCruises(
        kCamera,
        "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"1\"><PrePoint id=\"1\" code=\"3\" "
        "stay=\"10\"/></Cruise><Cruise id=\"4\" name=\"gate\" pointId=\"1\"><PrePoint id=\"1\" "
        "code=\"7\" stay=\"20\"/></Cruise></CruiseConfig>");
    CClient* client = loggedIn();
    const auto window = reinterpret_cast<HWND>(quintptr{0x5101});
    CPlayWndManager::instance()->getWndInfo(window)->channelId = QStringLiteral("car-1-1");
    // The document the extension panel loaded for the window's camera.
    client->getCruiseConfig()->Parse(platform_->Cms().Cruises(kCamera).c_str());

    CCruiseCfgDlg dialog(client, window);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(shown(dialog), server());

    // A point appended to cruise 1 with a stay typed in.
    clickCruise(dialog, 0);
    ASSERT_EQ(dialog.currentCruiseId(), 1);
    addPoint(dialog, 5, 30);
    ASSERT_EQ(dialog.pointTable()->rowCount(), 2);
    EXPECT_EQ(dialog.pointTable()->item(1, 0)->text(), QStringLiteral("5"));
    EXPECT_TRUE(QtWaitUntil([&] { return server() == QStringLiteral("1: 3/10 5/30; 4: 7/20; "); }))
        << server().toStdString();
    {  // the row holds the id the server gave the point
        XMLCruiseConfigParser held;
        held.Parse(platform_->Cms().Cruises(kCamera).c_str());
        CruiseInfo* cruise = held.FindCruise(1);
        ASSERT_NE(cruise, nullptr);
        cruise->GetFirstPoint();
        CruisePoint* added = cruise->GetNextPoint();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(dialog.pointTable()->item(1, 0)->data(CCruiseCfgDlg::kPointIdRole).toInt(),
                  added->GetId());
    }

    // The SDK takes presets up to 128: preset 129 is refused and adds no row.
    addPoint(dialog, 129, 15);
    EXPECT_EQ(dialog.pointTable()->rowCount(), 2);
    EXPECT_EQ(server(), QStringLiteral("1: 3/10 5/30; 4: 7/20; "));

    // The first point goes by its point id; the second stays.
    clickPoint(dialog, 0);
    QTest::mouseClick(dialog.deleteButton(), Qt::LeftButton);
    ASSERT_EQ(dialog.pointTable()->rowCount(), 1);
    EXPECT_EQ(dialog.pointTable()->item(0, 0)->text(), QStringLiteral("5"));
    EXPECT_TRUE(QtWaitUntil([&] { return server() == QStringLiteral("1: 5/30; 4: 7/20; "); }))
        << server().toStdString();

    // Cruise 4 deleted with the Delete key on its row.
    clickCruise(dialog, 1);
    ASSERT_EQ(dialog.currentCruiseId(), 4);
    QTest::keyClick(dialog.cruiseList(), Qt::Key_Delete);
    EXPECT_TRUE(QtWaitUntil([&] { return server() == QStringLiteral("1: 5/30; "); }))
        << server().toStdString();
    EXPECT_EQ(shown(dialog), server());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    InstallCoreParts(MediaCoreParts());
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    InstallCoreParts(CoreParts{});
    return result;
}
