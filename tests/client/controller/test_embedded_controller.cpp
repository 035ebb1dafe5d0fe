// What the controller does differently in the embedded build, with the flag clear and set:
// window records keep their countdown and offline texts to themselves, upload texts are not
// turned into positions, and the site's matrix devices can be merged into an organisation text.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <cstring>
#include <vector>

#include "client/controller/MatrixDevices.h"
#include "client/services/map/GPSRMCParse.h"
#include "tests/client/EmbeddedBuildScope.h"
#include "tests/client/controller/LiveFixture.h"

namespace {

using livewindow::Window;

struct Build {
    const char* name;
    bool embedded;
    bool windowTexts;   // the records' own texts reach the display
    bool positionKept;  // an upload text becomes the device's position
    bool matrixMerged;  // appendMatrixDevice prints the merged organisation
};

const Build kBuilds[] = {{"Desktop", false, true, true, false},
                         {"Embedded", true, false, false, true}};

class EmbeddedControllerTest : public LiveFixture, public ::testing::WithParamInterface<Build> {
protected:
    void SetUp() override {
        m_scope = std::make_unique<EmbeddedBuildScope>(GetParam().embedded);
        LiveFixture::SetUp();
    }
    void TearDown() override {
        LiveFixture::TearDown();
        m_scope.reset();
    }
    std::unique_ptr<EmbeddedBuildScope> m_scope;
};

TEST_P(EmbeddedControllerTest, WindowTextsPositionsAndMatrixDevices) {
    const Build& b = GetParam();
    CClient* client = loggedIn();

    // The controller's own texts reach the display in both builds; a record's (its countdown,
    // its offline wait) only on the desktop.
    Window window(201);
    ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("car-1-1")));
    EXPECT_TRUE(m_display.of(window.handle).contains(ui("Request channel")));
    const QString countdown = ui("reconnect after %1 second").arg(3);
    emit record(window)->wndMessage(window.handle, countdown);
    EXPECT_EQ(m_display.of(window.handle).contains(countdown), b.windowTexts);

    CDevice* car = findDevice(QStringLiteral("car-1"));
    ASSERT_NE(car, nullptr);
    std::memset(car->gpsPosition, 0, sizeof car->gpsPosition);
    QSignalSpy fixes(client, &CClient::setGPS);
    client->onParseGPS(QStringLiteral("car-1"),
                       QByteArray("GPS:$GPRMC,081836,A,3751.65,N,14507.36,E,0,0,130924;"), 60, 0);
    EXPECT_EQ(fixes.count(), b.positionKept ? 1 : 0);
    GpsPosition stored{};
    std::memcpy(&stored, car->gpsPosition, sizeof stored);
    EXPECT_EQ(stored.latitude != 0, b.positionKept);

    QFile list(CInitLanguage::instance()->appPath() + QStringLiteral("/MatrixDeviceList.xml"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("<List><Device ID=\"m-1\"/></List>");
    list.close();
    QByteArray organisation("<Organization><Department ID=\"1\"/></Organization>");
    std::vector<char> out(256, 'x');
    client->appendMatrixDevice(organisation.data(), out.data(), static_cast<int>(out.size()));
    // The desktop program writes nothing, not even a terminating zero: read within the buffer.
    const QByteArray merged(out.data(), static_cast<int>(qstrnlen(out.data(), out.size())));
    EXPECT_EQ(merged.contains("<Device ID=\"m-1\""), b.matrixMerged);
    if (!b.matrixMerged) {
        EXPECT_EQ(out[0], 'x') << "the desktop program leaves the buffer alone";
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, EmbeddedControllerTest, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<Build>& info) {
                             return info.param.name;
                         });

// The merge itself: the list's elements go under the organisation's first element; a missing
// list leaves the organisation as it was; a text that is no XML, or a result longer than the
// buffer, leaves the buffer empty rather than holding a cut text.
struct MergeCase {
    const char* name;
    const char* organisation;
    const char* list;  // null: no list file
    int length;
    const char* expected;  // null: empty buffer
};

TEST(MatrixDevices, AppendsTheListUnderTheFirstElement) {
    const QString folder =
        QDir::tempPath() + QStringLiteral("/matrix-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/MatrixDeviceList.xml");
    const MergeCase cases[] = {
        {"merged", "<Org><A/><B/></Org>", "<L><M n=\"1\"/><M n=\"2\"/><!--c--></L>", 256,
         "<Org>\n    <A>\n        <M n=\"1\" />\n        <M n=\"2\" />\n    </A>\n    <B "
         "/>\n</Org>\n"},
        {"no list", "<Org><A/></Org>", nullptr, 256, "<Org>\n    <A />\n</Org>\n"},
        {"list not XML", "<Org><A/></Org>", "<L><M>", 256, "<Org>\n    <A />\n</Org>\n"},
        {"organisation without elements", "<Org/>", "<L><M/></L>", 256, "<Org />\n"},
        {"organisation not XML", "<Org>", "<L><M/></L>", 256, nullptr},
        {"does not fit", "<Org><A/></Org>", "<L><M/></L>", 12, nullptr},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        if (c.list) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.list);
        }
        std::vector<char> out(static_cast<size_t>(c.length) + 8, 'x');
        const bool printed = matrixdevices::appendTo(c.organisation, path, out.data(), c.length);
        EXPECT_EQ(printed, c.expected != nullptr);
        EXPECT_EQ(QByteArray(out.data()), QByteArray(c.expected ? c.expected : ""));
        EXPECT_EQ(out[static_cast<size_t>(c.length)], 'x') << "nothing past the buffer";
    }
    EXPECT_FALSE(matrixdevices::appendTo("<Org/>", path, nullptr, 10));
    QDir(folder).removeRecursively();
}

}  // namespace
