// Record query and playback straight from the recorder (direct access) through the real SDK: the
// simulated recorder's own catalogue answers the search, and its stream reaches the window.

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/netdev/NetDev.h"
#include "sdk/media/decode/DecodeChannel.h"
#include "sdk/media/decode/DecodeChannelPool.h"
#include "sdk/media/playback/PlaybackSession.h"
#include "tests/e2e/playback/PlaybackE2eFixture.h"
#include "tests/support/RecorderSessionFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

namespace netdev = sendral::netdev;

using playbacke2e::HeldConsumer;
using playbacke2e::IsBlue;
using playbacke2e::IsRed;
using playbacke2e::kT0;
using playbacke2e::Local;
using playbacke2e::PlaybackTest;
using playbacke2e::ProgressLog;
using playbacke2e::SameTime;
using sendral::test::StatusEvent;

namespace {

netdev::WireTime Wire(int64_t seconds) {
    const P_Client_TIME t = Local(seconds);
    netdev::WireTime w;
    w.year = t.year;
    w.month = t.month;
    w.day = t.day;
    w.hour = t.hour;
    w.minute = t.minute;
    w.second = t.second;
    return w;
}

class RecorderPlaybackTest : public sendral::test::RecorderSessionFixture<PlaybackTest> {
protected:
    explicit RecorderPlaybackTest(const CSimRecorder::Options& options = {})
        : RecorderSessionFixture(2, "", options) {}
    void PrepareRecorder(CSimRecorder& recorder) override {
        SimRecorderFile file;
        file.channel = 0;
        file.kind = 1;
        file.name = "ch0-0001.h264";
        file.begin = Wire(kT0);
        file.end = Wire(kT0 + 4);
        file.path = RecordingPath();
        recorder.AddFile(file);
        // Two files one after the other on channel 1 (camera a1-1-2).
        for (int i = 0; i < 2; ++i) {
            SimRecorderFile part;
            part.channel = 1;
            part.kind = 1;
            part.name = "ch1-000" + std::to_string(i + 1) + ".h264";
            part.begin = Wire(kT0 + 4 * i);
            part.end = Wire(kT0 + 4 * i + 4);
            part.path = mediatest::TwoColourClipPath();
            recorder.AddFile(part);
        }
    }
    virtual std::string RecordingPath() { return mediatest::TwoColourClipPath(); }

    // The files of a camera in the recorder's catalogue, found by a direct query.
    std::vector<P_Client_RecordFileInfo> FindRecorderFiles(const char* channel) {
        P_Client_QueryRecordParam query{};
        std::strcpy(query.channelId, channel);
        query.source = 1;
        query.direct = 1;
        query.recordType = 1;
        query.start = Local(kT0 - 60);
        query.end = Local(kT0 + 60);
        const int id = P_Client_QueryRecord(&query);
        EXPECT_GT(id, P_CLIENT_PLAY_ID_BASE) << "query answered " << id;
        std::vector<P_Client_RecordFileInfo> files;
        P_Client_RecordFileInfo file{};
        while (id > 0 && P_Client_GetNextRecord(id, &file) == 1) {
            files.push_back(file);
        }
        P_Client_CloseQueryRecord(id);
        return files;
    }
    // The one file of camera a1-1-1 (the query is closed).
    P_Client_RecordFileInfo FindRecorderFile() {
        P_Client_QueryRecordParam query{};
        std::strcpy(query.channelId, "a1-1-1");
        query.source = 1;
        query.direct = 1;
        query.recordType = 1;
        query.start = Local(kT0 - 60);
        query.end = Local(kT0 + 60);
        const int id = P_Client_QueryRecord(&query);
        P_Client_RecordFileInfo file{};
        EXPECT_GT(id, P_CLIENT_PLAY_ID_BASE) << "query answered " << id;
        EXPECT_EQ(P_Client_GetNextRecord(id, &file), 1);
        P_Client_CloseQueryRecord(id);
        return file;
    }
    // Plays one file from the recorder; a consumer, when given, takes the stream by callback.
    int PlayDirect(HWND window, const P_Client_RecordFileInfo& file, const char* channel = "a1-1-1",
                   HeldConsumer* consumer = nullptr) {
        const P_Client_RecordFileInfo* list[] = {&file};
        P_Client_PlaybackFileParam request{};
        std::strcpy(request.channelId, channel);
        request.window = window;
        request.direct = 1;
        request.files = list;
        request.fileCount = 1;
        request.flag = 1;
        if (consumer != nullptr) {
            request.streamCallback = &HeldConsumer::Callback;
            request.user = consumer;
        }
        return P_Client_PlaybackByFile(&request, &ProgressLog::Callback, &m_progress);
    }
    // A download from the recorder of camera a1-1-1 that reports to m_progress.
    P_Client_DownloadFileParam DirectDownload() {
        P_Client_DownloadFileParam request{};
        std::strcpy(request.channelId, "a1-1-1");
        request.direct = 1;
        request.callback = &ProgressLog::Callback;
        request.user = &m_progress;
        return request;
    }
    // How many play controls of `code` the recorder received (of that value, when given).
    size_t Controls(int code, int value = -1) {
        size_t n = 0;
        for (const SimRequest& r : m_recorder.Requests()) {
            n += r.name == "Control" && r.code == code && (value < 0 || r.value == value) ? 1 : 0;
        }
        return n;
    }
    bool Opened(const std::string& name) {
        for (const SimRequest& r : m_recorder.Requests()) {
            if (r.name == "OpenFile" && r.text == name) {
                return true;
            }
        }
        return false;
    }
};

// A recorder with one long recording (the two-colour clip repeated), a small player buffer, and
// play buffers of a few blocks that ask for a pause only when they are full.
class SmallBufferRecorderTest : public RecorderPlaybackTest {
protected:
    static CSimRecorder::Options Paced(int intervalMs) {
        CSimRecorder::Options options;
        options.playIntervalMs = intervalMs;
        return options;
    }
    explicit SmallBufferRecorderTest(int intervalMs) : RecorderPlaybackTest(Paced(intervalMs)) {}
    void SetUp() override {
        ASSERT_TRUE(m_longFolder.Made());
        m_long = m_longFolder.File("long");
        const std::string clip = mediatest::ReadFile(mediatest::TwoColourClipPath());
        ASSERT_FALSE(clip.empty());
        std::ofstream out(m_long, std::ios::binary);
        for (size_t written = 0; written < kLongBytes; written += clip.size()) {
            out << clip;
        }
        out.close();
        m_saved = PlaybackLimits();
        m_savedPlayerBuffer = StreamBufferBytes();
        StreamBufferBytes() = kPlayerBufferBytes;
        PlaybackLimits().maxBlocks = kBlocks;
        PlaybackLimits().pauseBlocks = kBlocks;
        PlaybackLimits().resumeBlocks = 2;
        RecorderPlaybackTest::SetUp();
    }
    void TearDown() override {
        RecorderPlaybackTest::TearDown();
        PlaybackLimits() = m_saved;
        StreamBufferBytes() = m_savedPlayerBuffer;
    }
    std::string RecordingPath() override { return m_long; }
    // A player of the pool holds as much as its buffer takes.
    static bool PlayerFull() {
        CDecodeChannelPool& pool = CDecodeChannelPool::Instance();
        for (int i = 0; i < pool.Count(); ++i) {
            CDecodeSoftChannel* channel = pool.GetChannel(i);
            if (channel && channel->GetSourceBufferRemain() + CListBuffer::kBlockBytes >
                               static_cast<unsigned>(kPlayerBufferBytes)) {
                return true;
            }
        }
        return false;
    }

    static constexpr unsigned kBlocks = 16;
    static constexpr int kPlayerBufferBytes = 256 * 1024;
    static constexpr size_t kLongBytes = 4u << 20;  // well past both buffers
    const sendral::test::TempFolder m_longFolder{"recorder-long"};
    std::string m_long;
    PlaybackSessionLimits m_saved;
    int m_savedPlayerBuffer = 0;
};

// The recorder sends as fast as the SDK reads: data is on its way whenever the buffer is full.
class FastRecorderTest : public SmallBufferRecorderTest {
protected:
    FastRecorderTest() : SmallBufferRecorderTest(0) {}
};

// The recorder sends a little faster than the picture plays.
class PacedRecorderTest : public SmallBufferRecorderTest {
protected:
    PacedRecorderTest() : SmallBufferRecorderTest(10) {}
};

}  // namespace

TEST_F(RecorderPlaybackTest, QueryAndPlayFromTheRecordersCatalogue) {
    P_Client_QueryRecordParam query{};
    std::strcpy(query.channelId, "a1-1-1");
    query.source = 1;
    query.direct = 1;
    query.recordType = 1;
    query.start = Local(kT0 - 60);
    query.end = Local(kT0 + 60);
    const int id = P_Client_QueryRecord(&query);
    ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
    P_Client_RecordFileInfo file{};
    ASSERT_EQ(P_Client_GetNextRecord(id, &file), 1);
    EXPECT_NE(std::string(file.fileName).find("ch0-0001.h264"), std::string::npos) << file.fileName;
    EXPECT_TRUE(SameTime(file.start, Local(kT0)));
    EXPECT_TRUE(SameTime(file.end, Local(kT0 + 4)));
    EXPECT_EQ(file.sizeKb, static_cast<int>((m_twoColour.size() + 1023) / 1024));
    EXPECT_EQ(P_Client_GetNextRecord(id, &file), 0);
    EXPECT_EQ(m_cms->Log().Count(CYQOP_cuQueryRecord), 0u) << "the CMS is not asked";
    P_Client_CloseQueryRecord(id);

    livewindow::Window window(301);
    const P_Client_RecordFileInfo* list[] = {&file};
    P_Client_PlaybackFileParam request{};
    std::strcpy(request.channelId, "a1-1-1");
    request.window = window.handle;
    request.direct = 1;
    request.files = list;
    request.fileCount = 1;
    request.flag = 1;
    const int play = P_Client_PlaybackByFile(&request, &ProgressLog::Callback, &m_progress);
    ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK, 0, play)));
    ASSERT_TRUE(window.Until(IsRed));
    EXPECT_TRUE(window.Until(IsBlue));
    EXPECT_EQ(P_Client_StopPlaybackByFile(window.handle), 0);
    EXPECT_TRUE(m_recorder.WaitUntil([&] { return m_recorder.RunningStreams() == 0; }));
    EXPECT_EQ(m_media.Accepted(), 0) << "nothing went through the media server";
}

// A paused play from a recorder: the full buffer asks the recorder to pause through the
// recorder library (not the play's idle media connection). This recorder refuses and sends on,
// so the library's callback waits for room in the buffer; a stop then still ends the play, and
// the processor answers the next query.
TEST_F(FastRecorderTest, PausedPlayPausesTheRecorderAndStops) {
    const P_Client_RecordFileInfo file = FindRecorderFile();
    m_recorder.RefuseControls(true);
    livewindow::Window window(302);
    const int play = PlayDirect(window.handle, file);
    ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK, 0, play)));
    ASSERT_TRUE(window.Until(IsRed));
    ASSERT_EQ(P_Client_PlaybackControl(window.handle, 3), 0);  // pause the picture
    // The recorder sends on, far more than both buffers hold: once the paused player has taken
    // all it takes, the library's callback waits for room.
    ASSERT_TRUE(
        sendral::test::WaitUntil([] { return PlayerFull() && PlaybackWritersWaiting() > 0; }));
    EXPECT_GE(Controls(netdev::kPause), 1u) << "the full buffer asked the recorder to pause";

    EXPECT_EQ(P_Client_StopPlaybackByFile(window.handle), 0);
    EXPECT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, play)))
        << "the stop is answered";
    EXPECT_TRUE(m_recorder.WaitUntil([&] { return m_recorder.RunningStreams() == 0; }));
    const P_Client_RecordFileInfo again = FindRecorderFile();
    EXPECT_STREQ(again.fileName, file.fileName) << "the processor answers the next query";
}

// The same stop with the waiting made certain: a stream-data callback that holds the session's
// pump keeps the buffer full while the recorder sends on (it refuses to pause), so the recorder
// library's callback waits for room, and nothing but the stop can end that wait. The stop ends
// it before it stops the recorder's stream (which waits for that callback): the source gives up
// while the stream callback is still held. Once that is released the stop is answered, and the
// processor answers the next query.
TEST_F(FastRecorderTest, StopEndsTheSourcesWaitForRoomFirst) {
    const P_Client_RecordFileInfo file = FindRecorderFile();
    m_recorder.RefuseControls(true);
    HeldConsumer consumer;
    livewindow::Window window(308);
    const int play = PlayDirect(window.handle, file, "a1-1-1", &consumer);
    ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK, 0, play)));
    ASSERT_TRUE(sendral::test::WaitUntil([&] {
        return consumer.Calls() == 1 && PlaybackWritersWaiting() > 0;
    })) << "the held callback keeps the buffer full and the source waits for room";

    EXPECT_EQ(P_Client_StopPlaybackByFile(window.handle), 0);
    EXPECT_TRUE(sendral::test::WaitUntil([] { return PlaybackWritersWaiting() == 0; }))
        << "the stop ends the source's wait while the stream callback is still held";
    EXPECT_EQ(consumer.Calls(), 1);
    consumer.Release();
    EXPECT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, play)))
        << "the stop is answered";
    EXPECT_TRUE(m_recorder.WaitUntil([&] { return m_recorder.RunningStreams() == 0; }));
    const P_Client_RecordFileInfo again = FindRecorderFile();
    EXPECT_STREQ(again.fileName, file.fileName) << "the processor answers the next query";
}

// The recorder's stream follows the buffer: paused while the picture is paused, resumed once
// the picture plays on and the buffer empties.
TEST_F(PacedRecorderTest, RecorderFollowsThePausedAndResumedPicture) {
    const P_Client_RecordFileInfo file = FindRecorderFile();
    livewindow::Window window(303);
    const int play = PlayDirect(window.handle, file);
    ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK, 0, play)));
    ASSERT_TRUE(window.Until(IsRed));
    ASSERT_EQ(P_Client_PlaybackControl(window.handle, 3), 0);
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return Controls(netdev::kPause) >= 1; }));
    const size_t resumed = Controls(netdev::kContinue);
    ASSERT_EQ(P_Client_PlaybackControl(window.handle, 4), 0);
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return Controls(netdev::kContinue) > resumed; }))
        << "the emptied buffer resumes the recorder";
    EXPECT_EQ(P_Client_StopPlaybackByFile(window.handle), 0);
    EXPECT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, play)));
}

// A save from the recorder starts its local file afresh, as a save through the server does: a
// second download into the same path holds the recording once.
TEST_F(RecorderPlaybackTest, RecorderSaveStartsTheFileAfresh) {
    const P_Client_RecordFileInfo file = FindRecorderFile();
    const sendral::test::TempFolder folder("recorder-save");
    ASSERT_TRUE(folder.Made());
    const std::string path = folder.File("saved.h264");
    const P_Client_DownloadFileParam request = DirectDownload();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const int id = P_Client_DownLoadByFile(&request, path.c_str(), &file);
        ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
        ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, id)));
        EXPECT_EQ(m_progress.Values(id).back(), 100);
        EXPECT_TRUE(mediatest::ReadFile(path) == m_twoColour) << "the recording, once";
    }
}

// Time seeks of a play of recorder files reach the recorder as positions within the file played
// now: two seconds into a four-second file is half its kilobytes, in the first file and in the
// second; the second file starts from its beginning, never from a calendar time.
TEST_F(RecorderPlaybackTest, TimeSeeksBecomePositionsInTheFilePlayedNow) {
    const std::vector<P_Client_RecordFileInfo> files = FindRecorderFiles("a1-1-2");
    ASSERT_EQ(files.size(), 2u);
    livewindow::Window window(304);
    std::vector<const P_Client_RecordFileInfo*> list = {&files[0], &files[1]};
    P_Client_PlaybackFileParam request{};
    std::strcpy(request.channelId, "a1-1-2");
    request.window = window.handle;
    request.direct = 1;
    request.files = list.data();
    request.fileCount = 2;
    request.flag = 1;
    const int play = P_Client_PlaybackByFile(&request, &ProgressLog::Callback, &m_progress);
    ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK, 0, play)));
    const int half = files[0].sizeKb / 2;
    ASSERT_EQ(P_Client_SetPlayTimePos(window.handle, 2), 0);
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return Controls(netdev::kSeekKB, half) == 1; }))
        << "2 s of 4 is " << half << " KB";

    ASSERT_TRUE(sendral::test::WaitUntil([&] { return Opened("ch1-0002.h264"); }));
    ASSERT_TRUE(sendral::test::WaitUntil([&] {
        return P_Client_SetPlayTimePos(window.handle, 6) == 0;
    })) << "6 s from the first file's start is 2 s into the second file";
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return Controls(netdev::kSeekKB, half) == 2; }));
    for (const SimRequest& r : m_recorder.Requests()) {
        if (r.name == "Control" && r.code == netdev::kSeekKB) {
            EXPECT_LE(r.value, files[1].sizeKb) << "a position within the file";
        }
    }
    EXPECT_EQ(P_Client_StopPlaybackByFile(window.handle), 0);
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return m_recorder.RunningStreams() == 0; }));
}

// A time seek of a play by time from the recorder reaches it as the calendar time it names:
// two seconds into a play from kT0 is kT0 + 2, not two seconds after 1970.
TEST_F(RecorderPlaybackTest, TimeSeekOfAPlayByTimeNamesTheCalendarTime) {
    livewindow::Window window(306);
    P_Client_PlaybackTimeParam request = TimeRequest(window.handle, 1, kT0, kT0 + 4);
    request.direct = 1;
    request.recordType = 1;
    const int play = P_Client_PlaybackByTime(&request, &ProgressLog::Callback, &m_progress);
    ASSERT_GT(play, P_CLIENT_PLAY_ID_BASE) << "the play answered " << play;
    ASSERT_TRUE(window.Until(IsRed));
    ASSERT_EQ(P_Client_SetPlayTimePos(window.handle, 2), 0);
    const P_Client_TIME t = Local(kT0 + 2);
    char wanted[6 * 11 + 6];  // room for six ints of any value, as the compiler checks
    std::snprintf(wanted, sizeof wanted, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    std::string asked;
    EXPECT_TRUE(sendral::test::WaitUntil([&] {
        for (const SimRequest& r : m_recorder.Requests()) {
            if (r.name == "Control" && r.code == netdev::kSeekTime) {
                asked = r.text;
                return true;
            }
        }
        return false;
    })) << "a seek by time reached the recorder";
    EXPECT_EQ(asked, wanted);
    EXPECT_EQ(P_Client_StopPlaybackByTime(window.handle), 0);
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return m_recorder.RunningStreams() == 0; }));
}

// A download and an open on one recorder: the open holds the recorder's stream table only to
// enter its record, never while the recorder answers. The recorder keeps the open waiting (and
// the library would wait for it longer than the test waits) while the download's data is let
// go: the whole recording arrives with the open still waiting, then the open completes.
TEST_F(RecorderPlaybackTest, DownloadRunsWhileAnOpenWaitsForTheRecorder) {
    const P_Client_RecordFileInfo file = FindRecorderFile();
    const std::vector<P_Client_RecordFileInfo> others = FindRecorderFiles("a1-1-2");
    ASSERT_FALSE(others.empty());
    NetDev_SetConnectTime(static_cast<long>(2 * sendral::test::WaitLimit().count()), 1);
    const sendral::test::TempFolder folder("recorder-save");
    ASSERT_TRUE(folder.Made());
    const std::string path = folder.File("saved.h264");
    const P_Client_DownloadFileParam save = DirectDownload();
    m_recorder.HoldNewDownloads(true);
    const int download = P_Client_DownLoadByFile(&save, path.c_str(), &file);
    ASSERT_GT(download, P_CLIENT_PLAY_ID_BASE);
    ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK, 0, download)));
    m_recorder.HoldNewDownloads(false);

    m_recorder.HoldRequests(netdev::kOpenFile, true);
    livewindow::Window window(307);
    const int play = PlayDirect(window.handle, others[0], "a1-1-2");
    ASSERT_GT(play, P_CLIENT_PLAY_ID_BASE);
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return m_recorder.HeldRequests() == 1; }))
        << "the open waits at the recorder";
    m_recorder.ContinueStreams();
    // Each piece of the download comes with a position report that passes the stream table.
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return mediatest::ReadFile(path) == m_twoColour; }))
        << "the whole recording arrived";
    EXPECT_EQ(m_recorder.HeldRequests(), 1) << "while the open still waited";
    m_recorder.HoldRequests(netdev::kOpenFile, false);
    EXPECT_TRUE(sendral::test::WaitUntil([&] {
        return m_status.Count(Status(P_CLIENT_STATUS_PLAYBACK, 0, play)) == 1;
    })) << "the open completes";
    EXPECT_TRUE(sendral::test::WaitUntil([&] {
        return m_status.Count(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, download)) == 1;
    })) << "the download ends";
    EXPECT_EQ(m_progress.Values(download).back(), 100);
    EXPECT_EQ(P_Client_StopPlaybackByFile(window.handle), 0);
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return m_recorder.RunningStreams() == 0; }));
}

// An open the recorder does not answer in time fails the play, and the recorder is told to stop
// the stream it may start after its late answer; the next open of the channel is not refused.
TEST_F(RecorderPlaybackTest, UnansweredOpenIsStoppedAtTheRecorder) {
    const P_Client_RecordFileInfo file = FindRecorderFile();
    m_recorder.SetSilent(netdev::kOpenFile, true);
    livewindow::Window window(305);
    const int play = PlayDirect(window.handle, file);
    ASSERT_TRUE(m_status.WaitFor([&](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_PLAYBACK && e.value == play && e.param < 0;
    })) << "the open failed";
    EXPECT_TRUE(sendral::test::WaitUntil([&] {
        bool asked = false, stopped = false;
        for (const SimRequest& r : m_recorder.Requests()) {
            asked = asked || r.name == "OpenFile";
            stopped = stopped || (asked && r.name == "StopStream" && r.stream != 0);
        }
        return stopped;
    })) << "the recorder is told to stop the stream it was asked to open";

    m_recorder.SetSilent(netdev::kOpenFile, false);
    const int again = PlayDirect(window.handle, file);
    EXPECT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK, 0, again)));
    EXPECT_EQ(P_Client_StopPlaybackByFile(window.handle), 0);
}

// A download by time that the recorder library writes itself breaks off when the target takes
// no more (/dev/full refuses every write): the caller gets a failure, never 100, and the play is
// closed; a download into a file that can be written still ends at 100.
TEST_F(RecorderPlaybackTest, BrokenOffRecorderDownloadReportsFailure) {
    P_Client_DownloadTimeParam request{};
    std::strcpy(request.channelId, "a1-1-1");
    request.source = 1;
    request.direct = 1;
    request.recordType = 1;
    request.start = Local(kT0);
    request.end = Local(kT0 + 4);
    request.callback = &ProgressLog::Callback;
    request.user = &m_progress;
    const int full = P_Client_DownLoadByTime(&request, "/dev/full", "ch0-0001.h264");
    ASSERT_GT(full, P_CLIENT_PLAY_ID_BASE);
    ASSERT_TRUE(sendral::test::WaitUntil([&] {
        const std::vector<int> values = m_progress.Values(full);
        return !values.empty() && values.back() < 0;
    })) << "the broken-off download is reported as a failure";
    ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, full)));
    const std::vector<int> values = m_progress.Values(full);
    EXPECT_EQ(std::count(values.begin(), values.end(), 100), 0) << "never reported complete";

    const sendral::test::TempFolder folder("recorder-download");
    ASSERT_TRUE(folder.Made());
    const std::string path = folder.File("by-time.h264");
    const int whole = P_Client_DownLoadByTime(&request, path.c_str(), "ch0-0001.h264");
    ASSERT_GT(whole, P_CLIENT_PLAY_ID_BASE);
    ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, whole)));
    EXPECT_EQ(m_progress.Values(whole).back(), 100);
    EXPECT_TRUE(mediatest::ReadFile(path) == m_twoColour) << "the recording, whole";
}
