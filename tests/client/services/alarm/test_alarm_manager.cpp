// The alarm manager on the controller's real documents and device model: which alarms pass the
// notice, schedule and period rules, and what each passed alarm produces, in order.
#include <QRegularExpression>
#include <QSignalSpy>

#include <string>

#include "client/controller/Client.h"
#include "client/controller/ClientPrivate.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/controller/windows/WindowFiles.h"
#include "client/services/alarm/AlarmManager.h"
#include "client/services/alarm/EmailPro.h"
#include "common/xml/AlarmEnable.h"
#include "common/xml/AlarmGlobal.h"
#include "common/xml/AlarmLink.h"
#include "common/xml/OrganizationTree.h"
#include "tests/client/controller/ControllerFixture.h"
#include "tests/client/controller/OrgTextTestSupport.h"

namespace {

using orgtext::department;
using orgtext::device;
using orgtext::organization;

// Day 08:00-18:00, night 20:00-23:00; every kind shown, sounds for motion and video loss, the
// analysis kind not shown.
const char kGlobal[] =
    "<AlarmGlobal><Notice><MotionDetect sound=\"1\" view=\"1\" file=\"\" />"
    "<VideoLost sound=\"1\" view=\"1\" file=\"\" /><VAnalyze sound=\"1\" view=\"0\" file=\"\" />"
    "<ExternalAlarm sound=\"0\" view=\"1\" file=\"\" /><VideoShelter sound=\"0\" view=\"1\" "
    "file=\"\" /></Notice><Other><VideoStay value=\"0\" /><AlarmStay value=\"0\" />"
    "<CoverPrevious value=\"1\" /></Other><AlarmPeriod><Period begintime=\"08:00\" "
    "endtime=\"18:00\" schemeId=\"0\" /><Period begintime=\"20:00\" endtime=\"23:00\" "
    "schemeId=\"0\" /></AlarmPeriod></AlarmGlobal>";

// car-1: its input 0 armed by day; channel 1 (index 0) armed for every kind by day, channel 2
// motion by night, channel 3 motion with a foreign period byte; ipc-1 video loss by day.
const char kEnable[] =
    "<AlarmEnable><ByType><MotionDetect enable=\"1\" /><VideoLost enable=\"1\" /><VAnalyze "
    "enable=\"1\" /><ExternalAlarm enable=\"1\" /></ByType><ByDevice>"
    "<Device id=\"car-1\" harddisk=\"0\" outside=\"1\" exTime=\"0\">"
    "<Channel num=\"1\" motion=\"1\" lost=\"1\" cover=\"1\" anylize=\"1\" motionTime=\"0\" "
    "lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" />"
    "<Channel num=\"2\" motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"1\" "
    "lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" />"
    "<Channel num=\"3\" motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"255\" "
    "lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" /></Device>"
    "<Device id=\"ipc-1\" harddisk=\"0\" outside=\"0\" exTime=\"0\">"
    "<Channel num=\"1\" motion=\"0\" lost=\"1\" cover=\"0\" anylize=\"0\" motionTime=\"0\" "
    "lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" /></Device></ByDevice></AlarmEnable>";

// Rules for car-1's first camera (motion) and for the single-node camera (video loss).
const char kLink[] =
    "<AlarmLink><AlarmDevice id=\"car-1-1\"><MotionDetect resumeTask=\"0\" notice=\"0\" "
    "view=\"0\"><Policy cameraId=\"van-1-1\" window=\"0\" prePoint=\"3\" stay=\"10\" />"
    "</MotionDetect></AlarmDevice><AlarmDevice id=\"ipc-1\"><VideoLost resumeTask=\"0\" "
    "notice=\"0\" view=\"0\"><Policy cameraId=\"van-1-1\" window=\"1\" prePoint=\"255\" "
    "stay=\"5\" /></VideoLost></AlarmDevice></AlarmLink>";

// Runs the client on fixed documents and a three-device tree, and turns each reaction of the
// manager into one line of text in m_events. A test drives it through alarm(), which sets the
// clock, raises one alarm and returns the lines, so an expected result is a plain list of strings.
class AlarmManagerTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        // Mail is switched on before the client is first asked for, so that a client reading its
        // settings on creation finds the flag; the expected lists below count on mails being
        // queued.
        writeApp(QStringLiteral("Config.ini"), "[LocalSet_Info]\nAlarmEmail=true\n");
        m_client = CClient::instance();
        // The clock reads m_now at each call instead of a fixed time, so alarm() moves the time of
        // day just by assigning that field before it raises the alarm.
        m_client->windowFiles()->setClock([this] { return m_now; });
        // Connected without a receiver object, so the lambda runs inside the emitting call. The
        // mails are therefore in m_mails when onAlarmEmited returns, with no event loop needed.
        QObject::connect(m_client->localSettings()->emailPro, &CEmailPro::mailQueued,
                         [this](const QString& subject, const QStringList& pieces) {
                             m_mails << QueuedMail{subject, pieces};
                         });
        CYQOrganization org;
        // car-1 has several cameras, so its channels are known as car-1-1 to car-1-3. ipc-1 has a
        // single one and covers the case where the device id itself is the key. van-1 is in the
        // tree but has no entry in kEnable, which makes it the device without a schedule; its
        // camera is also the target in both link rules.
        const std::string text =
            organization(department(1, "North",
                                    device("car-1", "car", 3, "9001:1,2$9007:1,2",
                                           {{1, "front"}, {2, "rear"}, {3, "side"}}, 1) +
                                        device("ipc-1", "ipc", 1, "9001:1", {{1, "lens"}}) +
                                        device("van-1", "van", 1, "9001:1", {{1, "x"}, {2, "y"}})));
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a model or
        // documents that did not parse.
        ASSERT_EQ(org.Parse(text.c_str()), 0);
        m_client->deviceManager()->build(&org);
        ASSERT_EQ(m_client->documents()->alarmGlobal()->Parse(kGlobal), 0);
        ASSERT_EQ(m_client->documents()->alarmEnable()->Parse(kEnable), 0);
        ASSERT_EQ(m_client->documents()->alarmLink()->Parse(kLink), 0);
        // The index is the alarm type as passed to alarm(): 1 is video loss, 3 is motion.
        m_client->alarmSoundFiles()[1] = QStringLiteral("/snd/lost.wav");
        m_client->alarmSoundFiles()[3] = QStringLiteral("/snd/motion.wav");
        m_manager = CClient::alarms();
        ASSERT_NE(m_manager, nullptr);
        // Stands in for playback: the path is recorded, and its place among the other events shows
        // when the sound was asked for.
        m_manager->setSoundPlayer([this](const QString& path) { m_events << "sound " + path; });
        // The signal carries only an id, so the log record must already be findable when it is
        // emitted. The assertion returns from the lambda alone: on failure the test goes on, and
        // the log line is missing from the events.
        QObject::connect(m_manager, &CAlarmManager::alarmLog, [this](int id) {
            const LogInfo* log = CPlayWndManager::instance()->findLogInfo(id);
            ASSERT_NE(log, nullptr);
            // Motion on the first camera of car-1 gives "log 3 1 car-1 car-1-1 0 read=0": type,
            // state, device, text, channel index, released flag. The two strings go into one arg
            // call, so a percent sign in the first cannot be taken for the place of the second.
            m_events << QStringLiteral("log %1 %2 %3 %4 %5 read=%6")
                            .arg(log->kind)
                            .arg(log->state)
                            .arg(log->sourceId, log->text)
                            .arg(log->channel)
                            .arg(log->released);
            // Kept apart from the text, so that the expected lines need not name a time.
            m_logTimes << log->time;
        });
        QObject::connect(m_manager, &CAlarmManager::alarmLinkVideo,
                         [this](const QString& key, int type, bool replace) {
                             // The flag prints as 1 or 0, so "link car-1-1 3 1" is a motion link
                             // that replaces the previous picture.
                             m_events
                                 << QStringLiteral("link %1 %2 %3").arg(key).arg(type).arg(replace);
                         });
        QObject::connect(
            m_manager, &CAlarmManager::emapAlarm,
            [this](const QString& channel, int type, int state) {
                m_events << QStringLiteral("map %1 %2 %3").arg(channel).arg(type).arg(state);
            });
    }
    void TearDown() override {
        // The client goes first, while the fixture's fields still exist: its clock, sound player
        // and signal handlers all reach them through the captured this.
        CClient::release();
        CPlayWndManager::release();
        ControllerFixture::TearDown();
    }

    // The alarm at that time of day; the events it produced, and its mails as "subject/channel
    // id line".
    QStringList alarm(int type, const char* deviceId, int channel, int state, QTime at) {
        m_events.clear();
        m_now = QDateTime(QDate(2026, 6, 1), at);
        // Only m_events is cleared between alarms. m_mails keeps growing through the test, so the
        // mails of this alarm are those from this count on.
        const int mailsBefore = mails().size();
        m_manager->onAlarmEmited(type, QString::fromLatin1(deviceId), channel, state, 0);
        QStringList out = m_events;
        // Mails are appended after the other events whenever they were queued. A mail at the end
        // of the result therefore says that it was sent, not that it came after the sound or the
        // map.
        for (const QueuedMail& mail : mails().mid(mailsBefore)) {
            // Piece 6 is the channel line, trimmed of its line end. With fewer pieces value()
            // gives an empty string, so a short mail shows up as a mismatch and not as a crash.
            out << "mail " + mail.subject + "/" + mail.pieces.value(6).trimmed();
        }
        return out;
    }
    QList<QueuedMail> mails() const { return m_mails; }

    CClient* m_client = nullptr;
    CAlarmManager* m_manager = nullptr;
    QDateTime m_now;
    QStringList m_events;
    // Not cleared by alarm(), so value(0) is the time of the first log in the whole test.
    QList<QDateTime> m_logTimes;
    QList<QueuedMail> m_mails;  // as the controller queued them for the sender
};

// The reactions of an armed alarm, in their order: log, mail, linked video, sound, picture map.
TEST_F(AlarmManagerTest, ArmedMotionFansOutInOrder) {
    EXPECT_EQ(
        alarm(3, "car-1", 0, 1, QTime(12, 0)),
        (QStringList{"log 3 1 car-1 car-1-1 0 read=0", "link car-1-1 3 1", "sound /snd/motion.wav",
                     "map car-1-1 3 1", "mail Motion detection/Channel ID: car-1-1"}));
    EXPECT_EQ(m_logTimes.value(0), QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
}

// The armed period by time of day: after the begin minute, up to and including the end minute.
TEST_F(AlarmManagerTest, PeriodsArmAfterTheBeginUpToTheEnd) {
    struct Row {
        QTime begin;
        QTime end;
        QTime at;
        bool armed;
    };
    // A begin later than the end spans midnight: 22:30-06:15 arms 22:31 and 03:00 but not 12:00.
    // Equal begin and end arm nothing, so 00:00-00:00 is an empty period and not a full day.
    const Row rows[] = {
        {{8, 0}, {18, 0}, {8, 1}, true},     {{8, 0}, {18, 0}, {18, 0}, true},
        {{8, 0}, {18, 0}, {8, 0}, false},    {{8, 0}, {18, 0}, {18, 1}, false},
        {{22, 30}, {6, 15}, {22, 31}, true}, {{22, 30}, {6, 15}, {3, 0}, true},
        {{22, 30}, {6, 15}, {6, 15}, true},  {{22, 30}, {6, 15}, {22, 30}, false},
        {{22, 30}, {6, 15}, {6, 16}, false}, {{22, 30}, {6, 15}, {12, 0}, false},
        {{9, 10}, {9, 40}, {9, 11}, true},   {{9, 10}, {9, 40}, {9, 40}, true},
        {{9, 10}, {9, 40}, {9, 10}, false},  {{9, 10}, {9, 40}, {9, 41}, false},
        {{0, 0}, {0, 0}, {0, 0}, false},     {{0, 0}, {0, 0}, {0, 1}, false},
        {{0, 0}, {0, 0}, {23, 59}, false},
    };
    // Points into the live document, so each assignment in the loop changes the period the next
    // alarm is checked against. Period 0 is the one that counts here, because the first channel of
    // car-1 has motionTime 0.
    AlarmPeriod* day = m_client->documents()->alarmGlobal()->GetPeriod(0);
    for (const Row& row : rows) {
        const QString name = row.begin.toString("hh:mm") + "-" + row.end.toString("hh:mm") +
                             " at " + row.at.toString("hh:mm");
        SCOPED_TRACE(name.toStdString());
        *day =
            AlarmPeriod{row.begin.hour(), row.begin.minute(), row.end.hour(), row.end.minute(), 0};
        const QStringList events = alarm(3, "car-1", 0, 1, row.at);
        EXPECT_EQ(events.filter("log ").size(), row.armed ? 1 : 0)
            << events.join(", ").toStdString();
        // The map is counted as well, since an alarm outside its period must not reach it either.
        EXPECT_EQ(events.filter("map ").size(), row.armed ? 1 : 0);
    }
}

// What gets through the kind, notice, schedule and device gates, and what it produces.
TEST_F(AlarmManagerTest, GatesDropOrPassAlarms) {
    struct Row {
        const char* name;
        // 259 is 256 + 3: cut down to a byte it would read as motion, yet it must be dropped like
        // any other unknown type.
        int type;
        const char* deviceId;
        // Counts from 0, so index 0 is car-1-1. Indexes 32 and -1 are dropped, and so is 5, for
        // which car-1 has no camera.
        int channel;
        // Only the low byte reaches the log: 0x102 is logged as state 2.
        int state;
        QTime at;
        // The whole list is compared, so an empty one means no reaction of any recorded kind, and
        // an extra or misplaced event fails the row too.
        QStringList events;
    };
    // Inside the day period of 08:00-18:00 and outside the night one of 20:00-23:00, so channels
    // armed by night stay quiet at this hour.
    const QTime noon(12, 0);
    // For motion and video loss, states 0 and 2 reach only the map. State 0 does so even for a
    // kind not armed on the channel, at 03:00, outside both periods; a kind whose view flag is off
    // is dropped in that state too. For ipc-1 the log and the link use the device id, while the
    // map and the mail use ipc-1-1.
    const Row rows[] = {
        {"disk full", 5, "car-1", 0, 1, noon, {}},
        {"disk fault", 6, "car-1", 0, 1, noon, {}},
        {"unknown type", 99, "car-1", 0, 1, noon, {}},
        {"a type that reads as motion in a byte", 259, "car-1", 0, 1, noon, {}},
        {"overspeed of an unknown device",
         8,
         "dev9",
         4,
         0x102,
         noon,
         {"log 8 2 dev9 dev905 4 read=0"}},
        {"view flag off", 7, "car-1", 0, 1, noon, {}},
        {"view flag off, state 0", 7, "car-1", 0, 0, noon, {}},
        {"channel 32", 3, "car-1", 32, 1, noon, {}},
        {"negative channel", 3, "car-1", -1, 1, noon, {}},
        {"device without a schedule", 3, "van-1", 0, 1, noon, {}},
        {"device missing from the model", 3, "gone-1", 0, 1, noon, {}},
        {"channel missing from the model", 3, "car-1", 5, 1, noon, {}},
        {"state 0 of an armed kind", 3, "car-1", 0, 0, noon, {"map car-1-1 3 0"}},
        {"state 0 of a kind not armed", 1, "car-1", 1, 0, QTime(3, 0), {"map car-1-2 1 0"}},
        {"state 2", 3, "car-1", 0, 2, noon, {"map car-1-1 3 2"}},
        {"kind not armed on the channel", 1, "car-1", 1, 1, noon, {}},
        {"armed with a foreign period byte", 3, "car-1", 2, 1, noon, {}},
        {"armed by night, at noon", 3, "car-1", 1, 1, noon, {}},
        {"armed by night, at night",
         3,
         "car-1",
         1,
         1,
         QTime(21, 0),
         {"log 3 1 car-1 car-1-2 1 read=0", "sound /snd/motion.wav", "map car-1-2 3 1",
          "mail Motion detection/Channel ID: car-1-2"}},
        {"external input armed",
         2,
         "car-1",
         0,
         1,
         noon,
         {"log 2 1 car-1 car-1A0 0 read=0", "map car-1A0 2 1",
          "mail External alarm/Channel ID: car-1A0"}},
        {"no rule: log, mail, sound and map",
         1,
         "car-1",
         0,
         1,
         noon,
         {"log 1 1 car-1 car-1-1 0 read=0", "sound /snd/lost.wav", "map car-1-1 1 1",
          "mail Video lost/Channel ID: car-1-1"}},
        {"single-node device keyed by its id",
         1,
         "ipc-1",
         0,
         1,
         noon,
         {"log 1 1 ipc-1 ipc-1 0 read=0", "link ipc-1 1 1", "sound /snd/lost.wav",
          "map ipc-1-1 1 1", "mail Video lost/Channel ID: ipc-1-1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(alarm(row.type, row.deviceId, row.channel, row.state, row.at), row.events);
    }
}

// The sound follows the kind's notice flag and needs a file; the replace flag follows
// CoverPrevious; an edit of the documents counts from the next alarm.
TEST_F(AlarmManagerTest, SoundAndReplaceFollowTheCurrentSettings) {
    m_client->documents()->alarmGlobal()->FindNotice(3)->sound = 0;
    m_client->documents()->alarmGlobal()->SetCoverPrevious(0);
    // The filter lets sound lines through as well, so the single link line also proves that the
    // sound is gone. Its last figure is 0 now that CoverPrevious is off.
    EXPECT_EQ(alarm(3, "car-1", 0, 1, QTime(12, 0)).filter(QRegularExpression("^(sound|link)")),
              QStringList{"link car-1-1 3 0"});
    // The flag is set again, so that the cleared file is the only reason left for silence.
    m_client->documents()->alarmGlobal()->FindNotice(3)->sound = 1;
    m_client->alarmSoundFiles()[3].clear();
    EXPECT_TRUE(alarm(3, "car-1", 0, 1, QTime(12, 0)).filter("sound").isEmpty());
    // With motion no longer armed on the channel the alarm leaves no event at all, not even on the
    // map.
    m_client->documents()->alarmEnable()->FindDevice("car-1")->GetChannel(0)->motion = 0;
    EXPECT_EQ(alarm(3, "car-1", 0, 1, QTime(12, 0)), QStringList{});
}

}  // namespace
