// The road of a pushed alarm end to end: the simulated DMS pushes it, the real SDK hands it to the
// controller, the alarm manager logs, sounds and maps it, and the pop-up opens the linked camera
// at its preset; a second alarm waits for the first one's stay.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>

#include "client/alarm/config/AlarmConfigPanel.h"
#include "client/alarm/config/AlarmDefinedPanel.h"
#include "client/alarm/config/AlarmDefinedUnits.h"
#include "client/alarm/config/AlarmLinkPanel.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/widgets/DeviceTreeView.h"
#include "common/xml/AlarmGlobal.h"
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

// A platform whose global settings this client cannot read (no Notice part): the page's first
// show says once that its settings will not be stored, and a Refresh says nothing more; the
// first Apply asks whether to replace the server's document and, answered "Replace", keeps the
// server's text in a file that the box names and stores the page's settings; after a restart
// they are read back and drive the alarms: a motion on car-1-1 is logged.
class AlarmUnreadableTest : public AlarmVideoTest {
protected:
    static constexpr char kUnreadableGlobal[] = "<AlarmGlobal sound=\"1\"/>";
    void configureCms(SimCmsConfig& config) override {
        AlarmVideoTest::configureCms(config);
        config.dataBlocks["1-global.xml"] = kUnreadableGlobal;
    }
    QString ui(const char* key) const {
        return CInitLanguage::instance()->getString(QLatin1String(key));
    }
    // The page shown, the first show's read answered; the boxes it showed.
    QStringList openPage() {
        m_boxes.clear();
        m_page = std::make_unique<CAlarmConfigPanel>(nullptr);
        m_page->resize(1000, 700);
        m_page->show();
        EXPECT_TRUE(sendral::test::WaitExposed(m_page.get()));
        waitIdle();
        return boxTexts();
    }
    void waitIdle() {
        EXPECT_TRUE(QtWaitUntil([&] { return !m_page->working(); }));
    }
    QStringList boxTexts() {
        QStringList texts;
        for (const ModalBoxRequest& box : m_boxes) {
            texts << box.text;
        }
        m_boxes.clear();
        return texts;
    }
    // Motion shown, by day from 08:00 to 18:00, as the operator sets it on the page.
    void armMotionByDay() {
        QComboBox* kinds = m_page->alarmTypeBox();
        kinds->setCurrentIndex(kinds->findData(P_CLIENT_ALARM_MOTION));
        if (!m_page->enableBox()->isChecked()) {
            QTest::mouseClick(m_page->enableBox(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(8, m_page->enableBox()->height() / 2));
        }
        m_page->dayStartEdit()->setTime(QTime(8, 0));
        m_page->dayEndEdit()->setTime(QTime(18, 0));
    }
    QString unreadableText() const {
        return ui("Tip.Document unreadable")
            .arg(QStringLiteral("global.xml"), ui("Tip.Document form part").arg(-202));
    }
    QString replaceQuestion() const {
        return ui("Tip.Document replace").arg(QStringLiteral("global.xml"), m_appDir);
    }
    QStringList keptFiles() const {
        return QDir(m_appDir).entryList({QStringLiteral("global.xml.*.replaced")}, QDir::Files);
    }
    std::unique_ptr<CAlarmConfigPanel> m_page;
};

TEST_F(AlarmUnreadableTest, ReplacedOnTheOperatorsWordTheArmingDrivesTheNextSessionsAlarms) {
    openPopup();
    EXPECT_EQ(openPage(), QStringList{unreadableText()});
    QTest::mouseClick(m_page->refreshButton(), Qt::LeftButton);
    waitIdle();
    EXPECT_TRUE(boxTexts().isEmpty()) << "told once";

    armMotionByDay();
    m_answer = ModalBoxButton::Yes;
    QTest::mouseClick(m_page->applyButton(), Qt::LeftButton);
    waitIdle();
    ASSERT_EQ(keptFiles().size(), 1);
    const QString kept = QDir(m_appDir).filePath(keptFiles().first());
    EXPECT_EQ(boxTexts(),
              (QStringList{replaceQuestion(),
                           ui("Tip.Document replaced").arg(QStringLiteral("global.xml"), kept)}));
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), QByteArray(kUnreadableGlobal));
    XMLAlarmGlobalParser stored;
    ASSERT_EQ(stored.Parse(m_platform->Cms().DataBlock("1-global.xml").c_str()), 0);
    EXPECT_EQ(stored.FindNotice(P_CLIENT_ALARM_MOTION)->view, 1);

    // A fresh session: the settings come from the server and an armed motion is logged.
    m_page.reset();
    m_dlg.reset();
    CClient::release();
    openPopup();
    const AlarmPeriod* day = m_client->documents()->alarmGlobal()->GetPeriod(0);
    EXPECT_EQ(std::make_pair(day->beginHour, day->endHour), std::make_pair(8, 18));
    QSignalSpy logs(m_manager, &CAlarmManager::alarmLog);
    ASSERT_EQ(m_platform->Dms().PushAlarm("car-1", 0, P_CLIENT_ALARM_MOTION, 1), 1);
    EXPECT_TRUE(QtWaitUntil([&] { return logs.count() == 1; }));
    EXPECT_TRUE(openPage().isEmpty()) << "the document reads now";
}

// The page closed while the replace it was asked for waits for the server, and opened again: the
// new page shows that it works (Apply and Refresh off, a busy pointer) rather than having its
// first read refused unseen, and reads the documents once the replace has ended.
TEST_F(AlarmUnreadableTest, APageOpenedWhileAReplaceRunsReadsWhenItEnds) {
    openPopup();
    EXPECT_EQ(openPage(), QStringList{unreadableText()});
    armMotionByDay();
    m_answer = ModalBoxButton::Yes;
    const size_t saves = m_platform->Cms().Log().Count(CYQOP_cuSaveData);
    m_platform->Cms().DelayAnswers(CYQOP_cuSaveData, CSimServer::kHoldForever);
    QTest::mouseClick(m_page->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(
        QtWaitUntil([&] { return m_platform->Cms().Log().Count(CYQOP_cuSaveData) > saves; }));
    EXPECT_EQ(boxTexts(), QStringList{replaceQuestion()});
    m_page.reset();

    m_page = std::make_unique<CAlarmConfigPanel>(nullptr);
    m_page->show();
    ASSERT_TRUE(sendral::test::WaitExposed(m_page.get()));
    const size_t reads = m_platform->Cms().Log().Count(CYQOP_cuLoadData);
    EXPECT_FALSE(m_page->applyButton()->isEnabled());
    EXPECT_FALSE(m_page->refreshButton()->isEnabled());
    EXPECT_EQ(m_page->cursor().shape(), Qt::BusyCursor);

    m_platform->Cms().ReleaseAnswers(CYQOP_cuSaveData);
    ASSERT_TRUE(QtWaitUntil([&] { return keptFiles().size() == 1; }));
    waitIdle();
    EXPECT_GT(m_platform->Cms().Log().Count(CYQOP_cuLoadData), reads) << "read after the replace";
    EXPECT_TRUE(m_page->applyButton()->isEnabled());
    EXPECT_EQ(m_page->cursor().shape(), Qt::ArrowCursor);
    const QString kept = QDir(m_appDir).filePath(keptFiles().first());
    EXPECT_EQ(boxTexts(),
              QStringList{ui("Tip.Document replaced").arg(QStringLiteral("global.xml"), kept)});
    EXPECT_EQ(m_page->dayStartEdit()->time(), QTime(8, 0)) << "as the server holds it now";
}

// Answered no, the question does not come back at the next Apply, and the server's document
// stays as it was; the settings act in this session.
TEST_F(AlarmUnreadableTest, DeclinedTheDocumentStaysAndNoBoxComesBack) {
    openPopup();
    EXPECT_EQ(openPage(), QStringList{unreadableText()});
    armMotionByDay();
    m_answer = ModalBoxButton::No;
    QTest::mouseClick(m_page->applyButton(), Qt::LeftButton);
    waitIdle();
    EXPECT_EQ(boxTexts(), QStringList{replaceQuestion()});
    m_page->dayEndEdit()->setTime(QTime(17, 0));
    QTest::mouseClick(m_page->applyButton(), Qt::LeftButton);
    waitIdle();
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(m_platform->Cms().DataBlock("1-global.xml"), kUnreadableGlobal);
    EXPECT_TRUE(keptFiles().isEmpty());

    QSignalSpy logs(m_manager, &CAlarmManager::alarmLog);
    ASSERT_EQ(m_platform->Dms().PushAlarm("car-1", 0, P_CLIENT_ALARM_MOTION, 1), 1);
    EXPECT_TRUE(QtWaitUntil([&] { return logs.count() == 1; })) << "armed for this session";
}

}  // namespace
