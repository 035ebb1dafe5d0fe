// The download queue's starts against a slow server, through the real SDK against the simulated
// platform: a start answered late keeps the GUI thread free and no other item starts meanwhile,
// a channel whose download starts is not played, and an item removed before its start's answer
// has what that start opened stopped.
#include <QDir>

#include <algorithm>

#include "client/controller/calls/ServerCalls.h"
#include "client/controller/playback/DownloadQueue.h"
#include "client/controller/playback/Playback.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/controller/PlaybackFixture.h"
#include "tests/support/TickGaps.h"

namespace {

using livewindow::Window;
using sendral::test::QtWaitUntil;

class DownloadStartsE2eTest : public PlaybackFixture {
protected:
    static constexpr int kLateMs = 300;

    int cell(CClient* client, int row) const {
        return client->downloadModel()->index(row, 2).data().toInt();
    }
    size_t starts() const { return m_platform->Cms().Log().Count(CYQOP_cuStartTimePlayback); }
    QStringList recordFiles(CClient* client) const {
        return QDir(client->localSettings()->recordPath).entryList(QDir::Files);
    }
};

// Two downloads whose starts are answered 300 ms late: the queue's worker keeps ticking while the
// first start waits and asks for no second one, the GUI thread is never held for the answers,
// and both files come.
TEST_F(DownloadStartsE2eTest, StartsAnsweredLateKeepTheGuiThreadFreeOneAtATime) {
    CClient* client = loggedIn();
    CDownloadQueue* queue = client->playback()->downloads();
    const size_t before = starts();
    m_platform->Cms().DelayAnswers(CYQOP_cuStartTimePlayback, kLateMs, -1);
    QPair<QDateTime, QDateTime> first{at(kT0 + 1), at(kT0 + 3)};
    QPair<QDateTime, QDateTime> second{at(kT0), at(kT0 + 2)};
    sendral::test::TickGaps gaps;
    client->downloadRecord(QStringLiteral("car-1-1"), &first, kDeviceSource, 0, nullptr, QString());
    client->downloadRecord(QStringLiteral("car-1-1"), &second, kDeviceSource, 0, nullptr,
                           QString());
    size_t askedWhileFirstStarts = 0;
    ASSERT_TRUE(QtWaitUntil([&] {
        if (queue->isStarting() && !queue->currentItem()) {
            askedWhileFirstStarts = std::max(askedWhileFirstStarts, starts() - before);
        }
        return cell(client, 0) == 100 && cell(client, 1) == 100;
    }));
    EXPECT_EQ(askedWhileFirstStarts, 1u) << "one start at a time";
    EXPECT_EQ(starts(), before + 2);
    // Waiting for an answer would show as a gap of its whole delay, spent asleep.
    EXPECT_LT(gaps.longestAsleepMs(), kLateMs - 50);
    EXPECT_EQ(recordFiles(client).size(), 2);
}

// While an endless download's start waits, a playback of its channel is refused as one of a
// downloading channel; the item removed then has the download its start opened stopped, and no
// file is left.
TEST_F(DownloadStartsE2eTest, AnItemRemovedBeforeItsStartWasAnsweredHasItsDownloadStopped) {
    CClient* client = loggedIn();
    CDownloadQueue* queue = client->playback()->downloads();
    const size_t before = starts();
    const size_t stoppedBefore = m_platform->Cms().StoppedPlaybacks().size();
    m_platform->Cms().DelayAnswers(CYQOP_cuStartTimePlayback, CSimServer::kHoldForever);
    QPair<QDateTime, QDateTime> endless = longSpan();
    client->downloadRecord(longChannel(), &endless, kDeviceSource, 0, nullptr, QString());
    ASSERT_TRUE(QtWaitUntil([&] { return starts() > before; }));
    ASSERT_TRUE(queue->isStarting());

    Window window(431);
    playbackRecord(window, 1);
    client->playbackByFile(window.handle, longChannel(), {longSpan()}, 0, kDeviceSource, 0);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text, CInitLanguage::instance()->getString(
                                   QStringLiteral("Tip.Camera playback or download is under process")));
    EXPECT_FALSE(client->playback()->isStarting(window.handle));

    EXPECT_TRUE(client->removeDownloadItem(client->downloadModel()->index(0, 0), 0));
    EXPECT_EQ(client->downloadModel()->rowCount(), 0);
    m_platform->Cms().ReleaseAnswers(CYQOP_cuStartTimePlayback);
    ASSERT_TRUE(QtWaitUntil([&] { return !queue->isStarting(); }));
    ASSERT_TRUE(QtWaitUntil(
        [&] { return m_platform->Cms().StoppedPlaybacks().size() > stoppedBefore; }));
    EXPECT_EQ(runningOn(longChannel()), 0);
    EXPECT_EQ(starts(), before + 1);
    EXPECT_TRUE(recordFiles(client).isEmpty());
}

}  // namespace
