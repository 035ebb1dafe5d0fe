// The notice strip and the log window as the operator meets them: alarms and system messages
// pushed by the simulated platform through the real SDK scroll in the strip and are listed on
// their pages, newest first; a click on a row marks it read and takes exactly its line out; the
// lists are trimmed at 500 entries without leaving a row or a line of a released record.
#include <QSignalSpy>

#include "client/alarm/LogTexts.h"
#include "sdk/api/AlarmHandler.h"
#include "tests/client/alarm/NoticeLogFixture.h"
#include "tests/client/alarm/SkinTestSupport.h"
#include "tests/support/TextInk.h"

namespace {

using noticelog::kRead;
using noticelog::kUnread;
using noticelog::NoticeLogTest;
using sendral::test::QtWaitUntil;

TEST_F(NoticeLogTest, PushedAlarmsAndALostServerScrollAndAreListed) {
    openLog();
    QSignalSpy logs(m_manager, &CAlarmManager::alarmLog);
    const QString car = QStringLiteral("[Log.Dynamic Detect] %1 IPC:[Car 7]").arg(clockText());
    const QString truck =
        QStringLiteral("[Log.Dynamic Detect] %1 Device[Truck 3_Cam 2]").arg(clockText());
    const QString overspeed =
        QStringLiteral("[Log.Overspeed] %1 Device[dev9_dev905]").arg(clockText());

    ASSERT_EQ(m_platform->Dms().PushAlarm("car-7", 0, P_CLIENT_ALARM_MOTION, 1), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return logs.count() == 1; }));
    EXPECT_EQ(lines(), QStringList{car});
    EXPECT_EQ(rowTexts(), QStringList{"1|" + dateText() + "|IPC:Car 7 Log.Dynamic Detect"});
    EXPECT_EQ(rowColour(0), kUnread);

    ASSERT_EQ(m_platform->Dms().PushAlarm("truck-3", 1, P_CLIENT_ALARM_MOTION, 1), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return logs.count() == 2; }));
    EXPECT_EQ(lines(), (QStringList{car, truck}));
    EXPECT_EQ(rowTexts(),
              (QStringList{"2|" + dateText() + "|Log.Device Truck 3_Cam 2 Log.Dynamic Detect",
                           "1|" + dateText() + "|IPC:Car 7 Log.Dynamic Detect"}));

    // Overspeed of a recorder the organisation lacks: named by its ids, listed on page 3 only.
    ASSERT_EQ(m_platform->Dms().PushAlarm("dev9", 4, P_CLIENT_ALARM_OVERSPEED, 1), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return logs.count() == 3; }));
    EXPECT_EQ(lines(), (QStringList{car, truck, overspeed}));
    const int overspeedId = logs.at(2).at(0).toInt();
    EXPECT_EQ(table()->rowCount(), 2);
    for (int page : {1, 2, 4, 3}) {
        SCOPED_TRACE(page);
        showPage(page);
        EXPECT_EQ(rowOf(overspeedId) >= 0, page == 3);
    }
    EXPECT_EQ(rowTexts(), QStringList{"1|" + dateText() + "|Log.Device dev9_dev905 Log.Overspeed"});

    // The connection to the server drops: a system line and a row on page 4.
    QSignalSpy system(m_client, &CClient::sysLog);
    m_platform->Cms().DropConnections();
    int lostId = 0;
    ASSERT_TRUE(QtWaitUntil([&] {
        for (const QVariantList& args : system) {
            if (args.at(1).toString() == QLatin1String("Tip.CMS disconnected")) {
                lostId = args.at(0).toInt();
            }
        }
        return lostId != 0;
    }));
    const QString lost = QStringLiteral("[Log.SysInfo] %1 Tip.CMS disconnected").arg(clockText());
    EXPECT_TRUE(lines().contains(lost));
    EXPECT_EQ(rowOf(lostId), -1) << "page 3 lists no system record";
    showPage(4);
    ASSERT_GE(rowOf(lostId), 0);
    EXPECT_EQ(table()->item(rowOf(lostId), 1)->text(), dateText());
    EXPECT_EQ(table()->item(rowOf(lostId), 2)->text(), QStringLiteral("Tip.CMS disconnected"));
    EXPECT_EQ(rowColour(rowOf(lostId)), kUnread);

    // A click on an unread row turns it black and removes exactly its line.
    showPage(0);
    const int carId = logs.at(0).at(0).toInt();
    const int row = rowOf(carId);
    ASSERT_EQ(row, 1);
    const QStringList before = lines();
    QSignalSpy hidden(m_dlg, &CLogInfoDlg::hidePromote);
    clickRow(row);
    EXPECT_EQ(rowColour(row), kRead);
    EXPECT_EQ(rowColour(0), kUnread);
    EXPECT_EQ(hidden.count(), 1);
    QStringList expected = before;
    expected.removeOne(car);
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(record(carId)->released, 1);
    // A second click on the read row changes nothing.
    clickRow(row);
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_EQ(lines(), expected);

    // The system row too; its line leaves only now.
    showPage(4);
    clickRow(rowOf(lostId));
    EXPECT_EQ(rowColour(rowOf(lostId)), kRead);
    EXPECT_FALSE(lines().contains(lost));
}

// A press on the strip opens the log window, and a single press reports one click.
TEST_F(NoticeLogTest, APressOnTheStripOpensTheLogOnce) {
    openLog(false);
    ASSERT_FALSE(m_dlg->isVisible());
    QSignalSpy clicks(m_bar, &CNoticeBar::clicked);
    QTest::mouseClick(m_bar->rollingFrame(), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_TRUE(m_dlg->isWindow());
}

// Rows are numbered from 1 for the oldest listed record, on every page rebuild.
TEST_F(NoticeLogTest, SwitchingPagesNumbersRowsFromTheOldest) {
    openLog();
    const int first = raise("car-7", 0, P_CLIENT_ALARM_MOTION);
    raise("truck-3", 0, P_CLIENT_ALARM_MOTION);
    const int last = raise("truck-3", 1, P_CLIENT_ALARM_MOTION);
    raise("truck-3", 1, P_CLIENT_ALARM_OVERSPEED);
    EXPECT_EQ(serials(), (QStringList{"3", "2", "1"}));
    showPage(1);
    EXPECT_EQ(table()->rowCount(), 0);
    showPage(0);
    EXPECT_EQ(serials(), (QStringList{"3", "2", "1"}));
    EXPECT_EQ(rowOf(last), 0);
    EXPECT_EQ(rowOf(first), 2);
    showPage(3);
    EXPECT_EQ(serials(), QStringList{"1"});
    // One page at a time: the buttons exclude each other.
    EXPECT_TRUE(m_dlg->pageButton(3)->isChecked());
    EXPECT_FALSE(m_dlg->pageButton(0)->isChecked());
}

// A system message that comes while page 0 is shown is listed on page 4 only; an alarm record
// announced as a system message adds nothing anywhere.
TEST_F(NoticeLogTest, SystemMessagesGoToTheSystemPageOnly) {
    openLog();
    const int alarm = raise("car-7", 0, P_CLIENT_ALARM_MOTION);
    QSignalSpy system(m_client, &CClient::sysLog);
    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("truck-3", 0), 1);
    ASSERT_TRUE(QtWaitUntil(
        [&] { return !system.isEmpty() && system.last().at(1).toString().contains("offline"); }));
    const int offline = system.last().at(0).toInt();
    const QString text = system.last().at(1).toString();
    EXPECT_EQ(rowOf(offline), -1);
    EXPECT_EQ(table()->rowCount(), 1);
    for (int page : {1, 2, 3}) {
        showPage(page);
        EXPECT_EQ(rowOf(offline), -1) << page;
    }
    showPage(4);
    ASSERT_GE(rowOf(offline), 0);
    EXPECT_EQ(table()->item(rowOf(offline), 2)->text(), text);

    const QStringList strip = lines();
    const int rows = table()->rowCount();
    const int listed = m_dlg->systemCount();
    m_bar->onSysLog(alarm, QStringLiteral("not a system record"));
    m_dlg->onSysLog(alarm, QStringLiteral("not a system record"));
    EXPECT_EQ(lines(), strip);
    EXPECT_EQ(table()->rowCount(), rows);
    EXPECT_EQ(m_dlg->systemCount(), listed);
}

// Hiding the log window leaves the strip as it was.
TEST_F(NoticeLogTest, HidingTheLogKeepsTheStrip) {
    openLog();
    raise("car-7", 0, P_CLIENT_ALARM_MOTION);
    raise("truck-3", 1, P_CLIENT_ALARM_MOTION);
    const QStringList strip = lines();
    ASSERT_EQ(strip.size(), 2);
    QTest::mouseClick(m_dlg->titleBar()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(m_dlg->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(lines(), strip);
}

// The 500th alarm queues the trim: after one pass of the event loop the 250 oldest (all unread)
// are gone from the list, the table and the strip and back in the pool; the next alarm takes a
// released id, and clicking every row left from before leaves that new record unread.
TEST_F(NoticeLogTest, TrimmingAtFiveHundredLeavesNoStaleRowOrLine) {
    openLog();
    const QDateTime start = m_clockTime;
    const auto lineAt = [&](int second) {
        return QStringLiteral("[Log.Dynamic Detect] %1 IPC:[Car 7]")
            .arg(start.addSecs(second).toString(QStringLiteral("hh:mm:ss")));
    };
    QSignalSpy hidden(m_dlg, &CLogInfoDlg::hidePromote);
    QList<int> ids;
    QStringList allLines;
    for (int i = 0; i < 500; ++i) {
        m_clockTime = start.addSecs(i);
        ids << raise("car-7", 0, P_CLIENT_ALARM_MOTION);
        allLines << lineAt(i);
    }
    ASSERT_EQ(QSet<int>(ids.begin(), ids.end()).size(), 500);
    EXPECT_EQ(m_dlg->alarmCount(), 500);
    EXPECT_EQ(lines(), allLines);
    EXPECT_EQ(hidden.count(), 0);

    QCoreApplication::processEvents();
    const QList<int> released = ids.mid(0, 250);
    QList<int> hiddenIds;
    for (const QVariantList& args : hidden) {
        hiddenIds << args.at(0).toInt();
    }
    EXPECT_EQ(hiddenIds, released);
    EXPECT_EQ(lines(), allLines.mid(250));
    EXPECT_EQ(m_dlg->alarmCount(), 250);
    ASSERT_EQ(table()->rowCount(), 250);
    for (int id : released) {
        EXPECT_EQ(record(id), nullptr) << id;
        EXPECT_EQ(rowOf(id), -1) << id;
    }
    QStringList numbers;
    for (int row = 0; row < table()->rowCount(); ++row) {
        const int id = int(table()->item(row, 0)->data(CLogInfoDlg::kIdRole).toLongLong());
        EXPECT_EQ(id, ids.at(499 - row));
        numbers << QString::number(250 - row);
    }
    EXPECT_EQ(serials(), numbers) << "the rows left are numbered from 1 again";

    m_clockTime = start.addSecs(500);
    const int next = raise("car-7", 0, P_CLIENT_ALARM_MOTION);
    EXPECT_TRUE(released.contains(next));
    EXPECT_EQ(rowOf(next), 0);
    EXPECT_EQ(lines().last(), lineAt(500));
    for (int row = 1; row < table()->rowCount(); ++row) {
        clickRow(row);
    }
    EXPECT_EQ(record(next)->released, 0);
    EXPECT_EQ(rowColour(0), kUnread);
    EXPECT_EQ(rowColour(table()->rowCount() - 1), kRead);
    EXPECT_EQ(lines(), QStringList{lineAt(500)});
}

// The system list is trimmed the same way. A released message's row is gone, so no click could
// take its line out any more: the lines of the released unread messages leave with their rows.
TEST_F(NoticeLogTest, TrimmingTheSystemListTakesTheLinesOfItsReleasedMessages) {
    openLog();
    showPage(4);
    const int earlier = table()->rowCount();  // the login's own notices
    QSignalSpy hidden(m_dlg, &CLogInfoDlg::hidePromote);
    QList<int> ids;
    for (int i = 0; i + earlier < 500; ++i) {
        LogInfo* info = CPlayWndManager::instance()->newLogInfo();
        info->kind = LogInfo::kSystemKind;
        info->format = LogInfo::kSystemFormat;
        info->released = 0;
        info->time = m_clockTime;
        ids << info->id;
        const QString text = QStringLiteral("message %1").arg(i);
        m_bar->onSysLog(info->id, text);
        m_dlg->onSysLog(info->id, text);
    }
    ASSERT_EQ(table()->rowCount(), 500);
    // The 250 oldest go, all unread; the strip loses exactly their lines.
    QList<int> released;
    QStringList strip = lines();
    for (int row = 499; row >= 250; --row) {
        released << int(table()->item(row, 0)->data(CLogInfoDlg::kIdRole).toLongLong());
        strip.removeOne(m_bar->noticeOf(released.last()));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(m_dlg->systemCount(), 250);
    EXPECT_EQ(table()->rowCount(), 250);
    QList<int> hiddenIds;
    for (const QVariantList& args : hidden) {
        hiddenIds << args.at(0).toInt();
    }
    EXPECT_EQ(hiddenIds, released);
    EXPECT_EQ(lines(), strip);
    const int firstKept = 250 - earlier;
    EXPECT_EQ(record(ids.at(firstKept - 1)), nullptr);
    EXPECT_NE(record(ids.at(firstKept)), nullptr);
    EXPECT_EQ(table()->item(table()->rowCount() - 1, 2)->text(),
              QStringLiteral("message %1").arg(firstKept));
    EXPECT_EQ(table()->item(table()->rowCount() - 1, 0)->text(), QStringLiteral("1"));
}

// Records given back to the pool by someone else are no entries of the list: the trim drops
// them first and then releases 250 of the records it still holds.
TEST_F(NoticeLogTest, TrimmingSkipsRecordsNoLongerInThePool) {
    openLog();
    QSignalSpy hidden(m_dlg, &CLogInfoDlg::hidePromote);
    QList<int> ids;
    for (int i = 0; i < 510; ++i) {
        m_clockTime = m_clockTime.addSecs(1);
        ids << raise("car-7", 0, P_CLIENT_ALARM_MOTION);
    }
    for (int id : ids.mid(0, 10)) {
        CPlayWndManager::instance()->releaseLogInfo(id);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(m_dlg->alarmCount(), 250);
    ASSERT_EQ(table()->rowCount(), 250);
    QList<int> hiddenIds;
    for (const QVariantList& args : hidden) {
        hiddenIds << args.at(0).toInt();
    }
    EXPECT_EQ(hiddenIds, ids.mid(10, 250));
    EXPECT_EQ(rowOf(ids.at(260)), 249);
    EXPECT_EQ(table()->item(249, 0)->text(), QStringLiteral("1"));
    EXPECT_NE(record(ids.at(260)), nullptr);
}

// The pool hands a released id out again: the new record's line takes the place of the old
// one's, its row replaces the old row, and the rows are numbered from 1 again.
TEST_F(NoticeLogTest, AReusedIdReplacesItsLineAndRow) {
    openLog();
    const int first = raise("car-7", 0, P_CLIENT_ALARM_MOTION);
    m_clockTime = m_clockTime.addSecs(1);
    const int second = raise("truck-3", 0, P_CLIENT_ALARM_MOTION);
    const QString secondLine = m_bar->noticeOf(second);
    CPlayWndManager::instance()->releaseLogInfo(first);  // given back by another page
    m_clockTime = m_clockTime.addSecs(1);
    const int reused = raise("truck-3", 1, P_CLIENT_ALARM_MOTION);
    ASSERT_EQ(reused, first);
    const QString reusedLine =
        QStringLiteral("[Log.Dynamic Detect] %1 Device[Truck 3_Cam 2]").arg(clockText());
    EXPECT_EQ(lines(), (QStringList{secondLine, reusedLine}));
    EXPECT_EQ(serials(), (QStringList{"2", "1"}));
    EXPECT_EQ(rowOf(reused), 0);
    EXPECT_EQ(rowOf(second), 1);
    clickRow(rowOf(reused));
    EXPECT_EQ(lines(), QStringList{secondLine});
}

// At its cap the pool takes back from the list over its trim threshold, here the system
// messages: no alarm goes, unread or read (their list is far under it); each keeps its row, and
// the unread one its line.
TEST_F(NoticeLogTest, APoolAtItsCapTakesOnlyFromTheListOverItsThreshold) {
    openLog();
    const int unread = raise("car-7", 0, P_CLIENT_ALARM_MOTION);
    const QString unreadLine = m_bar->noticeOf(unread);
    m_clockTime = m_clockTime.addSecs(1);
    const int read = raise("truck-3", 1, P_CLIENT_ALARM_MOTION);
    ASSERT_EQ(serials(), (QStringList{"2", "1"}));
    QSignalSpy hidden(m_dlg, &CLogInfoDlg::hidePromote);
    // System messages taken and never given back, until the pool has taken some back.
    QList<int> taken;
    QObject watch;
    CPlayWndManager::instance()->watchTakenLogInfos(&watch, [&taken](int id) { taken << id; });
    for (int i = 0; i < CPlayWndManager::kMaxLogRecords + 10; ++i) {
        LogInfo* info = CPlayWndManager::instance()->newLogInfo();
        info->kind = LogInfo::kSystemKind;
        info->format = LogInfo::kSystemFormat;
    }
    ASSERT_FALSE(taken.isEmpty());
    EXPECT_FALSE(taken.contains(unread));
    EXPECT_FALSE(taken.contains(read));
    EXPECT_EQ(hidden.count(), 0);
    EXPECT_EQ(rowOf(unread), 1);
    EXPECT_TRUE(lines().contains(unreadLine));

    // A read alarm stays too: the oldest system message goes in its place.
    clickRow(rowOf(read));
    taken.clear();
    QList<bool> takenSystem;
    QObject kindWatch;
    CPlayWndManager::instance()->watchTakenLogInfos(
        &kindWatch, [&takenSystem, this](int id) { takenSystem << record(id)->isSystem(); });
    CPlayWndManager::instance()->newLogInfo();
    ASSERT_EQ(taken.size(), 1);
    EXPECT_NE(taken.first(), read);
    EXPECT_EQ(takenSystem, QList<bool>{true});
    EXPECT_EQ(hidden.count(), 1) << "only the click's own";
    EXPECT_EQ(serials(), (QStringList{"2", "1"}));
    EXPECT_EQ(rowOf(unread), 1);
    EXPECT_TRUE(lines().contains(unreadLine));
    EXPECT_EQ(m_dlg->alarmCount(), 2);
}

// An unread "offline" line, then 1,100 alarms pushed by the DMS while the GUI thread is held
// (they are all handed over before it meets the first, so the log's queued trim cannot run
// between them): the pool reaches its cap and takes the oldest alarms back, never the offline
// message, which keeps its line and its row.
TEST_F(NoticeLogTest, ABurstOfAlarmsKeepsAnUnreadOfflineLine) {
    openLog();
    QSignalSpy system(m_client, &CClient::sysLog);
    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("car-7", 0), 1);
    int offlineId = 0;
    ASSERT_TRUE(QtWaitUntil([&] {
        for (const QVariantList& args : system) {
            if (args.at(1).toString().endsWith(QLatin1String(" is offline"))) {
                offlineId = args.at(0).toInt();
            }
        }
        return offlineId != 0;
    }));
    const QString offlineLine = m_bar->noticeOf(offlineId);
    ASSERT_TRUE(lines().contains(offlineLine));
    QList<int> taken;
    QObject watch;
    CPlayWndManager::instance()->watchTakenLogInfos(&watch, [&taken](int id) { taken << id; });
    QSignalSpy alarms(m_manager, &CAlarmManager::alarmLog);
    constexpr int kAlarms = 1100;
    for (int i = 0; i < kAlarms; ++i) {
        ASSERT_EQ(m_platform->Dms().PushAlarm("truck-3", uint8_t(i % 2), P_CLIENT_ALARM_MOTION, 1),
                  1);
    }
    // A status push closes the burst; the GUI thread is held until the SDK has taken it and
    // handed every alarm before it over.
    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("truck-3", 0), 1);
    ASSERT_TRUE(sendral::test::WaitUntil([] {
        return P_Client_GetDeviceStatus("truck-3") == 0 &&
               CAlarmHandler::Instance().QueueLength() == 0;
    }));
    ASSERT_TRUE(QtWaitUntil([&] { return alarms.count() == kAlarms; }));
    ASSERT_FALSE(taken.isEmpty()) << "the pool reached its cap";
    EXPECT_FALSE(taken.contains(offlineId));
    EXPECT_TRUE(lines().contains(offlineLine));
    EXPECT_TRUE(lines().contains(m_bar->noticeOf(alarms.last().at(0).toInt())));
    showPage(4);
    ASSERT_GE(rowOf(offlineId), 0);
    EXPECT_EQ(rowColour(rowOf(offlineId)), kUnread);
}

// 300 unread alarms, then a burst of device status changes that the GUI thread meets only once
// all are queued: the pool reaches its cap before the log's trim runs, and gives system
// messages back, never the alarms: every alarm keeps its row and its line.
TEST_F(NoticeLogTest, ABurstOfStatusNoticesKeepsEveryUnreadAlarm) {
    openLog();
    QStringList alarmLines;
    for (int i = 0; i < 300; ++i) {
        m_clockTime = m_clockTime.addSecs(1);
        alarmLines << m_bar->noticeOf(raise("truck-3", i % 2, P_CLIENT_ALARM_MOTION));
    }
    ASSERT_EQ(table()->rowCount(), 300);
    QList<int> taken;
    QObject watch;
    CPlayWndManager::instance()->watchTakenLogInfos(&watch, [&taken](int id) { taken << id; });
    QSignalSpy notices(m_client, &CClient::sysLog);
    constexpr int kPushes = 900;
    for (int i = 0; i < kPushes; ++i) {
        ASSERT_EQ(m_platform->Dms().PushDeviceStatus("car-7", uint8_t(i % 2)), 1);
    }
    // One more push closes the burst; the GUI thread is held until the SDK has taken it.
    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("truck-3", 0), 1);
    ASSERT_TRUE(sendral::test::WaitUntil([] { return P_Client_GetDeviceStatus("truck-3") == 0; }));
    ASSERT_TRUE(QtWaitUntil([&] { return notices.count() >= kPushes + 1; }));
    QCoreApplication::processEvents();
    ASSERT_FALSE(taken.isEmpty()) << "the pool reached its cap";
    EXPECT_EQ(m_dlg->alarmCount(), 300);
    showPage(0);
    EXPECT_EQ(table()->rowCount(), 300);
    const QStringList shown = lines();
    int missing = 0;
    for (const QString& line : alarmLines) {
        missing += shown.contains(line) ? 0 : 1;
    }
    EXPECT_EQ(missing, 0);
}

// Only the named alarm types have a page; an alarm of any other type scrolls in the strip as
// an other alarm but is listed on none of the pages.
TEST_F(NoticeLogTest, AlarmsOfUnnamedTypesAreListedOnNoPage) {
    struct PageCase {
        int type;
        int page;
    };
    const PageCase cases[] = {
        {P_CLIENT_ALARM_VIDEO_LOST, logtexts::VideoLossPage},
        {P_CLIENT_ALARM_EXTERNAL_INPUT, logtexts::ExternalPage},
        {P_CLIENT_ALARM_MOTION, logtexts::MotionPage},
        {P_CLIENT_ALARM_VIDEO_COVER, logtexts::OtherPage},
        {P_CLIENT_ALARM_DISK_FULL, logtexts::OtherPage},
        {P_CLIENT_ALARM_DISK_FAULT, logtexts::OtherPage},
        {P_CLIENT_ALARM_VIDEO_ANALYSIS, logtexts::OtherPage},
        {P_CLIENT_ALARM_OVERSPEED, logtexts::OtherPage},
        {0, logtexts::NoPage},
        {9, logtexts::NoPage},
        {-1, logtexts::NoPage},
    };
    for (const PageCase& c : cases) {
        EXPECT_EQ(logtexts::pageOfType(c.type), c.page) << c.type;
    }

    openLog();
    LogInfo* info = CPlayWndManager::instance()->newLogInfo();
    info->kind = 0;
    info->format = 0;
    info->released = 0;
    info->sourceId = QStringLiteral("car-7");
    info->time = m_clockTime;
    m_bar->onAlarmLog(info->id);
    m_dlg->onAlarmLog(info->id);
    EXPECT_EQ(lines().last(), QStringLiteral("[Log.OtherAlarm] %1 IPC:[Car 7]").arg(clockText()));
    EXPECT_EQ(m_dlg->alarmCount(), 1);
    for (int page = 0; page < logtexts::PageCount; ++page) {
        showPage(page);
        EXPECT_EQ(rowOf(info->id), -1) << page;
    }
}

// Unread and read rows read against the table in both looks: the plain one and the default
// skin (whose sheet is applied before the alarms come in, as the program applies it at start).
class NoticeLogLooksTest : public NoticeLogTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NoticeLogLooksTest, UnreadAndReadRowsRead) {
    openLog();
    if (GetParam()) {
        const QString sheet = alarmskin::defaultSkinSheet();
        ASSERT_FALSE(sheet.isEmpty());
        m_dlg->setStyleSheet(sheet);
    }
    QSignalSpy logs(m_manager, &CAlarmManager::alarmLog);
    ASSERT_EQ(m_platform->Dms().PushAlarm("car-7", 0, P_CLIENT_ALARM_MOTION, 1), 1);
    ASSERT_EQ(m_platform->Dms().PushAlarm("truck-3", 1, P_CLIENT_ALARM_MOTION, 1), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return logs.count() == 2; }));
    m_dlg->resize(720, 420);
    clickRow(1);
    table()->clearSelection();
    table()->setCurrentItem(nullptr);
    const QImage shot = table()->viewport()->grab().toImage();
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row == 0 ? "unread" : "read");
        const QRect r = table()
                            ->visualRect(table()->model()->index(row, 0))
                            .united(table()->visualRect(table()->model()->index(row, 2)))
                            .adjusted(1, 1, -1, -1);
        EXPECT_GE(sendral::test::inkContrast(shot, r), 4.5) << sendral::test::inkContrast(shot, r);
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, NoticeLogLooksTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("DefaultSkin") : std::string("Plain");
                         });

}  // namespace
