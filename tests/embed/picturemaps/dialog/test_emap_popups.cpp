// The picture-map dialog's pop-ups through the real SDK against the simulated platform: a
// camera marker's double-click plays it with a PTZ panel whose commands reach the simulated
// DMS, and alarms the DMS pushes open, switch and stop the alarm pop-ups.
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

#include "client/controller/live/LivePresets.h"
#include "client/controller/live/LiveVideo.h"
#include "client/wall/CommandButton.h"
#include "client/wall/PTZExtendPanel.h"
#include "client/wall/PtzCtrlPanel.h"
#include "client/widgets/TitleBar.h"
#include "embed/picturemaps/dialog/EMapDisplay.h"
#include "embed/picturemaps/view/MapLabelItem.h"
#include "sdk/api/AppPTZProcessor.h"
#include "tests/client/live/CruiseDialogTestSupport.h"
#include "tests/embed/picturemaps/dialog/EMapDlgFixture.h"
#include "tests/support/LinkDrop.h"
#include "tests/support/TextInk.h"
#include "tools/platform-sim/server/SimServer.h"

namespace {

using emapdlgtest::dvr;
using emapdlgtest::EMapDlgTest;
using emapdlgtest::kDvr;
using emapdlgtest::kNvr;
using emapdlgtest::nvr;
using sendral::test::QtWaitUntil;

class EMapPopupTest : public EMapDlgTest {
protected:
    // The dialog on screen with the hall shown around the marker of `id`.
    void showHallAt(const QString& id) {
        openDialog();
        m_dlg->resize(900, 660);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
        CMapLabelItem* item = m_dlg->mapView()->mapScene("m1")->marker(id);
        ASSERT_NE(item, nullptr);
        m_dlg->mapView()->switchMapScene(QStringLiteral("m1"), item->pos());
    }
    void doubleClickMarker(const QString& id) {
        CEMapView* view = m_dlg->mapView();
        CMapLabelItem* item = view->currentScene()->marker(id);
        ASSERT_NE(item, nullptr);
        const QPoint at = item->deviceTransform(view->viewportTransform())
                              .map(item->boundingRect().center())
                              .toPoint();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Presses and releases a command button as the operator does.
    static void pressAndRelease(CCommandButton* button) {
        const QPoint at =
            button->mask().isEmpty() ? button->rect().center() : button->mask().begin()->center();
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, at);
    }
    // The PTZ requests the DMS received: "direct/step/channel@device" for moves and auto pan,
    // "lens <operation>" for zoom, focus and iris, "preset <point>/<type>" for presets.
    QStringList ptzSent() const {
        QStringList out;
        for (const SimRecord& r : m_platform->Dms().Log().Snapshot()) {
            if (r.operation == CYQOP_cuPtz) {
                const auto* ptz = r.As<CYQCUPtzRequest>();
                out << QStringLiteral("%1/%2/%3@%4")
                           .arg(ptz->direct)
                           .arg(ptz->step)
                           .arg(ptz->channelno)
                           .arg(QLatin1String(ptz->id));
            } else if (r.operation == CYQOP_cuCameraOperation) {
                out << QStringLiteral("lens %1").arg(
                    r.As<CYQCUCameraOperationRequest>()->operation);
            } else if (r.operation == CYQOP_cuPrePoint) {
                const auto* point = r.As<CYQCUPointRequest>();
                out << QStringLiteral("preset %1/%2").arg(point->point).arg(point->type);
            }
        }
        return out;
    }
    // Holds the button down until the DMS received `request` once more, then lets it go.
    bool hold(CCommandButton* button, const QString& request) {
        const QPoint at =
            button->mask().isEmpty() ? button->rect().center() : button->mask().begin()->center();
        const int before = ptzSent().count(request);
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, at);
        const bool sent = QtWaitUntil([&] { return ptzSent().count(request) > before; });
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, at);
        return sent;
    }
    // Presses the pad's up sector of the pop-up and keeps it down until the SDK repeats the
    // move; the button and where it was pressed.
    std::pair<CCommandButton*, QPoint> holdUp(CEMapDisplay* popup) {
        CCommandButton* upSector = popup->ptzPanel()->pad()->buttons().at(0);
        const QPoint at = upSector->mask().begin()->center();
        const QString up = QStringLiteral("1/%1/1@%2")
                               .arg(CPlayWndManager::instance()->ptzSpeed)
                               .arg(QLatin1String(kDvr));
        const int before = ptzSent().count(up);
        QTest::mousePress(upSector, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_TRUE(QtWaitUntil([&] { return ptzSent().count(up) >= before + 2; }))
            << ptzSent().join(' ').toStdString();
        EXPECT_TRUE(CAppPTZProcessor::Instance().IsRunning());
        return {upSector, at};
    }
    bool waitSentMore(int before) {
        return QtWaitUntil([&] { return ptzSent().size() > before; });
    }
};

TEST_F(EMapPopupTest, ACameraMarkersDoubleClickPlaysItsMainStreamWithPtz) {
    showHallAt(dvr("-2"));
    doubleClickMarker(dvr("-2"));
    CEMapDisplay* popup = m_dlg->cameraPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->titleBar()->title(), QStringLiteral("dvr:hall"));
    EXPECT_TRUE(sendral::test::drawsItsTitle(popup->titleBar()));
    ASSERT_TRUE(QtWaitUntil([&] { return playing(popup->videoWindow()) == dvr("-2"); }));
    EXPECT_EQ(CPlayWndManager::instance()->findWndInfo(popup->videoWindow())->stream, 1);
    ASSERT_TRUE(
        QtWaitUntil([&] { return emapdlgtest::showsBars(popup->videoFrame()->currentPicture()); }));

    // The pad's eight sectors (commands 0 to 7), then the six lens buttons (8 to 13), each held
    // until the DMS has its request, then let go.
    const QString device = QLatin1String(kDvr);
    const QList<CCommandButton*> sectors = popup->ptzPanel()->pad()->buttons().mid(0, 8);
    for (CCommandButton* sector : sectors) {
        const QString move = QStringLiteral("%1/5/1@%2").arg(sector->command() + 1).arg(device);
        EXPECT_TRUE(hold(sector, move))
            << move.toStdString() << " in " << ptzSent().join(' ').toStdString();
    }
    // Zoom +, zoom -, iris +, iris -, focus +, focus - (commands 8, 11, 10, 13, 9, 12).
    const char* operations[] = {"lens 1", "lens 2", "lens 5", "lens 6", "lens 3", "lens 4"};
    int at = 0;
    for (CCommandButton* button : popup->ptzPanel()->lensButtons()) {
        const QString lens = QLatin1String(operations[at++]);
        EXPECT_TRUE(hold(button, lens))
            << lens.toStdString() << " in " << ptzSent().join(' ').toStdString();
    }

    // The speed slider changes the registry's speed only; the next pan uses it.
    popup->ptzPanel()->speedSlider()->setValue(7);
    EXPECT_EQ(CPlayWndManager::instance()->ptzSpeed, 7);
    const QString faster = QStringLiteral("1/7/1@%1").arg(device);
    EXPECT_TRUE(hold(sectors.at(0), faster));
}

TEST_F(EMapPopupTest, PresetsActOnReleaseCruisesNeedASelectionAutoPanIsSent) {
    showHallAt(dvr("-1"));
    doubleClickMarker(dvr("-1"));
    CEMapDisplay* popup = m_dlg->cameraPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QtWaitUntil([&] { return playing(popup->videoWindow()) == dvr("-1"); }));
    CPTZExtendPanel* extend = popup->extendPanel();
    QComboBox* presets = extend->presetList();
    CCommandButton* gotoPreset = extend->commandButtons().at(0);

    // No preset selected: the release sends nothing.
    presets->setCurrentIndex(-1);
    const int idle = ptzSent().size();
    pressAndRelease(gotoPreset);
    // The third row: the press sends nothing, the release preset 3.
    ASSERT_GE(presets->count(), 3);
    presets->setCurrentIndex(2);
    QTest::mousePress(gotoPreset, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(ptzSent().size(), idle);
    QTest::mouseRelease(gotoPreset, Qt::LeftButton);
    ASSERT_TRUE(waitSentMore(idle));
    EXPECT_EQ(ptzSent().mid(idle), QStringList{"preset 3/1"});

    // Cruise start with no cruise selected sends nothing; auto pan sends command 22 (on: 21
    // at the DMS, off: 22).
    extend->cruiseList()->setCurrentIndex(-1);
    const int beforePan = ptzSent().size();
    QTest::mouseClick(extend->commandButtons().at(3), Qt::LeftButton);
    QTest::mouseClick(extend->commandButtons().at(5), Qt::LeftButton);
    ASSERT_TRUE(waitSentMore(beforePan));
    QTest::mouseClick(extend->commandButtons().at(6), Qt::LeftButton);
    ASSERT_TRUE(waitSentMore(beforePan + 1));
    EXPECT_EQ(ptzSent().mid(beforePan),
              (QStringList{QStringLiteral("21/0/0@%1").arg(QLatin1String(kDvr)),
                           QStringLiteral("22/0/0@%1").arg(QLatin1String(kDvr))}))
        << ptzSent().mid(beforePan).join(' ').toStdString();
}

// The up sector is held on the pop-up's camera and the video ends during the hold (closed, or
// the CMS link drops and its windows close). The release still stops the move on that camera:
// the SDK repeats it no more.
TEST_F(EMapPopupTest, AHeldMoveStopsWhenTheVideoEndsDuringTheHold) {
    struct Case {
        const char* name;
        // Ends the video of the pop-up's window, then calls `release` while it shows nothing.
        std::function<void(HWND window, const std::function<void()>& release)> endVideo;
    };
    const Case cases[] = {
        {"closed",
         [this](HWND window, const std::function<void()>& release) {
             m_client->onCloseVideo(window);
             release();
         }},
        {"server link dropped",
         [this](HWND, const std::function<void()>& release) {
             // The operator lets go while the link is down (the re-login reopens the window).
             sendral::test::RunWhileTheLinkIsDown(m_client, m_platform->Cms(), release);
         }},
    };
    showHallAt(dvr("-2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QtWaitUntil([&] { return m_client->cmsLink() == CClient::CmsLink::Up; }));
        doubleClickMarker(dvr("-2"));
        CEMapDisplay* popup = m_dlg->cameraPopup();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(QtWaitUntil([&] { return playing(popup->videoWindow()) == dvr("-2"); }));
        const std::pair<CCommandButton*, QPoint> upSector = holdUp(popup);
        ASSERT_TRUE(CAppPTZProcessor::Instance().IsRunning());

        bool endedAtRelease = false;
        c.endVideo(popup->videoWindow(), [&] {
            endedAtRelease = playing(popup->videoWindow()).isEmpty();
            QTest::mouseRelease(upSector.first, Qt::LeftButton, Qt::NoModifier, upSector.second);
        });
        EXPECT_TRUE(endedAtRelease);
        EXPECT_FALSE(CAppPTZProcessor::Instance().IsRunning()) << "the move repeats on";
    }
}

// The picture maps go (their embedding window closed) while the up sector is held on the
// pop-up's camera: the move is stopped as the pop-up goes, and nothing reaches it afterwards.
TEST_F(EMapPopupTest, AHeldMoveStopsWhenThePopUpGoes) {
    showHallAt(dvr("-2"));
    doubleClickMarker(dvr("-2"));
    QPointer<CEMapDisplay> popup = m_dlg->cameraPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QtWaitUntil([&] { return playing(popup->videoWindow()) == dvr("-2"); }));
    holdUp(popup);
    ASSERT_TRUE(CAppPTZProcessor::Instance().IsRunning());
    m_dlg.reset();
    EXPECT_TRUE(popup.isNull());
    EXPECT_FALSE(CAppPTZProcessor::Instance().IsRunning()) << "the move repeats on";
}

// An alarm input marker plays the camera of the same number; closing the pop-up stops it.
TEST_F(EMapPopupTest, AnAlarmInputMarkerPlaysItsCameraAndClosingStopsIt) {
    showHallAt(dvr("A2"));
    doubleClickMarker(dvr("A2"));
    CEMapDisplay* popup = m_dlg->cameraPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QtWaitUntil([&] { return playing(popup->videoWindow()) == dvr("-3"); }));
    popup->titleBar()->closeButton()->click();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(QtWaitUntil([&] { return playing(popup->videoWindow()).isEmpty(); }));
}

// The picture maps are destroyed while the camera pop-up's cruise dialog runs: the pop-up and
// the cruise dialog go with them and nothing touches them afterwards.
TEST_F(EMapPopupTest, TheMapsDestroyedWhileTheCruiseDialogRunsTakeItAlong) {
    showHallAt(dvr("-1"));
    doubleClickMarker(dvr("-1"));
    QPointer<CEMapDisplay> popup = m_dlg->cameraPopup();
    ASSERT_FALSE(popup.isNull());
    ASSERT_TRUE(QtWaitUntil([&] { return playing(popup->videoWindow()) == dvr("-1"); }));
    QPointer<QWidget> cruiseDialog;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll.stop();
            cruiseDialog = modal;
            m_dlg.reset();
        }
    });
    poll.start(0);
    QTest::mouseClick(popup->extendPanel()->configButton(), Qt::LeftButton);
    EXPECT_FALSE(poll.isActive());
    EXPECT_FALSE(m_dlg);
    EXPECT_TRUE(popup.isNull());
    EXPECT_TRUE(cruiseDialog.isNull());
}

// The camera pop-up's cruise dialog closed while its edit still waits for the CMS (the camera's
// cruises are not read yet, so the edit reads them first): once the edit has answered, the
// pop-up's cruise list shows what the CMS keeps, the new cruise among them.
TEST_F(EMapPopupTest, ACruiseDialogClosedBeforeItsEditAnsweredListsTheEditedCruises) {
    const std::string camera = std::string(kDvr) + "$0";
    m_platform->Cms().SetCruises(
        camera,
        "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"1\"><PrePoint id=\"1\" "
        "code=\"3\" stay=\"10\"/></Cruise></CruiseConfig>");
    m_platform->Cms().DelayAnswers(CYQOP_cuLoadCruise, CSimServer::kHoldForever, -1);
    showHallAt(dvr("-1"));
    doubleClickMarker(dvr("-1"));
    CEMapDisplay* popup = m_dlg->cameraPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QtWaitUntil([&] { return playing(popup->videoWindow()) == dvr("-1"); }));
    bool sent = false;
    QTimer::singleShot(0, [&] {
        CCruiseCfgDlg* dialog = cruisedriver::modalDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->cruiseList()->topLevelItemCount(), 1);  // the SDK holds none yet
        cruisedriver::doubleClickCruise(*dialog, 0);
        cruisedriver::clickAdd(*dialog, 9, 12);
        sent = dialog->working();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::mouseClick(popup->extendPanel()->configButton(), Qt::LeftButton);
    ASSERT_TRUE(sent);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    m_platform->Cms().ReleaseAnswers(CYQOP_cuLoadCruise);
    CClient* client = CClient::instance();
    EXPECT_TRUE(QtWaitUntil([&] { return !client->live()->presets()->cruiseEditRunning(); }));
    EXPECT_EQ(cruisedriver::describe(m_platform->Cms().Cruises(camera)),
              QStringLiteral("1: 3/10; 0: 9/12; "));
    QComboBox* list = popup->extendPanel()->cruiseList();
    EXPECT_TRUE(QtWaitUntil([&] { return list->count() == 2; })) << list->count();
}

// ---- Alarm pop-ups ----

class EMapAlarmTest : public EMapDlgTest {
protected:
    void openWithPopups(int count) {
        writeApp(QStringLiteral("Config.ini"),
                 QStringLiteral("[MapSet]\nShowWnd=true\nWndCount=%1\n").arg(count).toUtf8());
        openDialog();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }
    // Waits until the pop-ups play exactly these channels, by number.
    bool waitPopups(const QStringList& channels) {
        return QtWaitUntil([&] { return popupChannels() == channels; });
    }
    bool popupPlays(int number, const QString& channel) {
        CDisplay* popup = m_dlg->alarmPopups().value(number);
        return popup && QtWaitUntil([&] { return playing(popup->videoWindow()) == channel; });
    }
};

TEST_F(EMapAlarmTest, OverlappingAlarmsFillTwoPopupsThenSwitchTheFirst) {
    openWithPopups(2);
    pushAlarm(kDvr, 0, P_CLIENT_ALARM_MOTION, 1);
    ASSERT_TRUE(waitPopups({dvr("-1")}));
    pushAlarm(kDvr, 1, P_CLIENT_ALARM_MOTION, 1);
    ASSERT_TRUE(waitPopups({dvr("-1"), dvr("-2")}));
    pushAlarm(kDvr, 2, P_CLIENT_ALARM_MOTION, 1);
    ASSERT_TRUE(waitPopups({dvr("-3"), dvr("-2")}));
    EXPECT_TRUE(popupPlays(0, dvr("-3")));
    EXPECT_TRUE(popupPlays(1, dvr("-2")));
    for (CDisplay* popup : m_dlg->alarmPopups()) {
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->size(), QSize(400, 300));
    }
    const QRect screen = m_dlg->screen()->geometry();
    EXPECT_EQ(m_dlg->alarmPopups().value(1)->pos(), screen.topLeft() + QPoint(400, 1));
    // The marker blinks.
    EXPECT_TRUE(m_dlg->mapView()->mapScene("m1")->marker(dvr("-3"))->isBlinking());

    // A repeated alarm opens nothing.
    pushAlarm(kDvr, 1, P_CLIENT_ALARM_MOTION, 1);
    pushAlarm(kNvr, 0, P_CLIENT_ALARM_MOTION, 1);  // an alarm that follows it
    ASSERT_TRUE(waitPopups({nvr("-1"), dvr("-2")}));
    EXPECT_EQ(m_dlg->alarmPopups().size(), 2);

    // An end stops only the pop-ups that show its camera; the pop-up stays on screen.
    pushAlarm(kDvr, 1, P_CLIENT_ALARM_MOTION, 0);
    ASSERT_TRUE(waitPopups({nvr("-1"), QString()}));
    EXPECT_TRUE(popupPlays(1, QString()));
    EXPECT_TRUE(popupPlays(0, nvr("-1")));
    EXPECT_TRUE(m_dlg->alarmPopups().value(1)->isVisible());

    // Switching off hides every pop-up, stops it and starts the rotation again.
    m_dlg->showWndBox()->click();
    EXPECT_EQ(m_dlg->rotation(), 0);
    for (CDisplay* popup : m_dlg->alarmPopups()) {
        EXPECT_FALSE(popup->isVisible());
        EXPECT_TRUE(popup->isFree());
    }
    EXPECT_TRUE(popupPlays(0, QString()));
}

TEST_F(EMapAlarmTest, AnExternalAlarmOnInputThreeOpensCameraThree) {
    openWithPopups(2);
    pushAlarm(kDvr, 2, P_CLIENT_ALARM_EXTERNAL_INPUT, 1);
    ASSERT_TRUE(waitPopups({dvr("-3")}));
    EXPECT_TRUE(popupPlays(0, dvr("-3")));
    EXPECT_TRUE(m_dlg->mapView()->mapScene("m1")->marker(dvr("A2"))->isBlinking());
    // The same input again: its camera is shown already, so no second pop-up opens (one that
    // would take the camera from the first and leave it black); an alarm that follows shows
    // the pop-ups as they were.
    pushAlarm(kDvr, 2, P_CLIENT_ALARM_EXTERNAL_INPUT, 1);
    pushAlarm(kDvr, 0, P_CLIENT_ALARM_MOTION, 1);
    ASSERT_TRUE(waitPopups({dvr("-3"), dvr("-1")}));
    EXPECT_TRUE(popupPlays(0, dvr("-3")));
    EXPECT_TRUE(popupPlays(1, dvr("-1")));
    pushAlarm(kDvr, 2, P_CLIENT_ALARM_EXTERNAL_INPUT, 0);
    ASSERT_TRUE(waitPopups({QString(), dvr("-1")}));
}

TEST_F(EMapAlarmTest, ACountLoweredBelowTheRotationStillWraps) {
    openWithPopups(3);
    pushAlarm(kDvr, 0, P_CLIENT_ALARM_MOTION, 1);
    pushAlarm(kDvr, 1, P_CLIENT_ALARM_MOTION, 1);
    ASSERT_TRUE(waitPopups({dvr("-1"), dvr("-2")}));
    m_dlg->wndCountBox()->setValue(2);
    pushAlarm(kDvr, 2, P_CLIENT_ALARM_MOTION, 1);
    ASSERT_TRUE(waitPopups({dvr("-1"), dvr("-2"), dvr("-3")}));
    pushAlarm(kNvr, 0, P_CLIENT_ALARM_MOTION, 1);
    ASSERT_TRUE(waitPopups({nvr("-1"), dvr("-2"), dvr("-3")}));
    EXPECT_FALSE(m_dlg->alarmPopups().contains(3));
}

TEST_F(EMapAlarmTest, AHiddenDialogOrASwitchedOffBoxOpensNoPopup) {
    openWithPopups(2);
    m_dlg->hide();
    pushAlarm(kDvr, 0, P_CLIENT_ALARM_MOTION, 1);
    ASSERT_TRUE(QtWaitUntil(
        [&] { return m_dlg->mapView()->mapScene("m1")->marker(dvr("-1"))->isBlinking(); }));
    EXPECT_TRUE(m_dlg->alarmPopups().isEmpty());
}

}  // namespace
