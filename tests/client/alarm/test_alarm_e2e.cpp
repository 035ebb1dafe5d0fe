// The road of a pushed alarm end to end: the simulated DMS pushes it, the real SDK hands it to the
// controller, the alarm manager logs, sounds and maps it, and the pop-up opens the linked camera
// at its preset; a second alarm waits for the first one's stay.
#include <QSignalSpy>

#include "tests/client/alarm/AlarmVideoFixture.h"
#include "tests/support/SmtpPeerProcess.h"

namespace {

using alarmtest::AlarmVideoTest;
using sendral::test::QtWaitUntil;
using sendral::test::SmtpPeerProcess;

TEST_F(AlarmVideoTest, PushedMotionIsLoggedSoundedMappedAndShown) {
    openPopup();
    QStringList signalsInOrder;
    QObject::connect(m_manager, &CAlarmManager::alarmLog,
                     [&](int id) { signalsInOrder << QStringLiteral("log %1").arg(id); });
    QObject::connect(
        m_manager, &CAlarmManager::emapAlarm, [&](const QString& channel, int type, int state) {
            signalsInOrder << QStringLiteral("map %1 %2 %3").arg(channel).arg(type).arg(state);
        });
    QSignalSpy logs(m_manager, &CAlarmManager::alarmLog);

    ASSERT_EQ(m_platform->Dms().PushAlarm("car-1", 0, P_CLIENT_ALARM_MOTION, 1), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return logs.count() == 1; }));
    const int id = logs.at(0).at(0).toInt();
    const LogInfo* log = CPlayWndManager::instance()->findLogInfo(id);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->kind, 3);
    EXPECT_EQ(log->state, 1);
    EXPECT_EQ(log->released, 0);
    EXPECT_EQ(log->sourceId, QStringLiteral("car-1"));
    EXPECT_EQ(log->text, QStringLiteral("car-1-1"));
    EXPECT_EQ(log->channel, 0);
    EXPECT_EQ(log->time, m_clockTime);
    EXPECT_EQ(signalsInOrder,
              (QStringList{QStringLiteral("log %1").arg(id), QStringLiteral("map car-1-1 3 1")}));
    EXPECT_EQ(m_sounds, QStringList{"/snd/motion.wav"});

    ASSERT_TRUE(waitAlarmPlaying({"van-1-1", ""}));
    ASSERT_TRUE(waitBars(0));
    ASSERT_TRUE(QtWaitUntil([&] { return !presetsSent().isEmpty(); }));
    EXPECT_EQ(presetsSent(), QStringList{"3/1"});
    EXPECT_TRUE(m_dlg->isVisible());

    // The second alarm waits while the first one's video stays.
    ASSERT_EQ(m_platform->Dms().PushAlarm("car-1", 1, P_CLIENT_ALARM_MOTION, 1), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return logs.count() == 2; }));
    EXPECT_EQ(waiting(), QStringList{"car-1-2/3"});
    EXPECT_EQ(alarmPlaying(2), (QStringList{"van-1-1", ""}));

    const int teardowns = rtspCount("TEARDOWN");
    m_clockTime = m_clockTime.addSecs(11);
    ASSERT_TRUE(waitAlarmPlaying({"", "van-1-2"}));
    EXPECT_TRUE(QtWaitUntil([&] { return rtspCount("TEARDOWN") > teardowns; }));
    EXPECT_TRUE(waitBars(1));
    EXPECT_TRUE(waiting().isEmpty());
    EXPECT_EQ(presetsSent(), QStringList{"3/1"});
}

// With both mails on and no language file, an armed alarm and a device going offline each reach
// the operator's SMTP server over TLS, under their UI text keys and naming the device.
TEST_F(AlarmVideoTest, ArmedAlarmAndOfflineDeviceAreMailed) {
    SmtpPeerProcess::Options options;
    options.mode = SmtpPeerProcess::Mode::ImplicitTls;
    SmtpPeerProcess peer(options);
    writeApp(
        QStringLiteral("Config.ini"),
        QStringLiteral("[skin]\nLanguage=None\n[LocalSet_Info]\nAlarmVideo=true\n"
                       "AlarmEmail=true\nOfflineEmail=true\nSSL=true\n"
                       "EmailServerIP=localhost\nEmailServerPort=%1\n"
                       "LocalEmailAddr=%2\nLocalEmailPwd=%3\nRecvEmailAddr=duty@example.test\n")
            .arg(peer.port())
            .arg(QString::fromStdString(options.user), QString::fromStdString(options.password))
            .toUtf8());
    CInitLanguage::release();
    CInitLanguage::instance()->init(m_appDir, resourceDir());
    openPopup();

    ASSERT_EQ(m_platform->Dms().PushAlarm("car-1", 0, P_CLIENT_ALARM_MOTION, 1), 1);
    // The alarm reaches the manager through the GUI thread's event loop: wait with it running.
    ASSERT_TRUE(QtWaitUntil([&] { return peer.messages().size() == 1; }));
    ASSERT_TRUE(QtWaitUntil([] { return getDeviceStatus("van-1") == 1; }));
    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("van-1", 0), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return peer.messages().size() == 2; }));

    struct Expected {
        const char* subject;
        const char* deviceLine;
    };
    const Expected expected[] = {{"Alarm.motion detect", "Device ID: car-1\r\n"},
                                 {"Alarm.Device disconnect", "Device ID: van-1\r\n"}};
    const auto messages = peer.messages();
    for (size_t i = 0; i < 2; ++i) {
        const auto parts = sendral::test::SplitMessage(messages[i].content);
        EXPECT_EQ(parts.header("Subject"), expected[i].subject);
        EXPECT_NE(parts.body.find(expected[i].deviceLine), std::string::npos) << parts.body;
        EXPECT_EQ(messages[i].recipients, std::vector<std::string>{"duty@example.test"});
    }
}

}  // namespace
