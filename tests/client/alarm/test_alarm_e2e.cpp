// The road of a pushed alarm end to end: the simulated DMS pushes it, the real SDK hands it to the
// controller, the alarm manager logs, sounds and maps it, and the pop-up opens the linked camera
// at its preset; a second alarm waits for the first one's stay.
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>

#include "client/alarm/config/AlarmConfigPanel.h"
#include "client/alarm/config/AlarmDefinedPanel.h"
#include "client/alarm/config/AlarmDefinedUnits.h"
#include "client/alarm/config/AlarmLinkPanel.h"
#include "client/widgets/DeviceTreeView.h"
#include "tests/client/alarm/AlarmConfigTestSupport.h"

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

// What the operator sets on the alarm configuration page drives the alarm handling of the next
// session: video loss armed by day on car-1's second camera, its linked camera changed to
// van-1-1 at preset 7, applied; after a fresh login an alarm the DMS pushes pops up van-1-1 and
// the DMS receives the preset call.
TEST_F(AlarmVideoTest, TheSettingsAppliedOnThePageDriveTheNextSessionsAlarms) {
    using alarmconfigtest::clickRow;
    m_client = loggedIn();
    auto page = std::make_unique<CAlarmConfigPanel>(nullptr);
    page->resize(1000, 700);
    page->show();
    ASSERT_TRUE(sendral::test::WaitExposed(page.get()));
    ASSERT_TRUE(QtWaitUntil([&] { return !page->working(); }));  // the first show's read
    clickRow(page->deviceTree(), QStringLiteral("car-1"));
    CAlarmChnlDefinedUint* row = page->schedulePanel()->row(QStringLiteral("car-1-2"));
    ASSERT_NE(row, nullptr);
    CAlarmDefinedUnit* lost = row->unit(P_CLIENT_ALARM_VIDEO_LOST);
    ASSERT_NE(lost, nullptr);
    ASSERT_EQ(lost->status(), 0);
    QTest::keyClick(lost->comboBox(), Qt::Key_Down);  // "Alarm.DayTime"
    ASSERT_EQ(lost->status(), 1);

    // The editor under the row, on video loss: van-1-2 goes, van-1-1 comes at preset 7.
    // The row may be wider than the panel, which then scrolls: its start is shown, as a person
    // scrolls back to the row's name to click it.
    page->schedulePanel()->ensureWidgetVisible(row);
    page->schedulePanel()->horizontalScrollBar()->setValue(0);
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(30, row->height() / 2));
    CAlarmLinkPanel* editor = page->schedulePanel()->linkPanel();
    ASSERT_TRUE(QtWaitUntil([&] { return editor->isVisible(); }));
    while (editor->kindBox()->currentData().toInt() != P_CLIENT_ALARM_VIDEO_LOST) {
        const int at = editor->kindBox()->currentIndex();
        QTest::keyClick(editor->kindBox(), Qt::Key_Down);
        ASSERT_NE(editor->kindBox()->currentIndex(), at);
    }
    QTableWidget* table = editor->policyTable();
    ASSERT_EQ(table->rowCount(), 1);
    ASSERT_EQ(table->item(0, CAlarmLinkPanel::CameraIdColumn)->text(), "van-1-2");
    qobject_cast<QPushButton*>(table->cellWidget(0, CAlarmLinkPanel::DeleteColumn))->click();
    editor->presetBox()->setFocus();
    QTest::keyClick(editor->presetBox(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor->presetBox(), QStringLiteral("7"));
    clickRow(editor->deviceTree(), QStringLiteral("van-1-1"), true, page->schedulePanel());
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, CAlarmLinkPanel::PresetColumn)->text(), "7");

    QTest::mouseClick(page->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return !page->working(); }));
    ASSERT_FALSE(page->scheduleChanged() || page->linkageChanged());

    // A fresh session: the documents come from the server again.
    page.reset();
    CClient::release();
    openPopup();
    ASSERT_EQ(m_platform->Dms().PushAlarm("car-1", 1, P_CLIENT_ALARM_VIDEO_LOST, 1), 1);
    ASSERT_TRUE(waitAlarmPlaying({"van-1-1"}));
    ASSERT_TRUE(QtWaitUntil([&] { return !presetsSent().isEmpty(); }));
    EXPECT_EQ(presetsSent(), QStringList{"7/1"});
    EXPECT_TRUE(m_dlg->isVisible());
}

}  // namespace
