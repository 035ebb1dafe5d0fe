#pragma once
// The alarm video pop-up as the operator meets it: the controller logged in to the simulated
// platform through the real SDK (every camera streams the test clip), the three alarm documents
// served by the CMS, the pop-up built, and the alarm manager's sounds and signals recorded.

#include <QColor>
#include <QImage>
#include <QLineEdit>

#include <memory>
#include <string>

#include "client/alarm/AlarmLinkVideoDlg.h"
#include "client/services/alarm/AlarmManager.h"
#include "client/wall/RenderFrame.h"
#include "client/wall/VideoWidget.h"
#include "client/wall/VideoWnd.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "tests/client/controller/ClipBars.h"
#include "tests/client/controller/LiveFixture.h"
#include "tests/platform/players/PlayerTestSupport.h"
#include "tests/support/QtWaitUntil.h"

namespace alarmtest {

// Day 08:00-18:00 with motion shown and sounded; motion and video loss replace nothing.
inline const char kGlobal[] =
    "<AlarmGlobal><Notice><MotionDetect sound=\"1\" view=\"1\" file=\"\" />"
    "<VideoLost sound=\"0\" view=\"1\" file=\"\" /><VAnalyze sound=\"0\" view=\"0\" file=\"\" />"
    "<ExternalAlarm sound=\"0\" view=\"1\" file=\"\" /></Notice><Other><VideoStay value=\"0\" />"
    "<AlarmStay value=\"0\" /><CoverPrevious value=\"0\" /></Other><AlarmPeriod><Period "
    "begintime=\"08:00\" endtime=\"18:00\" schemeId=\"0\" /><Period begintime=\"20:00\" "
    "endtime=\"06:00\" schemeId=\"0\" /></AlarmPeriod></AlarmGlobal>";

// Motion by day on car-1's two channels, video loss by day on its first.
inline const char kEnable[] =
    "<AlarmEnable><ByType><MotionDetect enable=\"1\" /><VideoLost enable=\"1\" /><VAnalyze "
    "enable=\"0\" /><ExternalAlarm enable=\"0\" /></ByType><ByDevice><Device id=\"car-1\" "
    "harddisk=\"0\" outside=\"0\" exTime=\"0\"><Channel num=\"1\" motion=\"1\" lost=\"1\" "
    "cover=\"0\" anylize=\"0\" motionTime=\"0\" lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" />"
    "<Channel num=\"2\" motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"0\" "
    "lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" /></Device></ByDevice></AlarmEnable>";

// car-1-1 motion: van-1-1 in window 0 at preset 3 for 10 s. car-1-2 motion: van-1-2 in window
// 1, no preset, 10 s. car-1-1 video loss: the offline recorder's camera in window 0. car-1-2
// video loss: van-1-2 in window 0. ipc-1 motion: van-1-1, van-1-2, car-1-2 and ipc-1 in windows
// 0 to 3. van-1-1 motion: a camera of a vehicle the organisation no longer holds, in window 0.
inline const char kLink[] =
    "<AlarmLink><AlarmDevice id=\"car-1-1\"><MotionDetect resumeTask=\"0\" notice=\"0\" "
    "view=\"0\"><Policy cameraId=\"van-1-1\" window=\"0\" prePoint=\"3\" stay=\"10\" />"
    "</MotionDetect><VideoLost resumeTask=\"0\" notice=\"0\" view=\"0\"><Policy "
    "cameraId=\"off-1-1\" window=\"0\" prePoint=\"255\" stay=\"10\" /></VideoLost></AlarmDevice>"
    "<AlarmDevice id=\"car-1-2\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"0\"><Policy "
    "cameraId=\"van-1-2\" window=\"1\" prePoint=\"255\" stay=\"10\" /></MotionDetect><VideoLost "
    "resumeTask=\"0\" notice=\"0\" view=\"0\"><Policy cameraId=\"van-1-2\" window=\"0\" "
    "prePoint=\"255\" stay=\"10\" /></VideoLost></AlarmDevice><AlarmDevice id=\"ipc-1\">"
    "<MotionDetect resumeTask=\"0\" notice=\"0\" view=\"0\"><Policy cameraId=\"van-1-1\" "
    "window=\"0\" prePoint=\"255\" stay=\"10\" /><Policy cameraId=\"van-1-2\" window=\"1\" "
    "prePoint=\"255\" stay=\"10\" /><Policy cameraId=\"car-1-2\" window=\"2\" prePoint=\"255\" "
    "stay=\"10\" /><Policy cameraId=\"ipc-1\" window=\"3\" prePoint=\"255\" stay=\"10\" />"
    "</MotionDetect></AlarmDevice><AlarmDevice id=\"van-1-1\"><MotionDetect resumeTask=\"0\" "
    "notice=\"0\" view=\"0\"><Policy cameraId=\"gone-1-1\" window=\"0\" prePoint=\"255\" "
    "stay=\"10\" /></MotionDetect></AlarmDevice></AlarmLink>";

using cliptest::showsBars;

class AlarmVideoTest : public LiveFixture {
protected:
    void SetUp() override {
        LiveFixture::SetUp();
        writeApp(QStringLiteral("sound.ini"), "[MOTION_DETECT]\nPath=/snd/motion.wav\n");
        writeApp(QStringLiteral("Config.ini"), "[LocalSet_Info]\nAlarmVideo=true\n");
        m_clockTime = QDateTime(QDate(2026, 6, 1), QTime(12, 0));
    }
    void TearDown() override {
        m_dlg.reset();
        LiveFixture::TearDown();
    }

    void configureCms(SimCmsConfig& config) override {
        LiveFixture::configureCms(config);
        for (const char* camera : {"off-1$0", "off-1$1"}) {
            config.videoUrls[camera] = m_media.Url("/live/cam");
        }
        config.deviceStatus["off-1"] = 0;
        config.dataBlocks["1-global.xml"] = kGlobal;
        config.dataBlocks["1-enable.xml"] = kEnable;
        config.dataBlocks["1-link.xml"] = kLink;
    }

    // North: car (two cameras, one alarm input) and a single-node camera; South: van (two
    // cameras) and an offline recorder.
    std::string organisationText() const override {
        const std::string rights = "9001:1,2$9002:1,2$9007:1,2";
        return orgtext::organization(
            orgtext::department(
                1, "North",
                orgtext::device("car-1", "car", 2, rights, {{1, "front"}, {2, "rear"}}, 1) +
                    orgtext::device("ipc-1", "ipc", 1, rights, {{1, "lens"}})) +
            orgtext::department(
                2, "South",
                orgtext::device("van-1", "van", 2, rights, {{1, "x"}, {2, "y"}}) +
                    orgtext::device("off-1", "off", 2, rights, {{1, "a"}, {2, "b"}})));
    }

    // Logged in (every recorder but the offline one online), the pop-up built with the test's
    // clock and a stay timer of `stayMs`, and the manager's sounds recorded.
    CAlarmLinkVideoDlg* openPopup(int stayMs = kTickMs) {
        m_client = loggedIn();
        m_manager = CClient::alarms();
        m_manager->setSoundPlayer([this](const QString& path) { m_sounds << path; });
        m_dlg = std::make_unique<CAlarmLinkVideoDlg>();
        m_dlg->setClock([this] { return m_clockTime.toSecsSinceEpoch(); });
        m_dlg->setStayInterval(stayMs);
        return m_dlg.get();
    }

    HWND alarmWindow(int index) const {
        return static_cast<HWND>(m_dlg->wall()->GetWndHandle(index));
    }
    CPlayWndInfo* alarmRecord(int index) const {
        return CPlayWndManager::instance()->getAlarmWndInfo(alarmWindow(index));
    }
    // The channels the first windows play, "" where nothing plays.
    QStringList alarmPlaying(int count) const {
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            const CPlayWndInfo* r =
                CPlayWndManager::instance()->alarmWindows().value(alarmWindow(i));
            ids << (r && r->playHandle != 0 ? r->channelId : QString());
        }
        return ids;
    }
    bool waitAlarmPlaying(const QStringList& ids) {
        return sendral::test::QtWaitUntil([&] { return alarmPlaying(ids.size()) == ids; });
    }
    // The picture the window shows (null before its first).
    QImage picture(int index) const {
        CVideoWidget* widget = m_dlg->wall()->GetWidget(alarmWindow(index));
        return widget ? widget->renderFrame()->currentPicture() : QImage();
    }
    bool waitBars(int index) {
        return sendral::test::QtWaitUntil([&] { return showsBars(picture(index)); });
    }
    // The waiting list as "key/type".
    QStringList waiting() const {
        QStringList out;
        for (const CAlarmLinkVideoDlg::WaitingAlarm& a : m_dlg->waitingAlarms()) {
            out << QStringLiteral("%1/%2").arg(a.key).arg(a.type);
        }
        return out;
    }
    QStringList fields() const {
        return {m_dlg->waitingCountField()->text(), m_dlg->nextSourceField()->text(),
                m_dlg->nextVideoField()->text()};
    }
    // The preset commands the DMS received: "<preset>/<type>" each.
    QStringList presetsSent() const {
        QStringList out;
        for (const SimRecord& r : m_platform->Dms().Log().OfOperation(CYQOP_cuPrePoint)) {
            const auto* point = r.As<CYQCUPointRequest>();
            out << QStringLiteral("%1/%2").arg(point->point).arg(point->type);
        }
        return out;
    }
    void pushed(const char* key, int type, bool replace = false) {
        m_dlg->pushOneAlarmVideo(QString::fromLatin1(key), type, replace);
    }

    CClient* m_client = nullptr;
    CAlarmManager* m_manager = nullptr;
    std::unique_ptr<CAlarmLinkVideoDlg> m_dlg;
    QStringList m_sounds;
};

}  // namespace alarmtest
