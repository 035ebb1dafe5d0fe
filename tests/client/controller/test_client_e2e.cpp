// The controller against the real SDK and the simulated platform: login and the device trees,
// status and alarm pushes, notice mails, a lost CMS link, a locked user and a changed device
// list, as the pages see them through CClient's signals and models.
#include <QCoreApplication>
#include <QEventLoop>
#include <QIcon>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTimer>

#include "client/controller/Client.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/controller/windows/WindowFiles.h"
#include "client/foundation/ItemRoles.h"
#include "client/services/alarm/EmailPro.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/controller/ClientE2eFixture.h"
#include "tests/client/controller/OrgTextTestSupport.h"
#include "tests/client/services/alarm/QueuedMailSpy.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/SessionFixture.h"
#include "tools/platform-sim/app/SimPlatform.h"

namespace {

using cliente2e::ClientE2eTest;
using sendral::test::QtWaitUntil;

void outlineRows(const QAbstractItemModel* model, const QModelIndex& parent, int depth,
                 QStringList& lines) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex at = model->index(row, 0, parent);
        lines << QString(depth * 2, QLatin1Char(' ')) + at.data().toString() + QLatin1Char(' ') +
                     at.data(itemrole::NodeId).toString() +
                     QStringLiteral(" [%1]").arg(at.data(itemrole::NodeType).toInt());
        outlineRows(model, at, depth + 1, lines);
    }
}

QStringList outline(const QAbstractItemModel* model) {
    QStringList lines;
    outlineRows(model, QModelIndex(), 0, lines);
    return lines;
}

// The icon of the node's row in the live tree.
qint64 liveIconKey(const CNode* node) {
    return qvariant_cast<QIcon>(
               CClient::instance()->getDeviceModel()->indexOf(node).data(Qt::DecorationRole))
        .cacheKey();
}

TEST_F(ClientE2eTest, LoginFillsTheTreesFromTheOrganisation) {
    CClient* client = CClient::instance();
    QSignalSpy expanded(client, &CClient::expand);
    loggedIn();
    EXPECT_EQ(expanded.count(), 1);
    EXPECT_EQ(outline(client->getDeviceModel()),
              (QStringList{"North 1 [0]", "  car car-1 [1]", "    front car-1-1 [4]",
                           "    rear car-1-2 [4]", "  ipc ipc-1 [3]", "South 2 [0]",
                           "  van van-1 [1]", "    x van-1-1 [4]", "    y van-1-2 [4]"}));
    EXPECT_EQ(outline(client->getAlarmDeviceModel()),
              (QStringList{"North 1 [0]", "  car car-1 [1]", "    front car-1-1 [4]",
                           "    rear car-1-2 [4]", "    input 1 car-1A0 [6]", "  ipc ipc-1 [1]",
                           "    lens ipc-1-1 [4]", "South 2 [0]", "  van van-1 [1]",
                           "    x van-1-1 [4]", "    y van-1-2 [4]"}));
    EXPECT_EQ(outline(client->getCheckableDeviceModel()).size(), 9);
    EXPECT_EQ(outline(CDeviceManager::globalModelA()), QStringList())
        << "van-1 has an output, but the organisation types it a bus: no decoder";
    EXPECT_EQ(outline(CDeviceManager::globalModelB()).size(), 9);
    CDeviceManager* model = client->deviceManager();
    EXPECT_EQ(liveIconKey(findDevice("car-1")), model->icon(nodetype::Device, 1).cacheKey());
    EXPECT_EQ(client->getChannelId("car-1", 1), QStringLiteral("car-1-2"));
    EXPECT_TRUE(client->isSingleChannelDevice("ipc-1"));
    EXPECT_EQ(client->getDeviceStatus("nobody"), P_CLIENT_ERR_NO_SUCH_DEVICE);
}

// A device going offline: icons, a system log naming the device, and with the offline-mail flag
// on one queued mail equal to the golden pieces (off: none).
TEST_F(ClientE2eTest, OfflinePushChangesIconsLogsAndMails) {
    for (bool mailOn : {true, false}) {
        SCOPED_TRACE(mailOn ? "offline mail on" : "offline mail off");
        writeApp(QStringLiteral("Config.ini"),
                 QByteArray("[LocalSet_Info]\nOfflineEmail=") + (mailOn ? "true" : "false") + "\n");
        CClient* client = loggedIn();
        QueuedMailSpy queued(client->localSettings()->emailPro);
        QSignalSpy logs(client, &CClient::sysLog);
        QSignalSpy changed(client, &CClient::deviceStatusChanged);
        ASSERT_EQ(m_platform->Dms().PushDeviceStatus("car-1", 0), 1);
        ASSERT_TRUE(QtWaitUntil([&] { return getDeviceStatus("car-1") == 0; }));
        CDevice* car = findDevice("car-1");
        EXPECT_EQ(liveIconKey(car), client->deviceManager()->icon(nodetype::Device, 0).cacheKey());
        EXPECT_EQ(liveIconKey(car->videoChannels.value(0)),
                  client->deviceManager()->icon(nodetype::Channel, 2).cacheKey());
        // The login's own online notices may still be arriving: only the offline ones count.
        QList<QVariantList> offline;
        for (const QVariantList& args : changed) {
            if (args.at(1).toInt() == 0)
                offline << args;
        }
        ASSERT_EQ(offline.count(), 1);
        EXPECT_EQ(offline.at(0).at(0).toString(), QStringLiteral("car-1"));
        QList<QVariantList> offlineLogs;
        for (const QVariantList& args : logs) {
            if (!args.at(1).toString().endsWith(QLatin1String(" is online.")))
                offlineLogs << args;
        }
        ASSERT_EQ(offlineLogs.count(), 1);
        EXPECT_EQ(offlineLogs.at(0).at(1).toString(), QStringLiteral("Device car is offline."));
        LogInfo* info = CPlayWndManager::instance()->findLogInfo(offlineLogs.at(0).at(0).toInt());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->sourceId, QStringLiteral("car-1"));
        EXPECT_EQ(info->format, 1);

        const QList<QueuedMail> mails = queued.mails();
        if (!mailOn) {
            EXPECT_TRUE(mails.isEmpty());
        } else {
            ASSERT_EQ(mails.size(), 1);
            EXPECT_EQ(mails.at(0).subject, QStringLiteral("Device disconnected"));
            EXPECT_EQ(
                mails.at(0).pieces,
                (QStringList{"Device type:", " Bus\r\n", "Device IP: 10.0.0.7\r\n",
                             "Device ID: car-1\r\n", "Device name: car\r\n",
                             "Time: 2026-05-04 03:02:01\r\n", "Type: ", "Device disconnected"}));
        }
        CClient::release();
    }
}

// van-1 is offline when the operator logs in.
class OfflineAtLoginE2eTest : public ClientE2eTest {
protected:
    void configureCms(SimCmsConfig& config) override { config.deviceStatus["van-1"] = 0; }
};

// Only a change of a device's stored state from online to offline is mailed and logged: the
// login's notices of a device already offline, a rebuild of the device list and a repeated
// notice are not; one real disconnect gives one mail and one log record.
TEST_F(OfflineAtLoginE2eTest, OnlyARealDisconnectIsMailedAndLogged) {
    writeApp(QStringLiteral("Config.ini"), QByteArray("[LocalSet_Info]\nOfflineEmail=true\n"));
    const size_t connects = m_platform->Dms().Log().Count(CYQOP_cuConnectToDMS);
    CClient* client = CClient::instance();
    client->windowFiles()->setClock([this] { return m_clockTime; });
    QueuedMailSpy queued(client->localSettings()->emailPro);
    QSignalSpy logs(client, &CClient::sysLog);
    QSignalSpy changed(client, &CClient::deviceStatusChanged);
    client->init();
    ASSERT_EQ(client->login(QStringLiteral("127.0.0.1"), QString::number(m_platform->Cms().Port()),
                            QStringLiteral("admin"), QStringLiteral("admin")),
              0);
    client->updateDeviceInfo();
    const auto vanNotices = [&] {
        int n = 0;
        for (const QVariantList& args : changed) {
            n += args.at(0).toString() == QLatin1String("van-1") && args.at(1).toInt() == 0;
        }
        return n;
    };
    ASSERT_TRUE(QtWaitUntil([&] {
        return m_platform->Dms().Log().Count(CYQOP_cuConnectToDMS) > connects &&
               vanNotices() >= 1 && getDeviceStatus("car-1") == 1 && getDeviceStatus("ipc-1") == 1;
    }));
    EXPECT_EQ(getDeviceStatus("van-1"), 0);
    client->updateDeviceInfo();  // a device-list change rebuilds the trees
    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("van-1", 0), 1);
    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("car-1", 0), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return getDeviceStatus("car-1") == 0; }));

    const QList<QueuedMail> mails = queued.mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails.at(0).pieces.value(3), QStringLiteral("Device ID: car-1\r\n"));
    QStringList offlineLogs;
    for (const QVariantList& args : logs) {
        if (args.at(1).toString().endsWith(QLatin1String(" is offline."))) {
            offlineLogs << args.at(1).toString();
        }
    }
    EXPECT_EQ(offlineLogs, QStringList{QStringLiteral("Device car is offline.")});
}

// A vehicle that goes offline while the CMS link is down: the re-login's status answer reaches
// the SDK before the GUI thread runs the rebuild, whose notice is still queued behind it. The
// rebuild leaves the change to that notice: one mail, one log line (and none for a vehicle
// whose state the SDK did not know yet at the rebuild).
TEST_F(ClientE2eTest, OfflineWhileTheLinkIsDownIsMailedAndLoggedOnce) {
    writeApp(QStringLiteral("Config.ini"), QByteArray("[LocalSet_Info]\nOfflineEmail=true\n"));
    CClient* client = loggedIn();
    QueuedMailSpy queued(client->localSettings()->emailPro);
    QSignalSpy logs(client, &CClient::sysLog);
    QSignalSpy changed(client, &CClient::deviceStatusChanged);
    QSignalSpy status(client, &CClient::cmsServerStatus);
    // The login's status notices may still be queued behind loggedIn(); they all come before the
    // loss, the re-login's answers after it.
    int heardBeforeLoss = -1;
    QObject scope;
    QObject::connect(client, &CClient::cmsServerStatus, &scope, [&](int link) {
        if (link == 0 && heardBeforeLoss < 0) {
            heardBeforeLoss = changed.count();
        }
    });
    m_platform->Cms().SetDeviceStatus("car-1", 0);
    m_platform->Cms().DropConnections();
    // The GUI thread sleeps through the loss, the re-login and the status answer.
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return client->getDeviceStatus("car-1") == 0; }));
    ASSERT_TRUE(QtWaitUntil([&] { return status.count() == 2; }));
    ASSERT_EQ(status.at(1).at(0).toInt(), 1);
    // The re-login's status answers, queued behind the rebuild, one for every device.
    ASSERT_TRUE(QtWaitUntil([&] {
        QSet<QString> answered;
        for (int i = qMax(heardBeforeLoss, 0); i < changed.count(); ++i) {
            answered << changed.at(i).at(0).toString();
        }
        return answered == QSet<QString>{"car-1", "ipc-1", "van-1"};
    }));
    QStringList offlineLogs;
    for (const QVariantList& args : logs) {
        if (args.at(1).toString().endsWith(QLatin1String(" is offline."))) {
            offlineLogs << args.at(1).toString();
        }
    }
    EXPECT_EQ(offlineLogs, QStringList{QStringLiteral("Device car is offline.")});
    const QList<QueuedMail> mails = queued.mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails.at(0).pieces.value(3), QStringLiteral("Device ID: car-1\r\n"));
    EXPECT_EQ(getDeviceStatus("car-1"), 0);
    EXPECT_EQ(liveIconKey(findDevice("car-1")),
              client->deviceManager()->icon(nodetype::Device, 0).cacheKey());
}

// The offline lines of the system log.
QStringList offlineLines(const QSignalSpy& logs) {
    QStringList lines;
    for (const QVariantList& args : logs) {
        if (args.at(1).toString().endsWith(QLatin1String(" is offline."))) {
            lines << args.at(1).toString();
        }
    }
    return lines;
}

// The devices a status notice named from the notice `from` on.
QSet<QString> noticedFrom(const QSignalSpy& changed, int from) {
    QSet<QString> ids;
    for (int i = qMax(from, 0); i < changed.count(); ++i) {
        ids << changed.at(i).at(0).toString();
    }
    return ids;
}

// The re-login's status queries refused by the CMS (every recorder stays online): no device is
// told offline, logged or mailed; the states stay as they were until an answer tells them. A
// second re-login, answered, tells every device once more and changes nothing either.
TEST_F(ClientE2eTest, RefusedStatusQueriesAfterAReloginReportNoDeviceOffline) {
    writeApp(QStringLiteral("Config.ini"), QByteArray("[LocalSet_Info]\nOfflineEmail=true\n"));
    CClient* client = loggedIn();
    QueuedMailSpy queued(client->localSettings()->emailPro);
    QSignalSpy logs(client, &CClient::sysLog);
    QSignalSpy changed(client, &CClient::deviceStatusChanged);
    QSignalSpy status(client, &CClient::cmsServerStatus);
    int heardAfterSecond = -1;
    QObject scope;
    QObject::connect(client, &CClient::cmsServerStatus, &scope, [&](int) {
        if (status.count() == 4) {
            heardAfterSecond = changed.count();
        }
    });
    const size_t queries = m_platform->Cms().Log().Count(CYQOP_cuGetDeviceStatus);
    m_platform->Cms().RefuseNext(CYQOP_cuGetDeviceStatus, 500, 3);
    m_platform->Cms().DropConnections();
    ASSERT_TRUE(QtWaitUntil([&] {
        return status.count() == 2 &&
               m_platform->Cms().Log().Count(CYQOP_cuGetDeviceStatus) >= queries + 3;
    }));
    // The refused answers come on the first link, before its end and the second re-login.
    m_platform->Cms().DropConnections();
    ASSERT_TRUE(QtWaitUntil([&] {
        return status.count() == 4 &&
               noticedFrom(changed, heardAfterSecond) == QSet<QString>{"car-1", "ipc-1", "van-1"};
    }));
    for (const QVariantList& args : changed) {
        EXPECT_EQ(args.at(1).toInt(), 1) << args.at(0).toString().toStdString();
    }
    EXPECT_EQ(offlineLines(logs), QStringList());
    EXPECT_TRUE(queued.mails().isEmpty());
    for (const char* id : {"car-1", "ipc-1", "van-1"}) {
        EXPECT_EQ(findDevice(id)->state, 1) << id;
    }
}

// car-1 is listed under both departments.
class TwoDepartmentsE2eTest : public ClientE2eTest {
protected:
    std::string organisationText() const override {
        const std::string car =
            orgtext::device("car-1", "car", 2, cliente2e::kRights, {{1, "front"}, {2, "rear"}});
        return orgtext::organization(
            orgtext::department(
                1, "North",
                car + orgtext::device("ipc-1", "ipc", 1, "9001:1$9002:1", {{1, "lens"}})) +
            orgtext::department(2, "South",
                                car + orgtext::device("van-1", "van", 2, cliente2e::kRights,
                                                      {{1, "x"}, {2, "y"}})));
    }
};

// A re-login whose status answers come after the trees were rebuilt (the SDK keeps the states):
// both nodes of the device listed twice keep their state through the rebuild and follow the
// answers; neither shows offline.
TEST_F(TwoDepartmentsE2eTest, BothNodesOfADeviceStayOnlineAfterARelogin) {
    CClient* client = loggedIn();
    const auto carIn = [](int department) {
        return findDepartment(department)->children.value(QStringLiteral("car-1"))->toDevice();
    };
    ASSERT_NE(carIn(1), carIn(2));
    ASSERT_TRUE(QtWaitUntil([&] { return carIn(1)->state == 1 && carIn(2)->state == 1; }));
    QSignalSpy status(client, &CClient::cmsServerStatus);
    QSignalSpy changed(client, &CClient::deviceStatusChanged);
    int heardAfterReturn = -1;
    QObject scope;
    QObject::connect(client, &CClient::cmsServerStatus, &scope, [&](int link) {
        if (link != 0) {
            heardAfterReturn = changed.count();
        }
    });
    m_platform->Cms().DelayAnswers(CYQOP_cuGetDeviceStatus, CSimServer::kHoldForever, -1);
    m_platform->Cms().DropConnections();
    ASSERT_TRUE(QtWaitUntil([&] { return status.count() == 2; }));
    EXPECT_EQ(carIn(1)->state, 1);
    EXPECT_EQ(carIn(2)->state, 1);
    m_platform->Cms().ReleaseAnswers(CYQOP_cuGetDeviceStatus);
    ASSERT_TRUE(QtWaitUntil([&] {
        return noticedFrom(changed, heardAfterReturn) == QSet<QString>{"car-1", "ipc-1", "van-1"};
    }));
    for (int department : {1, 2}) {
        EXPECT_EQ(carIn(department)->state, 1) << department;
        EXPECT_EQ(liveIconKey(carIn(department)),
                  client->deviceManager()->icon(nodetype::Device, 1).cacheKey())
            << department;
    }
}

// An alarm push reaches alarmEmited with its fields, on the GUI thread.
TEST_F(ClientE2eTest, AlarmPushReachesAlarmEmited) {
    CClient* client = loggedIn();
    QSignalSpy alarms(client, &CClient::alarmEmited);
    ASSERT_EQ(m_platform->Dms().PushAlarm("car-1", 1, P_CLIENT_ALARM_VIDEO_LOST, 1), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return alarms.count() == 1; }));
    const QList<QVariant> args = alarms.at(0);
    EXPECT_EQ(args.at(0).value<int>(), P_CLIENT_ALARM_VIDEO_LOST);
    EXPECT_EQ(args.at(1).toString(), QStringLiteral("car-1"));
    EXPECT_EQ(args.at(2).toInt(), 1);
    EXPECT_EQ(args.at(3).toInt(), 1);
    EXPECT_EQ(args.at(4).toInt(), 0);
}

// A dropped CMS link: cmsServerStatus(0); the re-login: the trees rebuilt and
// cmsServerStatus(1), each with a system log. No channel was open at the loss: no layout is
// saved over the one kept, and the return reopens none. No device changed meanwhile: the
// rebuild (which reads the states the SDK kept over the re-login) and the status answers that
// follow it log no device and mail nothing.
TEST_F(ClientE2eTest, CmsDropAndReloginReachThePages) {
    writeApp(QStringLiteral("Config.ini"), QByteArray("[LocalSet_Info]\nOfflineEmail=true\n"));
    CClient* client = loggedIn();
    QueuedMailSpy queued(client->localSettings()->emailPro);
    QSignalSpy saved(client, &CClient::savePreview);
    QSignalSpy restored(client, &CClient::restorePreview);
    QSignalSpy status(client, &CClient::cmsServerStatus);
    QSignalSpy logs(client, &CClient::sysLog);
    QSignalSpy changed(client, &CClient::deviceStatusChanged);
    m_platform->Cms().DropConnections();
    ASSERT_TRUE(QtWaitUntil([&] { return status.count() == 2; }));
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(restored.count(), 0);
    EXPECT_EQ(status.at(0).at(0).toInt(), 0);
    EXPECT_EQ(status.at(1).at(0).toInt(), 1);
    // The re-login's status answers, one for every device.
    ASSERT_TRUE(QtWaitUntil([&] {
        QSet<QString> answered;
        for (const QVariantList& args : changed) {
            answered << args.at(0).toString();
        }
        return answered == QSet<QString>{"car-1", "ipc-1", "van-1"};
    }));
    QStringList lines;
    for (const QList<QVariant>& log : logs) {
        lines << log.at(1).toString();
    }
    EXPECT_EQ(lines, (QStringList{"The connection to the server was lost.",
                                  "Logged in to the server again."}));
    EXPECT_TRUE(queued.mails().isEmpty());
    EXPECT_EQ(client->getDeviceModel()->rowCount(), 2);
}

// A locked user: the prompt; OK ends the event loop with 773, Cancel empties the trees.
TEST_F(ClientE2eTest, LockedUserPromptsForARestart) {
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        m_answer = ok ? ModalBoxButton::Ok : ModalBoxButton::Cancel;
        m_boxes.clear();
        CClient* client = loggedIn();
        ASSERT_EQ(client->getDeviceModel()->rowCount(), 2);
        QSignalSpy logs(client, &CClient::sysLog);
        QEventLoop loop;
        int code = -1;
        QTimer::singleShot(0, &loop, [&] {
            ASSERT_EQ(m_platform->Cms().PushFunMessage(2, 0), 1);
            if (!QtWaitUntil([&] { return !m_boxes.isEmpty(); }) || !ok) {
                loop.exit(-2);
            }
        });
        code = loop.exec();
        ASSERT_EQ(m_boxes.size(), 1);
        EXPECT_EQ(m_boxes.at(0).title, QStringLiteral("Prompt"));
        EXPECT_EQ(m_boxes.at(0).text,
                  QStringLiteral("The user has been locked!\nDo you want to restart now?"));
        EXPECT_EQ(m_boxes.at(0).buttons, ModalBoxButton::Ok | ModalBoxButton::Cancel);
        EXPECT_EQ(m_boxes.at(0).defaultButton, ModalBoxButton::Ok);
        if (ok) {
            EXPECT_EQ(code, CClient::kRestartExitCode);
            // Asking the application to exit ends every event loop the thread starts after it,
            // until the application's own loop runs: run once, it leaves the later cases of
            // this process loops that run.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        } else {
            EXPECT_EQ(code, -2);
            for (QAbstractItemModel* model :
                 {client->getDeviceModel(), client->getCheckableDeviceModel(),
                  client->getAlarmDeviceModel()}) {
                EXPECT_EQ(model->rowCount(), 0);
            }
            ASSERT_EQ(logs.count(), 1);
            EXPECT_EQ(logs.at(0).at(1).toString(), QStringLiteral("The user has been locked!"));
        }
        CClient::release();
    }
}

// "Device list changed": the rebuild keeps a playing channel's handles and colours.
TEST_F(ClientE2eTest, DeviceListChangeKeepsPlayingChannels) {
    CClient* client = loggedIn();
    CPlayWndManager* registry = CPlayWndManager::instance();
    const HWND window = reinterpret_cast<HWND>(0x77);
    CPlayWndInfo* info = registry->getWndInfo(window);
    registry->addPlayHandle(100500, QStringLiteral("car-1-1"), info);
    CChannel* channel = findChannel("car-1-1");
    ASSERT_NE(channel, nullptr);
    channel->videoParams().contrast = 20;
    QSignalSpy expanded(client, &CClient::expand);
    ASSERT_EQ(m_platform->Cms().PushFunMessage(1, 0), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return expanded.count() == 1; }));
    EXPECT_EQ(findChannel("car-1-1"), channel);
    EXPECT_EQ(channel->playHandles().value(100500), window);
    EXPECT_EQ(channel->videoParams().contrast, 20);
    EXPECT_EQ(info->videoParams, &channel->videoParams());
    EXPECT_EQ(liveIconKey(channel), client->deviceManager()->icon(nodetype::Channel, 1).cacheKey());
    EXPECT_EQ(client->getDeviceModel()->rowCount(), 2);
}

}  // namespace
