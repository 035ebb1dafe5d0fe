// The controller's calls to the live wall through the windows it registered: they reach the
// wall while it lives, and do nothing while it goes and after.

#include <gtest/gtest.h>

#include <QObject>

#include <memory>

#include "client/controller/windows/WallAccess.h"
#include "client/foundation/ObjectRegistry.h"
#include "client/wall/VideoWindow.h"
#include "client/wall/VideoWnd.h"

namespace {

const QString kWall = QStringLiteral("DisplayBox");
const QString kFirstPage = QStringLiteral("MonitorWnd");

class WallAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearObjects();
        m_wall->InitWnd(CVideoWnd::kLiveWindows, 16, false);
        m_wall->SetShowWndNum(4, -1, false);
        registerObject(kWall, m_wall.get(), m_wall.get());
        registerObject(kFirstPage, page(), page());
    }
    void TearDown() override { clearObjects(); }
    CVideoWindow* page() const { return m_wall->GetPage(0); }

    std::unique_ptr<CVideoWnd> m_wall = std::make_unique<CVideoWnd>();
};

}  // namespace

TEST_F(WallAccessTest, CallsReachTheWallAndItsFirstPage) {
    EXPECT_EQ(wallWindowHandle(kWall, 1), HWND(m_wall->GetWndHandle(1)));
    EXPECT_EQ(wallWindowHandle(kFirstPage, 2), HWND(page()->GetWndHandle(2)));
    EXPECT_EQ(wallWindowHandle(kFirstPage, 4), nullptr);  // not shown
    EXPECT_EQ(wallWindowHandle(QStringLiteral("AlarmWnd"), 0), nullptr);

    QStringList texts;
    QObject::connect(page()->wndAt(2), &CVideoWidget::sig_wndMesInfo, m_wall.get(),
                     [&texts](WndMessage_type, int, const QString& text) { texts << text; });
    showWallMessage(kFirstPage, wallWindowHandle(kFirstPage, 2), QStringLiteral("a"));
    showWallMessage(kWall, wallWindowHandle(kWall, 2), QStringLiteral("b"));
    EXPECT_EQ(texts, QStringList({QStringLiteral("a"), QStringLiteral("b")}));

    setWallWindowCount(kWall, 9);
    EXPECT_EQ(page()->shownCount(), 9);
    setWallWindowCount(kFirstPage, 1);  // a page leaves the count to its wall
    EXPECT_EQ(page()->shownCount(), 9);
}

// A window that goes with the wall may make the controller ask the wall: by then the wall is
// found no more, under any of its names.
TEST_F(WallAccessTest, AWallGoingOrGoneLeavesTheCallsAsNoOps) {
    const HWND window = wallWindowHandle(kWall, 0);
    ASSERT_NE(window, nullptr);
    QList<HWND> seenWhileGoing;
    QObject::connect(page(), &QObject::destroyed, [&] {
        for (const QString& name : {kWall, kFirstPage}) {
            seenWhileGoing << wallWindowHandle(name, 0);
            showWallMessage(name, window, QStringLiteral("x"));
            setWallWindowCount(name, 1);
        }
    });
    m_wall.reset();
    EXPECT_EQ(seenWhileGoing, QList<HWND>({nullptr, nullptr}));
    for (const QString& name : {kWall, kFirstPage}) {
        EXPECT_EQ(wallWindowHandle(name, 0), nullptr);
        showWallMessage(name, window, QStringLiteral("x"));
        setWallWindowCount(name, 1);
    }
}
