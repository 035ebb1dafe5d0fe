// The play-window registry's records and handles, the pool of log records, and the registry
// of named objects.
#include <QObject>

#include "client/controller/ObjectRegistry.h"
#include "client/controller/PlayWndManager.h"
#include "tests/client/controller/ControllerFixture.h"

namespace {

// Uses bare numbers as window handles: asking for a window's record creates it on first use, and
// later calls with that handle give the same pointer. Log records are pooled and found by id,
// while live play handles lead back to the window record that plays them. The registry is one
// shared instance, so it is dropped after each test to keep ids, indexes and the active window out
// of the next.
class PlayWndManagerTest : public ControllerFixture {
protected:
    void TearDown() override {
        CPlayWndManager::release();
        ControllerFixture::TearDown();
    }
    // The number becomes the pointer value itself; no window stands behind it, so it serves only
    // as a key.
    static HWND window(quintptr n) { return reinterpret_cast<HWND>(n); }
};

// Released ids come back: the first record is id 1, and after its release the next request
// gets the same record with id 1 again; a fresh one continues the counter.
TEST_F(PlayWndManagerTest, LogRecordsAreReusedWithTheirIds) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    LogInfo* first = registry->newLogInfo();
    EXPECT_EQ(first->id, 1);
    LogInfo* second = registry->newLogInfo();
    EXPECT_EQ(second->id, 2);
    EXPECT_EQ(registry->findLogInfo(1), first);
    registry->releaseLogInfo(1);
    // The record stays readable after its release: it is only marked and taken out of the id
    // lookup.
    EXPECT_EQ(first->released, 1);
    EXPECT_EQ(registry->findLogInfo(1), nullptr);
    registry->releaseLogInfo(1);  // not mapped any more: nothing happens
    LogInfo* again = registry->newLogInfo();
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->id, 1);
    EXPECT_EQ(registry->newLogInfo()->id, 3);
}

TEST_F(PlayWndManagerTest, WindowRecordsAndHandles) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    EXPECT_EQ(registry->getWndInfo(nullptr), nullptr) << "no active window";
    CPlayWndInfo* a = registry->getWndInfo(window(1));
    CPlayWndInfo* b = registry->getWndInfo(window(2));
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(b->index, 1);
    EXPECT_EQ(registry->getWndInfo(window(1)), a);
    registry->activeWindow = window(2);
    // Null stands for the active window, here window 2; the playback and alarm lookups below have
    // no such fallback.
    EXPECT_EQ(registry->getWndInfo(nullptr), b);

    CPlayWndInfo* playback = registry->getPlaybackWndInfo(window(9));
    EXPECT_EQ(registry->getWndInfo(window(9)), playback) << "found in the playback map";
    EXPECT_EQ(registry->getPlaybackWndInfo(nullptr), nullptr);
    EXPECT_EQ(registry->getAlarmWndInfo(nullptr), nullptr);

    EXPECT_EQ(registry->removePlayHandle(100300), 0);
    registry->addPlayHandle(100300, QStringLiteral("no-such-channel"), a);
    EXPECT_EQ(registry->liveHandleInfo(100300), a);
    EXPECT_EQ(a->playing, 1);
    EXPECT_EQ(registry->removePlayHandle(100300), 1);
    // Removal also clears the handle and channel in the window's record, not just the lookup.
    EXPECT_EQ(a->playHandle, 0);
    EXPECT_EQ(a->channelId, QString());
    EXPECT_EQ(registry->liveHandleInfo(100300), nullptr);

    registry->addMainStreamHandle(7);
    registry->addMainStreamHandle(7);
    // Added twice and removed once, handle 7 is still held: each add needs its own removal.
    EXPECT_TRUE(registry->removeMainStreamHandle(7));
    EXPECT_TRUE(registry->hasMainStream());
    auto* item = new ReconnectItem;
    registry->addReconnectItem(item);
    registry->addReconnectItem(nullptr);
    EXPECT_EQ(registry->getReconnectQueue().size(), 1);
    registry->removeReconnectItem(item);
    EXPECT_TRUE(registry->getReconnectQueue().isEmpty());
}

TEST_F(PlayWndManagerTest, NamedObjects) {
    QObject first, second;
    registerObject(QString(), &first);
    EXPECT_EQ(findObject(QString()), nullptr);
    registerObject(QStringLiteral("Display"), nullptr);
    EXPECT_EQ(findObject(QStringLiteral("Display")), nullptr);
    registerObject(QStringLiteral("Display"), &first);
    registerObject(QStringLiteral("Display"), &second);
    EXPECT_EQ(findObject(QStringLiteral("Display")), &second);
    {
        QObject gone;
        // The object dies at the end of this block with its name still registered; the lookup must
        // then give null, not a dangling pointer.
        registerObject(QStringLiteral("Gone"), &gone);
    }
    EXPECT_EQ(findObject(QStringLiteral("Gone")), nullptr);
}

}  // namespace
