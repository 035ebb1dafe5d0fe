// The registry's walls: each name gives the windows registered under it, and none once the wall
// took them back or went.

#include <gtest/gtest.h>

#include <QObject>

#include <memory>

#include "client/foundation/ObjectRegistry.h"
#include "client/foundation/WallWindows.h"

namespace {

// A wall as the registry gives it: one window a wall, and the texts drawn over it.
struct Wall : QObject, IWallWindows {
    int window = 0;
    QList<QPair<void*, QString>> messages;

    ~Wall() override { unregisterWallWindows(this); }

    void* windowAt(int index) const override {
        return index == 0 ? const_cast<int*>(&window) : nullptr;
    }
    void showMessageIn(void* target, const QString& text) override {
        messages.append({target, text});
    }
    void showWindowCount(int) override {}
};

class ObjectRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { clearObjects(); }
    void TearDown() override { clearObjects(); }
};

}  // namespace

TEST_F(ObjectRegistryTest, EachNameGivesTheWallRegisteredUnderIt) {
    Wall left;
    Wall right;
    registerObject(QStringLiteral("DisplayBox"), &left, &left);
    registerObject(QStringLiteral("AlarmWnd"), &right, &right);
    EXPECT_EQ(findWallWindows(QStringLiteral("DisplayBox"))->windowAt(0), &left.window);
    EXPECT_EQ(findWallWindows(QStringLiteral("AlarmWnd"))->windowAt(0), &right.window);
    EXPECT_EQ(findWallWindows(QStringLiteral("AlarmWnd"))->windowAt(3), nullptr);
    EXPECT_EQ(findWallWindows(QStringLiteral("MonitorWnd")), nullptr);

    findWallWindows(QStringLiteral("AlarmWnd"))
        ->showMessageIn(&right.window, QStringLiteral("No video"));
    EXPECT_TRUE(left.messages.isEmpty());
    ASSERT_EQ(right.messages.size(), 1);
    EXPECT_EQ(right.messages[0].first, &right.window);
    EXPECT_EQ(right.messages[0].second, QStringLiteral("No video"));

    // An object registered without windows is found, but not as a wall.
    QObject plain;
    registerObject(QStringLiteral("DisplayBox"), &plain);
    EXPECT_EQ(findObject(QStringLiteral("DisplayBox")), &plain);
    EXPECT_EQ(findWallWindows(QStringLiteral("DisplayBox")), nullptr);
}

// A wall takes its windows back under every name as it goes; windows whose object went without
// taking them back are not given either.
TEST_F(ObjectRegistryTest, AWallGoneIsFoundNoMore) {
    Wall kept;
    registerObject(QStringLiteral("AlarmWnd"), &kept, &kept);
    auto gone = std::make_unique<Wall>();
    registerObject(QStringLiteral("DisplayBox"), gone.get(), gone.get());
    registerObject(QStringLiteral("MonitorWnd"), gone.get(), gone.get());
    gone.reset();
    EXPECT_EQ(findWallWindows(QStringLiteral("DisplayBox")), nullptr);
    EXPECT_EQ(findWallWindows(QStringLiteral("MonitorWnd")), nullptr);
    EXPECT_EQ(findWallWindows(QStringLiteral("AlarmWnd")), &kept);

    Wall windows;
    auto owner = std::make_unique<QObject>();
    registerObject(QStringLiteral("DisplayBox"), owner.get(), &windows);
    owner.reset();
    EXPECT_EQ(findObject(QStringLiteral("DisplayBox")), nullptr);
    EXPECT_EQ(findWallWindows(QStringLiteral("DisplayBox")), nullptr);
}
