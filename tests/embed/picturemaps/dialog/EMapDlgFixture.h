#pragma once
// The picture-map dialog as the operator meets it in the embedded build: the controller logged
// in to the simulated platform through the real SDK (every camera streams the test clip), the
// picture-map document served by the CMS with its pictures on the simulated picture server,
// alarm documents that arm the map's cameras and alarm inputs, and the dialog built.

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QModelIndex>
#include <QScreen>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QWidget>

#include <memory>
#include <string>

#include "client/controller/Client.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/EmbeddedBuild.h"
#include "client/services/alarm/AlarmManager.h"
#include "client/wall/RenderFrame.h"
#include "client/widgets/TitleBar.h"
#include "embed/picturemaps/dialog/AlarmDisplay.h"
#include "embed/picturemaps/dialog/EMapDlg.h"
#include "embed/picturemaps/view/EMapView.h"
#include "embed/picturemaps/view/MapLabelItem.h"
#include "embed/picturemaps/view/MapScene.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "tests/client/controller/ClipBars.h"
#include "tests/client/controller/LiveFixture.h"
#include "tests/platform/players/PlayerTestSupport.h"
#include "tests/support/QtWaitUntil.h"
#include "tools/platform-sim/pictures/SimPictureServer.h"

namespace emapdlgtest {

// A recorder of 14 characters: its cameras' and alarm inputs' ids have 16, as a marker's id
// of a device or channel must.
inline const char kDvr[] = "dvr00000000001";
inline const char kNvr[] = "nvr00000000002";
inline QString dvr(const char* suffix) {
    return QLatin1String(kDvr) + QLatin1String(suffix);
}
inline QString nvr(const char* suffix) {
    return QLatin1String(kNvr) + QLatin1String(suffix);
}

// Motion and external alarms shown, the whole day one period.
inline const char kGlobal[] =
    "<AlarmGlobal><Notice><MotionDetect sound=\"0\" view=\"1\" file=\"\" />"
    "<VideoLost sound=\"0\" view=\"1\" file=\"\" /><VAnalyze sound=\"0\" view=\"0\" file=\"\" />"
    "<ExternalAlarm sound=\"0\" view=\"1\" file=\"\" /></Notice><Other><VideoStay value=\"0\" />"
    "<AlarmStay value=\"0\" /><CoverPrevious value=\"0\" /></Other><AlarmPeriod><Period "
    "begintime=\"00:00\" endtime=\"23:59\" schemeId=\"0\" /><Period begintime=\"23:59\" "
    "endtime=\"23:59\" schemeId=\"0\" /></AlarmPeriod></AlarmGlobal>";

inline std::string armedChannel(int number) {
    return "<Channel num=\"" + std::to_string(number) +
           "\" motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"0\" lostTime=\"0\" "
           "coverTime=\"0\" alizeTime=\"0\" />";
}

// Motion on every camera of both recorders, the dvr's three alarm inputs.
inline std::string enableDocument() {
    return "<AlarmEnable><ByType><MotionDetect enable=\"1\" /><VideoLost enable=\"1\" />"
           "<VAnalyze enable=\"0\" /><ExternalAlarm enable=\"1\" /></ByType><ByDevice>"
           "<Device id=\"" +
           std::string(kDvr) + "\" harddisk=\"0\" outside=\"111\" exTime=\"000\">" +
           armedChannel(1) + armedChannel(2) + armedChannel(3) + "</Device><Device id=\"" +
           std::string(kNvr) + "\" harddisk=\"0\" outside=\"0\" exTime=\"0\">" + armedChannel(1) +
           armedChannel(2) + "</Device></ByDevice></AlarmEnable>";
}

inline std::string pngOf(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

using cliptest::showsBars;

class EMapDlgTest : public LiveFixture {
protected:
    void SetUp() override {
        LiveFixture::SetUp();
        setEmbeddedBuild(true);
        ASSERT_TRUE(m_pictures.Start());
        // Encoded once for the program's cases: a picture of 4000 × 3000 takes about a second.
        static const std::string hall = pngOf({4000, 3000}, Qt::darkBlue);
        static const std::string yard = pngOf({4000, 3000}, Qt::darkGreen);
        static const std::string room = pngOf({800, 600}, Qt::gray);
        m_pictures.AddPicture("/maps/hall.png", hall);
        m_pictures.AddPicture("/maps/yard.png", yard);
        m_pictures.AddPicture("/maps/room.png", room);
        m_clockTime = QDateTime(QDate(2026, 6, 1), QTime(12, 0));
    }
    void TearDown() override {
        m_dlg.reset();
        m_panel.reset();
        m_pictures.Stop();
        setEmbeddedBuild(false);
        LiveFixture::TearDown();
    }

    void configureCms(SimCmsConfig& config) override {
        LiveFixture::configureCms(config);
        for (const std::string& camera :
             {std::string(kDvr) + "$0", std::string(kDvr) + "$1", std::string(kDvr) + "$2",
              std::string(kNvr) + "$0", std::string(kNvr) + "$1"}) {
            config.videoUrls[camera] = m_media.Url("/live/cam");
        }
        config.dataBlocks["1-global.xml"] = kGlobal;
        config.dataBlocks["1-enable.xml"] = enableDocument();
        config.dataBlocks["1-link.xml"] = "<AlarmLink/>";
    }

    // The fixture's recorders, and the dvr (three cameras, three alarm inputs) and the nvr
    // (two cameras) whose ids the map uses.
    std::string organisationText() const override {
        const std::string rights = "9001:1,2$9002:1,2$9007:1,2";
        return orgtext::organization(
            orgtext::department(
                1, "North",
                orgtext::device("car-1", "car", 2, rights, {{1, "front"}, {2, "rear"}}) +
                    orgtext::device("ipc-1", "ipc", 1, rights, {{1, "lens"}}) +
                    orgtext::device(kDvr, "dvr", 3, "9001:1,2,3$9002:1,2,3$9007:1,2,3",
                                    {{1, "gate"}, {2, "hall"}, {3, "dock"}}, 3)) +
            orgtext::department(
                2, "South",
                orgtext::device("van-1", "van", 2, rights, {{1, "x"}, {2, "y"}}) +
                    orgtext::device(kNvr, "nvr", 2, rights, {{1, "lift"}, {2, "roof"}})));
    }

    // The hall (m1) with the dvr, its three cameras, its third alarm input, the nvr's first
    // camera, a camera the device model does not know and the nested room (m3) holding the nvr;
    // the yard (m2) with the nvr's second camera.
    std::string document() const {
        return "<EMap><Images imgRoot=\"" + m_pictures.Url("/maps/") +
               "\"><Image id=\"m1\" name=\"Hall\" image=\"hall.png\"/><Image id=\"m2\" "
               "name=\"Yard\" image=\"yard.png\"/><Image id=\"m3\" name=\"Room\" "
               "image=\"room.png\"/></Images><Maps><Map id=\"m1\"><Device id=\"" +
               std::string(kDvr) + "\" pos=\"100:100\"/><Camera id=\"" + kDvr +
               "-1\" pos=\"300:200\"/><Camera id=\"" + kDvr +
               "-2\" pos=\"500:400\"/><Camera id=\"" + kDvr +
               "-3\" pos=\"900:700\"/><AlarmDev id=\"" + kDvr +
               "A2\" pos=\"1200:300\"/><Camera id=\"" + kNvr +
               "-1\" pos=\"1300:900\"/><Camera id=\"zzz00000000009-1\" pos=\"5:5\"/><Map "
               "id=\"m3\" linkPos=\"1400:1000\"><Device id=\"" +
               kNvr + "\" pos=\"200:150\"/></Map></Map><Map id=\"m2\"><Camera id=\"" + kNvr +
               "-2\" pos=\"700:500\"/></Map></Maps></EMap>";
    }

    // Logged in, the document on the CMS, the dialog built under a stand-in control panel
    // and shown, and the document arrived.
    CEMapDlg* openDialog() {
        m_platform->Cms().SetEmap(document());
        m_client = loggedIn();
        EXPECT_TRUE(sendral::test::QtWaitUntil([] {
            return getDeviceStatus(QLatin1String(kDvr)) == 1 &&
                   getDeviceStatus(QLatin1String(kNvr)) == 1;
        }));
        m_manager = CClient::alarms();
        m_panel = std::make_unique<QWidget>();
        m_dlg.reset(new CEMapDlg(m_panel.get()));
        m_dlg->show();
        EXPECT_TRUE(sendral::test::QtWaitUntil([&] {
            return m_dlg->mapView() && m_dlg->treeModel()->rowCount() == 2 &&
                   !m_dlg->mapView()->mapScene("m1")->picture().isNull();
        }));
        return m_dlg.get();
    }

    // The first row under `parent` whose text is `text`, in the dialog's own model.
    QModelIndex row(const QString& text, const QModelIndex& parent = QModelIndex()) const {
        QStandardItemModel* model = m_dlg->treeModel();
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex index = model->index(r, 0, parent);
            if (index.data().toString() == text) {
                return index;
            }
        }
        return QModelIndex();
    }
    // What every alarm pop-up plays, by number ("" when free).
    QStringList popupChannels() const {
        QStringList out;
        for (CDisplay* popup : m_dlg->alarmPopups()) {
            out << popup->channel();
        }
        return out;
    }
    // The channel the window's live session plays, "" when none.
    static QString playing(HWND window) {
        const CPlayWndInfo* record = CPlayWndManager::instance()->findWndInfo(window);
        return record && record->playHandle != 0 ? record->channelId : QString();
    }
    void pushAlarm(const char* device, int channel, int type, int state) {
        ASSERT_EQ(
            m_platform->Dms().PushAlarm(device, uint8_t(channel), uint8_t(type), uint8_t(state)),
            1);
    }

    CSimPictureServer m_pictures;
    CClient* m_client = nullptr;
    CAlarmManager* m_manager = nullptr;
    std::unique_ptr<QWidget> m_panel;
    std::unique_ptr<CEMapDlg> m_dlg;
};

}  // namespace emapdlgtest
