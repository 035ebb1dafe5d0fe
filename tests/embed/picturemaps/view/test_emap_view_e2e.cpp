// The picture maps from the platform to the screen: the real SDK fetches the document from the
// simulated CMS, the view builds its maps and the scenes download their pictures from the
// simulated picture server in the background; failed pictures are told once, after the build
// and its downloads.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/controller/Client.h"
#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/PictureQueue.h"
#include "client/foundation/WireText.h"
#include "embed/picturemaps/view/EMapView.h"
#include "embed/picturemaps/view/MapLabelItem.h"
#include "embed/picturemaps/view/MapScene.h"
#include "embed/picturemaps/view/Thumbnail.h"
#include "tests/client/controller/ClientE2eFixture.h"
#include "tests/support/DisposedPictures.h"
#include "tests/support/HeldDecodes.h"
#include "tests/support/PictureAtTheBound.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/TempFolder.h"
#include "tools/platform-sim/cms/SimSampleOrg.h"
#include "tools/platform-sim/pictures/SimPictureServer.h"

namespace {

using sendral::test::pictureAtTheBound;
using sendral::test::QtWaitUntil;

// "楼层" in GB18030: the picture's name ends in the byte 0xE3.
const char kGbName[] = "\xC2\xA5\xB2\xE3";

// A line of /proc/self/status in KiB ("VmHWM", "VmRSS").
long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0) {
            return std::stol(line.substr(key.size()));
        }
    }
    return -1;
}

// The process's peak resident memory from now on: the kernel's high-water mark, set back to
// what is resident now. Should the process pass twice its bound, it is stopped at once rather
// than left to take the machine.
class PeakMemory {
public:
    explicit PeakMemory(long boundMiB) : m_boundKiB(boundMiB * 1024) {
        std::ofstream("/proc/self/clear_refs") << "5";
        m_guard = std::thread([this] {
            while (!m_stop.load()) {
                if (statusKiB("VmRSS") > 2 * m_boundKiB) {
                    std::fprintf(stderr, "resident memory passed twice its bound: stopped\n");
                    std::_Exit(1);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~PeakMemory() {
        m_stop.store(true);
        m_guard.join();
    }
    long peakMiB() const { return statusKiB("VmHWM") / 1024; }

private:
    const long m_boundKiB;
    std::atomic<bool> m_stop{false};
    std::thread m_guard;
};

// A picture of one colour with a marked corner pixel.
std::string pngOf(QSize size, QColor colour, QColor corner) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixelColor(0, 0, corner);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class EMapViewE2eTest : public cliente2e::ClientE2eTest {
protected:
    void SetUp() override {
        ClientE2eTest::SetUp();
        setEmbeddedBuild(true);
        ASSERT_TRUE(m_pictures.Start());
        m_pictures.AddPicture("/maps/hall.png", pngOf({320, 240}, Qt::darkBlue, Qt::red));
        m_pictures.AddPicture(std::string("/maps/") + kGbName,
                              pngOf({200, 100}, Qt::darkGreen, Qt::yellow));
        m_pictures.AddPicture("/maps/nest.png", pngOf({64, 48}, Qt::gray, Qt::magenta));
        ASSERT_TRUE(QDir().mkpath(m_appDir + QStringLiteral("/maps")));
        m_view = std::make_unique<CEMapView>(false);
        MapPictureOptions options;
        options.mapsFolder = m_appDir + QStringLiteral("/maps");
        m_view->setPictureOptions(options);
    }
    void TearDown() override {
        m_view.reset();
        m_pictures.Stop();
        setEmbeddedBuild(false);
        ClientE2eTest::TearDown();
    }
    std::string organisationText() const override { return BuildSampleOrganization(SimOrgShape()); }

    // Two maps, one nested in the first, and two whose pictures fail (one is missing on the
    // server, one has a name that would leave the maps folder).
    std::string document() const {
        return "<EMap><Images imgRoot=\"" + m_pictures.Url("/maps/") +
               "\"><Image id=\"m1\" name=\"Hall\" image=\"hall.png\"/><Image id=\"m2\" name=\"" +
               kGbName + "\" image=\"" + kGbName +
               "\"/><Image id=\"m3\" name=\"Nest\" image=\"nest.png\"/><Image id=\"m4\" "
               "name=\"Gone\" image=\"gone.png\"/><Image id=\"m5\" name=\"Out\" "
               "image=\"../out.png\"/></Images><Maps><Map id=\"m1\"><Device id=\"dev1-1\" "
               "pos=\"120:45\"/><Camera id=\"dev1-1-1\" pos=\"30:40\"/><AlarmDev id=\"dev1-1A0\" "
               "pos=\"60\"/><Camera id=\"dev9-9-9\" pos=\"1:1\"/><Map id=\"m3\" "
               "linkPos=\"200:100\">"
               "<Device id=\"dev1-2\" pos=\"10:20\"/></Map></Map><Map id=\"m2\"><Device "
               "id=\"dev2-1\" pos=\"150:50\"/></Map><Map id=\"m4\"/><Map id=\"m5\"/></Maps></EMap>";
    }
    // What the picture-map dialog does with the document: parse it and build the view.
    void onUpdateMap(char* text) {
        m_emittedOn = QThread::currentThread();
        auto doc = std::make_unique<TiXmlDocument>();
        doc->Parse(text, nullptr, TIXML_ENCODING_LEGACY);
        ASSERT_FALSE(doc->Error());
        TiXmlElement* root = doc->RootElement();
        m_view->setMapData(root->FirstChildElement("Maps"), root->FirstChildElement("Images"));
        m_boxesRightAfterBuild = m_boxes.size();
        m_doc = std::move(doc);
    }
    // Logged in to the sample organisation, its device model built.
    CClient* loggedInToSample() {
        CClient* client = CClient::instance();
        client->init();
        EXPECT_EQ(
            client->login(QStringLiteral("127.0.0.1"), QString::number(m_platform->Cms().Port()),
                          QStringLiteral("admin"), QStringLiteral("admin")),
            0);
        client->updateDeviceInfo();
        EXPECT_TRUE(QtWaitUntil([] {
            bool known = false;
            getDeviceName(QStringLiteral("dev2-1"), &known);
            return known;
        }));
        return client;
    }
    CMapLabelItem* marker(const char* mapId, const char* id) const {
        CMapScene* scene = m_view->mapScene(QLatin1String(mapId));
        return scene ? scene->marker(QLatin1String(id)) : nullptr;
    }

    CSimPictureServer m_pictures;
    std::unique_ptr<CEMapView> m_view;
    std::unique_ptr<TiXmlDocument> m_doc;
    QThread* m_emittedOn = nullptr;
    int m_boxesRightAfterBuild = -1;
};

TEST_F(EMapViewE2eTest, TheServersMapsArriveWithPicturesMarkersAndOneReport) {
    CClient* client = loggedInToSample();
    m_platform->Cms().SetEmap(document());
    QObject::connect(client, &CClient::updateEMap, client, [this](char* t) { onUpdateMap(t); });
    ASSERT_EQ(client->requestEmapInfo(), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return m_emittedOn != nullptr; }));
    EXPECT_EQ(m_emittedOn, client->thread());
    EXPECT_EQ(m_view->scenes().keys(), (QList<QString>{"m1", "m2", "m3", "m4", "m5"}));

    // Both failures in one box, and only once the build has returned to the event loop.
    EXPECT_EQ(m_boxesRightAfterBuild, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return m_boxes.size() == 1; }));
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Critical);
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("Map picture"));
    EXPECT_EQ(m_boxes[0].text,
              QStringLiteral("Gone: The server refused the map picture or its address is not "
                             "valid.\nOut: The map picture file could not be written."));

    // Pictures, pixel for pixel where marked, under their names in the maps folder, each
    // decoded when its map is shown, and only the shown map's held.
    ASSERT_TRUE(QtWaitUntil([&] {
        return !m_view->mapScene("m1")->pictureSize().isEmpty() &&
               !m_view->mapScene("m2")->pictureSize().isEmpty() &&
               !m_view->mapScene("m3")->pictureSize().isEmpty();
    }));
    const auto shownPicture = [&](const char* id) {
        m_view->showMap(QLatin1String(id));
        EXPECT_TRUE(QtWaitUntil([&] { return !m_view->mapScene(id)->picture().isNull(); })) << id;
        return m_view->mapScene(id)->picture().toImage();
    };
    const QImage hall = shownPicture("m1");
    EXPECT_EQ(hall.size(), QSize(320, 240));
    EXPECT_EQ(hall.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(hall.pixelColor(100, 100), QColor(Qt::darkBlue));
    const QImage floor = shownPicture("m2");
    EXPECT_TRUE(m_view->mapScene("m1")->picture().isNull());
    EXPECT_EQ(floor.size(), QSize(200, 100));
    EXPECT_EQ(floor.pixelColor(0, 0), QColor(Qt::yellow));
    EXPECT_TRUE(
        QFileInfo::exists(m_appDir + QStringLiteral("/maps/") + fromGb18030(QByteArray(kGbName))));
    EXPECT_EQ(shownPicture("m3").pixelColor(0, 0), QColor(Qt::magenta));
    EXPECT_TRUE(m_view->mapScene("m4")->picture().isNull());
    EXPECT_FALSE(QFileInfo::exists(m_appDir + QStringLiteral("/out.png")));

    // Markers of the sample organisation at their places; unknown ids left out.
    const struct {
        const char* map;
        const char* id;
        QPoint pos;
        const char* label;
    } markers[] = {
        {"m1", "dev1-1", {120, 45}, "Bus 101"},
        {"m1", "dev1-1-1", {30, 40}, "Bus 101:Bus 101 cam 1"},
        {"m1", "dev1-1A0", {60, 60}, "Bus 101:input 1"},
        {"m3", "dev1-2", {10, 20}, "Bus 102"},
        {"m2", "dev2-1", {150, 50}, "Bus 201"},
    };
    for (const auto& m : markers) {
        CMapLabelItem* item = marker(m.map, m.id);
        ASSERT_NE(item, nullptr) << m.id;
        EXPECT_EQ(item->pos().toPoint(), m.pos) << m.id;
        EXPECT_EQ(item->label(), QLatin1String(m.label)) << m.id;
    }
    EXPECT_EQ(marker("m1", "dev9-9-9"), nullptr);
    ASSERT_NE(marker("m1", "m3"), nullptr);
    EXPECT_EQ(marker("m1", "m3")->label(), QStringLiteral("Map:Nest"));
    EXPECT_EQ(m_view->mapScene("m1")->items().size(), 4);
}

// Serves the GUI thread's event loop until a zero-time timer has fired there, and clicks the
// view's zoom button: both are handled only while the thread is free to run its loop.
void expectTheGuiThreadServesEvents(CEMapView* view) {
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(QtWaitUntil([&] { return ticked; })) << "the timer never fired";
    auto* larger = view->findChild<QToolButton*>(QStringLiteral("larger"));
    ASSERT_NE(larger, nullptr);
    QSignalSpy clicked(larger, &QToolButton::clicked);
    QTest::mouseClick(larger, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1) << "the click was not handled";
}

// Four maps on a picture server that never answers: the GUI thread builds the document and
// goes on serving its events while the queue's three downloads are held by the server (they
// would wait for minutes), and the downloads' ends are told in one box once all of them have
// ended (the server drops them).
TEST_F(EMapViewE2eTest, ASilentPictureServerNeverHoldsTheGuiThread) {
    m_pictures.SetAnswer(CSimPictureServer::Answer::Silent);
    MapPictureOptions options = m_view->pictureOptions();
    options.waitMs = 10 * 60 * 1000;
    m_view->setPictureOptions(options);
    std::string text = "<EMap><Images imgRoot=\"" + m_pictures.Url("/maps/") + "\">";
    std::string maps = "<Maps>";
    for (int i = 1; i <= 4; ++i) {
        const std::string id = "m" + std::to_string(i);
        text += "<Image id=\"" + id + "\" name=\"" + id + "\" image=\"" + id + ".png\"/>";
        maps += "<Map id=\"" + id + "\"/>";
    }
    text += "</Images>" + maps + "</Maps></EMap>";
    QByteArray bytes(text.c_str());
    onUpdateMap(bytes.data());
    EXPECT_EQ(m_view->scenes().size(), 4);
    const size_t held = CPictureQueue::kDefaultWorkers;
    ASSERT_TRUE(QtWaitUntil([&] { return m_pictures.Requests().size() == held; }));
    expectTheGuiThreadServesEvents(m_view.get());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(m_pictures.Requests().size(), held);
    // The server drops the held ones, then the fourth.
    m_pictures.DropConnections();
    ASSERT_TRUE(QtWaitUntil([&] { return m_pictures.Requests().size() == 4; }));
    m_pictures.DropConnections();
    ASSERT_TRUE(QtWaitUntil([&] { return !m_boxes.empty(); }));
    EXPECT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes[0].text.startsWith(QStringLiteral("m1, m2, m3, m4: ")))
        << m_boxes[0].text.toStdString();
}

// A picture name with a space and a byte of a Chinese name goes escaped into the request line;
// the file in the maps folder keeps the name.
TEST_F(EMapViewE2eTest, APictureNameIsEscapedInTheRequestAndKeptOnDisk) {
    m_pictures.AddPicture("/maps/floor a.png", pngOf({40, 30}, Qt::darkRed, Qt::cyan));
    const std::string text = "<EMap><Images imgRoot=\"" + m_pictures.Url("/maps/") +
                             "\"><Image id=\"m1\" name=\"F\" image=\"floor a.png\"/></Images>"
                             "<Maps><Map id=\"m1\"/></Maps></EMap>";
    QByteArray bytes(text.c_str());
    onUpdateMap(bytes.data());
    m_view->showMap(QStringLiteral("m1"));
    ASSERT_TRUE(QtWaitUntil([&] { return !m_view->mapScene("m1")->picture().isNull(); }));
    EXPECT_EQ(m_view->mapScene("m1")->picture().toImage().pixelColor(0, 0), QColor(Qt::cyan));
    const std::vector<SimPictureRequest> requests = m_pictures.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].url, m_pictures.Url("/maps/floor%20a.png"));
    EXPECT_TRUE(QFileInfo::exists(m_appDir + QStringLiteral("/maps/floor a.png")));
    EXPECT_TRUE(m_boxes.empty());
}

// A server answering a picture's request with a page of its own (a proper 200 with a length):
// the earlier copy of the picture stays in the maps folder, nothing else is left there, and the
// one box names the map.
TEST_F(EMapViewE2eTest, APageInsteadOfThePictureKeepsTheEarlierCopyAndIsToldByMap) {
    const QString maps = m_appDir + QStringLiteral("/maps");
    const std::string earlier = pngOf({40, 30}, Qt::darkRed, Qt::cyan);
    ASSERT_TRUE(sendral::test::WriteFile(maps.toStdString() + "/floor1.png", earlier));
    m_pictures.AddPicture("/maps/floor1.png",
                          "<html><body><h1>503 Service Unavailable</h1></body></html>");
    const std::string text = "<EMap><Images imgRoot=\"" + m_pictures.Url("/maps/") +
                             "\"><Image id=\"m1\" name=\"Floor 1\" image=\"floor1.png\"/>"
                             "</Images><Maps><Map id=\"m1\"/></Maps></EMap>";
    QByteArray bytes(text.c_str());
    onUpdateMap(bytes.data());
    ASSERT_TRUE(QtWaitUntil([&] { return m_boxes.size() == 1; }));
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("Floor 1: The server sent something that is not a "
                                              "picture, or a picture too large to show."));
    EXPECT_EQ(sendral::test::ReadFile(maps.toStdString() + "/floor1.png"), earlier);
    EXPECT_EQ(QDir(maps).entryList(QDir::Files | QDir::Hidden), QStringList{"floor1.png"});
    EXPECT_TRUE(m_view->mapScene("m1")->picture().isNull());
}

// A picture file that does not decode when its map is shown (here the scene is handed a page
// whose download had passed): told in the one box by its map, not only to the trace.
TEST_F(EMapViewE2eTest, APictureThatDoesNotLoadIsToldByMap) {
    MapPictureOptions options = m_view->pictureOptions();
    options.download = false;
    m_view->setPictureOptions(options);
    const std::string text = "<EMap><Images imgRoot=\"" + m_pictures.Url("/maps/") +
                             "\"><Image id=\"m1\" name=\"Hall\" image=\"hall.png\"/>"
                             "</Images><Maps><Map id=\"m1\"/></Maps></EMap>";
    QByteArray bytes(text.c_str());
    onUpdateMap(bytes.data());
    const std::string page = m_appDir.toStdString() + "/maps/page.png";
    ASSERT_TRUE(sendral::test::WriteFile(page, "<html>login</html>"));
    m_view->mapScene("m1")->done(QString::fromStdString(page), QSize(40, 30), "page digest");
    m_view->showMap(QStringLiteral("m1"));
    ASSERT_TRUE(QtWaitUntil([&] { return m_boxes.size() == 1; }));
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("Hall: The server sent something that is not a "
                                              "picture, or a picture too large to show."));
}

// A document of 2,000 maps, each with its own picture at the pixel bound: the first 1,000 are
// built and the rest told, the downloads hold at most the queue's three connections at a time,
// only the shown map's picture is decoded, and the process stays under 1 GiB (before, eight
// such maps took 2.1 GB and 2,000 had the process killed).
TEST_F(EMapViewE2eTest, TwoThousandMapsAtThePixelBoundStayWithinMemoryAndThreeConnections) {
    constexpr int kMaps = 2000;
    constexpr long kMemoryBoundMiB = 1024;
    const std::string& png = pictureAtTheBound();
    m_pictures.SetPictureMaker([&png](const std::string&) { return png; });
    std::string images = "<EMap><Images imgRoot=\"" + m_pictures.Url("/maps/") + "\">";
    std::string maps = "<Maps>";
    for (int i = 1; i <= kMaps; ++i) {
        const std::string id = "m" + std::to_string(i);
        images += "<Image id=\"" + id + "\" name=\"" + id + "\" image=\"" + id + ".png\"/>";
        maps += "<Map id=\"" + id + "\"/>";
    }
    QByteArray text((images + "</Images>" + maps + "</Maps></EMap>").c_str());
    PeakMemory memory(kMemoryBoundMiB);
    onUpdateMap(text.data());
    m_view->showMap(QStringLiteral("m1"));
    EXPECT_EQ(m_view->scenes().size(), CEMapView::kMaxMaps);
    EXPECT_EQ(m_view->mapScene("m1001"), nullptr);
    // A thousand downloads take a while on a loaded machine: waited for as long as they go on.
    for (size_t seen = 0; m_boxes.empty(); seen = m_pictures.Requests().size()) {
        ASSERT_TRUE(QtWaitUntil([&] {
            return !m_boxes.empty() || m_pictures.Requests().size() >= seen + 50;
        })) << m_pictures.Requests().size()
            << " requests";
    }
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text,
              QStringLiteral("The server sent 2000 picture maps. Only the first 1000 are shown."));
    ASSERT_TRUE(QtWaitUntil([&] { return !m_view->mapScene("m1")->picture().isNull(); }));
    EXPECT_EQ(m_view->mapScene("m1")->picture().size(), QSize(8192, 8192));
    EXPECT_TRUE(m_view->mapScene("m2")->picture().isNull());
    EXPECT_EQ(m_view->mapScene("m1000")->pictureSize(), QSize(8192, 8192));
    EXPECT_EQ(m_pictures.Accepted(), CEMapView::kMaxMaps);
    EXPECT_LE(m_pictures.MostConnectionsInUse(), CPictureQueue::kDefaultWorkers);
    EXPECT_LT(memory.peakMiB(), kMemoryBoundMiB);
    std::printf("peak resident memory %ld MiB, at most %d connections in use\n", memory.peakMiB(),
                m_pictures.MostConnectionsInUse());
}

// An SVG served as a map's picture, under a picture's name, drawing a local file: refused as
// no picture when its map is shown, and the file it names is never opened.
TEST_F(EMapViewE2eTest, AnSvgServedAsAMapPictureIsRefusedAndOpensNoLocalFile) {
    const std::string marker = m_appDir.toStdString() + "/marker.png";
    ASSERT_TRUE(sendral::test::WriteFile(marker, pngOf({16, 16}, Qt::red, Qt::red)));
    m_pictures.AddPicture("/maps/plan.png",
                          "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"64\" "
                          "height=\"64\"><image width=\"64\" height=\"64\" xlink:href=\"" +
                              marker + "\"/></svg>");
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, marker.c_str(), IN_OPEN | IN_ACCESS), 0);
    const std::string text = "<EMap><Images imgRoot=\"" + m_pictures.Url("/maps/") +
                             "\"><Image id=\"m1\" name=\"Plan\" image=\"plan.png\"/></Images>"
                             "<Maps><Map id=\"m1\"/></Maps></EMap>";
    QByteArray bytes(text.c_str());
    onUpdateMap(bytes.data());
    m_view->showMap(QStringLiteral("m1"));
    ASSERT_TRUE(QtWaitUntil([&] { return m_boxes.size() == 1; }));
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("Plan: The server sent something that is not a "
                                              "picture, or a picture too large to show."));
    EXPECT_TRUE(m_view->mapScene("m1")->picture().isNull());
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the file the SVG names was opened";
    ::close(watch);
}

// An 8192 x 8192 picture downloaded, decoded and shown: the decoding, held on the queue's thread
// until the test lets it go, runs off the GUI thread, which serves its timers and a click
// meanwhile (a decode on the GUI thread would never reach the hold); the gap itself is
// measured in bench/.
TEST_F(EMapViewE2eTest, DecodingAPictureAtThePixelBoundLeavesTheGuiThreadFree) {
    m_pictures.AddPicture("/maps/big.png", pictureAtTheBound());
    const std::string text = "<EMap><Images imgRoot=\"" + m_pictures.Url("/maps/") +
                             "\"><Image id=\"m1\" name=\"Big\" image=\"big.png\"/></Images>"
                             "<Maps><Map id=\"m1\"/></Maps></EMap>";
    QByteArray bytes(text.c_str());
    sendral::test::HeldDecodes held;
    onUpdateMap(bytes.data());
    m_view->showMap(QStringLiteral("m1"));
    ASSERT_TRUE(QtWaitUntil([&] { return held.arrived() == 1; }));
    EXPECT_NE(held.decodedOn(), QThread::currentThread());
    expectTheGuiThreadServesEvents(m_view.get());
    EXPECT_TRUE(m_view->mapScene("m1")->picture().isNull());
    held.release();
    ASSERT_TRUE(QtWaitUntil([&] { return !m_view->mapScene("m1")->picture().isNull(); }));
    const QImage shown = m_view->mapScene("m1")->picture().toImage();
    EXPECT_EQ(shown.size(), QSize(8192, 8192));
    EXPECT_EQ(shown.pixelColor(4096, 4096), sendral::test::pictureAtTheBoundColour());
    EXPECT_EQ(m_view->thumbnail()->picture().isNull(), false);
    EXPECT_TRUE(m_boxes.empty());
}

// Decoded pictures at the pixel bound let go (the least recently used past the view's bound on
// decoded pixels, the rest with the view) have their pixels (256 MB each) freed on the disposal
// thread, never on the GUI thread.
TEST_F(EMapViewE2eTest, DecodedPicturesLetGoAreFreedOffTheGuiThread) {
    m_pictures.AddPicture("/maps/big1.png", pictureAtTheBound());
    m_pictures.AddPicture("/maps/big2.png", pngOf({8192, 8192}, Qt::darkRed, Qt::cyan));
    const std::string text = "<EMap><Images imgRoot=\"" + m_pictures.Url("/maps/") +
                             "\"><Image id=\"m1\" name=\"A\" image=\"big1.png\"/><Image "
                             "id=\"m2\" name=\"B\" image=\"big2.png\"/><Image id=\"m3\" "
                             "name=\"C\" image=\"hall.png\"/></Images><Maps><Map id=\"m1\"/><Map "
                             "id=\"m2\"/><Map id=\"m3\"/></Maps></EMap>";
    QByteArray bytes(text.c_str());
    onUpdateMap(bytes.data());
    const QSize bound(8192, 8192);
    sendral::test::DisposedPictures freed;
    for (const char* id : {"m1", "m2"}) {
        m_view->showMap(QLatin1String(id));
        ASSERT_TRUE(QtWaitUntil([&] { return !m_view->mapScene(id)->picture().isNull(); })) << id;
    }
    EXPECT_EQ(m_view->pictureStore().count(), 2);
    EXPECT_EQ(freed.count(bound), 0) << "a picture still kept was freed";
    // The third picture passes the bound: the first, least recently used, goes.
    m_view->showMap(QStringLiteral("m3"));
    ASSERT_TRUE(QtWaitUntil([&] { return !m_view->mapScene("m3")->picture().isNull(); }));
    ASSERT_TRUE(QtWaitUntil([&] { return freed.count(bound) == 1; }));
    EXPECT_EQ(m_view->pictureStore().count(), 2);
    m_view.reset();
    ASSERT_TRUE(QtWaitUntil([&] { return freed.count(bound) == 2; }));
}

// The document fetched again (the server's data changed) with the same picture: the shown
// map's picture is not decoded again, it is the same pixmap.
TEST_F(EMapViewE2eTest, ADocumentFetchedAgainKeepsItsDecodedPicture) {
    const std::string text = "<EMap><Images imgRoot=\"" + m_pictures.Url("/maps/") +
                             "\"><Image id=\"m1\" name=\"Hall\" image=\"hall.png\"/><Image "
                             "id=\"m2\" name=\"Copy\" image=\"nest.png\"/></Images><Maps><Map "
                             "id=\"m1\"/><Map id=\"m2\"/></Maps></EMap>";
    QByteArray first(text.c_str());
    onUpdateMap(first.data());
    m_view->showMap(QStringLiteral("m1"));
    ASSERT_TRUE(QtWaitUntil([&] { return !m_view->mapScene("m1")->picture().isNull(); }));
    const qint64 decoded = m_view->mapScene("m1")->picture().cacheKey();
    QByteArray again(text.c_str());
    onUpdateMap(again.data());
    m_view->switchMapScene(QStringLiteral("m1"), QPointF(10, 10));
    ASSERT_TRUE(QtWaitUntil([&] { return !m_view->mapScene("m1")->picture().isNull(); }));
    EXPECT_EQ(m_view->mapScene("m1")->picture().cacheKey(), decoded);
    // Downloaded again, not decoded again. (The other map's first download may have been given
    // up before it asked, so only the shown map's requests are counted.)
    const std::vector<SimPictureRequest> requests = m_pictures.Requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [&](const SimPictureRequest& r) {
                                return r.url == m_pictures.Url("/maps/hall.png");
                            }),
              2);
}

}  // namespace
