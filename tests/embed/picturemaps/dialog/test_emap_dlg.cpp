// The picture-map dialog's document, tree and view, through the real SDK against the simulated
// platform: the document arrives into tree and scenes, tree clicks show maps and markers, a
// refetch keeps the place shown, and a document that does not parse changes nothing.
#include <QScrollBar>
#include <QTest>

#include "client/controller/ClientPrivate.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/ItemRoles.h"
#include "client/widgets/DeviceFilterModels.h"
#include "client/widgets/DeviceTreeView.h"
#include "embed/picturemaps/view/Thumbnail.h"
#include "tests/embed/picturemaps/dialog/EMapDlgFixture.h"
#include "tests/support/TextInk.h"

namespace {

using emapdlgtest::dvr;
using emapdlgtest::EMapDlgTest;
using emapdlgtest::kDvr;
using emapdlgtest::nvr;
using sendral::test::QtWaitUntil;

// The scene point at the middle of the view's viewport.
QPoint viewCentre(CEMapView* view) {
    return view->mapToScene(view->viewport()->rect().center()).toPoint();
}

// Clicks the tree row of a source index as the operator does.
void clickRow(CMyFilterTreeView* tree, const QModelIndex& sourceIndex) {
    tree->setCurrentSourceIndex(sourceIndex);
    const QModelIndex shown = tree->filterModel()->mapFromSource(sourceIndex);
    ASSERT_TRUE(shown.isValid());
    tree->scrollTo(shown);
    const QRect rect = tree->visualRect(shown);
    ASSERT_FALSE(rect.isEmpty());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

TEST_F(EMapDlgTest, TheDocumentFillsTheTreeAndClicksShowMapsAndMarkers) {
    CEMapDlg* dlg = openDialog();
    ASSERT_NE(dlg->mapView(), nullptr);
    EXPECT_TRUE(sendral::test::drawsItsTitle(dlg->titleBar()));
    const QModelIndex hall = row(QStringLiteral("Hall"));
    const QModelIndex yard = row(QStringLiteral("Yard"));
    ASSERT_TRUE(hall.isValid());
    ASSERT_TRUE(yard.isValid());
    EXPECT_EQ(hall.data(itemrole::NodeType).toString(), QStringLiteral("Map"));
    EXPECT_EQ(hall.data(itemrole::MapId).toString(), QStringLiteral("m1"));
    EXPECT_EQ(dlg->mapView()->currentMapId(), QStringLiteral("m1"))
        << "the first map shows before any click";
    EXPECT_EQ(dlg->tree()->filterModel()->mapToSource(dlg->tree()->currentIndex()), hall);

    // The hall's markers in document order; the unknown camera is dropped; the room is nested.
    QStringList texts;
    QStringList kinds;
    for (int r = 0; r < dlg->treeModel()->rowCount(hall); ++r) {
        const QModelIndex child = hall.model()->index(r, 0, hall);
        texts << child.data().toString();
        kinds << child.data(itemrole::NodeType).toString();
    }
    EXPECT_EQ(texts, (QStringList{"dvr", "dvr:gate", "dvr:hall", "dvr:dock", "dvr:input 3",
                                  "nvr:lift", "Room"}));
    EXPECT_EQ(kinds,
              (QStringList{"Device", "Camera", "Camera", "Camera", "AlarmDev", "Camera", "Map"}));
    const QModelIndex room = row(QStringLiteral("Room"), hall);
    EXPECT_EQ(room.data(itemrole::MapId).toString(), QStringLiteral("m3"));
    const QModelIndex nested = row(QStringLiteral("nvr"), room);
    ASSERT_TRUE(nested.isValid());
    EXPECT_EQ(nested.data(itemrole::NodeType).toString(), QStringLiteral("Device"));
    EXPECT_EQ(nested.data(itemrole::MapPosX).toInt(), 200);
    EXPECT_EQ(nested.data(itemrole::MapPosY).toInt(), 150);

    // A camera of the yard, perhaps clicked while the yard's picture is still on its way (the
    // view's own test makes that order): its map, centred on its "pos" once the picture has
    // come, also when it comes in the same pass of the event loop as the click.
    dlg->resize(900, 660);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    CMapScene* yardScene = dlg->mapView()->mapScene("m2");
    clickRow(dlg->tree(), row(QStringLiteral("nvr:roof"), yard));
    EXPECT_EQ(dlg->mapView()->currentMapId(), QStringLiteral("m2"));
    ASSERT_TRUE(QtWaitUntil([&] { return !yardScene->picture().isNull(); }));
    EXPECT_LE((viewCentre(dlg->mapView()) - QPoint(700, 500)).manhattanLength(), 2);
    // And once the view has laid out its scroll bars for the picture.
    ASSERT_TRUE(QtWaitUntil([&] { return dlg->mapView()->horizontalScrollBar()->isVisible(); }));
    EXPECT_LE((viewCentre(dlg->mapView()) - QPoint(700, 500)).manhattanLength(), 2);
    // A camera of the hall, then the nested map.
    clickRow(dlg->tree(), row(QStringLiteral("dvr:hall"), hall));
    EXPECT_EQ(dlg->mapView()->currentMapId(), QStringLiteral("m1"));
    EXPECT_LE((viewCentre(dlg->mapView()) - QPoint(500, 400)).manhattanLength(), 2);
    dlg->tree()->expand(dlg->tree()->filterModel()->mapFromSource(hall));
    clickRow(dlg->tree(), room);
    EXPECT_EQ(dlg->mapView()->currentMapId(), QStringLiteral("m3"));
}

// The server's data changes (a department changed: the SDK's status message 7): the document
// is fetched again, rebuilt, and the map and centre shown stay.
TEST_F(EMapDlgTest, ARefetchedDocumentKeepsTheMapAndItsCentre) {
    CEMapDlg* dlg = openDialog();
    dlg->mapView()->switchMapScene(QStringLiteral("m2"), QPointF(650, 450));
    const QPoint centre = dlg->mapView()->center();
    // A rebuilt scene is told by its build number: a new scene may take the old one's address.
    const int before = dlg->mapView()->mapScene("m2")->buildNumber();
    int updates = 0;
    QObject::connect(m_client, &CClient::updateEMap, dlg, [&] { ++updates; });
    ASSERT_EQ(m_platform->Cms().PushFunMessage(24, 1), 1);
    ASSERT_TRUE(QtWaitUntil([&] {
        return updates == 1 && dlg->mapView()->mapScene("m2")->buildNumber() != before &&
               !dlg->mapView()->mapScene("m2")->picture().isNull();
    }));
    EXPECT_EQ(dlg->mapView()->currentMapId(), QStringLiteral("m2"));
    EXPECT_EQ(dlg->mapView()->center(), centre);
    EXPECT_LE((viewCentre(dlg->mapView()) - centre).manhattanLength(), 2);
    EXPECT_EQ(dlg->treeModel()->rowCount(), 2);
    // The navigator, emptied by the rebuild, gets the new scene's picture when it arrives.
    CThumbnail* thumbnail = dlg->mapView()->thumbnail();
    ASSERT_TRUE(QtWaitUntil([&] { return !thumbnail->picture().isNull(); }));
    EXPECT_EQ(thumbnail->picture().toImage().pixelColor(10, 10), QColor(Qt::darkGreen));
    EXPECT_EQ(thumbnail->dots().size(), 1);
}

// An alarm that goes on while the document is fetched again: the marker of the new scene
// blinks on, its map counts it, and the alarm's end stops it.
TEST_F(EMapDlgTest, AnAlarmGoesOnAcrossARefetchAndItsEndStopsIt) {
    CEMapDlg* dlg = openDialog();
    pushAlarm(kDvr, 0, P_CLIENT_ALARM_MOTION, 1);
    ASSERT_TRUE(QtWaitUntil(
        [&] { return dlg->mapView()->mapScene("m1")->marker(dvr("-1"))->isBlinking(); }));
    const int before = dlg->mapView()->mapScene("m1")->buildNumber();
    ASSERT_EQ(m_platform->Cms().PushFunMessage(24, 1), 1);
    ASSERT_TRUE(
        QtWaitUntil([&] { return dlg->mapView()->mapScene("m1")->buildNumber() != before; }));
    CMapScene* after = dlg->mapView()->mapScene("m1");
    EXPECT_TRUE(after->marker(dvr("-1"))->isBlinking());
    EXPECT_EQ(after->alarmCount(), 1);
    EXPECT_FALSE(after->marker(dvr("-2"))->isBlinking());
    pushAlarm(kDvr, 0, P_CLIENT_ALARM_MOTION, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return !after->marker(dvr("-1"))->isBlinking(); }));
    EXPECT_EQ(after->alarmCount(), 0);
}

// A document that does not parse keeps the tree, the scenes and the document they point into:
// a tree click afterwards still shows its map.
TEST_F(EMapDlgTest, ADocumentThatDoesNotParseKeepsTreeAndView) {
    CEMapDlg* dlg = openDialog();
    // A scene kept is told by its build number: a rebuilt one may take the old one's address.
    const int hallBuild = dlg->mapView()->mapScene("m1")->buildNumber();
    QByteArray broken("<EMap><Maps><Map id=\"m1\"></Maps>");
    dlg->onUpdateMap(broken.data());
    EXPECT_EQ(dlg->treeModel()->rowCount(), 2);
    EXPECT_EQ(dlg->mapView()->mapScene("m1")->buildNumber(), hallBuild);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    const QModelIndex yard = row(QStringLiteral("Yard"));
    clickRow(dlg->tree(), row(QStringLiteral("nvr:roof"), yard));
    EXPECT_EQ(dlg->mapView()->currentMapId(), QStringLiteral("m2"));
    EXPECT_EQ(dlg->mapView()->mapScene("m2")->marker(nvr("-2"))->pos().toPoint(), QPoint(700, 500));
}

// A document nested 100,000 elements deep from the server is refused before the parser, whose
// recursion it would overflow: the process goes on, the tree and the scenes stay, and the
// operator is told once, after the build has returned to the event loop.
TEST_F(EMapDlgTest, ADeeplyNestedDocumentFromTheServerIsRefusedAndTold) {
    CEMapDlg* dlg = openDialog();
    const int hallBuild = dlg->mapView()->mapScene("m1")->buildNumber();
    const int boxesBefore = m_boxes.size();
    constexpr int kDepth = 100000;
    std::string nested = "<EMap>";
    for (int i = 0; i < kDepth; ++i) {
        nested += "<a>";
    }
    for (int i = 0; i < kDepth; ++i) {
        nested += "</a>";
    }
    nested += "</EMap>";
    m_platform->Cms().SetEmap(nested);
    int updates = 0;
    QObject::connect(m_client, &CClient::updateEMap, dlg, [&] { ++updates; });
    ASSERT_EQ(m_platform->Cms().PushFunMessage(24, 1), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return updates == 1 && m_boxes.size() == boxesBefore + 1; }));
    EXPECT_EQ(
        m_boxes.back().text,
        QStringLiteral(
            "The picture maps sent by the server could not be read. The maps shown are kept."));
    EXPECT_EQ(dlg->treeModel()->rowCount(), 2);
    EXPECT_EQ(dlg->mapView()->mapScene("m1")->buildNumber(), hallBuild);
    EXPECT_EQ(dlg->mapView()->currentMapId(), QStringLiteral("m1"));

    // The same document again with the next change of the server's data: not told again.
    ASSERT_EQ(m_platform->Cms().PushFunMessage(24, 1), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return updates == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_boxes.size(), boxesBefore + 1);

    // The server's document mended: the next change builds it; refused again, it is told again.
    m_platform->Cms().SetEmap(document());
    ASSERT_EQ(m_platform->Cms().PushFunMessage(24, 1), 1);
    ASSERT_TRUE(
        QtWaitUntil([&] { return dlg->mapView()->mapScene("m1")->buildNumber() != hallBuild; }));
    EXPECT_EQ(m_boxes.size(), boxesBefore + 1);
    m_platform->Cms().SetEmap(nested);
    ASSERT_EQ(m_platform->Cms().PushFunMessage(24, 1), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return m_boxes.size() == boxesBefore + 2; }));
}

// A document that arrives while one is being built (here from a receiver of the tree's rows)
// waits for that build; of several such documents only the latest is built after it.
TEST_F(EMapDlgTest, ADocumentArrivingDuringABuildWaitsForIt) {
    CEMapDlg* dlg = openDialog();
    const std::string first = document();
    std::string skipped = first;
    skipped.replace(skipped.find("name=\"Hall\""), std::string("name=\"Hall\"").size(),
                    "name=\"Skipped\"");
    std::string last = first;
    last.replace(last.find("name=\"Yard\""), std::string("name=\"Yard\"").size(), "name=\"Court\"");
    int nested = 0;
    QMetaObject::Connection c = QObject::connect(
        dlg->treeModel(), &QAbstractItemModel::rowsInserted, dlg, [&](const QModelIndex& parent) {
            if (nested == 0 && !parent.isValid()) {
                ++nested;
                QByteArray a(skipped.c_str());
                dlg->onUpdateMap(a.data());
                QByteArray b(last.c_str());
                dlg->onUpdateMap(b.data());
                // Nothing was rebuilt under the running build.
                EXPECT_FALSE(row(QStringLiteral("Skipped")).isValid());
                EXPECT_FALSE(row(QStringLiteral("Court")).isValid());
            }
        });
    QByteArray text(first.c_str());
    dlg->onUpdateMap(text.data());
    QObject::disconnect(c);
    ASSERT_EQ(nested, 1);
    EXPECT_TRUE(row(QStringLiteral("Court")).isValid());
    EXPECT_TRUE(row(QStringLiteral("Hall")).isValid());
    EXPECT_FALSE(row(QStringLiteral("Yard")).isValid());
    EXPECT_FALSE(row(QStringLiteral("Skipped")).isValid());
    EXPECT_EQ(dlg->treeModel()->rowCount(), 2);
}

// The tree lists only what the view built: no row for a map past the bound on maps, nor for
// a marker past the bound on markers.
TEST_F(EMapDlgTest, TheTreeListsOnlyTheMapsAndMarkersBuilt) {
    CEMapDlg* dlg = openDialog();
    const int maps = CEMapView::kMaxMaps + 1;
    std::string images = "<EMap><Images imgRoot=\"" + m_pictures.Url("/none/") + "\">";
    std::string body = "<Maps>";
    for (int i = 1; i <= maps; ++i) {
        const std::string id = "m" + std::to_string(i);
        images += "<Image id=\"" + id + "\" name=\"" + id + "\" image=\"" + id + ".png\"/>";
        body += "<Map id=\"" + id + "\">";
        for (int n = 0; i == 1 && n <= CEMapView::kMaxMarkers; ++n) {
            body += "<Camera id=\"" + std::string(kDvr) + "-1\" pos=\"1:1\"/>";
        }
        body += "</Map>";
    }
    QByteArray text((images + "</Images>" + body + "</Maps></EMap>").c_str());
    dlg->onUpdateMap(text.data());
    EXPECT_EQ(dlg->treeModel()->rowCount(), CEMapView::kMaxMaps);
    EXPECT_TRUE(row(QStringLiteral("m1000")).isValid());
    EXPECT_FALSE(row(QStringLiteral("m1001")).isValid());
    EXPECT_EQ(dlg->treeModel()->rowCount(row(QStringLiteral("m1"))), CEMapView::kMaxMarkers);
}

TEST_F(EMapDlgTest, TheSettingsAreReadAndWrittenToConfigIni) {
    writeApp(QStringLiteral("Config.ini"), "[MapSet]\nShowWnd=true\nWndCount=3\n");
    CEMapDlg* dlg = openDialog();
    EXPECT_TRUE(dlg->showWndBox()->isChecked());
    EXPECT_EQ(dlg->wndCountBox()->value(), 3);
    EXPECT_TRUE(QFileInfo(m_appDir + QStringLiteral("/maps")).isDir());
    dlg->showWndBox()->click();
    dlg->wndCountBox()->setValue(5);
    m_dlg.reset();
    CIniSettings ini(m_appDir + QStringLiteral("/Config.ini"));
    EXPECT_EQ(ini.value(QStringLiteral("MapSet/ShowWnd")).toString(), QStringLiteral("false"));
    EXPECT_EQ(ini.value(QStringLiteral("MapSet/WndCount")).toInt(), 5);
}

}  // namespace
