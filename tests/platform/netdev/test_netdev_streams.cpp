// Streams of the recorder network library against the simulated recorder: live video, playback
// by file and by time with seek, download, the guarantees of stop and logout, and disconnects.
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "tests/platform/netdev/NetDevTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

namespace {

NetDevTime Time(int hour, int minute, int second) {
    return NetDevTime{2024, 5, 1, hour, minute, second, 0, 0};
}

NetDevFileInfo File(int channel, const char* name) {
    NetDevFileInfo file{};
    file.channel = channel;
    std::strncpy(file.fileName, name, sizeof file.fileName - 1);
    return file;
}

long StartLive(long login, int channel, CCollector& collector) {
    const NetDevLiveInfo live{channel, 0};
    const long stream = NetDev_StartLive(login, &live, &CCollector::OnData, &collector);
    EXPECT_GT(stream, 0);
    return stream;
}

bool Ended(const CCollector& c) {
    return !c.positions.empty() && c.positions.back().second < 0;
}

TEST_F(NetDevTest, LiveBytesMatchTheClipAndRepeatIt) {
    const long login = LoginAdmin(*sim);
    sim->SetStreamHeader("HEADER-40-BYTES");
    CCollector live;
    const long stream = StartLive(login, 0, live);
    const std::string& clip = Clips().bytesA;
    ASSERT_TRUE(live.WaitFor([&] { return live.data.size() >= clip.size() + 1000; }));
    ASSERT_TRUE(NetDev_StopLive(stream));
    live.With([&] {
        EXPECT_EQ(live.header, "HEADER-40-BYTES");
        EXPECT_TRUE(SameBytes(live.data.substr(0, clip.size()), clip));
        EXPECT_TRUE(SameBytes(live.data.substr(clip.size(), 1000), clip.substr(0, 1000)));
    });
    EXPECT_TRUE(sim->WaitUntil([&] { return sim->RunningStreams() == 0; }));
    EXPECT_FALSE(NetDev_StopLive(stream));
    // A channel without a clip is refused.
    const NetDevLiveInfo none{3, 0};
    EXPECT_EQ(NetDev_StartLive(login, &none, nullptr, nullptr), 0);
    EXPECT_EQ(NetDev_GetLastError(), NETDEV_ERR_REFUSED);
}

TEST_F(NetDevTest, NoLiveCallbackAfterStopReturns) {
    const long login = LoginAdmin(*sim);
    CCollector live;
    // Hold the first delivery inside the callback while another thread stops the stream.
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> stopReturned{false};
    std::atomic<bool> sawStopReturnedInside{false};
    live.onFirstData = [&](long) {
        entered.set_value();
        released.wait();
        if (stopReturned)
            sawStopReturnedInside = true;
    };
    const long stream = StartLive(login, 0, live);
    entered.get_future().wait();
    std::thread stopper([&] {
        EXPECT_TRUE(NetDev_StopLive(stream));
        stopReturned = true;
    });
    // The recorder has been told: the stopper now waits for the callback in flight.
    ASSERT_TRUE(sim->WaitUntil([&] {
        for (const SimRequest& r : sim->Requests()) {
            if (r.name == "StopStream" && r.stream == stream)
                return true;
        }
        return false;
    }));
    release.set_value();
    stopper.join();
    EXPECT_FALSE(sawStopReturnedInside);
    int calls = 0;
    live.With([&] { calls = live.calls; });
    // Whatever the recorder still sent is dropped: a later answer on the same connection comes
    // after those bytes.
    EXPECT_TRUE(sim->WaitUntil([&] { return sim->RunningStreams() == 0; }));
    EXPECT_TRUE(NetDev_PtzControl(login, 0, 1, false, 1));
    live.With([&] { EXPECT_EQ(live.calls, calls); });
}

TEST_F(NetDevTest, LiveCallbackRemovedAndStreamPausedAtTheRecorder) {
    const long login = LoginAdmin(*sim);
    CCollector live;
    const long stream = StartLive(login, 1, live);
    ASSERT_TRUE(live.WaitFor([&] { return live.calls > 0; }));
    // Replacing the callback moves the data to the new one.
    CCollector replaced;
    ASSERT_TRUE(NetDev_SetLiveDataCallback(stream, &CCollector::OnData, &replaced));
    ASSERT_TRUE(replaced.WaitFor([&] { return replaced.calls > 0; }));
    EXPECT_FALSE(NetDev_RemoveLiveDataCallback(stream, &CCollector::OnData, &live));
    ASSERT_TRUE(NetDev_RemoveLiveDataCallback(stream, &CCollector::OnData, &replaced));
    EXPECT_FALSE(NetDev_RemoveLiveDataCallback(stream, &CCollector::OnData, nullptr));
    int calls = 0;
    replaced.With([&] { calls = replaced.calls; });
    EXPECT_TRUE(NetDev_PauseLive(stream, 1));
    EXPECT_TRUE(NetDev_PauseLive(stream, 0));
    EXPECT_TRUE(NetDev_PtzControl(login, 0, 1, false, 1));  // a round trip behind further data
    replaced.With([&] { EXPECT_EQ(replaced.calls, calls); });
    bool paused = false, resumed = false;
    for (const SimRequest& r : sim->Requests()) {
        if (r.name == "PauseLive" && r.stream == stream)
            (r.code ? paused : resumed) = true;
    }
    EXPECT_TRUE(paused && resumed);
    EXPECT_TRUE(NetDev_StopLive(stream));
}

TEST_F(NetDevTest, PlayByNameDeliversTheFileThenTheEnd) {
    const long login = LoginAdmin(*sim);
    CCollector play;
    const NetDevFileInfo file = File(0, "rec_0001.mpg");
    const long stream =
        NetDev_PlayByName(login, &file, &CCollector::OnData, &CCollector::OnPosition, &play);
    ASSERT_GT(stream, 0);
    ASSERT_TRUE(play.WaitFor([&] { return Ended(play); }));
    const long totalKB = static_cast<long>((Clips().bytesA.size() + 1023) / 1024);
    play.With([&] {
        EXPECT_TRUE(SameBytes(play.data, Clips().bytesA));
        EXPECT_EQ(play.positions.back(), std::make_pair(totalKB, long{NETDEV_POS_END}));
        ASSERT_GE(play.positions.size(), 2u);
        EXPECT_EQ(play.positions[play.positions.size() - 2], std::make_pair(totalKB, totalKB));
        for (size_t i = 1; i + 1 < play.positions.size(); ++i) {
            EXPECT_GE(play.positions[i].second, play.positions[i - 1].second);
        }
    });
    EXPECT_TRUE(NetDev_StopPlay(stream));
    // A file the recorder does not have.
    const NetDevFileInfo missing = File(0, "none.mpg");
    EXPECT_EQ(NetDev_PlayByName(login, &missing, &CCollector::OnData, nullptr, &play), 0);
}

// The recorder streams its files from disk: an open costs it an open file, not a copy of the
// recording, so it answers at once whatever the recording's size, and a file cut short after
// the open ends the play as failed, with only the bytes it still held.
TEST_F(NetDevTest, RecordingCutShortAfterTheOpenEndsThePlayAsFailed) {
    const sendral::test::TempFolder folder("netdev-cut");
    ASSERT_TRUE(folder.Made());
    const std::string path = folder.File("cut.mpg");
    {
        std::ofstream out(path, std::ios::binary);
        out << Clips().bytesA;
    }
    SimRecorderFile recording;
    recording.name = "cut.mpg";
    recording.begin = sendral::netdev::WireTime{2024, 5, 1, 11, 0, 0};
    recording.end = sendral::netdev::WireTime{2024, 5, 1, 11, 1, 0};
    recording.path = path;
    sim->AddFile(recording);
    const long login = LoginAdmin(*sim);
    sim->HoldNewPlays(true);
    CCollector play;
    const NetDevFileInfo file = File(0, "cut.mpg");
    const long stream =
        NetDev_PlayByName(login, &file, &CCollector::OnData, &CCollector::OnPosition, &play);
    ASSERT_GT(stream, 0);
    const size_t kept = 20 * 1024;  // a few of the recorder's chunks, and a part of one
    ASSERT_GT(Clips().bytesA.size(), kept);
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kept)), 0);
    ASSERT_TRUE(NetDev_PlayControl(stream, NETDEV_PLAY_CONTINUE, 0));
    ASSERT_TRUE(play.WaitFor([&] { return Ended(play); }));
    play.With([&] {
        EXPECT_EQ(play.positions.back().second, long{NETDEV_POS_FAILED});
        EXPECT_LE(play.data.size(), kept);
        EXPECT_TRUE(SameBytes(play.data, Clips().bytesA.substr(0, play.data.size())));
    });
    EXPECT_TRUE(NetDev_StopPlay(stream));
}

TEST_F(NetDevTest, SeekByKilobytesAndControlsOfAPlay) {
    const long login = LoginAdmin(*sim);
    sim->HoldNewPlays(true);
    CCollector play;
    const NetDevFileInfo file = File(0, "rec_0001.mpg");
    const long stream =
        NetDev_PlayByName(login, &file, &CCollector::OnData, &CCollector::OnPosition, &play);
    ASSERT_GT(stream, 0);
    ASSERT_TRUE(NetDev_PlayControl(stream, NETDEV_PLAY_SEEK, 16));
    ASSERT_TRUE(NetDev_PlayControl(stream, NETDEV_PLAY_CONTINUE, 0));
    ASSERT_TRUE(play.WaitFor([&] { return Ended(play); }));
    // Everything comes from kilobyte 16 on, to the end of the file.
    play.With([&] { EXPECT_TRUE(SameBytes(play.data, Clips().bytesA.substr(16 * 1024))); });
    // A play that has ended takes no more controls.
    EXPECT_FALSE(NetDev_PlayControl(stream, NETDEV_PLAY_PAUSE, 0));
    EXPECT_TRUE(NetDev_StopPlay(stream));

    const long held =
        NetDev_PlayByName(login, &file, &CCollector::OnData, &CCollector::OnPosition, &play);
    ASSERT_GT(held, 0);
    struct Case {
        int code;
        long value;
        bool accepted;
    };
    const Case cases[] = {
        {NETDEV_PLAY_FASTER, 3, true},     {NETDEV_PLAY_FASTER, 4, false},
        {NETDEV_PLAY_SLOWER, -3, true},    {NETDEV_PLAY_SLOWER, 1, false},
        {NETDEV_PLAY_SEEK, 100000, false}, {7, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NetDev_PlayControl(held, c.code, c.value), c.accepted)
            << c.code << " " << c.value;
    }
    EXPECT_TRUE(NetDev_StopPlay(held));
    EXPECT_FALSE(NetDev_PlayControl(held, NETDEV_PLAY_PAUSE, 0));
    EXPECT_EQ(NetDev_GetLastError(), NETDEV_ERR_BAD_HANDLE);
}

TEST_F(NetDevTest, PlayByTimeRunsThroughTheFilesAndSeeksByTime) {
    const long login = LoginAdmin(*sim);
    CCollector play;
    NetDevFindCondition range{0, 0, Time(10, 0, 0), Time(10, 11, 0), ""};
    const long stream = NetDev_PlayByTime(login, &range, &CCollector::OnData, &play,
                                          &CCollector::OnPosition, &play);
    ASSERT_GT(stream, 0);
    ASSERT_TRUE(play.WaitFor([&] { return Ended(play); }));
    const std::string all = Clips().bytesA + Clips().bytesB + Clips().bytesB;
    play.With([&] { EXPECT_TRUE(SameBytes(play.data, all)); });
    EXPECT_TRUE(NetDev_StopPlay(stream));

    // Seeking to 10:10:00 plays the third file from its start.
    sim->HoldNewPlays(true);
    CCollector again;
    const long second = NetDev_PlayByTime(login, &range, &CCollector::OnData, &again,
                                          &CCollector::OnPosition, &again);
    ASSERT_GT(second, 0);
    tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 4;
    local.tm_mday = 1;
    local.tm_hour = 10;
    local.tm_min = 10;
    local.tm_isdst = -1;
    ASSERT_TRUE(NetDev_PlayControl(second, NETDEV_PLAY_SEEK, static_cast<long>(mktime(&local))));
    ASSERT_TRUE(NetDev_PlayControl(second, NETDEV_PLAY_CONTINUE, 0));
    ASSERT_TRUE(again.WaitFor([&] { return Ended(again); }));
    again.With([&] { EXPECT_TRUE(SameBytes(again.data, Clips().bytesB)); });
    EXPECT_TRUE(NetDev_StopPlay(second));
    // A range without files is refused.
    NetDevFindCondition empty{0, 0, Time(8, 0, 0), Time(9, 0, 0), ""};
    EXPECT_EQ(NetDev_PlayByTime(login, &empty, &CCollector::OnData, &again, nullptr, nullptr), 0);
}

TEST_F(NetDevTest, DownloadWritesTheServedBytes) {
    const long login = LoginAdmin(*sim);
    const sendral::test::TempFolder folder("netdev-download");
    ASSERT_TRUE(folder.Made());
    const std::string path = folder.File("rec.mpg");
    CCollector download;
    const NetDevFileInfo file = File(0, "rec_0001.mpg");
    const long stream = NetDev_DownloadByName(login, &file, path.c_str(), &CCollector::OnPosition,
                                              &download, nullptr, nullptr);
    ASSERT_GT(stream, 0);
    ASSERT_TRUE(download.WaitFor([&] { return Ended(download); }));
    download.With([&] { EXPECT_EQ(download.positions.back().second, NETDEV_POS_END); });
    EXPECT_TRUE(SameBytes(ReadAll(path), Clips().bytesA));  // complete when the end is reported
    EXPECT_TRUE(NetDev_StopDownload(stream));
    EXPECT_FALSE(NetDev_StopPlay(stream));  // not a play

    // A folder that does not exist: refused before anything is asked of the recorder.
    const std::string nowhere = folder.File("missing/rec.mpg");
    EXPECT_EQ(
        NetDev_DownloadByName(login, &file, nowhere.c_str(), nullptr, nullptr, nullptr, nullptr),
        0);
    EXPECT_EQ(NetDev_GetLastError(), NETDEV_ERR_LOCAL_FILE);
    // A symbolic link is not followed.
    const std::string target = folder.File("target");
    const std::string link = folder.File("link.mpg");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(NetDev_DownloadByName(login, &file, link.c_str(), nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(ReadAll(target), "");
    // A file the recorder does not have leaves an empty local file and no stream.
    const NetDevFileInfo missing = File(0, "none.mpg");
    EXPECT_EQ(
        NetDev_DownloadByName(login, &missing, path.c_str(), nullptr, nullptr, nullptr, nullptr),
        0);
}

TEST_F(NetDevTest, DownloadToAFullDiskReportsFailure) {
    const long login = LoginAdmin(*sim);
    CCollector download;
    const NetDevFileInfo file = File(0, "rec_0001.mpg");
    const long stream = NetDev_DownloadByName(login, &file, "/dev/full", &CCollector::OnPosition,
                                              &download, nullptr, nullptr);
    ASSERT_GT(stream, 0);
    ASSERT_TRUE(download.WaitFor([&] { return Ended(download); }));
    download.With([&] { EXPECT_EQ(download.positions.back().second, NETDEV_POS_FAILED); });
    EXPECT_TRUE(NetDev_StopDownload(stream));
}

TEST_F(NetDevTest, CallbackMayPauseItsPlayAndWaitForTheAnswer) {
    const long login = LoginAdmin(*sim);
    // The play is held at the recorder, so its header packet is the only delivery and the play
    // cannot end before the pause arrives.
    sim->SetStreamHeader("HDR");
    sim->HoldNewPlays(true);
    CCollector play;
    std::promise<bool> paused;
    std::atomic<long> handle{0};
    play.onFirstData = [&](long) {
        while (handle == 0) std::this_thread::yield();  // the opener stores it right away
        paused.set_value(NetDev_PlayControl(handle, NETDEV_PLAY_PAUSE, 0));
    };
    const NetDevFileInfo file = File(0, "rec_0001.mpg");
    const long stream =
        NetDev_PlayByName(login, &file, &CCollector::OnData, &CCollector::OnPosition, &play);
    ASSERT_GT(stream, 0);
    handle = stream;
    EXPECT_TRUE(paused.get_future().get());
    play.With([&] { EXPECT_EQ(play.header, "HDR"); });
    EXPECT_TRUE(NetDev_StopPlay(stream));
}

TEST_F(NetDevTest, DisconnectOfOneRecorderLeavesTheOther) {
    auto other = MakeRecorder(FastOptions());
    ASSERT_TRUE(other);
    const long loginA = LoginAdmin(*sim);
    const long loginB = LoginAdmin(*other);
    CCollector liveA, liveB;
    const long streamA = StartLive(loginA, 0, liveA);
    const long streamB = StartLive(loginB, 0, liveB);
    ASSERT_TRUE(liveA.WaitFor([&] { return liveA.calls > 0; }));
    ASSERT_TRUE(liveB.WaitFor([&] { return liveB.calls > 0; }));

    sim->DropConnections();
    {
        std::unique_lock<std::mutex> lock(disconnectMutex);
        ASSERT_TRUE(
            sendral::test::WaitOn(disconnectCv, lock, [&] { return !disconnects.empty(); }));
        ASSERT_EQ(disconnects.size(), 1u);
        EXPECT_EQ(disconnects[0], std::make_pair(loginA, long{sim->Port()}));
    }
    EXPECT_FALSE(NetDev_PtzControl(loginA, 0, 1, false, 1));
    EXPECT_EQ(NetDev_GetLastError(), NETDEV_ERR_DISCONNECTED);
    // The other recorder's stream goes on.
    size_t seen = 0;
    liveB.With([&] { seen = liveB.data.size(); });
    EXPECT_TRUE(liveB.WaitFor([&] { return liveB.data.size() > seen + 10000; }));
    EXPECT_TRUE(NetDev_PtzControl(loginB, 0, 1, false, 1));

    EXPECT_TRUE(NetDev_StopLive(streamA));
    EXPECT_TRUE(NetDev_Logout(loginA));
    EXPECT_TRUE(NetDev_StopLive(streamB));
    EXPECT_TRUE(NetDev_Logout(loginB));
    std::lock_guard<std::mutex> lock(disconnectMutex);
    EXPECT_EQ(disconnects.size(), 1u);  // a logout is no disconnect
}

TEST_F(NetDevTest, DisconnectCallbackMayLogOutAndNothingFollows) {
    onDisconnect = [](long l) {
        // What the direct device access does: stop what it can and log out, from here.
        EXPECT_TRUE(NetDev_Logout(l));
    };
    const long login = LoginAdmin(*sim);
    CCollector live;
    const long stream = StartLive(login, 0, live);
    ASSERT_TRUE(live.WaitFor([&] { return live.calls > 0; }));
    sim->DropConnections();
    {
        std::unique_lock<std::mutex> lock(disconnectMutex);
        ASSERT_TRUE(
            sendral::test::WaitOn(disconnectCv, lock, [&] { return !disconnects.empty(); }));
    }
    EXPECT_FALSE(NetDev_Logout(login));  // already gone
    EXPECT_FALSE(NetDev_StopLive(stream));
    int calls = 0;
    live.With([&] { calls = live.calls; });
    // A new login to the same recorder works, and the old stream stays silent.
    const long again = LoginAdmin(*sim);
    EXPECT_TRUE(NetDev_PtzControl(again, 0, 1, false, 1));
    live.With([&] { EXPECT_EQ(live.calls, calls); });
}

TEST_F(NetDevTest, NoCallbackAfterLogoutReturns) {
    const long login = LoginAdmin(*sim);
    CCollector live, play;
    StartLive(login, 0, live);
    const NetDevFileInfo file = File(0, "rec_0001.mpg");
    ASSERT_GT(NetDev_PlayByName(login, &file, &CCollector::OnData, &CCollector::OnPosition, &play),
              0);
    ASSERT_TRUE(live.WaitFor([&] { return live.calls > 0; }));
    ASSERT_TRUE(NetDev_Logout(login));
    int liveCalls = 0, playCalls = 0;
    live.With([&] { liveCalls = live.calls; });
    play.With([&] { playCalls = play.calls; });
    EXPECT_TRUE(sim->WaitUntil([&] { return sim->Connections() == 0; }));
    live.With([&] { EXPECT_EQ(live.calls, liveCalls); });
    play.With([&] { EXPECT_EQ(play.calls, playCalls); });
    std::lock_guard<std::mutex> lock(disconnectMutex);
    EXPECT_TRUE(disconnects.empty());
}

}  // namespace
