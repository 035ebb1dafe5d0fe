// Downloads through the real SDK against the simulated platform: by file and by time, the bytes
// on disk against the served recording (and ffprobe), progress up to 100, and the failures of a
// folder that cannot be written.

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "sdk/api/PlaybackHandler.h"
#include "tests/e2e/playback/PlaybackE2eFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

using playbacke2e::kT0;
using playbacke2e::Local;
using playbacke2e::PlaybackTest;
using playbacke2e::ProgressLog;

namespace {

class DownloadTest : public PlaybackTest {
protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        ASSERT_TRUE(m_temp.Made());
        m_folder = m_temp.Path();
    }
    P_Client_DownloadFileParam FileRequest() {
        P_Client_DownloadFileParam request{};
        std::strcpy(request.channelId, "a1-1-1");
        request.callback = &ProgressLog::Callback;
        request.user = &m_progress;
        return request;
    }
    // The progress values rise and end at 100.
    void ExpectRisingTo100(int id) {
        const std::vector<int> values = m_progress.Values(id);
        ASSERT_FALSE(values.empty());
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << "progress never falls";
        EXPECT_EQ(values.back(), 100);
        EXPECT_GE(values.front(), 0);
    }
    static std::string Probe(const std::string& path) {
        return playertest::RunCommand(
            "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + path +
            "' 2>/dev/null");
    }
    const sendral::test::TempFolder m_temp{"download-e2e"};
    std::string m_folder;
};

// Whether this process holds a descriptor open on the file.
bool FileIsOpen(const std::string& path) {
    char wanted[PATH_MAX];
    if (realpath(path.c_str(), wanted) == nullptr) {
        return false;
    }
    DIR* dir = opendir("/proc/self/fd");
    bool open = false;
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        char target[PATH_MAX] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        open = open || (n > 0 && std::strcmp(target, wanted) == 0);
    }
    if (dir) {
        closedir(dir);
    }
    return open;
}

}  // namespace

TEST_F(DownloadTest, ByFileWritesTheServedRecording) {
    const std::vector<P_Client_RecordFileInfo> files = Query(kT0, kT0 + 6);
    ASSERT_EQ(files.size(), 2u);
    const std::string path = m_folder + "/a.ps";
    const P_Client_DownloadFileParam request = FileRequest();
    const int id = P_Client_DownLoadByFile(&request, path.c_str(), &files[0]);
    ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
    ASSERT_TRUE(m_progress.WaitFor(id, 100));
    ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, id)));
    ExpectRisingTo100(id);
    const std::string written = mediatest::ReadFile(path);
    EXPECT_EQ(written.size(), m_twoColour.size());
    EXPECT_TRUE(written == m_twoColour) << "the bytes of the served recording";
    EXPECT_NE(Probe(path).find("h264"), std::string::npos);
    ASSERT_EQ(m_cms->Playbacks().size(), 1u);
    EXPECT_TRUE(m_cms->Playbacks()[0].download);
    EXPECT_EQ(P_Client_StopDownloadByFile(id), 0) << "already finished";
    EXPECT_EQ(P_Client_DownLoadByFile(&request, path.c_str(), nullptr), P_CLIENT_ERR_NOT_PLAYBACK);
}

// The catalogue's size word is a guess: with half the real size the download still writes the
// whole recording, and only its end reports 100.
TEST_F(DownloadTest, SizeWordBelowTheRealSizeStillWritesTheWholeFile) {
    std::vector<P_Client_RecordFileInfo> files = Query(kT0, kT0 + 4);
    ASSERT_EQ(files.size(), 1u);
    files[0].sizeKb /= 2;
    const std::string path = m_folder + "/half.ps";
    const P_Client_DownloadFileParam request = FileRequest();
    const int id = P_Client_DownLoadByFile(&request, path.c_str(), &files[0]);
    ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
    ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, id)));
    ExpectRisingTo100(id);
    const std::vector<int> values = m_progress.Values(id);
    EXPECT_EQ(std::count(values.begin(), values.end(), 100), 1) << "100 once, at the end";
    EXPECT_NE(std::find(values.begin(), values.end(), 99), values.end())
        << "the guess is passed long before the end";
    EXPECT_TRUE(mediatest::ReadFile(path) == m_twoColour) << "every byte of the recording";
}

// By time: centre storage seeks into the found file; device storage gets the CMS's time window.
// Either way the file holds exactly the recording's bytes from the asked start to the asked end.
TEST_F(DownloadTest, ByTimeWritesTheAskedRange) {
    const CSimMediaClip clip(m_twoColour);
    const std::string expected =
        m_twoColour.substr(clip.OffsetAt(1000), clip.OffsetAt(3000) - clip.OffsetAt(1000));
    for (int source : {0, 1}) {
        SCOPED_TRACE(source == 0 ? "centre storage" : "device storage");
        const std::string path = m_folder + "/range" + std::to_string(source) + ".ps";
        const P_Client_DownloadTimeParam request = TimeDownload(source, kT0 + 1, kT0 + 3);
        const int id = P_Client_DownLoadByTime(&request, path.c_str(), "");
        ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
        ASSERT_TRUE(m_progress.WaitFor(id, 100));
        ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, id)));
        ExpectRisingTo100(id);
        const std::string written = mediatest::ReadFile(path);
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
        EXPECT_NE(Probe(path).find("h264"), std::string::npos);
    }
    const P_Client_DownloadTimeParam none = TimeDownload(0, kT0 + 3600, kT0 + 3700);
    EXPECT_EQ(P_Client_DownLoadByTime(&none, (m_folder + "/none.ps").c_str(), ""),
              P_CLIENT_ERR_NOTHING_FOUND);
    const P_Client_DownloadTimeParam badSource = TimeDownload(2, kT0, kT0 + 3);
    EXPECT_EQ(P_Client_DownLoadByTime(&badSource, "x", ""), -201);
    EXPECT_EQ(P_Client_StopDownloadByTime(1, 2), P_CLIENT_ERR_STOP_PENDING);
}

// A download by time stopped as the program stops it (kind 1) is stopped at the platform from
// either storage: the centre's runs as the download of the found file, device storage's as a
// download by time, and both give the CMS their play handle back and close.
TEST_F(DownloadTest, StopByTimeStopsARunningDownloadFromEitherStorage) {
    struct Row {
        const char* storage;
        int source;
    };
    for (const Row& row : {Row{"centre storage", 0}, Row{"device storage", 1}}) {
        SCOPED_TRACE(row.storage);
        const size_t before = m_cms->Playbacks().size();
        m_media.HoldSetups(true);  // the download stays at its start until it is stopped
        const std::string path = m_folder + "/stopped" + std::to_string(row.source) + ".ps";
        const P_Client_DownloadTimeParam request = TimeDownload(row.source, kT0, kT0 + 4);
        const int id = P_Client_DownLoadByTime(&request, path.c_str(), "");
        ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
        ASSERT_TRUE(sendral::test::WaitUntil([&] { return m_cms->Playbacks().size() > before; }));
        const SimCmsPlayback play = m_cms->Playbacks().back();
        ASSERT_TRUE(play.download);
        ASSERT_TRUE(sendral::test::WaitUntil(
            [&] { return Requests("SETUP").size() == static_cast<size_t>(row.source) + 1; }));
        EXPECT_EQ(P_Client_StopDownloadByTime(id, 1), 1);
        EXPECT_TRUE(sendral::test::WaitUntil([&] {
            const std::vector<uint32_t> stopped = m_cms->StoppedPlaybacks();
            return std::find(stopped.begin(), stopped.end(), play.session) != stopped.end();
        })) << "the CMS is given the play handle back";
        EXPECT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, id)));
        m_media.HoldSetups(false);
        EXPECT_TRUE(sendral::test::WaitUntil([&] {
            return Requests("TEARDOWN").size() == static_cast<size_t>(row.source) + 1;
        })) << "the late session is torn down";
        EXPECT_EQ(m_progress.Values(id), std::vector<int>()) << "nothing was written or reported";
    }
}

// The by-time stop takes a files record for a download only when it is one: a playback of files
// under the same kind of id goes on (the CMS keeps its play, the media server its session) and
// plays to its pictures once its setup is answered; its own stop still ends it.
TEST_F(DownloadTest, StopByTimeLeavesAPlaybackOfFilesRunning) {
    livewindow::Window window(231);
    const std::vector<P_Client_RecordFileInfo> files = Query(kT0, kT0 + 4);
    ASSERT_EQ(files.size(), 1u);
    m_media.HoldSetups(true);  // the playback stays at its start while the stop is tried
    const int id = PlayFiles(window.handle, files);
    ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return Requests("SETUP").size() == 1; }));
    const SimCmsPlayback play = m_cms->Playbacks().back();
    ASSERT_FALSE(play.download);
    EXPECT_EQ(P_Client_StopDownloadByTime(id, 1), 1);
    // The stop's answer is reported like every stop's: the processor has handled it by then.
    ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, id)));
    EXPECT_TRUE(m_cms->StoppedPlaybacks().empty()) << "the CMS keeps the playback";
    m_media.HoldSetups(false);
    ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK, 0, id))) << "it started";
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return window.sink.Count() > 0; }))
        << "its pictures are shown";
    EXPECT_TRUE(Requests("TEARDOWN").empty());
    EXPECT_EQ(P_Client_StopPlaybackByFileByID(id), 0);
    EXPECT_TRUE(sendral::test::WaitUntil([&] {
        const std::vector<uint32_t> stopped = m_cms->StoppedPlaybacks();
        return std::find(stopped.begin(), stopped.end(), play.session) != stopped.end();
    })) << "its own stop ends it";
}

// A folder that does not exist fails the start (status 9 with the file error); a full disk
// (/dev/full refuses every write) ends the download with the file error, never with 100.
TEST_F(DownloadTest, UnwritableOrFullTargetReportsFailure) {
    const std::vector<P_Client_RecordFileInfo> files = Query(kT0, kT0 + 4);
    ASSERT_EQ(files.size(), 1u);
    const P_Client_DownloadFileParam request = FileRequest();
    const std::string missing = m_folder + "/no/such/folder/a.ps";
    const int refused = P_Client_DownLoadByFile(&request, missing.c_str(), &files[0]);
    ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK, -212, refused)));
    EXPECT_TRUE(bustest::WaitUntil([&] { return m_cms->StoppedPlaybacks().size() == 1; }))
        << "the CMS is told the play is not used";

    const int full = P_Client_DownLoadByFile(&request, "/dev/full", &files[0]);
    ASSERT_TRUE(m_progress.WaitFor(full, -212));
    const std::vector<int> values = m_progress.Values(full);
    EXPECT_EQ(std::count(values.begin(), values.end(), 100), 0) << "never reported complete";
    EXPECT_TRUE(m_media.WaitUntil([&] { return Requests("TEARDOWN").size() == 1; }));
}

// The media server drops the connection in the middle of a download, or stops sending and keeps
// it (then once nothing has come for the stall bound): the caller gets a failure that says the
// media server was lost (never 100), the play is closed, the partial file is closed with what
// had arrived, and no connection is made again only to end the session.
TEST_F(DownloadTest, LostMediaServerFailsTheDownload) {
    Timeouts().mediaStallMs = 1000;
    const std::vector<P_Client_RecordFileInfo> files = Query(kT0, kT0 + 4);
    ASSERT_EQ(files.size(), 1u);
    const struct {
        const char* what;
        std::function<void(size_t)> misbehave;
    } cases[] = {
        {"dropped", [&](size_t frames) { m_media.DropAfterFrames(frames); }},
        {"stalled", [&](size_t frames) { m_media.StallAfterFrames(frames); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.misbehave(4);
        const int accepted = m_media.Accepted();
        const std::string path = m_folder + "/" + c.what + ".ps";
        const P_Client_DownloadFileParam request = FileRequest();
        const int id = P_Client_DownLoadByFile(&request, path.c_str(), &files[0]);
        ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
        ASSERT_TRUE(sendral::test::WaitUntil([&] {
            const std::vector<int> values = m_progress.Values(id);
            return !values.empty() && values.back() < 0;
        })) << "the loss is reported as a failure";
        EXPECT_EQ(m_progress.Values(id).back(), P_CLIENT_ERR_PLAYBACK_ENDED);
        ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, id)));
        const std::vector<int> values = m_progress.Values(id);
        EXPECT_EQ(std::count(values.begin(), values.end(), 100), 0) << "never reported complete";
        EXPECT_TRUE(sendral::test::WaitUntil([&] { return !FileIsOpen(path); }))
            << "the partial file is closed";
        const std::string written = mediatest::ReadFile(path);
        EXPECT_LT(written.size(), m_twoColour.size());
        EXPECT_TRUE(m_twoColour.compare(0, written.size(), written) == 0)
            << "what arrived, in order";
        EXPECT_EQ(m_media.Accepted(), accepted + 1);
        EXPECT_EQ(mediatest::RtspCount(m_media, "TEARDOWN"), 0);
        c.misbehave(0);
    }
}

namespace {

// The CMS's catalogue carries no size for any recording.
class DownloadWithoutSizeTest : public DownloadTest {
protected:
    void Configure(SimCmsConfig& config) override {
        DownloadTest::Configure(config);
        for (SimCmsRecording& recording : config.recordings) {
            recording.sizeKb = 0;
        }
    }
};

}  // namespace

// A download of records without size, its data paced by the media server: while the data
// arrives the caller is told that it runs (0: no share known), and its end reports 100; by file
// and by time.
TEST_F(DownloadWithoutSizeTest, ProgressIsToldWhileTheDataArrives) {
    m_media.PaceRecordings(5, 4096);
    const std::vector<P_Client_RecordFileInfo> files = Query(kT0, kT0 + 4);
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(files[0].sizeKb, 0u);
    for (const bool byTime : {false, true}) {
        SCOPED_TRACE(byTime ? "by time" : "by file");
        const std::string path = m_folder + (byTime ? "/time.ps" : "/file.ps");
        int id = 0;
        if (byTime) {
            const P_Client_DownloadTimeParam request = TimeDownload(0, kT0, kT0 + 4);
            id = P_Client_DownLoadByTime(&request, path.c_str(), "");
        } else {
            const P_Client_DownloadFileParam request = FileRequest();
            id = P_Client_DownLoadByFile(&request, path.c_str(), &files[0]);
        }
        ASSERT_GT(id, P_CLIENT_PLAY_ID_BASE);
        ASSERT_TRUE(m_progress.WaitFor(id, 100));
        ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, id)));
        const std::vector<int> values = m_progress.Values(id);
        ASSERT_GE(values.size(), 2u) << "told before the end";
        EXPECT_EQ(values.back(), 100);
        EXPECT_EQ(std::count(values.begin(), values.end(), 0), values.size() - 1)
            << "every report before the end says that it runs";
        EXPECT_TRUE(mediatest::ReadFile(path) == m_twoColour) << "the whole recording";
    }
}

// Paths that cannot be used whole are refused, never cut or ignored: downloads without a path
// or with one of 256 bytes or more, and the same for a playback window's snapshot and local
// recording; pictures are not fetched when the private folder is refused.
TEST_F(DownloadTest, UnusablePathsAreRefused) {
    const std::vector<P_Client_RecordFileInfo> files = Query(kT0, kT0 + 4);
    ASSERT_EQ(files.size(), 1u);
    const std::string tooLong = m_folder + "/" + std::string(255 - m_folder.size(), 'p');
    ASSERT_EQ(tooLong.size(), 256u);
    const std::string cut = tooLong.substr(0, 255);
    livewindow::Window window(401);
    std::vector<const P_Client_RecordFileInfo*> list = {&files[0]};
    P_Client_PlaybackFileParam play{};
    std::strcpy(play.channelId, "a1-1-1");
    play.window = window.handle;
    play.files = list.data();
    play.fileCount = 1;
    const int playing = P_Client_PlaybackByFile(&play, nullptr, nullptr);
    ASSERT_TRUE(m_status.WaitFor(Status(P_CLIENT_STATUS_PLAYBACK, 0, playing)));

    const P_Client_DownloadFileParam byFile = FileRequest();
    const P_Client_DownloadTimeParam byTime = TimeDownload(0, kT0 + 1, kT0 + 3);
    struct Export {
        const char* name;
        std::function<int(const char*)> call;
    } exports[] = {
        {"DownLoadByFile",
         [&](const char* p) { return P_Client_DownLoadByFile(&byFile, p, &files[0]); }},
        {"DownLoadByTime", [&](const char* p) { return P_Client_DownLoadByTime(&byTime, p, ""); }},
        {"Capture", [&](const char* p) { return P_Client_Capture(window.handle, p); }},
        {"StartLocalRecord",
         [&](const char* p) { return P_Client_StartLocalRecord(window.handle, p); }},
    };
    const char* paths[] = {nullptr, "", tooLong.c_str()};
    const size_t asked = m_cms->Playbacks().size();
    for (const Export& e : exports) {
        for (const char* path : paths) {
            EXPECT_EQ(e.call(path), P_CLIENT_ERR_NOT_PLAYBACK)
                << e.name << " with " << (path ? std::to_string(strlen(path)) + " bytes" : "null");
        }
    }
    EXPECT_EQ(m_cms->Playbacks().size(), asked) << "no download was asked for";
    EXPECT_NE(access(cut.c_str(), F_OK), 0) << "nothing written under a cut name";
    EXPECT_EQ(P_Client_StopPlaybackByFile(window.handle), 0);

    // A private folder open to others is refused: a picture has nowhere to go.
    const std::string base = m_folder + "/tmpdir";
    const std::string open = base + "/sendral-" + std::to_string(getuid());
    ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    const char* saved = getenv("TMPDIR");
    const std::string savedTmp = saved ? saved : "";
    setenv("TMPDIR", base.c_str(), 1);
    P_Client_RecordFileInfo picture = files[0];
    std::strcpy(picture.fileName, "snap.jpg");
    list[0] = &picture;
    livewindow::Window pictures(402);
    play.window = pictures.handle;
    EXPECT_EQ(P_Client_PlaybackByFile(&play, nullptr, nullptr), P_CLIENT_ERR_NOT_PLAYBACK);
    if (saved) {
        setenv("TMPDIR", savedTmp.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_EQ(m_cms->Playbacks().size(), asked) << "the picture was not asked for";
}
