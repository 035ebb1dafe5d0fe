// The controller's calls to the live wall through the windows it registered: they reach the
// wall while it lives, and do nothing while it goes and after; the window records' messages
// reach the display registered last for them, and none once it took itself back.

#include <gtest/gtest.h>

#include <QObject>

#include <memory>

#include "client/controller/windows/WallAccess.h"
#include "client/foundation/ObjectRegistry.h"
#include "client/foundation/WallWindows.h"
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

// A display of the records' messages: the texts it was told, each with its window.
struct NoticeLog : IWindowNotices {
    QStringList texts;
    ~NoticeLog() override { unregisterWindowNotices(this); }
    void showWindowNotice(void* window, const QString& text) override {
        texts << QStringLiteral("%1:%2").arg(quintptr(window)).arg(text);
    }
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

// A second display takes the messages over; the first taking itself back then changes nothing,
// the second doing so leaves none to tell, and an emptied registry forgets the display too.
TEST_F(WallAccessTest, RecordMessagesReachTheDisplayRegisteredLast) {
    const HWND window = wallWindowHandle(kWall, 1);
    const QString told = QStringLiteral("%1:").arg(quintptr(window));
    NoticeLog first;
    {
        NoticeLog second;
        showWindowNotice(window, QStringLiteral("none yet"));
        registerWindowNotices(&first);
        showWindowNotice(window, QStringLiteral("a"));
        registerWindowNotices(&second);
        showWindowNotice(window, QStringLiteral("b"));
        unregisterWindowNotices(&first);
        showWindowNotice(window, QStringLiteral("c"));
        EXPECT_EQ(first.texts, QStringList({told + QStringLiteral("a")}));
        EXPECT_EQ(second.texts,
                  QStringList({told + QStringLiteral("b"), told + QStringLiteral("c")}));
    }
    showWindowNotice(window, QStringLiteral("second gone"));
    registerWindowNotices(&first);
    clearObjects();
    showWindowNotice(window, QStringLiteral("cleared"));
    EXPECT_EQ(first.texts, QStringList({told + QStringLiteral("a")}));
}
