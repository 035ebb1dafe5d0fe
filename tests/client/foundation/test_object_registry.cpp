// The registry's window requests: each wall answers only those addressed to it, while it lives.

#include <gtest/gtest.h>

#include <QObject>

#include <memory>

#include "client/foundation/ObjectRegistry.h"

namespace {

// A wall as the registry's requests reach it: one window a wall, and the texts drawn over it.
struct Wall {
    std::unique_ptr<QObject> object = std::make_unique<QObject>();
    int window = 0;
    QList<QPair<void*, QString>> messages;

    Wall() {
        CRegistrySignals::answerWindowRequests(
            object.get(), [this](int index) { return index == 0 ? &window : nullptr; },
            [this](void* target, const QString& text) {
                messages.append({target, text});
            });
    }
};

void* handleOf(QObject* wall, int index) {
    void* handle = reinterpret_cast<void*>(0x1);  // left as it was when no wall answers
    emit CRegistrySignals::instance()->windowHandleWanted(wall, index, &handle);
    return handle;
}

}  // namespace

TEST(RegistrySignals, EachWallAnswersOnlyTheRequestsAddressedToIt) {
    Wall left;
    Wall right;
    EXPECT_EQ(handleOf(left.object.get(), 0), &left.window);
    EXPECT_EQ(handleOf(right.object.get(), 0), &right.window);
    EXPECT_EQ(handleOf(right.object.get(), 3), nullptr);

    emit CRegistrySignals::instance()->windowMessageWanted(right.object.get(), &right.window,
                                                           QStringLiteral("No video"));
    EXPECT_TRUE(left.messages.isEmpty());
    ASSERT_EQ(right.messages.size(), 1);
    EXPECT_EQ(right.messages[0].first, &right.window);
    EXPECT_EQ(right.messages[0].second, QStringLiteral("No video"));
}

TEST(RegistrySignals, AWallDestroyedAnswersNoMore) {
    Wall kept;
    auto gone = std::make_unique<Wall>();
    QObject* goneObject = gone->object.get();
    gone.reset();
    EXPECT_EQ(handleOf(goneObject, 0), reinterpret_cast<void*>(0x1));
    emit CRegistrySignals::instance()->windowMessageWanted(goneObject, nullptr,
                                                           QStringLiteral("x"));
    EXPECT_EQ(handleOf(kept.object.get(), 0), &kept.window);
    EXPECT_TRUE(kept.messages.isEmpty());
}
