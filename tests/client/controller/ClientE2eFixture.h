#pragma once

// The controller started against the real SDK and the simulated platform, with a small
// organisation: North holds a car (two cameras, one alarm input) and a single-node camera,
// South a van.
#include <QDateTime>
#include <QDir>
#include <QTemporaryFile>

#include <memory>
#include <string>

#include "client/controller/Client.h"
#include "client/controller/ClientCodes.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/windows/WindowFiles.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/controller/ControllerFixture.h"
#include "tests/client/controller/OrgTextTestSupport.h"
#include "tests/support/DeviceServers.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/SessionFixture.h"
#include "tools/platform-sim/app/SimPlatform.h"

namespace cliente2e {

inline const std::string kRights = "9001:1,2$9002:1,2$9007:1,2";

// North: car (2 cameras, one alarm input) and a single-node camera; South: van.
inline std::string organisation() {
    return orgtext::organization(
        orgtext::department(
            1, "North",
            orgtext::device("car-1", "car", 2, kRights, {{1, "front"}, {2, "rear"}}, 1) +
                orgtext::device("ipc-1", "ipc", 1, "9001:1$9002:1", {{1, "lens"}})) +
        orgtext::department(2, "South",
                            orgtext::device("van-1", "van", 2, kRights, {{1, "x", 1}, {2, "y"}})));
}

class ClientE2eTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        // The login writes its file-server list into the working folder.
        m_previousFolder = QDir::currentPath();
        QDir::setCurrent(m_temp.path());
        sendral::test::ShortenIntervals();
        ASSERT_TRUE(m_orgFile.open());
        m_orgFile.write(QByteArray::fromStdString(organisationText()));
        m_orgFile.flush();
        SimPlatformOptions options;
        options.orgFile = m_orgFile.fileName().toStdString();
        options.configureCms = [this](SimCmsConfig& config) { configureCms(config); };
        configurePlatform(options);
        m_platform = std::make_unique<CSimPlatform>(options);
        ASSERT_TRUE(m_platform->Start());
    }
    void TearDown() override {
        CClient::release();
        m_platform->Stop();
        m_platform.reset();
        QDir::setCurrent(m_previousFolder);
        ControllerFixture::TearDown();
    }

    // The organisation the CMS serves (it holds the recorders car-1, van-1 and ipc-1), and
    // further CMS configuration (media addresses, ...).
    virtual std::string organisationText() const { return organisation(); }
    virtual void configureCms(SimCmsConfig&) {}
    // Further options of the simulated platform (moving vehicles, ...).
    virtual void configurePlatform(SimPlatformOptions&) {}

    // The controller started, logged in, its trees built, every recorder online and its device
    // server known to the SDK (so a device request can be asked at once); its clock reads
    // m_clockTime.
    CClient* loggedIn() {
        const size_t connects = m_platform->Dms().Log().Count(CYQOP_cuConnectToDMS);
        CClient* client = CClient::instance();
        client->windowFiles()->setClock([this] { return m_clockTime; });
        client->init();
        EXPECT_EQ(
            client->login(QStringLiteral("127.0.0.1"), QString::number(m_platform->Cms().Port()),
                          QStringLiteral("admin"), QStringLiteral("admin")),
            0);
        client->updateDeviceInfo();
        EXPECT_TRUE(sendral::test::QtWaitUntil([&] {
            return m_platform->Dms().Log().Count(CYQOP_cuConnectToDMS) > connects &&
                   getDeviceStatus("car-1") == 1 && getDeviceStatus("van-1") == 1 &&
                   getDeviceStatus("ipc-1") == 1 &&
                   sendral::test::DeviceServersKnown({"car-1", "van-1", "ipc-1"});
        }));
        return client;
    }

    // The link to the CMS lost: the session's connection dropped and every new one refused,
    // until restoreServerLink().
    void loseServerLink() {
        m_platform->Cms().RefuseConnections(1 << 20);
        m_platform->Cms().DropConnections();
        ASSERT_TRUE(sendral::test::QtWaitUntil([] {
            return P_Client_GetDataInfo(codeOf(AlarmBlock::Global), nullptr, 0) ==
                       P_CLIENT_ERR_NOT_LOGGED_IN &&
                   CClient::instance()->cmsLink() != CClient::CmsLink::Up;
        }));
    }
    // The CMS takes connections again; back once the session has read the blocks again and the
    // controller has heard so.
    void restoreServerLink() {
        m_platform->Cms().RefuseConnections(0);
        ASSERT_TRUE(sendral::test::QtWaitUntil([] {
            return P_Client_GetDataInfo(codeOf(AlarmBlock::Global), nullptr, 0) > 0 &&
                   CClient::instance()->cmsLink() == CClient::CmsLink::Up;
        }));
    }

    QString m_previousFolder;
    QTemporaryFile m_orgFile;
    std::unique_ptr<CSimPlatform> m_platform;
    QDateTime m_clockTime{QDate(2026, 5, 4), QTime(3, 2, 1)};
};

}  // namespace cliente2e
