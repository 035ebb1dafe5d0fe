// The download queue's starts against a slow server, through the real SDK against the simulated
// platform: a start answered late keeps the GUI thread free and no other item starts meanwhile,
// a channel whose download starts is not played, and an item removed before its start's answer
// has what that start opened stopped. A download stopped leaves no file, also where the SDK's
// writer opens it after the stop was asked, before the SDK ran the stop.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "client/controller/calls/ServerCalls.h"
#include "client/controller/playback/DownloadQueue.h"
#include "client/controller/playback/Playback.h"
#include "sdk/core/bus/Clock.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/controller/PlaybackFixture.h"
#include "tests/support/HeldAnswers.h"
#include "tests/support/WaitUntil.h"

namespace {

using livewindow::Window;
using sendral::test::QtWaitUntil;

class DownloadStartsE2eTest : public PlaybackFixture {
protected:
    void SetUp() override {
        // A start waits for the record query that finds what it downloads: a query held by the
        // simulator waits as long as every other wait of the tests, until the test lets it go.
        m_savedQueryMs = Timeouts().recordQueryMs;
        Timeouts().recordQueryMs = sendral::test::WaitLimitMs();
        PlaybackFixture::SetUp();
    }
    void TearDown() override {
        m_platform->Cms().ReleaseAnswers();
        PlaybackFixture::TearDown();
        Timeouts().recordQueryMs = m_savedQueryMs;
    }

    int cell(CClient* client, int row) const {
        return client->downloadModel()->index(row, 2).data().toInt();
    }
    size_t queries() const { return m_platform->Cms().Log().Count(CYQOP_cuQueryRecord); }
    size_t starts() const { return m_platform->Cms().Log().Count(CYQOP_cuStartTimePlayback); }
    QStringList recordFiles(CClient* client) const {
        return QDir(client->localSettings()->recordPath).entryList(QDir::Files);
    }
    // Writes the file as the SDK's writer does when it opens it.
    static bool writeAsTheSdk(const QString& file) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write("late") == 4;
    }

    int m_savedQueryMs = 0;
};

// Two downloads whose record queries (what a start waits for) the CMS holds, each until the GUI
// thread has run its events with it held: the queue's worker keeps ticking while the first start
// waits and asks for no second one, and both files come.
TEST_F(DownloadStartsE2eTest, StartsAnsweredLateKeepTheGuiThreadFreeOneAtATime) {
    CClient* client = loggedIn();
    CDownloadQueue* queue = client->playback()->downloads();
    const size_t before = queries();
    m_platform->Cms().DelayAnswers(CYQOP_cuQueryRecord, CSimServer::kHoldForever, -1);
    QPair<QDateTime, QDateTime> first{at(kT0 + 1), at(kT0 + 3)};
    QPair<QDateTime, QDateTime> second{at(kT0), at(kT0 + 2)};
    client->downloadRecord(QStringLiteral("car-1-1"), &first, kDeviceSource, 0, nullptr, QString());
    client->downloadRecord(QStringLiteral("car-1-1"), &second, kDeviceSource, 0, nullptr,
                           QString());
    const int answered = sendral::test::AnswerEachAfter(
        m_platform->Cms(), [&] { return cell(client, 0) == 100 && cell(client, 1) == 100; },
        [&](int answer) {
            SCOPED_TRACE(answer);
            EXPECT_TRUE(queue->isStarting()) << "the start waits for its query";
            EXPECT_EQ(queries() - before, static_cast<size_t>(answer) + 1) << "one at a time";
        });
    m_platform->Cms().ReleaseAnswers(CYQOP_cuQueryRecord);
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(queries(), before + 2);
    EXPECT_EQ(recordFiles(client).size(), 2);
}

// While an endless download's start waits (its record query held), a playback of its channel is
// refused as one of a downloading channel; the item removed then has the download its start
// opened stopped once the answer comes, and no file is left.
TEST_F(DownloadStartsE2eTest, AnItemRemovedBeforeItsStartWasAnsweredHasItsDownloadStopped) {
    CClient* client = loggedIn();
    CDownloadQueue* queue = client->playback()->downloads();
    const size_t before = starts();
    const size_t stoppedBefore = m_platform->Cms().StoppedPlaybacks().size();
    m_platform->Cms().DelayAnswers(CYQOP_cuQueryRecord, CSimServer::kHoldForever);
    QPair<QDateTime, QDateTime> endless = longSpan();
    client->downloadRecord(longChannel(), &endless, kDeviceSource, 0, nullptr, QString());
    ASSERT_TRUE(QtWaitUntil([&] { return queries() > 0 && queue->isStarting(); }));

    Window window(431);
    playbackRecord(window, 1);
    client->playbackByFile(window.handle, longChannel(), {longSpan()}, 0, kDeviceSource, 0);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text, CInitLanguage::instance()->getString(QStringLiteral(
                                   "Tip.Camera playback or download is under process")));
    EXPECT_FALSE(client->playback()->isStarting(window.handle));

    ASSERT_TRUE(queue->isStarting()) << "the start still waits for its query";
    EXPECT_TRUE(client->removeDownloadItem(client->downloadModel()->index(0, 0), 0));
    EXPECT_EQ(client->downloadModel()->rowCount(), 0);
    m_platform->Cms().ReleaseAnswers(CYQOP_cuQueryRecord);
    ASSERT_TRUE(QtWaitUntil([&] { return !queue->isStarting(); }));
    // The SDK runs the stop before or after the start that it asked: run first, it leaves the
    // start nothing to start, and the platform never hears of it.
    ASSERT_TRUE(QtWaitUntil([&] { return queue->stopsUnconfirmed() == 0; }));
    EXPECT_LE(starts(), before + 1);
    // What the platform started for it was stopped.
    EXPECT_TRUE(QtWaitUntil([&] {
        return m_platform->Cms().StoppedPlaybacks().size() - stoppedBefore == downloadsStarted();
    }));
    EXPECT_EQ(runningOn(longChannel()), 0);
    // The SDK may have opened the file before it ran the stop (the platform has heard the stop):
    // it is gone once the SDK tells the play closed.
    EXPECT_TRUE(QtWaitUntil([&] { return recordFiles(client).isEmpty(); }))
        << recordFiles(client).join(QLatin1Char(' ')).toStdString();
}

// The SDK's stop is only asked: its writer may open the partial file after the queue removed it,
// before the SDK runs the stop. Such a file (written here in its place) is gone once the SDK
// tells the play closed, or once the program has closed; so is the file of an item removed
// while its start waited, when the program closes before that start's answer.
enum class Removed { WhileStarting, AfterTheStart };
enum class Then { SdkTellsClosed, ProgramCloses };
struct LateFileCase {
    Removed removed;
    Then then;
};

class LateFileTest : public DownloadStartsE2eTest,
                     public testing::WithParamInterface<LateFileCase> {};

TEST_P(LateFileTest, AStoppedDownloadWhoseFileOpensLateLeavesNoFile) {
    const LateFileCase c = GetParam();
    CClient* client = loggedIn();
    CDownloadQueue* queue = client->playback()->downloads();
    const QString folder = client->localSettings()->recordPath;
    // Held: the start's record query, or the media server's address after the start's answer
    // (nothing is written yet).
    const bool whileStarting = c.removed == Removed::WhileStarting;
    m_platform->Cms().DelayAnswers(whileStarting ? CYQOP_cuQueryRecord : CYQOP_cuStartTimePlayback,
                                   CSimServer::kHoldForever);
    QPair<QDateTime, QDateTime> endless = longSpan();
    client->downloadRecord(longChannel(), &endless, kDeviceSource, 0, nullptr, QString());
    ASSERT_TRUE(QtWaitUntil([&] {
        return whileStarting ? queue->startingItem() && queries() > 0
                             : queue->currentItem() && starts() > 0;
    }));
    const QString partial =
        (whileStarting ? queue->startingItem() : queue->currentItem())->partialFile;
    ASSERT_FALSE(partial.isEmpty());

    EXPECT_TRUE(client->removeDownloadItem(client->downloadModel()->index(0, 0), 0));
    // No event was handled since: the SDK has not told the stop run.
    ASSERT_TRUE(writeAsTheSdk(partial));

    if (c.then == Then::SdkTellsClosed) {
        EXPECT_TRUE(QtWaitUntil([&] { return !QFileInfo::exists(partial); }));
    } else {
        m_platform->Cms().ReleaseAnswers();  // the start's worker returns soon
        CClient::release();                  // as the program does once its loop has ended
        EXPECT_FALSE(QFileInfo::exists(partial));
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Stops, LateFileTest,
                         testing::Values(LateFileCase{Removed::AfterTheStart, Then::SdkTellsClosed},
                                         LateFileCase{Removed::AfterTheStart, Then::ProgramCloses},
                                         LateFileCase{Removed::WhileStarting,
                                                      Then::ProgramCloses}));

}  // namespace
