// Record query and playback straight from the recorder (direct access) through the real SDK: the
// simulated recorder's own catalogue answers the search, and its stream reaches the window.

#include "tests/e2e/playback/PlaybackE2eKit.h"
#include "tools/platform-sim/recorder/SimRecorder.h"

using namespace playbacke2e;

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

class RecorderPlaybackTest : public PlaybackTest {
protected:
    void SetUp() override {
        m_recorder.AddUser("admin", "");
        SimRecorderFile file;
        file.channel = 0;
        file.kind = 1;
        file.name = "ch0-0001.h264";
        file.begin = Wire(kT0);
        file.end = Wire(kT0 + 4);
        file.path = media_test::TwoColourClipPath();
        m_recorder.AddFile(file);
        ASSERT_TRUE(m_recorder.Start());
        PlaybackTest::SetUp();
    }
    void TearDown() override {
        PlaybackTest::TearDown();
        EXPECT_TRUE(m_recorder.WaitUntil([&] { return m_recorder.Connections() == 0; }))
            << "the SDK's end logs out of the recorder";
        m_recorder.Stop();
    }
    void Configure(SimCmsConfig& config) override {
        PlaybackTest::Configure(config);
        // Recorder a1-1 is reached directly at the simulated recorder.
        SimOrgShape shape;
        shape.departments = 1;
        shape.recordersPerDepartment = 2;
        shape.minChannels = 4;
        shape.maxChannels = 4;
        shape.decoders = 0;
        shape.idPrefix = "a";
        shape.recorderPort = m_recorder.Port();
        shape.recorderPassword = "";
        config.organisations[1] = BuildSampleOrganization(shape);
    }
    CSimRecorder m_recorder;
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
    EXPECT_NE(std::string(file.fileName).find("ch0-0001.h264"), std::string::npos)
        << file.fileName;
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
