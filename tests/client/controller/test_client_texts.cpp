// The controller's small text helpers and its status dispatch, without a server: record types,
// SDK times, alarm mails, and the order in which status messages reach the pages.
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <string>
#include <thread>
#include <vector>

#include "client/controller/CallbackQueue.h"
#include "client/controller/Client.h"
#include "client/controller/ClientLog.h"
#include "client/controller/ClientPrivate.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/playback/PlaybackProgress.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/controller/windows/WindowFiles.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/Notice.h"
#include "client/services/alarm/EmailPro.h"
#include "client/services/map/GPSRMCParse.h"
#include "common/xml/OrganizationTree.h"
#include "tests/client/controller/ControllerFixture.h"
#include "tests/client/controller/OrgTextTestSupport.h"
#include "tests/client/services/alarm/QueuedMailSpy.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using orgtext::department;
using orgtext::device;
using orgtext::organization;

class ClientTextsTest : public ControllerFixture {
protected:
    void TearDown() override {
        CClient::release();
        ControllerFixture::TearDown();
    }
};

TEST_F(ClientTextsTest, RecordTypesAndTimes) {
    struct Row {
        int type;
        int mode;
        const char* text;
    };
    const Row rows[] = {
        {35, 2, "General record"}, {35, 0, "Record"},        {31, 2, "Alarm record"},
        {24, 2, "Manual picture"}, {3, 0, "General record"}, {99, 2, "Record"},
        {0, 1, "Record"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CClient::recordTypeText(row.type, row.mode), QString::fromUtf8(row.text))
            << row.type << " mode " << row.mode;
    }
    EXPECT_EQ(CClient::recordTypeIndex(36), 4);
    EXPECT_EQ(CClient::recordTypeIndex(15), 0);
    P_Client_TIME time{2026, 3, 9, 7, 5, 4};
    EXPECT_EQ(CClient::instance()->formatSdkTime(time), QStringLiteral("2026/03/09 07:05:04"));
}

// A failed mail's notice is the text of its step's code, in either language; a code without a
// text shows no notice at all, not an empty one.
TEST_F(ClientTextsTest, MailFailureNoticesByCode) {
    struct Row {
        int code;
        const char* english;  // null: no notice
        const char* chinese;
    };
    const char* const account = "The mail was not sent. Check the user name and password.";
    const char* const accountZh = "发送邮件失败，请检查用户名和密码！";
    const Row rows[] = {
        {1, "Cannot connect to the mail server. Check its address and port.",
         "连接邮件服务器失败，请检查服务器地址和端口！"},
        {2, "The mail server gave an unexpected reply.", "邮件服务器响应错误！"},
        {3, "The mail server refused to log in.", "邮件服务器登录认证失败！"},
        {4, account, accountZh},
        {5, account, accountZh},
        {6, account, accountZh},
        {7, "The mail was not sent. Check the receiver address.",
         "发送邮件失败，请检查接收邮箱地址！"},
        {8, "The mail was not sent: the server refused it.", "发送邮件失败，未知错误！"},
        {9, "The mail server refused the message.", "发送邮件内容失败，未知错误！"},
        {10, "Leaving the mail server failed.", "退出邮件服务器失败！"},
        {0, nullptr, nullptr},
        {11, nullptr, nullptr},
        {-1, nullptr, nullptr},
    };
    QStringList shown;
    const NoticePresenter previous =
        setNoticePresenter([&shown](const QString& text) { shown << text; });
    for (const char* language : {"English", "Chinese"}) {
        writeApp(QStringLiteral("Config.ini"), QByteArray("[skin]\nLanguage=") + language + "\n");
        CInitLanguage::release();
        CInitLanguage::instance()->init(m_appDir, resourceDir());
        for (const Row& row : rows) {
            shown.clear();
            CClient::instance()->onEmailCfgErr(row.code, QStringLiteral("smtp.example.test"), 25,
                                               QStringLiteral("alarm@example.test"),
                                               QStringLiteral("s3cret-pw"),
                                               QStringLiteral("duty@example.test"));
            const char* text = QByteArray(language) == "English" ? row.english : row.chinese;
            EXPECT_EQ(shown, text ? QStringList{QString::fromUtf8(text)} : QStringList{})
                << language << " code " << row.code;
        }
    }
    setNoticePresenter(previous);
}

// An alarm mail: the golden pieces; none for an unknown channel or with the flag off.
TEST_F(ClientTextsTest, AlarmMailPieces) {
    writeApp(QStringLiteral("Config.ini"), "[LocalSet_Info]\nAlarmEmail=true\n");
    CClient* client = CClient::instance();
    client->windowFiles()->setClock([] { return QDateTime(QDate(2026, 1, 2), QTime(13, 14, 15)); });
    QueuedMailSpy queued(client->localSettings()->emailPro);
    CYQOrganization org;
    const std::string text = organization(
        department(1, "North", device("a1", "car", 2, "9001:1,2", {{1, "front"}, {2, "rear"}})));
    ASSERT_EQ(org.Parse(text.c_str()), 0);
    client->deviceManager()->build(&org);
    CDevice* car = findDevice("a1");
    ASSERT_NE(car, nullptr);
    client->sendAlarmEmail(QStringLiteral("Motion"), car, QStringLiteral("a1-9"));
    client->sendAlarmEmail(QStringLiteral("Motion"), nullptr, QStringLiteral("a1-2"));
    client->sendAlarmEmail(QStringLiteral("Motion"), car, QStringLiteral("a1-2"));
    const QList<QueuedMail> mails = queued.mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails.at(0).subject, QStringLiteral("Motion"));
    EXPECT_EQ(
        mails.at(0).pieces,
        (QStringList{"Device type:", " Bus\r\n", "Device IP: 10.0.0.7\r\n", "Device ID: a1\r\n",
                     "Device name: car\r\n", "Channel number: 2\r\n", "Channel ID: a1-2\r\n",
                     "Time: 2026-01-02 13:14:15\r\n", "Type: ", "Motion"}));
    client->localSettings()->alarmEmail = false;
    client->sendAlarmEmail(QStringLiteral("Motion"), car, QStringLiteral("a1-2"));
    EXPECT_EQ(queued.mails().size(), 1);

    // The device type names: the third of exactly three parts, a one-word type as it stands
    // (a recorder of type "dvr"), else "Unknown".
    struct TypeRow {
        const char* type;
        const char* shown;
    };
    for (const TypeRow& row : {TypeRow{"device.type.AutoRegister", " Auto-registered device\r\n"},
                               TypeRow{"dvr", " dvr\r\n"}, TypeRow{"a.b.c.d", " Unknown\r\n"},
                               TypeRow{"", " Unknown\r\n"}}) {
        qstrncpy(car->typeText, row.type, sizeof car->typeText);
        client->localSettings()->offlineEmail = true;
        client->sendOfflineEmail(QStringLiteral("gone"), car);
        EXPECT_EQ(queued.mails().last().pieces.at(1), QString::fromUtf8(row.shown)) << row.type;
    }
}

// The callbacks post to the GUI thread; message 8 with parameter 1 reaches videoClosed with an
// empty channel and the window before the private signal; 8 with -1 fails; 12 with a negative
// parameter emits nothing; a null user word is ignored.
TEST_F(ClientTextsTest, StatusMessagesReachThePagesInOrder) {
    CClient* client = CClient::instance();
    CClientPrivate* d = client->findChild<CClientPrivate*>();
    ASSERT_NE(d, nullptr);
    QStringList order;
    QObject::connect(client, &CClient::videoClosed, [&](QString id, HWND window) {
        order << QStringLiteral("public %1 %2").arg(id).arg(reinterpret_cast<quintptr>(window));
    });
    QObject::connect(d, &CClientPrivate::videoClosed,
                     [&](int handle) { order << QStringLiteral("private %1").arg(handle); });
    QObject::connect(d, &CClientPrivate::videoFailed,
                     [&](int handle) { order << QStringLiteral("failed %1").arg(handle); });
    QObject::connect(d, &CClientPrivate::updatePrePoint,
                     [&](QString id) { order << QStringLiteral("preset ") + id; });
    const char channel[] = "a1-2";
    CClientPrivate::statusCallBack(P_CLIENT_STATUS_LIVE, 1, nullptr, 0, 100222,
                                   reinterpret_cast<void*>(0x42), d);
    CClientPrivate::statusCallBack(P_CLIENT_STATUS_LIVE, -1, nullptr, 0, 100223, nullptr, d);
    CClientPrivate::statusCallBack(P_CLIENT_STATUS_PRESET, -410, nullptr, 0, 0, channel, d);
    CClientPrivate::statusCallBack(P_CLIENT_STATUS_PRESET, 2, nullptr, 0, 0, channel, d);
    CClientPrivate::statusCallBack(P_CLIENT_STATUS_PRESET, 2, nullptr, 0, 0, channel, nullptr);
    EXPECT_TRUE(order.isEmpty()) << "nothing runs on the calling thread";
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return order.size() >= 5; }));
    // A failed video also reaches the pages as a closed one (no channel, no window).
    EXPECT_EQ(order, (QStringList{"public  66", "private 100222", "public  0", "failed 100223",
                                  "preset a1-2"}));
}

// The upload callback reads at most the length it is given: the device's fix comes from the text
// within it, and what follows it unterminated (an info piece) is not read.
TEST_F(ClientTextsTest, UploadDataIsReadWithinItsLength) {
    CClient* client = CClient::instance();
    CClientPrivate* d = client->findChild<CClientPrivate*>();
    CYQOrganization org;
    ASSERT_EQ(org.Parse(organization(department(1, "North",
                                                device("a1", "car", 1, "9001:1", {{1, "front"}})))
                            .c_str()),
              0);
    client->deviceManager()->build(&org);
    QList<double> latitudes;
    QObject::connect(client, &CClient::setGPS, client, [&](QString id, void* fix) {
        EXPECT_EQ(id, QStringLiteral("a1"));
        latitudes << static_cast<const GpsPosition*>(fix)->latitude;
    });
    const std::string fix = "GPS:$GPRMC,081836,A,3751.65,N,14507.36,E,0,0,130924;";
    const std::string beyond = "INFO:beyond;";
    std::vector<char> data(fix.begin(), fix.end());
    data.insert(data.end(), beyond.begin(), beyond.end());  // no terminator
    CClientPrivate::uploadDataCallBack("a1", 0, data.data(), static_cast<int>(fix.size()), d);
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return latitudes.size() == 1; }));
    EXPECT_NEAR(latitudes.at(0), 37.860833, 1e-6);
    EXPECT_STREQ(findDevice("a1")->gpsInfo, "");
}

// The queue keeps a device's last upload text of a tick and every work in order, in the order
// given: a text before an alarm is taken before it, a text after it after it.
TEST(CallbackQueue, LastTextOfADeviceAndEveryWorkInOrder) {
    struct Row {
        const char* name;
        // Puts, in order: "a1" a text of device a (its value 1), "!x" work in order named x.
        std::vector<std::string> puts;
        std::vector<std::string> taken;
    };
    const Row rows[] = {
        {"the last text of each device", {"a1", "b1", "a2", "a3"}, {"a3", "b1"}},
        {"no text crosses an alarm",
         {"a1", "b1", "!alarm", "a2", "a3", "b2"},
         {"a1", "b1", "!alarm", "a3", "b2"}},
        {"work in order is never replaced",
         {"!x", "!x", "a1", "!y", "a2"},
         {"!x", "!x", "a1", "!y", "a2"}},
    };
    for (const Row& row : rows) {
        CCallbackQueue queue;
        std::vector<std::string> taken;
        for (const std::string& put : row.puts) {
            const auto work = [&taken, put] { taken.push_back(put); };
            if (put[0] == '!') {
                queue.putInOrder(work);
            } else {
                queue.putLatest(QByteArray(put.c_str(), 1), work);
            }
        }
        while (const CCallbackQueue::Work work = queue.takeFirst()) {
            work();
        }
        EXPECT_EQ(taken, row.taken) << row.name;
    }
}

// A text put after its device's earlier one was taken is a new one, not lost; a thread asks for
// one turn and one tick until they begin.
TEST(CallbackQueue, TakenTextsAndWakes) {
    CCallbackQueue queue;
    std::vector<int> taken;
    EXPECT_EQ(queue.putLatest("a", [&] { taken.push_back(1); }), CCallbackQueue::Wake::Tick);
    EXPECT_EQ(queue.putLatest("b", [&] { taken.push_back(2); }), CCallbackQueue::Wake::None);
    queue.takeFirst()();
    EXPECT_EQ(queue.putLatest("a", [&] { taken.push_back(3); }), CCallbackQueue::Wake::None);
    EXPECT_EQ(queue.putInOrder([&] { taken.push_back(4); }), CCallbackQueue::Wake::Now);
    EXPECT_EQ(queue.putInOrder([&] { taken.push_back(5); }), CCallbackQueue::Wake::None);
    queue.beginTurn();
    queue.endTick();
    EXPECT_EQ(queue.putInOrder([&] { taken.push_back(6); }), CCallbackQueue::Wake::Now);
    EXPECT_EQ(queue.putLatest("b", [&] { taken.push_back(7); }), CCallbackQueue::Wake::Tick);
    while (const CCallbackQueue::Work work = queue.takeFirst()) {
        work();
    }
    EXPECT_EQ(taken, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

// Through the controller: the texts of a fleet's tick reach the pages as the last position of
// each device, every alarm in its place among them; a tick that ends after the controller went
// reaches nothing.
TEST_F(ClientTextsTest, UploadTextsOfATickAndAlarmsInOrder) {
    CClient* client = CClient::instance();
    CClientPrivate* d = client->findChild<CClientPrivate*>();
    CYQOrganization org;
    ASSERT_EQ(org.Parse(organization(department(1, "North",
                                                device("a1", "car", 1, "9001:1", {}) +
                                                    device("a2", "van", 1, "9001:2", {})))
                            .c_str()),
              0);
    client->deviceManager()->build(&org);
    // A long tick: every text below is put before it ends.
    d->setUploadTick(60000);
    QStringList order;
    QObject::connect(client, &CClient::setGPS, client, [&](QString id, void* fix) {
        order << QStringLiteral("%1 %2").arg(id).arg(static_cast<const GpsPosition*>(fix)->latitude,
                                                     0, 'f', 0);
    });
    QObject::connect(client, &CClient::alarmEmited, client,
                     [&](int type, QString id, int, int, int) {
                         order << QStringLiteral("alarm %1 %2").arg(type).arg(id);
                     });
    const auto upload = [d](const char* id, int degrees) {
        const std::string text =
            "GPS:$GPRMC,081836,A," + std::to_string(degrees) + "00.00,N,14507.36,E,0,0,130924;";
        CClientPrivate::uploadDataCallBack(id, 0, text.c_str(), int(text.size()), d);
    };
    std::thread sdkThread([&] {
        upload("a1", 10);
        upload("a2", 20);
        upload("a1", 11);
        CClientPrivate::alarmCallBack(7, "a1", 0, 0, 0, d);
        upload("a1", 12);
        upload("a2", 21);
        upload("a1", 13);
        CClientPrivate::alarmCallBack(8, "a2", 0, 0, 0, d);
    });
    sdkThread.join();
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return order.size() >= 6; }));
    EXPECT_EQ(order, (QStringList{"a1 11", "a2 20", "alarm 7 a1", "a1 13", "a2 21", "alarm 8 a2"}));
    // A text held for a tick that ends after the controller: nothing runs, nothing is read.
    d->setUploadTick(1);
    upload("a1", 14);
    order.clear();
    CClient::release();
    // A timer due after the tick's fires after it would have.
    bool later = false;
    QTimer::singleShot(20, [&] { later = true; });
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return later; }));
    EXPECT_TRUE(order.isEmpty()) << order.join(QStringLiteral(", ")).toStdString();
}

}  // namespace

namespace {

TEST_F(ClientTextsTest, OneControllerUntilReleased) {
    CClient* first = CClient::instance();
    EXPECT_EQ(CClient::instance(), first);
    EXPECT_FALSE(CClient::isRunning());
    CClient::release();
    CClient* second = CClient::instance();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->deviceManager(), nullptr);
    EXPECT_EQ(second->getPresetModel()->rowCount(), 254);
    EXPECT_EQ(second->getPresetModel()->item(253)->text(), QStringLiteral("254"));
}

// A failed snapshot (a negative code, or 0: no picture written) opens the warning box; a
// finished one (1: written) asks for the picture; a playback
// that started reports its window (none registered: null); a playback failure its code; the
// progress of a play that the registry does not hold leads to nothing.
TEST_F(ClientTextsTest, SnapshotAndPlaybackResults) {
    CClient* client = CClient::instance();
    CClientPrivate* d = client->findChild<CClientPrivate*>();
    QSignalSpy finished(d, &CClientPrivate::captureFinished);
    QSignalSpy played(client, &CClient::playbackPlayed);
    QSignalSpy failed(d, &CClientPrivate::playBackFiled);
    QSignalSpy progress(d, &CClientPrivate::process);
    const char file[] = "/tmp/shot.bmp";
    // Progress calls from an SDK thread; they are handled before the messages queued after them.
    std::thread sdkThread([d] {
        CClientPrivate::playbackCallBack(300702, 40, d);
        CClientPrivate::playbackCallBack(300703, -5, d);
        CClientPrivate::playbackCallBack(300704, 100, nullptr);
    });
    sdkThread.join();
    CClientPrivate::statusCallBack(P_CLIENT_STATUS_SNAPSHOT_EMAP, 0, nullptr, 0, -1, file, d);
    CClientPrivate::statusCallBack(P_CLIENT_STATUS_SNAPSHOT_EMAP, 0, nullptr, 0, 0, file, d);
    CClientPrivate::statusCallBack(P_CLIENT_STATUS_SNAPSHOT_EMAP, 0, nullptr, 0, 1, file, d);
    CClientPrivate::statusCallBack(P_CLIENT_STATUS_PLAYBACK, 0, nullptr, 0, 300700, nullptr, d);
    CClientPrivate::statusCallBack(P_CLIENT_STATUS_PLAYBACK, -219, nullptr, 0, 300701, nullptr, d);
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return failed.count() == 1; }));
    EXPECT_EQ(progress.count(), 0);
    ASSERT_EQ(m_boxes.size(), 2);
    for (const ModalBoxRequest& box : m_boxes) {
        EXPECT_EQ(box.kind, ModalBoxKind::Warning);
        EXPECT_EQ(box.text, QStringLiteral("The snapshot could not be taken!"));
    }
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toString(), QStringLiteral("/tmp/shot.bmp"));
    ASSERT_EQ(played.count(), 1);
    EXPECT_EQ(played.at(0).at(0).value<HWND>(), nullptr);
    EXPECT_EQ(failed.at(0).at(0).toInt(), 300701);
    EXPECT_EQ(failed.at(0).at(1).toInt(), -219);
}

// Progress from an SDK thread for handles the registry holds: a playback's end passes code 0 and
// its failure its own code; a download's progress leads to nothing while the queue has no item.
TEST_F(ClientTextsTest, PlaybackProgressOfRegisteredPlays) {
    CClient* client = CClient::instance();
    CClientPrivate* d = client->findChild<CClientPrivate*>();
    CPlayWndManager* registry = CPlayWndManager::instance();
    registry->addPlaybackHandle(300710, QStringLiteral("a1-1"),
                                registry->getPlaybackWndInfo(reinterpret_cast<HWND>(0x71)));
    auto* download = new PlaybackFileList;
    download->state = 3;
    registry->addDownloadHandle(300711, QStringLiteral("a1-2"), download);
    QSignalSpy failed(d, &CClientPrivate::playBackFiled);
    QSignalSpy progress(d, &CClientPrivate::process);
    std::thread sdkThread([d] {
        CClientPrivate::playbackCallBack(300710, -7, d);
        CClientPrivate::playbackCallBack(300711, 50, d);
        CClientPrivate::playbackCallBack(300710, 0, d);
    });
    sdkThread.join();
    // Queued after the progress calls: once it is handled, they all were.
    CClientPrivate::statusCallBack(P_CLIENT_STATUS_PLAYBACK, -219, nullptr, 0, 300799, nullptr, d);
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return failed.count() == 3; }));
    EXPECT_EQ(progress.count(), 0);
    QList<QPair<int, int>> got;
    for (const QList<QVariant>& call : failed) {
        got << qMakePair(call.at(0).toInt(), call.at(1).toInt());
    }
    EXPECT_EQ(got, (QList<QPair<int, int>>{{300710, -7}, {300710, 0}, {300799, -219}}));
}

// A channel that a rebuild sweeps while a window plays it leaves no pointer in the window's
// record; a kept channel's window still points at its parameters; the session still ends.
TEST_F(ClientTextsTest, SweptChannelLeavesNoPointerInItsWindow) {
    CClient* client = CClient::instance();
    const std::string kept = device("a1", "car", 2, "9001:1,2", {{1, "front"}, {2, "rear"}});
    const std::string gone = device("b1", "van", 2, "9001:1,2", {{1, "front"}, {2, "rear"}});
    CYQOrganization both;
    ASSERT_EQ(both.Parse(organization(department(1, "North", kept + gone)).c_str()), 0);
    client->deviceManager()->build(&both);
    CPlayWndManager* registry = CPlayWndManager::instance();
    CPlayWndInfo* keptWindow = registry->getWndInfo(reinterpret_cast<HWND>(0x61));
    CPlayWndInfo* goneWindow = registry->getWndInfo(reinterpret_cast<HWND>(0x62));
    registry->addPlayHandle(100600, QStringLiteral("a1-1"), keptWindow);
    registry->addPlayHandle(100601, QStringLiteral("b1-2"), goneWindow);
    ASSERT_NE(goneWindow->videoParams, nullptr);

    CYQOrganization one;
    ASSERT_EQ(one.Parse(organization(department(1, "North", kept)).c_str()), 0);
    client->deviceManager()->build(&one);
    EXPECT_EQ(findChannel("b1-2"), nullptr);
    EXPECT_EQ(goneWindow->videoParams, nullptr);
    ASSERT_NE(findChannel("a1-1"), nullptr);
    EXPECT_EQ(keptWindow->videoParams, &findChannel("a1-1")->videoParams());
    EXPECT_EQ(registry->removePlayHandle(100601), 1);
}

// A download removed by its channel takes the channel's link to its record along: the channel
// points at no freed record, and a playback's link is cleared as well.
TEST_F(ClientTextsTest, PlaybackMapRemovedByChannelClearsTheChannelsLink) {
    CClient* client = CClient::instance();
    CYQOrganization organisation;
    ASSERT_EQ(organisation.Parse(organization(department(1, "North",
                                                         device("a1", "car", 2, "9001:1,2",
                                                                {{1, "front"}, {2, "rear"}})))
                                     .c_str()),
              0);
    client->deviceManager()->build(&organisation);
    CPlayWndManager* registry = CPlayWndManager::instance();
    CChannel* downloaded = findChannel("a1-1");
    ASSERT_NE(downloaded, nullptr);
    auto* download = new PlaybackFileList;
    download->state = 3;
    registry->addDownloadHandle(300720, QStringLiteral("a1-1"), download);
    ASSERT_EQ(downloaded->playbackState(), download);
    registry->removePlaybackMap(QStringLiteral("a1-1"));
    EXPECT_EQ(registry->playbackState(300720), nullptr);
    EXPECT_EQ(downloaded->playbackState(), nullptr);
    EXPECT_EQ(downloaded->playbackHandle(), 0);

    CChannel* played = findChannel("a1-2");
    ASSERT_NE(played, nullptr);
    CPlayWndInfo* window = registry->getPlaybackWndInfo(reinterpret_cast<HWND>(0x72));
    registry->addPlaybackHandle(300721, QStringLiteral("a1-2"), window);
    ASSERT_EQ(played->playbackWindow(), reinterpret_cast<HWND>(0x72));
    registry->removePlaybackMap(QStringLiteral("a1-2"));
    EXPECT_EQ(played->playbackState(), nullptr);
    EXPECT_EQ(played->playbackWindow(), nullptr);
}

// Trace lines are appended to ClientLog.txt in the application folder, each after its time of
// day and ending in CR LF.
TEST_F(ClientTextsTest, TraceLinesAreAppendedToClientLog) {
    writeClientLog(QStringLiteral("first"));
    writeClientLog(QStringLiteral("second"));
    const QList<QByteArray> lines = readApp(QStringLiteral("ClientLog.txt")).split('\n');
    ASSERT_EQ(lines.size(), 3) << readApp(QStringLiteral("ClientLog.txt")).toStdString();
    EXPECT_TRUE(lines.at(2).isEmpty());
    const QRegularExpression timed(QStringLiteral("^\\d\\d_\\d\\d_\\d\\d : (\\w+)\r$"));
    QStringList texts;
    for (int i = 0; i < 2; ++i) {
        const QRegularExpressionMatch m = timed.match(QString::fromLocal8Bit(lines.at(i)));
        EXPECT_TRUE(m.hasMatch()) << lines.at(i).toStdString();
        texts << m.captured(1);
    }
    EXPECT_EQ(texts, (QStringList{"first", "second"}));
}

// What a progress call of a playback or download leads to, by the records of its play handle.
TEST(PlaybackProgressRule, RecordsGiveTheSignals) {
    using Record = PlaybackProgressSubject::Record;
    struct Row {
        const char* what;
        Record record;
        bool hasItem;
        bool windowItem;
        int percent;
        bool progress;
        int percentShown;
        bool ended;
        int code;
    };
    const Row rows[] = {
        {"no record", Record::None, true, false, 100, false, 0, false, 0},
        {"no record, failure", Record::None, false, false, -5, false, 0, false, 0},
        {"playback ends a range", Record::Playback, false, false, 0, false, 0, true, 0},
        {"playback at 100 ends", Record::Playback, false, false, 100, false, 0, true, 0},
        {"broken playback passes its code", Record::Playback, false, false, -5, false, 0, true, -5},
        {"list download, 0", Record::Download, true, false, 0, true, 0, false, 0},
        {"list download, 35", Record::Download, true, false, 35, true, 35, false, 0},
        {"list download, 100 ends it", Record::Download, true, false, 100, true, 100, true, 0},
        {"list download, failure shows and ends it", Record::Download, true, false, -1, true, -1,
         true, -1},
        {"picture for a window, failure ends it", Record::Download, true, true, -7, false, 0, true,
         -7},
        {"picture for a window, 50", Record::Download, true, true, 50, false, 0, false, 0},
        {"picture for a window, 100", Record::Download, true, true, 100, false, 0, true, 0},
        {"download without a current item", Record::Download, false, false, 100, false, 0, false,
         0},
    };
    for (const Row& r : rows) {
        PlaybackProgressSubject subject;
        subject.record = r.record;
        subject.hasCurrentItem = r.hasItem;
        subject.windowItem = r.windowItem;
        subject.row = 7;
        const PlaybackProgressNotices n = playbackProgressNotices(subject, r.percent);
        EXPECT_EQ(n.progress, r.progress) << r.what;
        if (r.progress) {
            EXPECT_EQ(n.row, 7) << r.what;
            EXPECT_EQ(n.percent, r.percentShown) << r.what;
        }
        EXPECT_EQ(n.ended, r.ended) << r.what;
        EXPECT_EQ(n.code, r.code) << r.what;
    }
}

}  // namespace
