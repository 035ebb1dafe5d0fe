// The picture-map document built into scenes and markers: positions, labels, which children
// become markers, nested maps, duplicate map ids, and what a reload keeps.
#include <gtest/gtest.h>

#include <QGraphicsItem>
#include <QPointer>
#include <QSignalSpy>

#include <algorithm>
#include <string>

#include "embed/picturemaps/view/MapLabelItem.h"
#include "embed/picturemaps/view/Thumbnail.h"
#include "tests/embed/picturemaps/view/MapViewFixture.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using mapviewtest::kBus;
using mapviewtest::kBusCamera;
using mapviewtest::kCar;
using mapviewtest::kCarId;
using mapviewtest::MapViewTest;

const std::string kImages =
    "<Images imgRoot=\"http://127.0.0.1:1/maps/\"><Image id=\"m1\" name=\"Hall\" image=\"h.png\"/>"
    "<Image id=\"m2\" name=\"Floor 2\" image=\"f.png\"/><Image id=\"m3\" name=\"Yard\" "
    "image=\"y.png\"/></Images>";

std::string document(const std::string& maps, const std::string& images = kImages) {
    return "<EMap>" + images + maps + "</EMap>";
}

// One child of the map and what becomes of it.
struct MarkerCase {
    std::string element;  // the child element
    std::string id;       // its id
    bool shown;
    QPoint pos;
    QString label;
    int kind;
};

TEST_F(MapViewTest, ChildrenBecomeMarkersAtTheirPositionsWithTheirLabels) {
    const MarkerCase cases[] = {
        {"<Device id=\"" + kCarId + "\" pos=\"120:45\"/>", kCarId, true, {120, 45}, "car", 1},
        {"<Camera id=\"" + kCarId + "-1\" pos=\"7\"/>",
         kCarId + "-1",
         true,
         {7, 7},
         "car:front",
         1},
        {"<AlarmDev id=\"" + kCarId + "A0\" pos=\"abc\"/>",
         kCarId + "A0",
         true,
         {0, 0},
         "car:input 1",
         0},
        // Over 16 characters: the first 16 name the channel.
        {"<Camera id=\"" + std::string(kBusCamera) + "$0\" pos=\"3:4\"/>",
         std::string(kBusCamera) + "$0",
         true,
         {3, 4},
         "bus:door",
         1},
        {"<Camera id=\"" + kCarId + "-9\" pos=\"1:1\"/>", kCarId + "-9", false, {}, "", 0},
        {"<Device id=\"3000000000000003\" pos=\"1:1\"/>", "3000000000000003", false, {}, "", 0},
        {"<Device id=\"" + std::string(kBus) + "\"/>", kBus, true, {0, 0}, "bus", 1},
        {"<Light id=\"" + kCarId + "\" pos=\"1:1\"/>", "", false, {}, "", 0},
        {"<Device pos=\"1:1\"/>", "", false, {}, "", 0},
    };
    std::string children;
    for (const MarkerCase& c : cases) {
        children += c.element;
    }
    load(document("<Maps><Map id=\"m1\">" + children + "</Map></Maps>"));
    CMapScene* scene = m_view->mapScene(QStringLiteral("m1"));
    ASSERT_NE(scene, nullptr);
    int shown = 0;
    for (const MarkerCase& c : cases) {
        CMapLabelItem* item = scene->marker(QString::fromStdString(c.id));
        if (!c.shown) {
            EXPECT_TRUE(c.id.empty() || item == nullptr) << c.element;
            continue;
        }
        ++shown;
        ASSERT_NE(item, nullptr) << c.element;
        EXPECT_EQ(item->pos().toPoint(), c.pos) << c.element;
        EXPECT_EQ(item->label(), c.label) << c.element;
        EXPECT_EQ(item->kind(), c.kind) << c.element;
        EXPECT_EQ(item->id(), QString::fromStdString(c.id));
        EXPECT_EQ(item->scene(), scene);
    }
    EXPECT_EQ(scene->items().size(), shown);
}

TEST_F(MapViewTest, ANestedMapIsALinkMarkerAndAMapOfItsOwn) {
    load(document("<Maps><Map id=\"m1\"><Map id=\"m2\" linkPos=\"30:40\"><Device id=\"" + kCarId +
                  "\" pos=\"5:6\"/></Map></Map></Maps>"));
    ASSERT_EQ(m_view->scenes().keys(), (QList<QString>{"m1", "m2"}));
    CMapLabelItem* link = marker("m1", "m2");
    ASSERT_NE(link, nullptr);
    EXPECT_NE(qobject_cast<CMapImageItem*>(link), nullptr);
    EXPECT_EQ(link->label(), QStringLiteral("Map:Floor 2"));
    EXPECT_EQ(link->pos().toPoint(), QPoint(30, 40));
    // The link keeps its element as every marker does: the nested "Map" below m1's element,
    // the same element the nested map's scene was built from.
    ASSERT_NE(link->element(), nullptr);
    EXPECT_STREQ(link->element()->Value(), "Map");
    EXPECT_STREQ(link->element()->Attribute("id"), "m2");
    EXPECT_EQ(link->element()->Parent(), m_view->mapScene(QStringLiteral("m1"))->element());
    EXPECT_EQ(link->element(), m_view->mapScene(QStringLiteral("m2"))->element());
    ASSERT_NE(marker("m2", kCar), nullptr);
    EXPECT_EQ(marker("m2", kCar)->pos().toPoint(), QPoint(5, 6));
    EXPECT_EQ(marker("m1", kCar), nullptr);
}

TEST_F(MapViewTest, ADuplicateMapIdKeepsTheSecondAndDeletesTheFirst) {
    load(document("<Maps><Map id=\"m1\"/></Maps>"));
    QPointer<CMapScene> previousDocument = m_view->mapScene(QStringLiteral("m1"));
    // The first scene of m1 in the new document is built, then replaced by the second.
    load(document("<Maps><Map id=\"m1\"><Device id=\"" + kCarId +
                  "\" pos=\"1:1\"/></Map><Map id=\"m3\"/><Map id=\"m1\"><Device id=\"" +
                  std::string(kBus) + "\" pos=\"2:2\"/></Map></Maps>"));
    EXPECT_TRUE(previousDocument.isNull());
    EXPECT_EQ(m_view->scenes().size(), 2);
    EXPECT_EQ(marker("m1", kCar), nullptr);
    ASSERT_NE(marker("m1", kBus), nullptr);
    // Only the scenes in the table are left: the first m1 was destroyed, not orphaned.
    EXPECT_EQ(m_view->findChildren<CMapScene*>().size(), 2);
}

// Map elements that repeat an id count towards the bound on maps as any other: each was built
// and replaced the one before, so the ones past the bound are left out and told.
TEST_F(MapViewTest, MapsRepeatingAnIdCountTowardsTheBoundOnMaps) {
    std::string maps = "<Maps>";
    for (int n = 0; n < CEMapView::kMaxMaps; ++n) {
        maps += "<Map id=\"m1\"/>";
    }
    maps += "<Map id=\"m1\"><Device id=\"" + kCarId + "\" pos=\"1:1\"/></Map></Maps>";
    load(document(maps));
    EXPECT_EQ(m_view->scenes().size(), 1);
    EXPECT_EQ(marker("m1", kCar), nullptr);
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return !m_boxes.isEmpty(); }));
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text,
              QStringLiteral("The server sent 1001 picture maps. Only the first 1000 are shown."));
}

// Markers are bounded over the whole document, nested maps and map links included: those past
// the bound are not built and are told once, and the nested map itself is still built.
TEST_F(MapViewTest, MarkersPastTheDocumentsBoundAreLeftOutAndTold) {
    std::string m1;
    for (int n = 0; n < CEMapView::kMaxMarkers; ++n) {
        m1 += "<Device id=\"" + kCarId + "\" pos=\"1:1\"/>";
    }
    m1 += "<Map id=\"m2\" linkPos=\"3:3\"><Device id=\"" + std::string(kBus) +
          "\" pos=\"2:2\"/></Map><Device id=\"" + kCarId + "\" pos=\"4:4\"/>";
    load(document("<Maps><Map id=\"m1\">" + m1 + "</Map></Maps>"));
    const auto markers = [&](const char* mapId) {
        const QList<QGraphicsItem*> items =
            m_view->mapScene(QLatin1String(mapId))->QGraphicsScene::items();
        return std::count_if(items.begin(), items.end(), [](QGraphicsItem* item) {
            return dynamic_cast<CMapLabelItem*>(item) != nullptr;
        });
    };
    EXPECT_EQ(markers("m1"), CEMapView::kMaxMarkers);
    EXPECT_EQ(marker("m1", kCar)->pos().toPoint(), QPoint(1, 1));
    EXPECT_EQ(marker("m1", "m2"), nullptr);
    ASSERT_NE(m_view->mapScene(QStringLiteral("m2")), nullptr);
    EXPECT_EQ(markers("m2"), 0);
    const TiXmlElement* m1Element = m_view->mapScene(QStringLiteral("m1"))->element();
    EXPECT_TRUE(m_view->built(m1Element));
    EXPECT_TRUE(m_view->built(m1Element->FirstChildElement("Device")));
    EXPECT_TRUE(m_view->built(m1Element->FirstChildElement("Map")));  // its map was built
    EXPECT_FALSE(m_view->built(m1Element->FirstChildElement("Map")->FirstChildElement()));
    EXPECT_FALSE(m_view->built(m1Element->LastChild()->ToElement()));
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return !m_boxes.isEmpty(); }));
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text,
              QStringLiteral("The server sent 5003 map markers. Only the first 5000 are shown."));
}

TEST_F(MapViewTest, ReplacedSceneIsDestroyedWhenItsIdComesAgain) {
    load(document("<Maps><Map id=\"m1\"/></Maps>"));
    TiXmlElement second("Map");
    second.SetAttribute("id", "m1");
    CMapScene* first = m_view->mapScene(QStringLiteral("m1"));
    QSignalSpy destroyed(first, &QObject::destroyed);
    EXPECT_EQ(m_view->setMapScene(&second, false, false), 0);
    EXPECT_EQ(destroyed.count(), 1);
    EXPECT_NE(m_view->mapScene(QStringLiteral("m1")), nullptr);
    EXPECT_EQ(m_view->mapScene(QStringLiteral("m1"))->element(), &second);
}

// A map added to the document is appended once to "Maps", which then owns it; an element
// already in a document, or one with no document to go to, is refused and stays its owner's.
TEST_F(MapViewTest, AMapAddedToTheDocumentIsLinkedOnlyWhenItHasNoParent) {
    load(document("<Maps><Map id=\"m1\"/></Maps>"));
    TiXmlElement* maps = m_doc->RootElement()->FirstChildElement("Maps");
    TiXmlElement* inDocument = maps->FirstChildElement("Map");
    EXPECT_EQ(m_view->setMapScene(inDocument), -1);
    EXPECT_EQ(inDocument->NextSiblingElement(), nullptr);
    EXPECT_EQ(inDocument->Parent(), maps);

    TiXmlElement elsewhereParent("Maps");
    auto* elsewhere = new TiXmlElement("Map");
    elsewhere->SetAttribute("id", "m3");
    elsewhereParent.LinkEndChild(elsewhere);
    EXPECT_EQ(m_view->setMapScene(elsewhere), -1);
    EXPECT_EQ(elsewhere->Parent(), &elsewhereParent);
    EXPECT_EQ(m_view->mapScene(QStringLiteral("m3")), nullptr);

    auto* added = new TiXmlElement("Map");
    added->SetAttribute("id", "m3");
    EXPECT_EQ(m_view->setMapScene(added), 0);
    EXPECT_EQ(added->Parent(), maps);
    EXPECT_EQ(inDocument->NextSiblingElement(), added);
    EXPECT_EQ(m_view->currentMapId(), QStringLiteral("m3"));

    m_view->setMapData(nullptr, nullptr);
    TiXmlElement orphan("Map");
    orphan.SetAttribute("id", "m1");
    EXPECT_EQ(m_view->setMapScene(&orphan), -1);
    EXPECT_EQ(orphan.Parent(), nullptr);
    EXPECT_TRUE(m_view->scenes().isEmpty());
}

// A document built while the failures' box is open (in its nested loop) has its failures told
// in one more box after that one closed, never in a box over it.
TEST_F(MapViewTest, FailuresDuringAnOpenBoxAreToldAfterItCloses) {
    MapPictureOptions options;
    options.mapsFolder = m_temp.path();
    options.waitMs = 2000;
    m_view->setPictureOptions(options);
    int open = 0;
    int deepest = 0;
    bool reloaded = false;
    QVector<ModalBoxRequest> boxes;
    const ModalBoxPresenter previous = setModalBoxPresenter([&](const ModalBoxRequest& r) {
        boxes.append(r);
        deepest = std::max(deepest, ++open);
        if (!reloaded) {
            reloaded = true;
            load(document("<Maps><Map id=\"m2\"/><Map id=\"m3\"/></Maps>"));
            for (int i = 0; i < 20; ++i) {
                QCoreApplication::processEvents();
            }
        }
        --open;
        return ModalBoxButton::Ok;
    });
    load(document("<Maps><Map id=\"m1\"/></Maps>"));
    EXPECT_TRUE(sendral::test::QtWaitUntil([&] { return boxes.size() == 2; }));
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
    setModalBoxPresenter(previous);
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_EQ(deepest, 1);
}

TEST_F(MapViewTest, MapsWithoutIdOrPictureEntryAreNotBuilt) {
    load(document("<Maps><Map/><Map id=\"m9\"/><Map id=\"m3\"/></Maps>"));
    EXPECT_EQ(m_view->scenes().keys(), (QList<QString>{"m3"}));
}

TEST_F(MapViewTest, AnEmptyOrIncompleteDocumentLeavesTheViewEmpty) {
    const std::string cases[] = {
        document("<Maps/>"),
        document("", kImages),
        document("<Maps><Map id=\"m1\"/></Maps>", ""),
    };
    for (const std::string& text : cases) {
        load(document("<Maps><Map id=\"m1\"/><Map id=\"m2\"/></Maps>"));
        m_view->showMap(QStringLiteral("m1"));
        ASSERT_EQ(m_view->scenes().size(), 2);
        load(text);
        EXPECT_TRUE(m_view->scenes().isEmpty()) << text;
        EXPECT_EQ(m_view->currentMapId(), QString()) << text;
        EXPECT_EQ(m_view->QGraphicsView::scene(), nullptr) << text;
        EXPECT_TRUE(m_view->thumbnail()->picture().isNull()) << text;
    }
}

TEST_F(MapViewTest, ADroppedChannelIsGoneAfterAReload) {
    const std::string text = document("<Maps><Map id=\"m1\"/></Maps>");
    load(text);
    m_view->showMap(QStringLiteral("m1"));
    auto* dropped = new TiXmlElement("IDEV");
    dropped->SetAttribute("id", kCar);
    dropped->SetAttribute("channel", (kCarId + "-1").c_str());
    dropped->SetAttribute("channelType", 0);
    ASSERT_TRUE(m_view->addMapItem(dropped, 10, 20));
    ASSERT_NE(marker("m1", kCar), nullptr);
    EXPECT_EQ(marker("m1", kCar)->label(), QStringLiteral("new item"));
    EXPECT_STREQ(m_doc->RootElement()
                     ->FirstChildElement("Maps")
                     ->FirstChildElement("Map")
                     ->FirstChildElement("IDEV")
                     ->Attribute("posx"),
                 "10");
    load(text);
    EXPECT_EQ(marker("m1", kCar), nullptr);
    EXPECT_EQ(m_doc->RootElement()
                  ->FirstChildElement("Maps")
                  ->FirstChildElement("Map")
                  ->FirstChildElement("IDEV"),
              nullptr);
}

}  // namespace
