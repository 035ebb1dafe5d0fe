#pragma once
// The picture-map view's fixture: a private application folder with the language, boxes
// recorded instead of shown, a device model of a small organisation, and documents parsed for
// the view.

#include <tinyxml.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>

#include <memory>
#include <string>

#include "client/controller/devices/DeviceManager.h"
#include "common/xml/OrganizationTree.h"
#include "embed/picturemaps/view/EMapView.h"
#include "embed/picturemaps/view/MapLabelItem.h"
#include "embed/picturemaps/view/MapScene.h"
#include "tests/client/controller/ControllerFixture.h"
#include "tests/client/controller/OrgTextTestSupport.h"
#include "tests/support/QtWaitUntil.h"

namespace mapviewtest {

// A recorder of 16 characters (two cameras, one alarm input) and one of 14 whose first camera
// has an id of exactly 16 characters.
inline const char kCar[] = "1000000000000001";
inline const std::string kCarId = kCar;
inline const char kBus[] = "20000000000002";
inline const char kBusCamera[] = "20000000000002-1";  // 16 characters

inline std::string organisation() {
    const std::string rights = "9001:1,2$9002:1,2$9007:1,2";
    return orgtext::organization(orgtext::department(
        1, "North",
        orgtext::device(kCar, "car", 2, rights, {{1, "front"}, {2, "rear"}}, 1) +
            orgtext::device(kBus, "bus", 1, rights, {{1, "door"}})));
}

class MapViewTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        m_devices = std::make_unique<CDeviceManager>();
        CYQOrganization org;
        ASSERT_EQ(org.Parse(organisation().c_str()), 0);
        m_devices->build(&org);
        makeView();
    }
    // A new view in place of the one there (a view keeps the alarms going on over documents).
    void makeView() {
        m_view.reset();
        m_view = std::make_unique<CEMapView>(false);
        m_view->resize(400, 300);
        MapPictureOptions options;
        options.download = false;
        m_view->setPictureOptions(options);
    }
    void TearDown() override {
        m_view.reset();
        m_devices.reset();
        ControllerFixture::TearDown();
    }

    // Parses the document and builds the view from its "Maps" and "Images".
    void load(const std::string& xml) {
        auto doc = std::make_unique<TiXmlDocument>();
        doc->Parse(xml.c_str(), nullptr, TIXML_ENCODING_LEGACY);
        ASSERT_FALSE(doc->Error()) << xml;
        TiXmlElement* root = doc->RootElement();
        m_view->setMapData(root->FirstChildElement("Maps"), root->FirstChildElement("Images"));
        m_doc = std::move(doc);  // the earlier document goes after the view replaced its scenes
    }
    // Gives the map a picture of that size, as a finished download does; a shown map's picture
    // is decoded in the background: waited for, unless the test looks at the moment between.
    enum class Decoded { Awaited, NotAwaited };
    void givePicture(const char* mapId, QSize size, QColor colour = Qt::darkCyan,
                     Decoded decoded = Decoded::Awaited) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_temp.path() + QStringLiteral("/%1.png").arg(QLatin1String(mapId));
        ASSERT_TRUE(image.save(path));
        CMapScene* scene = m_view->mapScene(QLatin1String(mapId));
        ASSERT_NE(scene, nullptr);
        const QByteArray digest = QByteArray(mapId) + QByteArray::number(colour.rgb());
        scene->done(path, size, digest + QByteArray::number(size.width()));
        ASSERT_EQ(scene->pictureSize(), size);
        if (scene == m_view->currentScene() && decoded == Decoded::Awaited) {
            waitForPicture(mapId);
        }
    }
    // Waits until the shown map's picture has been decoded and given to it.
    void waitForPicture(const char* mapId) {
        CMapScene* scene = m_view->mapScene(QLatin1String(mapId));
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return !scene->picture().isNull(); }));
        ASSERT_EQ(scene->picture().size(), scene->pictureSize());
    }
    CMapLabelItem* marker(const char* mapId, const char* id) const {
        CMapScene* scene = m_view->mapScene(QLatin1String(mapId));
        return scene ? scene->marker(QLatin1String(id)) : nullptr;
    }

    std::unique_ptr<CDeviceManager> m_devices;
    std::unique_ptr<CEMapView> m_view;
    std::unique_ptr<TiXmlDocument> m_doc;
};

}  // namespace mapviewtest
