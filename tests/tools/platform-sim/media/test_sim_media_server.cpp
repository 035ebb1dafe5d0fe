// The simulated media server against hand-typed wire bytes on a raw socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TimeZoneScope.h"
#include "tests/tools/platform-sim/media/MediaTestSupport.h"
#include "tools/platform-sim/media/SimMediaServer.h"

using mediatest::ClipPath;
using mediatest::RawRtspClient;
using mediatest::WireItem;
using sendral::test::TimeZoneScope;

namespace {

// Drives the media server over a loopback socket and compares its answers and frames with expected
// bytes. The fixture starts a server that offers one clip both as /live/1 and as the recording
// /record/1, then connects peer to it. A streaming test gets a session id from SETUP, names it in
// PLAY and reads frames; a recording finishes with an empty frame. Server threads run beside the
// test, so WaitUntil is used where a counter may lag behind the socket. The last two tests check
// the pack scanner without a server.
constexpr uint32_t kToken = 77;
constexpr int64_t kRecordBegin = 1700000000;

// Each header passed in must bring its own CR LF, because the final one added here forms the blank
// line that ends the request. The result also serves as the expected raw text of a recorded
// request.
std::string Request(const std::string& startLine, const std::string& headers) {
    return startLine + " RTSP/1.0\r\nContent-Length: 0\r\n" + headers + "\r\n";
}

class SimMediaServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ClipPath().empty()) << "ffmpeg could not make the clip";
        clip = mediatest::ReadFile(ClipPath());
        Start(CSimMediaServer::Options());
    }
    void Start(const CSimMediaServer::Options& options) {
        // On a second call the assignment destroys the earlier server before the new one starts.
        // Streams belong to one server, so both are added again below.
        server = std::make_unique<CSimMediaServer>(options);
        ASSERT_TRUE(server->Start());
        SimMediaStream live;
        live.path = "/live/1";
        live.clipPath = ClipPath();
        live.token = kToken;
        ASSERT_TRUE(server->AddStream(live));
        // The copy keeps the clip file and token the same, so both streams can be compared with
        // the same bytes.
        SimMediaStream record = live;
        record.kind = SimMediaStream::kRecording;
        record.path = "/record/1";
        record.recordBegin = kRecordBegin;
        ASSERT_TRUE(server->AddStream(record));
        ASSERT_TRUE(peer.Connect(server->Port()));
    }
    // Passing another token, such as 78 instead of 77, builds the URL for a refused request.
    std::string Url(const std::string& path, uint32_t token = kToken) {
        return server->Url(path) + "?token=" + std::to_string(token);
    }
    // SETUP of path on the peer; returns the session id the answer names.
    std::string Setup(const std::string& path) {
        peer.Send(Request("SETUP " + Url(path), "CSeq: 1\r\nTransport: RTP_OVER_RTSP;unicast\r\n"));
        const std::string answer = peer.NextMessage();
        const size_t at = answer.find("Session: ");
        EXPECT_NE(at, std::string::npos) << answer;
        // 9 is the length of "Session: ", and the id runs up to the end of that line. If the field
        // is missing, the expectation above has already failed and the empty id lets the test run
        // on.
        return at == std::string::npos ? ""
                                       : answer.substr(at + 9, answer.find("\r\n", at) - at - 9);
    }
    // Frames up to the end mark, joined; the count of frames through frames.
    std::string ReadUntilEndMark(size_t* frames = nullptr, const std::string& prefix = "") {
        std::string joined;
        WireItem item;
        size_t count = 0;
        while (peer.Next(&item)) {
            // The answer to a request may still stand between the frames; it is no media and is
            // passed over.
            if (!item.frame) {
                continue;
            }
            // A frame without payload is the end mark. The loop also ends if the connection closes
            // or goes silent, which the callers notice as missing bytes.
            if (item.bytes.empty()) {
                break;
            }
            EXPECT_EQ(item.bytes.compare(0, prefix.size(), prefix), 0);
            joined += item.bytes.substr(prefix.size());
            ++count;
        }
        if (frames != nullptr) {
            *frames = count;
        }
        return joined;
    }

    // The recording begins at 1700000000: 2023-11-15 06:13:20 local time. Set before the
    // server's threads start and given back after they end (declared first, it goes last).
    TimeZoneScope zone{"CST-8"};
    std::string clip;
    std::unique_ptr<CSimMediaServer> server;
    // Declared after server, so it disconnects before the server is destroyed.
    RawRtspClient peer;
};

TEST_F(SimMediaServerTest, AnswersTheDialectByteForByte) {
    const std::string url = Url("/record/1");
    struct Row {
        std::string request, answer;
    };
    // The order matters, as all rows share one connection. The first creates session 20240037,
    // which the following ones name, and TEARDOWN ends it, so that the last PLAY gets 454.
    const std::vector<Row> rows = {
        {Request("SETUP " + url, "CSeq: 1\r\nTransport: RTP_OVER_RTSP;unicast\r\n"),
         "RTSP/1.0 200 OK\r\nContent-Length: 0\r\nCSeq: 1\r\nSession: 20240037\r\n"
         "Transport: RTP_OVER_RTSP;unicast\r\n\r\n"},
        {Request("GET_PARAMETER ?token=0", "CSeq: 2\r\n"),
         "RTSP/1.0 200 OK\r\nContent-Length: 0\r\nCSeq: 2\r\n\r\n"},
        {Request("PAUSE " + url, "CSeq: 3\r\nSession: 20240037\r\n"),
         "RTSP/1.0 200 OK\r\nContent-Length: 0\r\nCSeq: 3\r\nSession: 20240037\r\n\r\n"},
        {Request("PLAY " + server->Url("/record/1") + "?token=4294967295",
                 "CSeq: 4\r\nSession: 20240037\r\nSpeed: -1\r\n"),
         "RTSP/1.0 200 OK\r\nContent-Length: 0\r\nCSeq: 4\r\nSession: 20240037\r\n"
         "Speed: -1\r\n\r\n"},
        {Request("TEARDOWN " + url, "CSeq: 5\r\nSession: 20240037\r\n"),
         "RTSP/1.0 200 OK\r\nContent-Length: 0\r\nCSeq: 5\r\nSession: 20240037\r\n\r\n"},
        {Request("PLAY " + url, "CSeq: 6\r\nSession: 20240037\r\n"),
         "RTSP/1.0 454 Session Not Found\r\nContent-Length: 0\r\nCSeq: 6\r\n\r\n"},
    };
    for (const Row& row : rows) {
        peer.Send(row.request);
        EXPECT_EQ(peer.NextMessage(), row.answer) << row.request;
    }
    const std::vector<SimRtspRequest> seen = server->Requests();
    // A refused request is recorded too: the PLAY answered with 454 is the sixth entry.
    ASSERT_EQ(seen.size(), rows.size());
    EXPECT_EQ(seen[0].method, "SETUP");
    EXPECT_EQ(seen[0].path, "/record/1");
    EXPECT_TRUE(seen[0].hasToken);
    EXPECT_EQ(seen[0].token, kToken);
    EXPECT_EQ(seen[0].raw, rows[0].request);
    // The GET_PARAMETER request has only a query in its URL, so the path is empty while the token
    // is still read.
    EXPECT_EQ(seen[1].path, "");
    EXPECT_EQ(seen[1].token, 0u);
    EXPECT_EQ(seen[3].speed, "-1");
    // This is the largest 32-bit unsigned value; it must come through without being cut or turned
    // negative.
    EXPECT_EQ(seen[3].token, 4294967295u);
    EXPECT_EQ(seen[5].session, "20240037");
}

TEST_F(SimMediaServerTest, RefusesWhatItDoesNotServe) {
    struct Row {
        const char* what;
        std::string request;
        const char* statusLine;
    };
    const std::string transport = "CSeq: 9\r\nTransport: RTP_OVER_RTSP;unicast\r\n";
    // The rows go over one connection, so each refusal has to leave it usable for the next
    // request. Just the status line is compared, since the headers are covered by the test above.
    const std::vector<Row> rows = {
        {"unknown path", Request("SETUP " + Url("/live/9"), transport), "RTSP/1.0 404 Not Found"},
        {"wrong token", Request("SETUP " + Url("/live/1", 78), transport),
         "RTSP/1.0 401 Unauthorized"},
        {"no token", Request("SETUP " + server->Url("/live/1"), transport),
         "RTSP/1.0 401 Unauthorized"},
        {"UDP transport",
         Request("SETUP " + Url("/live/1"),
                 "CSeq: 9\r\nTransport: RTP/AVP/UDP;unicast;client_port=5000-5001\r\n"),
         "RTSP/1.0 461 Unsupported Transport"},
        {"no DESCRIBE", Request("DESCRIBE " + Url("/live/1"), "CSeq: 9\r\n"),
         "RTSP/1.0 501 Not Implemented"},
        {"PLAY without SETUP", Request("PLAY " + Url("/live/1"), "CSeq: 9\r\nSession: 1\r\n"),
         "RTSP/1.0 454 Session Not Found"},
    };
    for (const Row& row : rows) {
        peer.Send(row.request);
        const std::string answer = peer.NextMessage();
        EXPECT_EQ(answer.substr(0, answer.find("\r\n")), row.statusLine) << row.what;
    }
    // Scripts a single refusal with a status and phrase chosen by the test; the second SETUP below
    // must succeed again.
    server->RefuseSetups(1, 453, "Not Enough Bandwidth");
    peer.Send(Request("SETUP " + Url("/live/1"), transport));
    // The status line has 33 characters, CR LF makes 35, and three letters of the next header make
    // 38. Comparing that far shows that the phrase ends where it should.
    EXPECT_EQ(peer.NextMessage().substr(0, 38), "RTSP/1.0 453 Not Enough Bandwidth\r\nCon");
    peer.Send(Request("SETUP " + Url("/live/1"), transport));
    EXPECT_EQ(peer.NextMessage().substr(0, 15), "RTSP/1.0 200 OK") << "one refusal only";
}

TEST_F(SimMediaServerTest, RecordingGoesOutByteForByteFromItsRange) {
    const CSimMediaClip loaded(clip);
    struct Row {
        const char* range;
        size_t from, to;
    };
    // The byte range counts in units of 1024, so byte=3- starts at 3072. The clock times are read
    // in the zone set by the fixture despite their Z: 06:13:21 is one second after the recording
    // begins, hence OffsetAt(1000). A range whose end equals its begin runs to the end of the
    // clip.
    const std::vector<Row> all = {
        {"", 0, clip.size()},
        {"Range: byte=3-\r\n", 3 * 1024, clip.size()},
        {"Range: clock=20231115T061321Z-20231115T061322Z\r\n", loaded.OffsetAt(1000),
         loaded.OffsetAt(2000)},
        {"Range: clock=20231115T061321Z-20231115T061321Z\r\n", loaded.OffsetAt(1000), clip.size()},
    };
    // If these offsets were equal or zero, a server that ignored the range could pass some rows,
    // so the clip is checked first.
    ASSERT_LT(0u, loaded.OffsetAt(1000));
    ASSERT_LT(loaded.OffsetAt(1000), loaded.OffsetAt(2000));
    for (const Row& row : all) {
        // Each row sets up its own session on the same connection, after the end mark of the row
        // before has been read.
        const std::string session = Setup("/record/1");
        peer.Send(Request("PLAY " + Url("/record/1"),
                          "CSeq: 2\r\nSession: " + session + "\r\n" + row.range));
        EXPECT_EQ(peer.NextMessage().substr(0, 15), "RTSP/1.0 200 OK");
        size_t frames = 0;
        const std::string got = ReadUntilEndMark(&frames);
        EXPECT_EQ(got.size(), row.to - row.from) << row.range;
        // EXPECT_TRUE on the comparison keeps a whole binary clip out of the failure text, which
        // EXPECT_EQ would print.
        EXPECT_TRUE(got == clip.substr(row.from, row.to - row.from)) << row.range;
        // Rounds up to whole frames of 16384 bytes: 16384 bytes need one frame, 16385 need two.
        // The end mark is not in the count.
        EXPECT_EQ(frames, (got.size() + 16383) / 16384) << "frames of the configured size";
    }
}

// A recording named with a time window serves that part only; a later clock range replaces it;
// a window on a live stream or an unknown stream is not found, unless the live stream takes
// windows.
TEST_F(SimMediaServerTest, TimeWindowInThePathServesThatPart) {
    const CSimMediaClip loaded(clip);
    // The window is written in seconds since the epoch, here 1700000001-1700000002. That is the
    // second from 1000 ms to 2000 ms of the clip, which gives the two offsets compared below.
    const std::string windowed =
        "/record/1@" + std::to_string(kRecordBegin + 1) + "-" + std::to_string(kRecordBegin + 2);
    const std::string session = Setup(windowed);
    const std::string headers = "CSeq: 2\r\nSession: " + session + "\r\n";
    peer.Send(Request("PLAY " + Url(windowed), headers));
    EXPECT_EQ(peer.NextMessage().substr(0, 15), "RTSP/1.0 200 OK");
    std::string got = ReadUntilEndMark();
    EXPECT_TRUE(got ==
                clip.substr(loaded.OffsetAt(1000), loaded.OffsetAt(2000) - loaded.OffsetAt(1000)))
        << got.size();

    // The third path names a known recording, but its window has an end that is not a number; this
    // too must give 404.
    for (const std::string path : {"/live/1@1-2", "/record/2@1-2", "/record/1@1-x"}) {
        peer.Send(Request("SETUP " + Url(path), "CSeq: 3\r\nTransport: RTP_OVER_RTSP;unicast\r\n"));
        EXPECT_EQ(peer.NextMessage().substr(0, 12), "RTSP/1.0 404") << path;
    }
    // A live stream that stands for a recording without end takes any window.
    SimMediaStream endless;
    endless.path = "/live/2";
    endless.clipPath = ClipPath();
    endless.token = kToken;
    // This flag is what sets the stream apart from /live/1, which has just refused the same
    // window.
    endless.acceptTimeWindow = true;
    ASSERT_TRUE(server->AddStream(endless));
    peer.Send(
        Request("SETUP " + Url("/live/2@1-2"), "CSeq: 4\r\nTransport: RTP_OVER_RTSP;unicast\r\n"));
    EXPECT_EQ(peer.NextMessage().substr(0, 15), "RTSP/1.0 200 OK");
}

TEST_F(SimMediaServerTest, PausedRecordingResumesWhereItStopped) {
    const std::string session = Setup("/record/1");
    const std::string headers = "CSeq: 2\r\nSession: " + session + "\r\n";
    peer.Send(Request("PLAY " + Url("/record/1"), headers));
    std::string got;
    // Frames may arrive ahead of an answer. They are part of the recording, so they are collected;
    // dropping them would leave a gap in the final comparison.
    peer.NextMessage(&got);
    peer.Send(Request("PAUSE " + Url("/record/1"), headers));
    EXPECT_EQ(peer.NextMessage(&got).substr(0, 15), "RTSP/1.0 200 OK");
    // The answer to this request marks a point in the byte stream: a frame sent after the PAUSE
    // answer would arrive before it and end up in afterPause.
    peer.Send(Request("GET_PARAMETER ?token=0", "CSeq: 3\r\n"));
    std::string afterPause;
    peer.NextMessage(&afterPause);
    EXPECT_EQ(afterPause, "") << "nothing is sent while paused";
    // Without a Range header, PLAY on the paused session goes on from the stop position instead of
    // starting over.
    peer.Send(Request("PLAY " + Url("/record/1"), headers));
    peer.NextMessage(&got);
    got += ReadUntilEndMark();
    EXPECT_TRUE(got == clip) << got.size() << " of " << clip.size();
}

TEST_F(SimMediaServerTest, LiveLoopsTheClipAlongPacks) {
    // SetUp has already connected the peer to a server with default options; this test needs one
    // with its own pace.
    peer.Close();
    CSimMediaServer::Options unpaced;
    unpaced.livePace = 0;
    Start(unpaced);
    const std::string session = Setup("/live/1");
    peer.Send(Request("PLAY " + Url("/live/1"), "CSeq: 2\r\nSession: " + session + "\r\n"));
    EXPECT_EQ(peer.NextMessage().substr(0, 15), "RTSP/1.0 200 OK");
    // The explicit length is needed because the text begins with a zero byte, where a plain C
    // string would end.
    const std::string packStart("\0\0\1\xBA", 4);
    const size_t packs = CSimMediaClip(clip).Packs().size();
    std::string got;
    size_t startingPacks = 0;
    WireItem item;
    // A live stream loops without an end mark, so the test itself stops after two clip lengths.
    while (got.size() < 2 * clip.size() && peer.Next(&item)) {
        ASSERT_TRUE(item.frame);
        startingPacks += item.bytes.compare(0, 4, packStart) == 0;
        // The search starts at 1 to pass over a start code at the front of the frame. A second one
        // further in would mean that two packs share a frame.
        EXPECT_EQ(item.bytes.find(packStart, 1), std::string::npos) << "one pack at most";
        got += item.bytes;
    }
    // The count is exact because frames break at pack borders: the second pass ends with a frame,
    // so the loop stops before a third pass adds a pack.
    EXPECT_EQ(startingPacks, 2 * packs);
    ASSERT_GE(got.size(), 2 * clip.size());
    EXPECT_TRUE(got.substr(0, clip.size()) == clip);
    EXPECT_TRUE(got.substr(clip.size(), clip.size()) == clip) << "the clip again";
}

// Three frames with lengths 3, 0 and 256; the last one needs the high length byte, as 0x01 0x00 is
// 256. The lengths given to std::string keep the zero bytes. The octal \3 matters as well: a hex
// escape would take the letters abc as further digits.
TEST_F(SimMediaServerTest, RecordsTalkFramesAndDropsOnRequest) {
    const std::string talk = std::string("$\0\0\3abc", 7) + std::string("$\1\0\0", 4) +
                             std::string("$\0\x01\x00", 4) + std::string(256, 'x');
    // Cuts the first frame after its 4-byte header and one payload byte, so the server has to keep
    // a partial frame until the rest arrives.
    peer.Send(talk.substr(0, 5));
    peer.Send(talk.substr(5));
    ASSERT_TRUE(server->WaitUntil([&] { return server->ReceivedFrames().size() == 3; }));
    const std::vector<SimReceivedFrame> frames = server->ReceivedFrames();
    EXPECT_EQ(frames[0].payload, "abc");
    EXPECT_EQ(frames[1].channel, 1);
    EXPECT_EQ(frames[1].payload, "");
    EXPECT_EQ(frames[2].payload, std::string(256, 'x'));
    // Connections are numbered from 1, and the peer is the first on this server.
    EXPECT_EQ(frames[2].connection, 1);

    server->DropConnections();
    EXPECT_TRUE(peer.WaitClosed());
    EXPECT_TRUE(server->WaitUntil([&] { return server->Connections() == 0; }));
}

TEST_F(SimMediaServerTest, DropsAfterTheScriptedNumberOfFrames) {
    // Set before PLAY, so that the count covers the stream from its first frame.
    server->DropAfterFrames(3);
    const std::string session = Setup("/record/1");
    peer.Send(Request("PLAY " + Url("/record/1"), "CSeq: 2\r\nSession: " + session + "\r\n"));
    size_t frames = 0;
    WireItem item;
    // Runs until the connection ends, and the PLAY answer is not counted. As Next also gives up
    // after a silence, the Connections check below confirms the drop.
    while (peer.Next(&item)) {
        frames += item.frame ? 1 : 0;
    }
    EXPECT_EQ(frames, 3u);
    EXPECT_TRUE(server->WaitUntil([&] { return server->Connections() == 0; }));
}

TEST_F(SimMediaServerTest, StalledConnectionStaysOpenAndAnswersNothing) {
    const std::string session = Setup("/live/1");
    peer.Send(Request("PLAY " + Url("/live/1"), "CSeq: 2\r\nSession: " + session + "\r\n"));
    std::string frames;
    peer.NextMessage(&frames);
    // The stall has to hit a stream that is already sending; otherwise the unchanged frame count
    // below would prove little.
    ASSERT_TRUE(server->WaitUntil([&] { return server->FramesSent() > 0; }));
    server->StallConnections();
    // Read after the stall, so that frames sent just before it are included.
    const size_t sent = server->FramesSent();
    peer.Send(Request("GET_PARAMETER ?token=0", "CSeq: 3\r\n"));
    // A second client is served as usual while the first stays stalled.
    RawRtspClient other;
    // This exchange also gives a stream that failed to stall some time to send. The second client
    // only does SETUP, so it adds no frames of its own to the count.
    ASSERT_TRUE(other.Connect(server->Port()));
    other.Send(
        Request("SETUP " + Url("/live/1"), "CSeq: 1\r\nTransport: RTP_OVER_RTSP;unicast\r\n"));
    EXPECT_NE(other.NextMessage().find("RTSP/1.0 200"), std::string::npos);
    EXPECT_EQ(server->Connections(), 2);
    EXPECT_EQ(server->FramesSent(), sent);
    EXPECT_EQ(mediatest::RtspCount(*server, "GET_PARAMETER"), 0);  // never read
    // Even a stalled connection must notice that its client has gone; the other client remains as
    // the one connection.
    peer.Close();
    EXPECT_TRUE(server->WaitUntil([&] { return server->Connections() == 1; }));
}

TEST_F(SimMediaServerTest, StallsAfterTheScriptedNumberOfFramesWithTheConnectionKept) {
    server->StallAfterFrames(3);
    const std::string session = Setup("/record/1");
    peer.Send(Request("PLAY " + Url("/record/1"), "CSeq: 2\r\nSession: " + session + "\r\n"));
    size_t frames = 0;
    WireItem item;
    // Stops at the third frame, because on a connection kept open another Next would wait for the
    // whole guard time.
    while (frames < 3 && peer.Next(&item)) {
        frames += item.frame ? 1 : 0;
    }
    EXPECT_EQ(frames, 3u);
    EXPECT_EQ(server->FramesSent(), 3u);
    EXPECT_EQ(server->Connections(), 1) << "kept open";
    peer.Close();
    EXPECT_TRUE(server->WaitUntil([&] { return server->Connections() == 0; }));
}

// A held stream sends nothing more after its first frames but answers requests; released, it
// goes on from where it stopped to its end mark.
TEST_F(SimMediaServerTest, HeldMediaGoesOnOnceReleased) {
    server->HoldMediaAfterFrames("/record/1", 2);
    const std::string session = Setup("/record/1");
    peer.Send(Request("PLAY " + Url("/record/1"), "CSeq: 2\r\nSession: " + session + "\r\n"));
    std::string sent;
    size_t frames = 0;
    WireItem item;
    // Reads just the two frames allowed before the hold. The PLAY answer may come among them and
    // adds nothing to sent.
    while (frames < 2 && peer.Next(&item)) {
        frames += item.frame ? 1 : 0;
        sent += item.frame ? item.bytes : std::string();
    }
    // The stream is held but the connection is not, so this must be answered. Frames sent in spite
    // of the hold would come ahead of the answer and land in meanwhile.
    peer.Send(Request("GET_PARAMETER ?token=0", "CSeq: 3\r\n"));
    std::string meanwhile;
    const std::string answer = peer.NextMessage(&meanwhile);
    EXPECT_NE(answer.find("RTSP/1.0 200"), std::string::npos) << answer;
    EXPECT_TRUE(meanwhile.empty()) << "nothing more while held";
    EXPECT_EQ(server->FramesSent(), 2u);
    server->ReleaseMedia();
    while (peer.Next(&item) && !(item.frame && item.bytes.empty())) {
        sent += item.frame ? item.bytes : std::string();
    }
    // Equal bytes show that the release neither skipped nor repeated anything around the point of
    // the hold.
    EXPECT_EQ(sent, clip) << "the whole recording, once";
}

TEST_F(SimMediaServerTest, ClosesAtPlayWithoutAnAnswer) {
    // Affects PLAY alone: the SETUP that follows is still answered and gives a session.
    server->CloseAtPlays(1);
    const std::string session = Setup("/live/1");
    peer.Send(Request("PLAY " + Url("/live/1"), "CSeq: 2\r\nSession: " + session + "\r\n"));
    EXPECT_TRUE(peer.WaitClosed());
    // The request is recorded before the connection closes, so a test can tell a PLAY that was cut
    // off from one that never arrived.
    EXPECT_EQ(mediatest::RtspCount(*server, "PLAY"), 1);
    EXPECT_EQ(server->FramesSent(), 0u);
}

TEST_F(SimMediaServerTest, HeldPlayIsAnsweredOnceTheHoldIsLifted) {
    server->HoldPlays(true);
    const std::string session = Setup("/live/1");
    peer.Send(Request("PLAY " + Url("/live/1"), "CSeq: 2\r\nSession: " + session + "\r\n"));
    // Waits until the server has the PLAY in hand. If the hold were lifted earlier, the request
    // might never be held and the test would show nothing.
    ASSERT_TRUE(server->WaitUntil([&] { return mediatest::RtspCount(*server, "PLAY") == 1; }));
    EXPECT_EQ(server->FramesSent(), 0u);
    server->HoldPlays(false);
    const std::string answer = peer.NextMessage();
    EXPECT_NE(answer.find("RTSP/1.0 200"), std::string::npos) << answer;
    // The number ties this answer to the PLAY, since the SETUP used CSeq 1.
    EXPECT_NE(answer.find("CSeq: 2"), std::string::npos) << answer;
}

TEST_F(SimMediaServerTest, JunkFramesFollowMediaFramesOnTheirChannel) {
    // Asks for 100 bytes of junk on channel 1 after each media frame, which travels on channel 0.
    server->SendJunk(1, 100);
    const std::string session = Setup("/record/1");
    peer.Send(Request("PLAY " + Url("/record/1"), "CSeq: 2\r\nSession: " + session + "\r\n"));
    size_t media = 0, junk = 0;
    WireItem item;
    while (peer.Next(&item)) {
        if (!item.frame) {
            continue;
        }
        // The channel is checked as well, so that only an empty media frame ends the loop.
        if (item.channel == 0 && item.bytes.empty()) {
            break;  // the end mark
        }
        if (item.channel == 1) {
            EXPECT_EQ(item.bytes, std::string(100, '\x5A'));
            ++junk;
        } else {
            ++media;
        }
    }
    EXPECT_GT(media, 0u);
    // One junk frame for each media frame, and none for the end mark, which would make the junk
    // count larger if it arrived before the loop ended.
    EXPECT_EQ(junk, media);
    EXPECT_EQ(server->JunkBytesSent(), 100 * junk);
}

TEST(SimPackScan, ReadsTheClockOfBothPackFormsAndSkipsPacketPayloads) {
    const std::string mpeg2Zero("\0\0\1\xBA\x44\x00\x04\x00\x04\x01\x01\x89\xC3\xF8", 14);
    // The last four bytes of this packet equal a pack start code. A scanner that searched for the
    // pattern everywhere would report a false pack at offset 20, after 14 bytes of pack header and
    // 6 of packet header.
    const std::string pesWithFakePack("\0\0\1\xE0\0\4\0\0\1\xBA", 10);
    const std::string mpeg2At2s("\0\0\1\xBA\x44\x00\x2D\xF9\x04\x01\x01\x89\xC3\xF8", 14);
    const std::string mpeg1At2s("\0\0\1\xBA\x21\x00\x0B\x7E\x41\x80\x1B\x83", 12);
    const std::string stream = mpeg2Zero + pesWithFakePack + mpeg2At2s + mpeg1At2s;
    const std::vector<SimPack> packs = SimScanPacks(stream);
    ASSERT_EQ(packs.size(), 3u);
    EXPECT_EQ(packs[0].offset, 0u);
    EXPECT_EQ(packs[0].timeMs, 0);
    // Offsets add up from the lengths above: 14 + 10 = 24 for the second pack and 24 + 14 = 38 for
    // the third.
    EXPECT_EQ(packs[1].offset, 24u);
    EXPECT_EQ(packs[1].timeMs, 2000);
    EXPECT_EQ(packs[2].offset, 38u);
    EXPECT_EQ(packs[2].timeMs, 2000);
}

TEST(SimPackScan, GeneratedClipHasRisingClockOverItsLength) {
    ASSERT_FALSE(ClipPath().empty());
    auto clip = CSimMediaClip::Load(ClipPath());
    ASSERT_NE(clip, nullptr);
    const std::vector<SimPack>& packs = clip->Packs();
    ASSERT_GT(packs.size(), 10u);
    EXPECT_EQ(packs[0].offset, 0u);
    for (size_t i = 1; i < packs.size(); ++i) {
        // Equal times are allowed for neighbouring packs; only a step back is an error.
        EXPECT_GE(packs[i].timeMs, packs[i - 1].timeMs);
    }
    // The clip is made 2 seconds long, but its pack clock need not span exactly that, so a second
    // is allowed either way.
    EXPECT_GT(clip->DurationMs(), 1000);
    EXPECT_LT(clip->DurationMs(), 3000);
}

}  // namespace
