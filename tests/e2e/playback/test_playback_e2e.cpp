// Record queries and playback through the real SDK against the simulated platform: the CMS
// lists the recordings of its catalogue, the media server streams them, and a capturing sink
// shows what the caller's window gets.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "sdk/core/bus/Clock.h"
#include "sdk/media/playback/PlaybackSession.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/e2e/playback/PlaybackE2eFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

using livewindow::Window;
using playbacke2e::HeldConsumer;
using playbacke2e::IsBlue;
using playbacke2e::IsRed;
using playbacke2e::kT0;
using playbacke2e::Local;
using playbacke2e::PlaybackTest;
using playbacke2e::ProgressLog;
using playbacke2e::SameTime;
using playertest::CapturingSink;

namespace {

// The index of the first picture from `from` on that satisfies the check, or -1.
template <class Check>
int FirstPicture(CapturingSink& sink, size_t from, Check check) {
    for (size_t i = from; i < sink.Count(); ++i) {
        if (check(sink.At(i))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

// The files come in the order the server sent them, with local calendar times; closing the
// query forgets them.
TEST_F(PlaybackTest, CentreQueryListsTheFilesInOrder) {
    P_Client_QueryRecordParam query{};
    std::strcpy(query.channelId, "a1-1-1");
    query.start = Local(kT0 - 60);
    query.end = Local(kT0 + 600);
    const int id = P_Client_QueryRecord(&query);
    ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
    P_Client_RecordFileInfo file{};
    ASSERT_EQ(P_Client_GetNextRecord(id, &file), 1);
    EXPECT_STREQ(file.fileName, "a.ps");
    EXPECT_EQ(file.source, 3);
    EXPECT_TRUE(SameTime(file.start, Local(kT0)));
    EXPECT_TRUE(SameTime(file.end, Local(kT0 + 4)));
    EXPECT_EQ(file.sizeKb, static_cast<int>((m_twoColour.size() + 1023) / 1024));
    ASSERT_EQ(P_Client_GetNextRecord(id, &file), 1);
    EXPECT_STREQ(file.fileName, "b.ps");
    EXPECT_TRUE(SameTime(file.start, Local(kT0 + 4)));
    EXPECT_EQ(P_Client_GetNextRecord(id, &file), 0) << "two files only";
    EXPECT_EQ(P_Client_CloseQueryRecord(id), 0);
    EXPECT_EQ(P_Client_GetNextRecord(id, &file), 0);
}

// What a query refuses before anything is sent, and a query that finds nothing.
TEST_F(PlaybackTest, QueryValidationTable) {
    struct Row {
        const char* name;
        const char* channel;
        int source;
        int type;
        int64_t from, to;
        int result;
    };
    const Row rows[] = {
        {"start equals end", "a1-1-1", 0, 0, kT0, kT0, -200},
        {"start after end", "a1-1-1", 0, 0, kT0 + 5, kT0, -200},
        {"source 2", "a1-1-1", 2, 0, kT0, kT0 + 5, -201},
        {"picture type in centre storage", "a1-1-1", 0, 5, kT0, kT0 + 5, -202},
        {"unknown type", "a1-1-1", 1, 11, kT0, kT0 + 5, -202},
        {"unknown channel", "zz-1", 0, 0, kT0, kT0 + 5, -204},
        {"nothing in the range", "a1-1-1", 0, 1, kT0 + 3600, kT0 + 7200, -210},
        {"camera without recordings", "a1-1-2", 0, 0, kT0, kT0 + 5, -210},
    };
    const size_t sent = m_cms->Log().Count(CYQOP_cuQueryRecord);
    size_t expectSent = sent;
    for (const Row& row : rows) {
        P_Client_QueryRecordParam query{};
        std::strcpy(query.channelId, row.channel);
        query.source = row.source;
        query.recordType = row.type;
        query.start = Local(row.from);
        query.end = Local(row.to);
        EXPECT_EQ(P_Client_QueryRecord(&query), row.result) << row.name;
        expectSent += row.result == -210 ? 1 : 0;
    }
    EXPECT_EQ(m_cms->Log().Count(CYQOP_cuQueryRecord), expectSent)
        << "refused queries send nothing";
}

// Two files play in order into the window (red, blue, then the bars), the progress callback
// reports the end of the last file, and every stop reaches the media server and the CMS.
TEST_F(PlaybackTest, PlayByFileShowsTheFilesInOrder) {
    Window window(201);
    const std::vector<P_Client_RecordFileInfo> files = Query(kT0, kT0 + 6);
    ASSERT_EQ(files.size(), 2u);
    const int id = PlayFiles(window.handle, files);
    ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
    // Each step of the play within the limit, as a sanitized run on a loaded machine may take
    // longer than the limit for the whole: the first file shows, the play moves to the second
    // file, the last file ends.
    ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK, 0, id)));
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return Requests("SETUP").size() == 2; }))
        << "the play moved to the second file";
    ASSERT_TRUE(m_progress.WaitFor(id, 0)) << "the last file ended";
    const int red = FirstPicture(window.sink, 0, IsRed);
    const int blue = FirstPicture(window.sink, 0, IsBlue);
    const int bars = FirstPicture(
        window.sink, 0, [](const CapturingSink::Picture& p) { return !IsRed(p) && !IsBlue(p); });
    EXPECT_EQ(red, 0) << "the first file starts at its beginning";
    EXPECT_GT(blue, red);
    EXPECT_GT(bars, blue) << "the second file follows the first";
    livewindow::ExpectBars(window.sink.Last(), "last picture");
    EXPECT_EQ(Requests("SETUP").size(), 2u);
    for (const SimRtspRequest& r : m_media.Requests()) {
        EXPECT_TRUE(r.hasToken) << r.method;
    }
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return Requests("TEARDOWN").size() == 2; }));
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return m_cms->StoppedPlaybacks().size() == 2; }));
    const std::vector<SimCmsPlayback> plays = m_cms->Playbacks();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].fileName, "a.ps");
    EXPECT_EQ(plays[1].fileName, "b.ps");
    // Each close is reported when its stop's answer is handled, which may follow the CMS's stop.
    EXPECT_TRUE(sendral::test::WaitUntil(
        [&] { return m_status.Count(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, id)) >= 2; }));
    EXPECT_EQ(m_status.Count(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, id)), 2u);
}

// A play stopped while its SETUP is unanswered tears down the session the late answer makes,
// and its RTSP connection goes once the TEARDOWN is answered.
TEST_F(PlaybackTest, StopDuringSetupTearsDownTheLateSession) {
    Window window(209);
    const std::vector<P_Client_RecordFileInfo> files = Query(kT0, kT0 + 6);
    ASSERT_EQ(files.size(), 2u);
    m_media.HoldSetups(true);
    const int id = PlayFiles(window.handle, files);
    ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return Requests("SETUP").size() == 1; }));
    EXPECT_EQ(P_Client_StopPlaybackByFileByID(id), 0);
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return m_cms->StoppedPlaybacks().size() == 1; }));
    m_media.HoldSetups(false);
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return Requests("TEARDOWN").size() == 1; }));
    EXPECT_FALSE(Requests("TEARDOWN")[0].session.empty()) << "the session the SETUP made";
    EXPECT_TRUE(m_media.WaitUntil([&] { return m_media.Connections() == 0; }))
        << "the stopped session's module is freed";
    EXPECT_EQ(Requests("SETUP").size(), 1u) << "the next file never starts";
    EXPECT_EQ(Requests("PLAY").size(), 0u);
}

// A play or download whose start the CMS never answers fails at its deadline as refused, and the
// grant that comes afterwards is stopped at the CMS: while the start's entries on the bus live,
// after they expired (the bus lifetime shortened for the start alone), and after the CMS part
// forgot the request too (its keep ran out): the grant names its session.
TEST_F(PlaybackTest, UnansweredStartFailsAtItsDeadlineAndALateGrantIsStopped) {
    struct Row {
        const char* name;
        bool download;
        bool grantAfterTheBusEntryExpired;
        int grantKeepMs;
    };
    const int keep = m_savedTimeouts.mediaGrantKeepMs;
    const Row rows[] = {
        {"play by file, grant while the entry lives", false, false, keep},
        {"download by file, grant after the entry expired", true, true, keep},
        {"play by file, grant after the CMS part forgot the request", false, false, 1},
    };
    const std::vector<P_Client_RecordFileInfo> files = Query(kT0, kT0 + 6);
    ASSERT_EQ(files.size(), 2u);
    const sendral::test::TempFolder folder{"playback-unanswered"};
    ASSERT_TRUE(folder.Made());
    const std::string path = folder.Path() + "/a.ps";
    Window window(210);
    Timeouts().cmsMediaAnswerMs = 300;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t stoppedBefore = m_cms->StoppedPlaybacks().size();
        m_cms->DelayAnswers(CYQOP_cuStartPlayBack, CSimServer::kHoldForever);
        Timeouts().mediaGrantKeepMs = row.grantKeepMs;
        if (row.grantAfterTheBusEntryExpired) {
            Timeouts().busEntryLifetimeMs = 2000;
        }
        P_Client_DownloadFileParam download{};
        std::strcpy(download.channelId, "a1-1-1");
        const int id = row.download ? P_Client_DownLoadByFile(&download, path.c_str(), &files[0])
                                    : PlayFiles(window.handle, files);
        ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
        ASSERT_TRUE(
            m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK, P_CLIENT_ERR_PLAYBACK_REFUSED, id)));
        Timeouts().mediaGrantKeepMs = keep;
        if (row.grantAfterTheBusEntryExpired) {
            // Every entry the start made on the bus dates from before its failure was told.
            const int64_t expired = GetTickCountMs() + Timeouts().busEntryLifetimeMs;
            Timeouts().busEntryLifetimeMs = m_savedTimeouts.busEntryLifetimeMs;
            ASSERT_TRUE(sendral::test::WaitUntil([&] { return GetTickCountMs() > expired; }));
        }
        m_cms->ReleaseAnswers(CYQOP_cuStartPlayBack);
        ASSERT_TRUE(sendral::test::WaitUntil([&] {
            return m_cms->StoppedPlaybacks().size() == stoppedBefore + 1;
        })) << "the late grant is stopped";
        EXPECT_EQ(m_cms->StoppedPlaybacks().back(), m_cms->Playbacks().back().session);
    }
    EXPECT_EQ(m_cms->Playbacks().size(), 3u);
    EXPECT_TRUE(m_media.Requests().empty()) << "no stream is set up for a given-up start";
    EXPECT_EQ(access(path.c_str(), F_OK), -1) << "no file is left of the given-up download";
}

// A seek asks the media server for the recording from the new time: blue pictures follow and
// the played time moves forward by about the seek. The played time is the recording's own (red
// is its first two seconds, blue the next two), never the time of day it is watched at.
TEST_F(PlaybackTest, SeekMovesThePlayedTime) {
    Window window(202);
    const std::vector<P_Client_RecordFileInfo> files = Query(kT0, kT0 + 4);
    ASSERT_EQ(files.size(), 1u);
    const int id = PlayFiles(window.handle, files);
    ASSERT_TRUE(window.Until(IsRed));
    P_Client_TIME before{};
    ASSERT_EQ(P_Client_GetPlayCurTime(window.handle, &before), 0);
    EXPECT_EQ(P_Client_SetPlayTimePos(window.handle, 60), P_CLIENT_ERR_NOT_PLAYBACK)
        << "beyond the end of the file";
    ASSERT_EQ(P_Client_SetPlayTimePos(window.handle, 2), 0);
    ASSERT_TRUE(window.Until(IsBlue));
    P_Client_TIME after{};
    ASSERT_EQ(P_Client_GetPlayCurTime(window.handle, &after), 0);
    const int64_t moved = LocalSeconds(after) - LocalSeconds(before);
    EXPECT_GE(moved, 1);
    EXPECT_LE(moved, 4);
    EXPECT_GE(LocalSeconds(before), kT0) << "a red picture: the first two seconds";
    EXPECT_LE(LocalSeconds(before), kT0 + 2);
    EXPECT_GE(LocalSeconds(after), kT0 + 2) << "a blue picture: the next two seconds";
    EXPECT_LE(LocalSeconds(after), kT0 + 4);
    const std::vector<SimRtspRequest> plays = Requests("PLAY");
    ASSERT_GE(plays.size(), 2u);
    char clock[32];
    FormatRTSPClock(kT0 + 2, clock, sizeof clock);
    EXPECT_EQ(plays.back().range.find(std::string("clock=") + clock), 0u) << plays.back().range;
    EXPECT_EQ(P_Client_StopPlaybackByFileByID(id), 0);
    EXPECT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, id)));
    EXPECT_EQ(P_Client_GetPlayCurTime(window.handle, &after), P_CLIENT_ERR_GENERAL);
}

// By time from centre storage: the first found file plays from the asked start, so no red
// picture (the first two seconds) is ever shown. From device storage: the CMS's time playback.
TEST_F(PlaybackTest, PlayByTimeStartsAtTheAskedTime) {
    for (int source : {0, 1}) {
        SCOPED_TRACE(source == 0 ? "centre storage" : "device storage");
        Window window(203 + source);
        const P_Client_PlaybackTimeParam request =
            TimeRequest(window.handle, source, kT0 + 2, kT0 + 4);
        const int id = P_Client_PlaybackByTime(&request, &ProgressLog::Callback, &m_progress);
        ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
        ASSERT_TRUE(m_progress.WaitFor(id, 0)) << "the range played to its end";
        ASSERT_GT(window.sink.Count(), 10u);
        EXPECT_EQ(FirstPicture(window.sink, 0, IsRed), -1);
        EXPECT_EQ(FirstPicture(window.sink, 0, IsBlue), 0);
        EXPECT_EQ(P_Client_StopPlaybackByTime(window.handle), 0);
    }
    const std::vector<SimCmsPlayback> plays = m_cms->Playbacks();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_FALSE(plays[0].byTime) << "centre storage plays the found file";
    EXPECT_TRUE(plays[1].byTime);
    EXPECT_EQ(plays[1].begin, static_cast<uint32_t>(kT0 + 2));
}

// The CMS lists its files in storage order, the later file first, in either storage.
class PlaybackLaterListedFirstTest : public PlaybackTest {
protected:
    void Configure(SimCmsConfig& config) override {
        PlaybackTest::Configure(config);
        std::swap(config.recordings[0], config.recordings[1]);
        config.recordings.insert(config.recordings.begin() + 2,
                                 {"a1-1$0", 2, kT0 + 4, kT0 + 6, "e.ps", 1, m_media.Url("/rec/b")});
        config.recordsInStorageOrder = true;
    }
};

// By time, to play or to download, starts with the file that holds the asked start, not the one
// the server listed first: "a.ps" (its red seconds show first) or the device's "d.ps".
TEST_F(PlaybackLaterListedFirstTest, PlayOrDownloadByTimeTakesTheFileHoldingTheStart) {
    ASSERT_STREQ(Query(kT0, kT0 + 6).at(0).fileName, "b.ps");
    ASSERT_STREQ(Query(kT0, kT0 + 6, 1).at(0).fileName, "e.ps");
    const sendral::test::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    Window window(206);
    // A download's end: the whole of the two-colour recording that both found files hold.
    const auto downloaded = [&](const char* name) {
        return [&, name](int id) {
            ASSERT_TRUE(m_progress.WaitFor(id, 100));
            EXPECT_TRUE(mediatest::ReadFile(folder.File(name)) == m_twoColour);
        };
    };
    struct Row {
        const char* name;
        std::function<int()> start;  // the play or download's id
        const char* file;            // the file the CMS is asked for
        std::function<void(int)> end;
    };
    const Row rows[] = {
        {"play by time",
         [&] {
             const P_Client_PlaybackTimeParam request = TimeRequest(window.handle, 0, kT0, kT0 + 6);
             return P_Client_PlaybackByTime(&request, &ProgressLog::Callback, &m_progress);
         },
         "a.ps",
         [&](int) {
             ASSERT_TRUE(window.Until(IsRed));
             EXPECT_EQ(FirstPicture(window.sink, 0, IsRed), 0);
             EXPECT_EQ(P_Client_StopPlaybackByTime(window.handle), 0);
         }},
        {"download by time",
         [&] {
             const P_Client_DownloadTimeParam request = TimeDownload(0, kT0, kT0 + 6);
             return P_Client_DownLoadByTime(&request, folder.File("whole.ps").c_str(), "");
         },
         "a.ps", downloaded("whole.ps")},
        {"picture download from the device's storage",
         [&] {
             const P_Client_DownloadTimeParam request = TimeDownload(1, kT0, kT0 + 6, 5);
             return P_Client_DownLoadByTime(&request, folder.File("picture.ps").c_str(), "");
         },
         "d.ps", downloaded("picture.ps")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t before = m_cms->Playbacks().size();
        const int id = row.start();
        ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
        ASSERT_TRUE(sendral::test::WaitUntil([&] { return m_cms->Playbacks().size() > before; }));
        EXPECT_EQ(m_cms->Playbacks()[before].fileName, row.file);
        row.end(id);
    }
}

// Pause holds the pictures, a frame step shows one more at a time, resume plays on; a speed
// change goes to the media server as its Speed header.
TEST_F(PlaybackTest, PauseStepAndSpeedChangeWhatIsDelivered) {
    Window window(205);
    const int id = PlayFiles(window.handle, Query(kT0, kT0 + 4));
    ASSERT_TRUE(window.More(5));
    ASSERT_EQ(P_Client_PlaybackControl(window.handle, 3), 0);
    ASSERT_EQ(P_Client_PlaybackControl(window.handle, 6), 0) << "one frame forward";
    ASSERT_TRUE(window.More(1));
    const size_t stepped = window.sink.Count();
    for (int step = 1; step <= 3; ++step) {
        ASSERT_EQ(P_Client_PlaybackControl(window.handle, 6), 0);
        ASSERT_TRUE(window.sink.WaitFor(stepped + step));
        EXPECT_LE(window.sink.Count(), stepped + step + 1) << "single frames only";
    }
    ASSERT_EQ(P_Client_PlaybackControl(window.handle, 4), 0) << "back to normal play";
    ASSERT_TRUE(window.More(10));
    ASSERT_EQ(P_Client_PlaybackControl(window.handle, 1), 0) << "faster";
    EXPECT_TRUE(sendral::test::WaitUntil([&] {
        for (const SimRtspRequest& r : Requests("PLAY")) {
            if (r.speed == "1") {
                return true;
            }
        }
        return false;
    }));
    EXPECT_EQ(P_Client_PlaybackControlByID(id, 0), 0);
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return Requests("PLAY").back().speed == "0"; }));
    EXPECT_EQ(P_Client_PlaybackControl(reinterpret_cast<HWND>(0x7777), 3),
              P_CLIENT_ERR_NOT_PLAYBACK);
    EXPECT_EQ(P_Client_StopPlaybackByFile(window.handle), 0);
}

// A seek while the second file of a play runs lands in that file: offsets count from the first
// file's start, and the media server is asked for the second file from the new time to its end.
// Every clock range asked for runs forwards.
TEST_F(PlaybackTest, SeekIntoTheSecondFile) {
    Window window(206);
    const std::vector<P_Client_RecordFileInfo> files = Query(kT0, kT0 + 6);
    ASSERT_EQ(files.size(), 2u);
    const int id = PlayFiles(window.handle, files);
    ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
    ASSERT_TRUE(window.Until([](const CapturingSink::Picture& p) {
        return !IsRed(p) && !IsBlue(p);
    })) << "the second file plays";
    EXPECT_EQ(P_Client_SetPlayTimePos(window.handle, 1), P_CLIENT_ERR_NOT_PLAYBACK)
        << "a time of the first file is not in the file played now";
    ASSERT_EQ(P_Client_SetPlayTimePos(window.handle, 5), 0);
    char from[32], to[32];
    FormatRTSPClock(kT0 + 5, from, sizeof from);
    FormatRTSPClock(kT0 + 6, to, sizeof to);
    const std::string wanted = std::string("clock=") + from + "-" + to;
    EXPECT_TRUE(m_media.WaitUntil([&] {
        const std::vector<SimRtspRequest> plays = Requests("PLAY");
        return !plays.empty() && plays.back().range == wanted;
    })) << wanted;
    for (const SimRtspRequest& r : Requests("PLAY")) {
        const size_t dash = r.range.find('-');
        if (r.range.rfind("clock=", 0) == 0 && dash != std::string::npos) {
            EXPECT_LT(r.range.substr(6, dash - 6), r.range.substr(dash + 1)) << r.range;
        }
    }
    EXPECT_EQ(P_Client_StopPlaybackByFileByID(id), 0);
}

// A stream-data callback that takes its time holds only the session's pump: the stream keeps
// arriving, the full buffer sends PAUSE to the media server while the callback is held, PLAY
// follows once it is released and the buffer has emptied, and the callback gets every byte of
// the recording in order.
TEST_F(PlaybackTest, SlowStreamCallbackPausesTheMediaServer) {
    const PlaybackSessionLimits saved = PlaybackLimits();
    PlaybackLimits().pauseBlocks = 8;
    PlaybackLimits().resumeBlocks = 2;
    HeldConsumer consumer;
    struct Restore {
        const PlaybackSessionLimits& saved;
        HeldConsumer& consumer;
        ~Restore() {
            consumer.Release();
            PlaybackLimits() = saved;
        }
    } restore{saved, consumer};

    Window window(207);
    const std::vector<P_Client_RecordFileInfo> files = Query(kT0, kT0 + 4);
    ASSERT_EQ(files.size(), 1u);
    const P_Client_RecordFileInfo* list[] = {&files[0]};
    P_Client_PlaybackFileParam request{};
    std::strcpy(request.channelId, "a1-1-1");
    request.window = window.handle;
    request.streamCallback = &HeldConsumer::Callback;
    request.user = &consumer;
    request.files = list;
    request.fileCount = 1;
    request.flag = 1;
    const int id = P_Client_PlaybackByFile(&request, &ProgressLog::Callback, &m_progress);
    ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return consumer.Calls() == 1; }));
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return !Requests("PAUSE").empty(); }))
        << "PAUSE goes out while the callback is held";
    EXPECT_EQ(consumer.Calls(), 1);
    const size_t plays = Requests("PLAY").size();
    consumer.Release();
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return Requests("PLAY").size() > plays; }))
        << "PLAY once the buffer has emptied";
    ASSERT_TRUE(m_progress.WaitFor(id, 0)) << "the play ended";
    EXPECT_TRUE(consumer.Bytes() == m_twoColour) << "every byte, in order";
    EXPECT_EQ(window.sink.Count(), 0u) << "the callback takes the stream instead of the window";
}

// Callers read a play's record while the bus thread moves it to its next file and removes it at
// the end: every read is a copy taken under the store lock (run under the address sanitizer).
TEST_F(PlaybackTest, CallersReadPlayRecordsWhileTheyEnd) {
    Window window(208);
    const std::vector<P_Client_RecordFileInfo> files = Query(kT0, kT0 + 6);
    ASSERT_EQ(files.size(), 2u);
    const int id = PlayFiles(window.handle, files);
    ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        P_Client_TIME now{};
        while (!done) {
            P_Client_SetPlayTimePosByID(id, 3600);  // refused after reading the record
            P_Client_GetPlayCurTimeByID(id, &now);
            P_Client_PlaybackControlByID(id, 4);
        }
    });
    // Each step of the play within the limit (a sanitized run on a loaded machine takes longer
    // than the limit for the whole): its first file shows, the bus moves it to the next file, the
    // last file ends.
    const bool started = m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK, 0, id));
    const bool moved =
        started && sendral::test::WaitUntil([&] { return Requests("SETUP").size() == 2; });
    const bool ended = moved && m_progress.WaitFor(id, 0);
    EXPECT_TRUE(sendral::test::WaitUntil(
        [&] { return m_status.Count(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, id)) == 2; }));
    done = true;
    reader.join();
    EXPECT_TRUE(started) << "the first file shows";
    EXPECT_TRUE(moved) << "the play moved to the second file";
    EXPECT_TRUE(ended) << "the last file ended";
    EXPECT_EQ(P_Client_SetPlayTimePosByID(id, 1), P_CLIENT_ERR_NOT_PLAYBACK) << "the play is gone";
}
