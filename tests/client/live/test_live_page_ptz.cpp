// The live page's PTZ, preset and cruise handling as an operator meets it, with the real SDK
// against the simulated platform: a held move whose video ends during the hold, the extension
// panel's lists and the cruise dialog while other windows open, and preset buttons.
#include <QComboBox>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

#include "client/live/CruiseCfgDlg.h"
#include "client/live/PTZExtendPanel.h"
#include "client/live/PtzCtrlPanel.h"
#include "client/live/SideBar.h"
#include "client/live/WallSideBar.h"
#include "sdk/api/AppPTZProcessor.h"
#include "tests/client/live/CruiseDialogTestSupport.h"
#include "tests/client/live/LivePageFixture.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using sendral::test::QtWaitUntil;

CPtzCtrlPanel* ptzPanel() {
    auto* bar = dynamic_cast<SideBar*>(wallSideBar());
    return bar ? bar->ptzControl() : nullptr;
}

// ---- A held move ----

// The up sector is held on window 0's camera; the video ends during the hold (closed, or the
// server link drops and the page closes every window). The release still stops the move on that
// camera: the SDK repeats it no more.
TEST_F(LivePagePtzTest, HeldMoveStopsWhenTheVideoEndsDuringTheHold) {
    struct Case {
        const char* name;
        // Ends the video of window 0, then calls `release` while it shows nothing.
        std::function<void(const std::function<void()>& release)> endVideo;
    };
    const Case cases[] = {
        {"closed",
         [this](const std::function<void()>& release) {
             m_client->onCloseVideo(window(0));
             release();
         }},
        {"server link dropped",
         [this](const std::function<void()>& release) {
             bool released = false;
             // The operator lets go while the link is down (the re-login reopens the windows).
             QMetaObject::Connection c =
                 QObject::connect(m_client, &CClient::cmsServerStatus, [&](int status) {
                     if (status == 0 && !released) {
                         released = true;
                         release();
                     }
                 });
             m_platform->Cms().DropConnections();
             EXPECT_TRUE(QtWaitUntil([&] { return released; }));
             QObject::disconnect(c);
         }},
    };
    openPage();
    CPtzCtrlPanel* ptz = ptzPanel();
    ASSERT_NE(ptz, nullptr);
    const QString up = QStringLiteral("1/%1/1@car-1").arg(CPlayWndManager::instance()->ptzSpeed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wall()->SetActiveWnd(window(0), true);
        box()->onOpenVideo(QStringLiteral("car-1-2"), 1);
        ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->playing == 1; }));
        clickWindow(0);
        const int before = ptzSent().count(up);
        emit ptz->ptzContral(PtzCommand::kUp, 1);
        ASSERT_TRUE(waitSent(up, before + 2)) << ptzSent().join(' ').toStdString();
        ASSERT_TRUE(CAppPTZProcessor::Instance().IsRunning());

        bool closedAtRelease = false;
        c.endVideo([&] {
            closedAtRelease = playing(1) == QStringList{""};
            emit ptz->ptzContral(PtzCommand::kUp, 0);
        });
        EXPECT_TRUE(closedAtRelease);
        EXPECT_FALSE(CAppPTZProcessor::Instance().IsRunning()) << "the move repeats on";
    }
}

}  // namespace
