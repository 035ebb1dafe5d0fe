// Playback through the controller against the real SDK and the simulated platform: ranges by
// file in turn, a dropped playback, seeking, the playback commands, the position poll, snapshot
// and split recording; and the rules behind them by table.
#include <QDir>

#include "client/controller/playback/Playback.h"
#include "client/controller/playback/PlaybackLogic.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/ErrorMessager.h"
#include "client/foundation/PictureFile.h"
#include "tests/client/controller/PlaybackFixture.h"
#include "tests/support/FileSizeLimit.h"

namespace {

using livewindow::Window;
using sendral::test::QtWaitUntil;

class PlaybackE2eTest : public PlaybackFixture {};

// The ranges are a second each: a playback is shown at the pace of its video, and a loaded or
// sanitized run decodes slower still, so the three of them together stay far inside the wait.
TEST_F(PlaybackE2eTest, ThreeRangesByFilePlayInTurn) {
    CClient* client = loggedIn();
    Window window(401);
    CPlayWndInfo* info = playbackRecord(window, 5);
    QSignalSpy failed(client, &CClient::playBackFiled);
    QSignalSpy closed(client, &CClient::playBackClosed);
    QSignalSpy cleared(client, &CClient::clearTimes);
    QSignalSpy times(client, &CClient::playTimes);
    client->playbackByFile(
        window.handle, QStringLiteral("car-1-1"),
        {{at(kT0), at(kT0 + 1)}, {at(kT0 + 4), at(kT0 + 5)}, {at(kT0 + 6), at(kT0 + 7)}}, 0,
        kDeviceSource, 0);
    ASSERT_TRUE(startAnswered(client, window.handle));
    EXPECT_EQ(times.count(), 3);
    EXPECT_EQ(info->playing, 2);
    EXPECT_EQ(info->state, 1);
    ASSERT_TRUE(QtWaitUntil([&] { return cleared.count() == 1; }));
    EXPECT_EQ(cleared.at(0).at(0).toInt(), 5);
    const std::vector<SimCmsPlayback> plays = m_platform->Cms().Playbacks();
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(plays[0].begin, kT0);
    EXPECT_EQ(plays[1].begin, kT0 + 4);
    EXPECT_EQ(plays[2].begin, kT0 + 6);
    ASSERT_EQ(failed.count(), 3);
    for (const QList<QVariant>& call : failed) {
        EXPECT_EQ(call.at(0).value<HWND>(), window.handle);
        EXPECT_EQ(call.at(1).toInt(), 0);
    }
    EXPECT_EQ(closed.count(), 3);
    EXPECT_EQ(info->playHandle, 0);
    EXPECT_EQ(CPlayWndManager::instance()->playbackHandleInfo(plays[2].session), nullptr);
    EXPECT_GT(window.sink.Count(), 0u);
}

// Ranges handed over out of order play from the earliest, in time order.
TEST_F(PlaybackE2eTest, RangesOutOfOrderPlayFromTheEarliest) {
    CClient* client = loggedIn();
    Window window(402);
    CPlayWndInfo* info = playbackRecord(window, 5);
    QSignalSpy closed(client, &CClient::playBackClosed);
    client->playbackByFile(
        window.handle, QStringLiteral("car-1-1"),
        {{at(kT0 + 6), at(kT0 + 7)}, {at(kT0), at(kT0 + 1)}, {at(kT0 + 4), at(kT0 + 5)}}, 0,
        kDeviceSource, 0);
    ASSERT_TRUE(startAnswered(client, window.handle));
    ASSERT_TRUE(QtWaitUntil([&] { return closed.count() == 3; }));
    const std::vector<SimCmsPlayback> plays = m_platform->Cms().Playbacks();
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(plays[0].begin, kT0);
    EXPECT_EQ(plays[1].begin, kT0 + 4);
    EXPECT_EQ(plays[2].begin, kT0 + 6);
    EXPECT_EQ(info->playHandle, 0);
}

TEST_F(PlaybackE2eTest, DroppedPlaybackReportsAndStartsNothingMore) {
    CClient* client = loggedIn();
    Window window(402);
    playbackRecord(window, 1);
    QSignalSpy failed(client, &CClient::playBackFiled);
    m_media.DropAfterFrames(5);
    client->playbackByFile(window.handle, QStringLiteral("car-1-1"),
                           {{at(kT0), at(kT0 + 4)}, {at(kT0 + 4), at(kT0 + 6)}}, 0, kDeviceSource,
                           0);
    ASSERT_TRUE(startAnswered(client, window.handle));
    ASSERT_TRUE(QtWaitUntil([&] { return failed.count() > 0; }));
    EXPECT_EQ(failed.at(0).at(0).value<HWND>(), window.handle);
    EXPECT_LT(failed.at(0).at(1).toInt(), 0);
    EXPECT_EQ(m_platform->Cms().Playbacks().size(), 1u) << "the next range does not start";
}

// A start waits for the media server off the GUI thread; the window is closed meanwhile: the
// answer never reaches it, and the playback that opened for it is stopped.
TEST_F(PlaybackE2eTest, WindowClosedWhileItsStartWaitsGetsNoPlayback) {
    CClient* client = loggedIn();
    Window window(402);
    CPlayWndInfo* info = playbackRecord(window, 1);
    QSignalSpy failed(client, &CClient::playBackFiled);
    m_media.HoldSetups(true);
    client->playbackByFile(window.handle, longChannel(), {longSpan()}, 0, kDeviceSource, 0);
    EXPECT_TRUE(client->playback()->isStarting(window.handle)) << "the call returned at once";
    ASSERT_TRUE(QtWaitUntil([&] { return rtspCount("SETUP") == 1; }));
    client->closePlayback(window.handle, false);
    m_media.HoldSetups(false);
    ASSERT_TRUE(QtWaitUntil([&] { return rtspCount("PLAY") == 1 && rtspCount("TEARDOWN") == 1; }));
    EXPECT_FALSE(client->playback()->isStarting(window.handle));
    EXPECT_EQ(info->playHandle, 0);
    EXPECT_EQ(runningOn(longChannel()), 0);
    EXPECT_TRUE(failed.isEmpty());
}

TEST_F(PlaybackE2eTest, SeekRestartsAtTheTimeInsideTheRanges) {
    CClient* client = loggedIn();
    Window window(403);
    CPlayWndInfo* info = playbackRecord(window, 2);
    QSignalSpy cleared(client, &CClient::clearTimes);
    client->playbackByFile(window.handle, QStringLiteral("car-1-1"), {{at(kT0), at(kT0 + 10)}}, 0,
                           kDeviceSource, 0);
    ASSERT_TRUE(startAnswered(client, window.handle));
    ASSERT_NE(info->playHandle, 0);
    client->setPlaybackPos(window.handle, at(kT0));  // a range's begin: nothing (strict)
    client->setPlaybackPos(window.handle, at(kT0 + 20));
    EXPECT_EQ(m_platform->Cms().Playbacks().size(), 1u);
    const int moved = info->playHandle;
    client->setPlaybackPos(window.handle, at(kT0 + 2));
    ASSERT_TRUE(QtWaitUntil([&] { return m_platform->Cms().Playbacks().size() == 2; }));
    const SimCmsPlayback restart = m_platform->Cms().Playbacks()[1];
    EXPECT_TRUE(restart.byTime);
    EXPECT_EQ(restart.begin, kT0 + 2);
    // The restart waits for its answer off the GUI thread.
    ASSERT_TRUE(startAnswered(client, window.handle));
    EXPECT_NE(info->playHandle, 0);
    EXPECT_NE(info->playHandle, moved);
    EXPECT_EQ(cleared.count(), 0) << "the time axis stays";
}

TEST_F(PlaybackE2eTest, CommandsPollSoundAndSnapshot) {
    CClient* client = loggedIn();
    Window window(404);
    CPlayWndInfo* info = playbackRecord(window, 7);
    QSignalSpy process(client, &CClient::playProcess);
    // A playback without end: it is still there to pause and step however slowly this runs.
    client->playbackByFile(window.handle, longChannel(), {longSpan()}, 0, kDeviceSource, 0);
    ASSERT_TRUE(startAnswered(client, window.handle));
    ASSERT_NE(info->playHandle, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return process.count() > 0; }));
    EXPECT_EQ(process.last().at(0).toInt(), 7);
    const QDateTime position = process.last().at(1).toDateTime();
    EXPECT_TRUE(position.isValid());
    EXPECT_EQ(info->pbs.timePos, process.last().at(1).toDateTime());

    EXPECT_EQ(client->openPlaybackSound(window.handle), 0);
    EXPECT_EQ(info->sound, 1);
    EXPECT_EQ(CPlayWndManager::instance()->playbackSoundWindow, window.handle);
    client->closePlaybackSound(window.handle);
    EXPECT_EQ(CPlayWndManager::instance()->playbackSoundWindow, nullptr);

    ASSERT_TRUE(window.More(1));
    client->capturePlayback(window.handle);
    const QString picture = client->localSettings()->picPath + QStringLiteral("/bus%587_rear_") +
                            m_clockTime.toString(QStringLiteral("yyyyMMddhhmmss")) +
                            QStringLiteral("B.bmp");
    EXPECT_TRUE(QtWaitUntil([&] { return QFileInfo(picture).size() > 0; }))
        << picture.toStdString();
    client->playbackControl(window.handle, 3);
    EXPECT_EQ(info->state, 2);
    EXPECT_EQ(info->pbs.state, 2);
    // The stepped picture may be shown before this thread looks again: count from before the
    // step.
    const size_t beforeStep = window.sink.Count();
    client->playbackControl(window.handle, 6);
    EXPECT_EQ(info->state, 4);
    EXPECT_TRUE(window.sink.WaitFor(beforeStep + 1)) << "a step shows one more picture";
    client->playbackControl(window.handle, 1);
    EXPECT_EQ(info->pbs.speedLevel, 1);
    client->playbackControl(window.handle, 4);
    EXPECT_EQ(info->state, 1);
    EXPECT_EQ(info->pbs.speedLevel, 0) << "play on after stepping plays at normal speed";
    client->playbackControl(window.handle, 1);
    EXPECT_EQ(info->pbs.speedLevel, 1);
    EXPECT_TRUE(QtWaitUntil([&] {
        for (const SimRtspRequest& r : m_media.Requests()) {
            if (r.method == "PLAY" && r.speed == "1") {
                return true;
            }
        }
        return false;
    })) << "faster reaches the media server";
}

// Sound opens only where a playback plays, and the sound window goes with the playback.
TEST_F(PlaybackE2eTest, PlaybackSoundNeedsAPlaybackAndEndsWithIt) {
    CClient* client = loggedIn();
    CPlayWndManager* registry = CPlayWndManager::instance();
    Window window(406);
    CPlayWndInfo* info = playbackRecord(window, 4);
    QSignalSpy process(client, &CClient::playProcess);
    EXPECT_LT(client->openPlaybackSound(window.handle), 0) << "nothing plays there";
    EXPECT_EQ(info->sound, 0);
    EXPECT_EQ(registry->playbackSoundWindow, nullptr);

    client->playbackByFile(window.handle, longChannel(), {longSpan()}, 0, kDeviceSource, 0);
    ASSERT_TRUE(startAnswered(client, window.handle));
    ASSERT_NE(info->playHandle, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return process.count() > 0; }));
    ASSERT_EQ(client->openPlaybackSound(window.handle), 0);
    ASSERT_EQ(registry->playbackSoundWindow, window.handle);
    client->closePlayback(window.handle, false);
    ASSERT_TRUE(QtWaitUntil([&] { return info->playHandle == 0; }));
    EXPECT_EQ(info->sound, 0);
    EXPECT_EQ(registry->playbackSoundWindow, nullptr) << "no sound window without a playback";
}

TEST_F(PlaybackE2eTest, SplitRecordingWhilePaused) {
    CClient* client = loggedIn();
    Window window(405);
    CPlayWndInfo* info = playbackRecord(window, 3);
    client->playback()->setRecordCheckInterval(kTickMs);
    client->playbackByFile(window.handle, longChannel(), {longSpan()}, 0, kDeviceSource, 0);
    ASSERT_TRUE(startAnswered(client, window.handle));
    ASSERT_NE(info->playHandle, 0);
    const auto named = [&](const QString& folder, const QString& suffix) {
        return folder + QStringLiteral("/bus%587_rear_") +
               m_clockTime.toString(QStringLiteral("yyyyMMddhhmmss")) + suffix;
    };
    // A recording can start once the playback's stream has opened its player (on a loaded
    // machine that may come after the call above returns).
    ASSERT_TRUE(QtWaitUntil([&] {
        client->startPlaybackRecord(window.handle);
        return info->recording == 1;
    }));
    const QString records = client->localSettings()->recordPath;
    const QString first = named(records, QStringLiteral("B.mpg"));
    ASSERT_TRUE(QtWaitUntil([&] { return QFileInfo(first).size() > 0; })) << first.toStdString();
    client->playbackControl(window.handle, 3);
    // The split interval passes while paused: the next file opens under the playback's name.
    m_clockTime = m_clockTime.addSecs(client->localSettings()->recordSize);
    const QString second = named(records, QStringLiteral("B.mpg"));
    ASSERT_TRUE(QtWaitUntil([&] { return info->recordStart == m_clockTime; }));
    EXPECT_EQ(info->recording, 1);
    EXPECT_TRUE(QFileInfo::exists(second)) << second.toStdString();
    client->stopPlaybackRecord(window.handle);
    EXPECT_EQ(info->recording, 0);
}

// A seek restarts the play under a new id; a recording of the window goes on in a next file of
// the new play, which grows, and the recording's stop succeeds.
TEST_F(PlaybackE2eTest, SeekDuringARecordingGoesOnInANextFile) {
    CClient* client = loggedIn();
    Window window(406);
    CPlayWndInfo* info = playbackRecord(window, 4);
    client->playbackByFile(window.handle, longChannel(), {longSpan()}, 0, kDeviceSource, 0);
    ASSERT_TRUE(startAnswered(client, window.handle));
    ASSERT_NE(info->playHandle, 0);
    ASSERT_TRUE(QtWaitUntil([&] {
        client->startPlaybackRecord(window.handle);
        return info->recording == 1;
    }));
    QSignalSpy errors(CErrorMessager::instance(), &CErrorMessager::sig_showError);
    const QString stem = client->localSettings()->recordPath + QStringLiteral("/bus%587_rear_") +
                         m_clockTime.toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString first = stem + QStringLiteral("B.mpg");
    ASSERT_TRUE(QtWaitUntil([&] { return QFileInfo(first).size() > 0; })) << first.toStdString();

    const int moved = info->playHandle;
    client->setPlaybackPos(window.handle, at(kT0 + 600));
    ASSERT_TRUE(QtWaitUntil([&] { return info->playHandle != 0 && info->playHandle != moved; }));
    const QString next = stem + QStringLiteral("_2B.mpg");
    ASSERT_TRUE(QtWaitUntil([&] { return QFileInfo(next).size() > 0; })) << next.toStdString();
    const qint64 size = QFileInfo(next).size();
    EXPECT_TRUE(QtWaitUntil([&] { return QFileInfo(next).size() > size; })) << "it grows";
    EXPECT_TRUE(QtWaitUntil([&] { return info->recording == 1; }));
    EXPECT_EQ(info->recordStart, m_clockTime);
    client->stopPlaybackRecord(window.handle);
    EXPECT_EQ(info->recording, 0);
    EXPECT_EQ(errors.count(), 0) << "the stop found its recording";
}

// A playback's recording on a disk that fills: at the file's first failed write, long before a
// split, the recording is stopped, Record unticked and the operator told which file is
// incomplete; the play goes on and no next file is begun.
TEST_F(PlaybackE2eTest, ARecordingThatCannotBeWrittenIsStoppedAndTold) {
    CClient* client = loggedIn();
    Window window(408);
    CPlayWndInfo* info = playingLong(client, window, 4);
    const int playing = info->playHandle;
    ASSERT_NE(playing, 0);
    // The recording can start once the play shows its pictures.
    ASSERT_TRUE(window.sink.WaitFor(1));
    constexpr rlim_t kRoom = 16 * 1024;
    sendral::test::FileSizeLimit full(kRoom);
    ASSERT_TRUE(full.Valid());
    client->startPlaybackRecord(window.handle);
    ASSERT_TRUE(QtWaitUntil([&] { return info->recording == 1; }));
    const QString file = info->recordFile;
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(QtWaitUntil([&] { return !m_boxes.isEmpty(); }));
    EXPECT_EQ(info->recording, 0);
    EXPECT_TRUE(info->recordFile.isEmpty());
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).kind, ModalBoxKind::Critical);
    EXPECT_TRUE(m_boxes.at(0).text.startsWith(ui("Error.Recording not written")))
        << m_boxes.at(0).text.toStdString();
    EXPECT_TRUE(m_boxes.at(0).text.contains(file)) << m_boxes.at(0).text.toStdString();
    EXPECT_EQ(QFileInfo(file).size(), static_cast<qint64>(kRoom));
    const size_t shown = window.sink.Count();
    EXPECT_TRUE(window.sink.WaitFor(shown + 2)) << "the play goes on";
    EXPECT_EQ(info->playHandle, playing);
    const QDir records(client->localSettings()->recordPath);
    EXPECT_EQ(records.entryList(QDir::Files).size(), 1) << "no next file";
    EXPECT_EQ(m_boxes.size(), 1);
}

// The second camera also holds a short recording before the long one.
class PlayByFileIntoLongTest : public ShortBeforeLong<PlaybackE2eTest> {
protected:
    // Plays the short range, then the long one, in the recording window; the short clip is held
    // after its first frame until the recording has started in it. Returns the first range's
    // play, 0 when the play or the recording did not start.
    int recordInTheFirstRange(CClient* client, Window& window, CPlayWndInfo* info) {
        m_media.HoldMediaAfterFrames("/rec/short", 1);
        client->playbackByFile(
            window.handle, longChannel(),
            {{at(kShortBegin), at(kShortBegin + 4)}, {at(kT0 + 10), at(kT0 + 3600)}}, 0,
            kDeviceSource, 0);
        if (!startAnswered(client, window.handle) || info->playHandle == 0) {
            return 0;
        }
        const int first = info->playHandle;
        const bool recording = QtWaitUntil([&] {
            client->startPlaybackRecord(window.handle);
            return info->recording == 1;
        });
        return recording ? first : 0;
    }
};

// A recording started in the first range goes on in a next file when the play moves to the
// next range, as across a seek: the new file grows, and the recording's stop succeeds. The short
// clip goes out as fast as it is read: it waits after its first frame (the play is open then)
// until the recording has started, which would otherwise start after the clip's last picture
// on a busy machine.
TEST_F(PlayByFileIntoLongTest, RecordingGoesOnIntoTheNextRange) {
    CClient* client = loggedIn();
    Window window(407);
    CPlayWndInfo* info = playbackRecord(window, 4);
    const int first = recordInTheFirstRange(client, window, info);
    ASSERT_NE(first, 0);
    ASSERT_EQ(info->playHandle, first) << "the recording starts in the first range";
    m_media.ReleaseMedia();
    QSignalSpy errors(CErrorMessager::instance(), &CErrorMessager::sig_showError);
    const QString stem = client->localSettings()->recordPath + QStringLiteral("/bus%587_rear_") +
                         m_clockTime.toString(QStringLiteral("yyyyMMddhhmmss"));
    ASSERT_TRUE(QtWaitUntil([&] { return info->playHandle != 0 && info->playHandle != first; }));
    // The next file opens once the new stream shows.
    EXPECT_TRUE(QtWaitUntil([&] { return info->recording == 1; }));
    const QString next = stem + QStringLiteral("_2B.mpg");
    ASSERT_TRUE(QtWaitUntil([&] { return QFileInfo(next).size() > 0; })) << next.toStdString();
    const qint64 size = QFileInfo(next).size();
    EXPECT_TRUE(QtWaitUntil([&] { return QFileInfo(next).size() > size; })) << "it grows";
    EXPECT_GT(QFileInfo(stem + QStringLiteral("B.mpg")).size(), 0) << "the first file was kept";
    client->stopPlaybackRecord(window.handle);
    EXPECT_EQ(info->recording, 0);
    EXPECT_EQ(errors.count(), 0) << "the stop found its recording";
}

// The SDK tells a range's end and closes its play at once, and the end may be heard here before
// that close: the recording started in the range then finds it still open, holding no whole
// picture when it started after the range's last key picture (the player keeps no such file).
// Nothing of the recording was lost: it goes on in the next range's file, and no box is shown.
TEST_F(PlayByFileIntoLongTest, RecordingWithoutAPictureYetGoesOnIntoTheNextRange) {
    CClient* client = loggedIn();
    Window window(408);
    CPlayWndInfo* info = playbackRecord(window, 4);
    // The first frame carries the clip's first key picture; the next comes a second later.
    const int first = recordInTheFirstRange(client, window, info);
    ASSERT_NE(first, 0);
    QSignalSpy errors(CErrorMessager::instance(), &CErrorMessager::sig_showError);
    m_boxes.clear();
    client->onPlayBackFiled(first, 0);  // the range's end, heard before the SDK's close
    // The next range's start waits for its answer off the GUI thread.
    ASSERT_TRUE(startAnswered(client, window.handle));
    EXPECT_TRUE(QtWaitUntil([&] { return info->recording == 1; })) << "the recording goes on";
    ASSERT_TRUE(recordingCallsDone());
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.value(0).text.toStdString();
    ASSERT_NE(info->playHandle, first) << "the next range plays";
    m_media.ReleaseMedia();
    const QString stem = client->localSettings()->recordPath + QStringLiteral("/bus%587_rear_") +
                         m_clockTime.toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString next = stem + QStringLiteral("_2B.mpg");
    ASSERT_TRUE(QtWaitUntil([&] { return QFileInfo(next).size() > 0; })) << next.toStdString();
    const qint64 size = QFileInfo(next).size();
    EXPECT_TRUE(QtWaitUntil([&] { return QFileInfo(next).size() > size; })) << "it grows";
    client->stopPlaybackRecord(window.handle);
    EXPECT_EQ(info->recording, 0);
    EXPECT_EQ(errors.count(), 0) << "the stop found its recording";
}

// A picture record type plays nothing: the first range's picture, 4 s before to 4 s after its
// end, is fetched for the window, the window keeps the ranges of this call, and the picture
// follows. The span from kT0+4 reaches back into "b", which a 2 s margin would not.
TEST_F(PlaybackE2eTest, PictureRecordTypeFetchesThePictureInstead) {
    const QList<QPair<QDateTime, QDateTime>> ranges{{at(kT0 + 6), at(kT0 + 8)},
                                                    {at(kT0 + 8), at(kT0 + 9)}};
    CClient* client = loggedIn();
    Window window(406);
    CPlayWndInfo* info = playbackRecord(window, 6);
    QSignalSpy times(client, &CClient::playTimes);
    QSignalSpy pictures(client, &CClient::playPicture);
    client->playbackByFile(window.handle, QStringLiteral("car-1-1"), {{at(kT0), at(kT0 + 1)}}, 0,
                           kDeviceSource, 7);
    ASSERT_TRUE(startAnswered(client, window.handle));
    ASSERT_TRUE(QtWaitUntil([&] { return pictures.count() == 1; }));
    client->playbackByFile(window.handle, QStringLiteral("car-1-1"), ranges, 0, kDeviceSource, 7);
    ASSERT_TRUE(startAnswered(client, window.handle));
    ASSERT_TRUE(QtWaitUntil([&] { return pictures.count() == 2; }));
    EXPECT_EQ(pictures.at(1).at(0).value<HWND>(), window.handle);
    EXPECT_EQ(info->playHandle, 0) << "no playback";
    EXPECT_EQ(info->pbs.ranges, ranges) << "the ranges of the last call only";
    EXPECT_EQ(info->pbs.pictureIndex, 0);
    EXPECT_EQ(info->pbs.recordType, 7);
    EXPECT_EQ(info->channelId, QStringLiteral("car-1-1"));
    ASSERT_EQ(times.count(), 3);
    EXPECT_EQ(times.at(2).at(0).toDateTime(), at(kT0 + 8));
    EXPECT_EQ(times.at(2).at(2).toInt(), 6);
    const std::vector<SimCmsPlayback> plays = m_platform->Cms().Playbacks();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_TRUE(plays[1].download);
    EXPECT_FALSE(plays[1].byTime);
    EXPECT_EQ(plays[1].fileName, "b.ps");
    EXPECT_GT(QFileInfo(pictureRecordFile()).size(), 0);
}

// The ranges the last record query read go to the time axis as played ranges, on request.
TEST_F(PlaybackE2eTest, PlayTimesRepeatTheLastQuerysRanges) {
    CClient* client = loggedIn();
    Window window(407);
    playbackRecord(window, 1);
    QSignalSpy times(client, &CClient::playTimes);
    client->emitPlayTimes(3);
    EXPECT_EQ(times.count(), 0) << "no query yet";
    client->playbackByTime(window.handle, QStringLiteral("car-1-1"), 2, kDeviceSource, 0, at(kT0),
                           at(kT0 + 10));
    ASSERT_TRUE(startAnswered(client, window.handle));
    EXPECT_EQ(times.count(), 0) << "the span itself is not painted, only what is recorded in it";
    times.clear();
    client->emitPlayTimes(3);
    const uint32_t bounds[][2] = {{kT0, kT0 + 4}, {kT0 + 4, kT0 + 6}, {kT0 + 6, kT0 + 10}};
    ASSERT_EQ(times.count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(times.at(i).at(0).toDateTime(), at(bounds[i][0])) << i;
        EXPECT_EQ(times.at(i).at(1).toDateTime(), at(bounds[i][1])) << i;
        EXPECT_EQ(times.at(i).at(2).toInt(), 3) << i;
    }
    client->resetRecordQuery();
    times.clear();
    client->emitPlayTimes(3);
    EXPECT_EQ(times.count(), 0);
}

// A play by time that the controller refuses (here: the channel downloads) or that the SDK
// does not start leaves nothing for the window's row: not the ranges
// of the search before it.
TEST_F(PlaybackE2eTest, ARefusedPlayByTimeLeavesNoRangesForItsRow) {
    CClient* client = loggedIn();
    Window window(409);
    CPlayWndInfo* info = playbackRecord(window, 1);
    client->playbackByTime(window.handle, QStringLiteral("car-1-1"), 2, kDeviceSource, 0, at(kT0),
                           at(kT0 + 10));
    ASSERT_TRUE(startAnswered(client, window.handle));
    ASSERT_NE(info->playHandle, 0);
    client->closePlayback(window.handle, false);
    ASSERT_TRUE(QtWaitUntil([&] { return info->playHandle == 0; }));
    QPair<QDateTime, QDateTime> span = longSpan();
    client->downloadRecord(longChannel(), &span, kDeviceSource, 0, nullptr, QString());
    ASSERT_TRUE(QtWaitUntil([&] { return runningOn(longChannel()) > 0; }));
    QSignalSpy times(client, &CClient::playTimes);

    struct Case {
        const char* name;
        QString channel;
        uint32_t begin;
    };
    const Case cases[] = {
        {"refused: the channel downloads", longChannel(), kT0},
        {"not started: nothing recorded then", QStringLiteral("car-1-1"), kT0 + 7200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        times.clear();
        client->playbackByTime(window.handle, c.channel, 2, kDeviceSource, 0, at(c.begin),
                               at(c.begin + 10));
        ASSERT_TRUE(startAnswered(client, window.handle));
        client->emitPlayTimes(1);
        EXPECT_EQ(times.count(), 0);
        EXPECT_EQ(info->playHandle, 0);
    }
}

TEST(PlaybackLogic, ZoomRectangles) {
    using playbacklogic::zoomRect;
    const QRect whole(QPoint(0, 0), QPoint(8192, 8192));
    const struct {
        const char* name;
        QRect current;
        QPoint from, to;
        int width, height;
        QRect expected;
    } rows[] = {
        {"first drag",
         QRect(),
         {100, 50},
         {300, 150},
         400,
         200,
         QRect(QPoint(2048, 2048), QPoint(6144, 6144))},
        {"dragged backwards",
         QRect(),
         {300, 150},
         {100, 50},
         400,
         200,
         QRect(QPoint(2048, 2048), QPoint(6144, 6144))},
        {"click", QRect(), {100, 50}, {100, 50}, 400, 200, whole},
        {"width 0 unscaled",
         QRect(),
         {10, 20},
         {30, 40},
         0,
         200,
         QRect(QPoint(10, 20), QPoint(30, 40))},
        {"nested",
         QRect(QPoint(2048, 2048), QPoint(6144, 6144)),
         {0, 0},
         {199, 99},
         400,
         200,
         QRect(QPoint(2048, 2048), QPoint(2048 + 4097 * 200 / 400, 2048 + 4097 * 100 / 200))},
        {"nested click inside",
         QRect(QPoint(0, 0), QPoint(99, 99)),
         {10, 10},
         {10, 10},
         400,
         400,
         whole},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(zoomRect(row.current, row.from, row.to, row.width, row.height), row.expected)
            << row.name;
    }
}

TEST(PlaybackLogic, CommandStateTable) {
    using playbacklogic::PlayState;
    const struct {
        PlayState before;
        unsigned command;
        PlayState after;
    } rows[] = {
        {{1, 1, 2}, 0, {1, 1, 0}}, {{1, 1, 0}, 1, {1, 1, 1}}, {{1, 1, 0}, 2, {1, 1, -1}},
        {{1, 1, 1}, 3, {2, 2, 1}}, {{2, 2, 1}, 4, {1, 1, 1}}, {{4, 4, 1}, 4, {1, 1, 0}},
        {{1, 1, 1}, 5, {4, 4, 1}}, {{2, 2, 0}, 6, {4, 4, 0}}, {{2, 2, 3}, 7, {2, 2, 3}},
    };
    for (const auto& row : rows) {
        const PlayState after = playbacklogic::applyCommand(row.before, row.command);
        EXPECT_EQ(after.state, row.after.state) << row.command;
        EXPECT_EQ(after.listState, row.after.listState) << row.command;
        EXPECT_EQ(after.speedLevel, row.after.speedLevel) << row.command;
    }
}

}  // namespace
