// The RTSP media-control module on the bus, against the simulated media server on loopback.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sdk/core/servers/RTSPClientCommMdl.h"
#include "tests/sdk/core/BusTestSupport.h"
#include "tests/sdk/protocol/LoopbackPeerTestSupport.h"
#include "tests/support/RefusingPort.h"
#include "tests/support/WaitUntil.h"
#include "tests/tools/platform-sim/media/MediaTestSupport.h"
#include "tools/platform-sim/media/SimMediaServer.h"

namespace {

constexpr uint32_t kToken = 77;
constexpr int64_t kRecordBegin = 1700000000;  // 2023-11-15 06:13:20 in CST-8
// The halves differ, so a swapped or lost half shows up in an answer's 64-bit key, which must read
// 0x500001234.
constexpr uint32_t kKeyLow = 0x1234, kKeyHigh = 0x5;

// Polls cond until it holds; false after the shared limit, which only a failure reaches.
template <class Cond>
bool Eventually(Cond cond) {
    return sendral::test::WaitUntil(cond);
}

// The session side: keeps the stream, cut into segments at the end marks.
class StreamSink : public IRTSPCommListener {
public:
    // A call with length 0 is the end mark: it closes the current segment, even an empty one, and
    // the next bytes start a new one. The module's thread calls in here while the test thread
    // reads, so both sides take the lock.
    int OnRTSPData(int kind, const char* data, int length, const void* packet) override {
        std::lock_guard<std::mutex> lock(m_lock);
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(packet, nullptr);
        if (length == 0) {
            m_segments.push_back(std::move(m_current));
            // A string that was moved from is valid but its content is unspecified, so it is
            // cleared before the next segment is appended to it.
            m_current.clear();
        } else {
            m_current.append(data, static_cast<size_t>(length));
        }
        return 0;
    }
    int OnRTSPEvent(int value) override {
        // Only the connection-closed event is counted; other values are ignored. The counter is
        // atomic and so is read without the lock.
        closedEvents += value == kRtspEventConnectionClosed ? 1 : 0;
        return 0;
    }
    std::atomic<int> closedEvents{0};
    std::vector<std::string> Segments() {
        // The getters return copies made under the lock, so a test can examine its result while
        // further data arrives.
        std::lock_guard<std::mutex> lock(m_lock);
        return m_segments;
    }
    size_t CurrentSize() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_current.size();
    }
    std::string Current() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_current;
    }

private:
    std::mutex m_lock;
    std::string m_current;
    std::vector<std::string> m_segments;
};

// While alive the process has no descriptor left: a lowered limit, filled up.
class NoDescriptorsLeft {
public:
    NoDescriptorsLeft() {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit low = m_saved;
        // Only the soft limit is lowered, and never raised above what it was. The hard limit
        // stays, so the destructor can put the saved value back without privileges. At most 1024
        // descriptors then have to be opened to use up the rest.
        low.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, 1024);
        setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = eventfd(0, EFD_CLOEXEC)) >= 0;) {
            m_held.push_back(fd);
        }
        // errno still belongs to the eventfd call that ended the loop. EMFILE means that the
        // process reached its own limit; another cause, such as a system-wide shortage, leaves
        // m_full false and the test stops at its check.
        m_full = errno == EMFILE;
    }
    ~NoDescriptorsLeft() {
        for (int fd : m_held) {
            close(fd);
        }
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    bool Full() const { return m_full; }

private:
    rlimit m_saved{};
    std::vector<int> m_held;
    bool m_full = false;
};

class RTSPModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // POSIX counts zones west of Greenwich as positive, so CST-8 is eight hours ahead of UTC.
        // The clock ranges expected in the PLAY requests are local times and depend on this being
        // set before a module formats one.
        setenv("TZ", "CST-8", 1);
        tzset();
        ASSERT_FALSE(mediatest::ClipPath().empty());
        clip = mediatest::ReadFile(mediatest::ClipPath());
        CSimMediaServer::Options options;
        options.livePace = 0;
        server = std::make_unique<CSimMediaServer>(options);
        ASSERT_TRUE(server->Start());
        AddStreams(*server);
        // The preference is static and shared by all modules in the process. It is reset here and
        // in TearDown because a connection through an alternate address clears it, which would
        // change where modules of later tests connect first.
        CRTSPClientCommMdl::SetPreferPrimary(true);
        parent.Start();
    }
    void TearDown() override {
        // The modules hold a pointer to the parent, so they are ended before it is stopped.
        modules.clear();
        parent.Stop();
        CRTSPClientCommMdl::SetPreferPrimary(true);
    }
    void AddStreams(CSimMediaServer& s) {
        SimMediaStream stream;
        stream.clipPath = mediatest::ClipPath();
        stream.token = kToken;
        stream.path = "/live/1";
        ASSERT_TRUE(s.AddStream(stream));
        // The same stream object is registered twice. The recording keeps the clip and token set
        // above and changes only its kind, path and start time, so live and recorded data can be
        // compared with one clip.
        stream.kind = SimMediaStream::kRecording;
        stream.path = "/record/1";
        stream.recordBegin = kRecordBegin;
        ASSERT_TRUE(s.AddStream(stream));
    }
    CRTSPClientCommMdl& NewModule(const std::string& primary, int primaryPort,
                                  const std::string& alternate = "", int alternatePort = 0,
                                  const RTSPModuleTimings& timings = RTSPModuleTimings()) {
        // The vector owns the modules through pointers, so a reference returned earlier stays
        // valid when a later module makes the vector grow.
        modules.push_back(std::make_unique<CRTSPClientCommMdl>(kKeyLow, kKeyHigh, &parent));
        CRTSPClientCommMdl& m = *modules.back();
        // Address, listener and timings are all set before Start, so the module's thread finds
        // them in place from its first pass.
        m.SetAddress(primary.c_str(), primaryPort, alternate.c_str(), alternatePort);
        m.SetListener(&sink);
        m.SetTimings(timings);
        m.Start();
        return m;
    }
    CRTSPClientCommMdl& Module() { return NewModule("127.0.0.1", server->Port()); }
    // A clock for a module's timings that lives as long as the fixture, so every module made
    // with it (they run until TearDown) ends before it does.
    std::atomic<int64_t>& NewClock(int64_t startMs) { return clocks.emplace_back(startMs); }
    // Sends a request from the parent to the module and waits for its answer.
    LogicMsg Ask(CRTSPClientCommMdl& module, int32_t code, const std::string& path,
                 const std::string& session = "", int32_t w0 = 0, int32_t w1 = kToken,
                 int64_t w6 = 0, int64_t w8 = 0) {
        LogicMsg msg;
        msg.body.code = code;
        // w0 selects the kind of PLAY and w1 carries the token, or the speed for kPlaySpeed. The
        // 64-bit values at 6 and 8 are the start and end of a range.
        msg.body.w[0] = w0;
        msg.body.w[1] = w1;
        msg.body.SetW64(6, w6);
        msg.body.SetW64(8, w8);
        // The URL names the simulated server even when the module was given another address. It is
        // only what the request line says; the connection goes to the address from SetAddress.
        msg.body.SetTextA(server->Url(path).c_str());
        msg.body.SetTextB(session.c_str());
        // The number of answers is taken before sending, so the answer at that index belongs to
        // this request. This holds as long as no other request to the parent's modules is
        // outstanding.
        const size_t before = parent.Responses().size();
        parent.Send(msg, &module);
        EXPECT_TRUE(Eventually([&] { return parent.Responses().size() > before; }));
        const auto responses = parent.Responses();
        // On a timeout the failure is already recorded, and an empty message is returned instead
        // of reading past the end of the list.
        return responses.size() > before ? responses[before].first : LogicMsg();
    }
    std::vector<std::string> Methods() {
        std::vector<std::string> methods;
        for (const SimRtspRequest& r : server->Requests()) {
            methods.push_back(r.method);
        }
        return methods;
    }

    std::string clip;
    std::unique_ptr<CSimMediaServer> server;
    bustest::ScriptedProcessor parent{nullptr};
    StreamSink sink;
    const sendral::test::RefusingPort deadPort;  // connects to it are refused
    std::list<std::atomic<int64_t>> clocks;      // after `modules`, so it outlives them
    std::vector<std::unique_ptr<CRTSPClientCommMdl>> modules;
};

TEST_F(RTSPModuleTest, SetupPlayPauseTeardownWithTheDialectsHeaders) {
    CRTSPClientCommMdl& module = Module();
    const CSimMediaClip index(clip);
    const std::string url = server->Url("/record/1");
    const std::string head = " RTSP/1.0\r\nContent-Length: 0\r\nCSeq: ";

    const LogicMsg setup = Ask(module, kCodeRtspSetup, "/record/1");
    EXPECT_EQ(setup.body.result, kBusOk);
    EXPECT_EQ(setup.body.W64(4), (int64_t{kKeyHigh} << 32) | kKeyLow);
    EXPECT_STREQ(setup.body.textA, "20240037");
    EXPECT_STREQ(setup.body.textB, "RTP_OVER_RTSP;unicast");
    const std::string session = setup.body.textA;

    // The range runs from one to two seconds after the recording's start, which is 061321 to
    // 061322 on the wire and 1000 to 2000 ms in the clip. The end is exclusive: the byte at
    // OffsetAt(2000) is not expected.
    const LogicMsg play = Ask(module, kCodeRtspPlay, "/record/1", session, kPlayClockRange, kToken,
                              kRecordBegin + 1, kRecordBegin + 2);
    EXPECT_EQ(play.body.result, kBusOk);
    ASSERT_TRUE(Eventually([&] { return sink.Segments().size() == 1; }));
    EXPECT_TRUE(sink.Segments()[0] ==
                clip.substr(index.OffsetAt(1000), index.OffsetAt(2000) - index.OffsetAt(1000)))
        << "the second second of the recording, complete and in order";

    // The start of a byte range counts in kilobytes: 3 goes out as "byte=3-" and the data begins
    // at byte 3072. With no end given, the rest of the clip follows.
    EXPECT_EQ(
        Ask(module, kCodeRtspPlay, "/record/1", session, kPlayByteRange, kToken, 3).body.result,
        kBusOk);
    ASSERT_TRUE(Eventually([&] { return sink.Segments().size() == 2; }));
    EXPECT_TRUE(sink.Segments()[1] == clip.substr(3 * 1024)) << "from the third kilobyte";

    EXPECT_EQ(Ask(module, kCodeRtspPause, "/record/1", session).body.result, kBusOk);
    // The speed takes the place of the token in w1, so -2 appears twice in the request: signed in
    // the Speed header, and as token=4294967294, which is 2^32 - 2, in the URL.
    EXPECT_EQ(Ask(module, kCodeRtspPlay, "/record/1", session, kPlaySpeed, -2).body.result, kBusOk);
    EXPECT_EQ(Ask(module, kCodeRtspPlay, "/record/1", session, kPlayPlain).body.result, kBusOk);
    EXPECT_EQ(Ask(module, kCodeRtspTeardown, "/record/1", session).body.result, kBusOk);

    // The requests are compared byte for byte, so the order of the headers and the CSeq count,
    // from 1 to 7 across the whole session, are part of what is fixed here.
    const std::vector<std::string> expected = {
        "SETUP " + url + "?token=77" + head + "1\r\nTransport: RTP_OVER_RTSP;unicast\r\n\r\n",
        "PLAY " + url + "?token=77" + head +
            "2\r\nRange: clock=20231115T061321Z-20231115T061322Z\r\nSession: 20240037\r\n\r\n",
        "PLAY " + url + "?token=77" + head + "3\r\nRange: byte=3-\r\nSession: 20240037\r\n\r\n",
        "PAUSE " + url + "?token=77" + head + "4\r\nSession: 20240037\r\n\r\n",
        "PLAY " + url + "?token=4294967294" + head + "5\r\nSession: 20240037\r\nSpeed: -2\r\n\r\n",
        "PLAY " + url + "?token=77" + head + "6\r\nSession: 20240037\r\n\r\n",
        "TEARDOWN " + url + "?token=77" + head + "7\r\nSession: 20240037\r\n\r\n",
    };
    const std::vector<SimRtspRequest> seen = server->Requests();
    // This has to be an ASSERT, because the loop below indexes `seen` by the size of `expected`.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].raw, expected[i]);
    }
    EXPECT_EQ(server->Accepted(), 1) << "one connection for the whole session";
}

TEST_F(RTSPModuleTest, AnswersFailuresWithTheirResults) {
    CRTSPClientCommMdl& module = Module();
    // Only one SETUP is refused, so the order of the rows matters: the first uses the refusal up,
    // and the last shows that the same module still works after all the failures between.
    server->RefuseSetups(1);
    struct Row {
        const char* what;
        int32_t code;
        std::string path;
        int32_t result;
    };
    const std::vector<Row> rows = {
        {"a refused SETUP", kCodeRtspSetup, "/live/1", kBusRtspStatus},
        {"an unknown stream", kCodeRtspSetup, "/live/9", kBusRtspStatus},
        {"PLAY without a session", kCodeRtspPlay, "/live/1", kBusRtspStatus},
        {"a code the module does not know", 1909, "/live/1", kBusNotHandled},
        {"SETUP after the refusal", kCodeRtspSetup, "/live/1", kBusOk},
    };
    const int64_t key = (int64_t{kKeyHigh} << 32) | kKeyLow;
    for (const Row& row : rows) {
        const LogicMsg answer = Ask(module, row.code, row.path);
        EXPECT_EQ(answer.body.result, row.result) << row.what;
        EXPECT_EQ(answer.body.W64(4), key) << row.what << ": the session finds itself by it";
    }
    CRTSPClientCommMdl& nowhere = NewModule("127.0.0.1", deadPort.port());
    for (int i = 0; i < 2; ++i) {
        const LogicMsg answer = Ask(nowhere, kCodeRtspSetup, "/live/1");
        EXPECT_EQ(answer.body.result, kRtspResultNoConnection) << "every request, at once";
        EXPECT_EQ(answer.body.W64(4), key);
    }
}

// A module made when the process had no descriptor left has nothing that wakes its wait: it
// still answers what is posted to it and stops.
TEST_F(RTSPModuleTest, AnswersAndStopsWithoutAWakeDescriptor) {
    // One made first: the sanitized build's type checks on the way (which need descriptors of
    // their own the first time) then find what they check already known.
    { CRTSPClientCommMdl first(kKeyLow, kKeyHigh, &parent); }
    // Declared outside the block so that the module outlives the shortage. Descriptors are missing
    // only while it is constructed; by the time it starts they are available again, and its
    // connection attempts fail because the port refuses them.
    std::unique_ptr<CRTSPClientCommMdl> made;
    {
        NoDescriptorsLeft none;
        ASSERT_TRUE(none.Full());
        made = std::make_unique<CRTSPClientCommMdl>(kKeyLow, kKeyHigh, &parent);
    }
    // The reference is taken before ownership moves into the vector. The module itself stays where
    // it is, so the reference remains good.
    CRTSPClientCommMdl& module = *made;
    modules.push_back(std::move(made));
    // A refusing port gives every request a definite answer, kRtspResultNoConnection, so any other
    // result below means that no answer came.
    module.SetAddress("127.0.0.1", deadPort.port(), "", 0);
    module.Start();
    for (int i = 0; i < 2; ++i) {  // the second once the module has found nothing to do
        const LogicMsg answer = Ask(module, kCodeRtspSetup, "/live/1");
        if (answer.body.result != kRtspResultNoConnection) {
            ADD_FAILURE() << "request " << i << " unanswered";
            // This path is reached only when the module hangs. The pointer is then released and
            // the module leaked, so that TearDown does not run its destructor while the thread is
            // still waiting.
            module.Kill();
            (void)modules.back().release();  // its thread never leaves the wait
            return;
        }
    }
}

TEST_F(RTSPModuleTest, LiveFramesReachTheSessionInOrder) {
    CRTSPClientCommMdl& module = Module();
    const std::string session = Ask(module, kCodeRtspSetup, "/live/1").body.textA;
    EXPECT_EQ(Ask(module, kCodeRtspPlay, "/live/1", session, kPlayPlain).body.result, kBusOk);
    // A live stream sends no end mark between rounds of the clip, so everything gathers in the
    // current segment. Two clip lengths are enough to compare the first round and the one that
    // follows it.
    ASSERT_TRUE(Eventually([&] { return sink.CurrentSize() >= 2 * clip.size(); }));
    const std::string got = sink.Current();
    EXPECT_TRUE(got.substr(0, clip.size()) == clip);
    EXPECT_TRUE(got.substr(clip.size(), clip.size()) == clip) << "the loop goes on";
}

TEST_F(RTSPModuleTest, KeepAliveAfterIdleAndTalkAudioResetsIt) {
    // The test moves this clock by hand while the module's thread reads it, so it is atomic. The
    // times below are 1000 at the SETUP, 21000 at the PAUSE and 21001 for the first keep-alive.
    std::atomic<int64_t>& now = NewClock(1000);
    RTSPModuleTimings timings;
    timings.clock = [&now] { return now.load(); };
    CRTSPClientCommMdl& module = NewModule("127.0.0.1", server->Port(), "", 0, timings);
    const std::string session = Ask(module, kCodeRtspSetup, "/live/1").body.textA;

    now += 20000;
    // A request does not restart the idle count: the PAUSE at 21000 is followed by a keep-alive
    // only 1 ms later.
    EXPECT_EQ(Ask(module, kCodeRtspPause, "/live/1", session).body.result, kBusOk);
    now += 1;  // 20001 ms since the first pass
    ASSERT_TRUE(Eventually([&] { return server->Requests().size() == 3; }));
    // Index 2 is the third request, after SETUP and PAUSE. It takes its CSeq from the same count
    // as they do, and goes out with an empty URL and token 0.
    const SimRtspRequest keepAlive = server->Requests()[2];
    EXPECT_EQ(keepAlive.raw,
              "GET_PARAMETER ?token=0 RTSP/1.0\r\nContent-Length: 0\r\nCSeq: 3\r\n\r\n");

    const std::string audio(160, 'a');
    now += 10000;
    // The audio goes out at 31001. From then on the next keep-alive is due after 51001, and no
    // longer after 41001.
    EXPECT_EQ(module.SendInterleaved(audio.data(), 160), 0);
    now += 10001;  // 20001 ms after the keep-alive, 10001 after the audio
    // At 41002 these two requests make the module run further passes, in which a keep-alive that
    // was due would have gone out. The method list then shows that none did.
    EXPECT_EQ(Ask(module, kCodeRtspPause, "/live/1", session).body.result, kBusOk);
    EXPECT_EQ(Ask(module, kCodeRtspTeardown, "/live/1", session).body.result, kBusOk);
    EXPECT_EQ(Methods(),
              (std::vector<std::string>{"SETUP", "PAUSE", "GET_PARAMETER", "PAUSE", "TEARDOWN"}))
        << "the audio kept the connection busy";
    now += 10000;  // 20001 ms after the audio
    ASSERT_TRUE(Eventually([&] { return server->Requests().size() == 6; }));
    EXPECT_EQ(server->Requests()[5].method, "GET_PARAMETER");
    ASSERT_EQ(server->ReceivedFrames().size(), 1u);
    EXPECT_EQ(server->ReceivedFrames()[0].payload, audio);
    EXPECT_EQ(server->ReceivedFrames()[0].channel, 0);
}

TEST_F(RTSPModuleTest, TalkFramesGoOutInOrderFromAnotherThread) {
    CRTSPClientCommMdl& module = Module();
    // SETUP comes first because it makes the connection; without one, SendInterleaved refuses
    // frames.
    Ask(module, kCodeRtspSetup, "/live/1");
    std::thread talk([&] {
        for (int i = 0; i < 200; ++i) {
            // Each frame differs from its neighbours in length and in letter: the first is 32
            // times 'A', the last 231 times 'R'. A lost, merged or swapped frame therefore fails
            // the comparison below.
            const std::string frame(32 + i, static_cast<char>('A' + i % 26));
            module.SendInterleaved(frame.data(), static_cast<int>(frame.size()));
        }
    });
    talk.join();
    ASSERT_TRUE(Eventually([&] { return server->ReceivedFrames().size() == 200; }));
    const auto frames = server->ReceivedFrames();
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(frames[i].payload, std::string(32 + i, static_cast<char>('A' + i % 26)));
    }
    // The length field of an interleaved frame has 16 bits, so 65535 bytes is the longest payload.
    // One byte more is refused with -1 and nothing of it reaches the server: the count rises from
    // 200 to 201 only.
    const std::string tooLong(65536, 'x');
    EXPECT_EQ(module.SendInterleaved(tooLong.data(), 65536), -1);
    EXPECT_EQ(module.SendInterleaved(tooLong.data(), 65535), 0);
    ASSERT_TRUE(Eventually([&] { return server->ReceivedFrames().size() == 201; }));
}

TEST_F(RTSPModuleTest, AlternateAddressWhenThePrimaryIsDeadAndLaterModulesStartThere) {
    // This second server is alive at the primary address of the second module. That it accepts no
    // connection shows that the module went straight to the alternate, not that the primary had
    // failed.
    CSimMediaServer other;
    ASSERT_TRUE(other.Start());
    AddStreams(other);

    CRTSPClientCommMdl& first =
        NewModule("127.0.0.1", deadPort.port(), "localhost", server->Port());
    EXPECT_EQ(Ask(first, kCodeRtspSetup, "/live/1").body.result, kBusOk);
    EXPECT_EQ(server->Accepted(), 1) << "the alternate, found by name";
    // The successful connection through the alternate cleared the shared preference. This is why
    // the two modules must be made in this order.
    EXPECT_FALSE(CRTSPClientCommMdl::PreferPrimary());

    CRTSPClientCommMdl& second = NewModule("127.0.0.1", other.Port(), "127.0.0.1", server->Port());
    EXPECT_EQ(Ask(second, kCodeRtspSetup, "/live/1").body.result, kBusOk);
    EXPECT_EQ(server->Accepted(), 2) << "a later module starts with the alternate";
    EXPECT_EQ(other.Accepted(), 0);

    // A dropped connection is made again to the address that worked, on the next request.
    server->DropConnections();
    // The drop has to be noticed before the next request, or the SETUP could still be written to
    // the old connection.
    ASSERT_TRUE(Eventually([&] { return !first.IsConnected(); }));
    EXPECT_EQ(Ask(first, kCodeRtspSetup, "/live/1").body.result, kBusOk);
    EXPECT_EQ(server->Accepted(), 3);
}

}  // namespace

namespace {

// The CSeq of a request read from the wire, or -1.
int CSeqOf(const std::string& request) {
    const size_t at = request.find("CSeq: ");
    // The 6 skips the text "CSeq: " itself, and atoi stops at the line end. The -1 for a missing
    // header matches no request that was sent.
    return at == std::string::npos ? -1 : std::atoi(request.c_str() + at + 6);
}

// Reads one request head (the module's requests have no body).
std::string ReadRequest(LoopbackPeer& peer) {
    std::string got;
    while (got.find("\r\n\r\n") == std::string::npos) {
        const std::string more = peer.ReadSome();
        // An empty read ends the loop, so a connection that brings nothing more returns what was
        // read so far instead of looping for ever. A cut head may then have no CSeq.
        if (more.empty()) {
            break;
        }
        got += more;
    }
    return got;
}

}  // namespace

// Frames are not kept for a connection that is not there: never made, or closed by the server.
TEST_F(RTSPModuleTest, InterleavedFramesAreRefusedWhileNotConnected) {
    CRTSPClientCommMdl& never = NewModule("127.0.0.1", deadPort.port());
    CRTSPClientCommMdl& closed = Module();
    ASSERT_EQ(Ask(closed, kCodeRtspSetup, "/live/1").body.result, kBusOk);
    server->DropConnections();
    // Without this wait the first frames could still be taken by a connection that the module
    // believes to be open, and the count of refusals would fall short.
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return !closed.IsConnected(); }));
    const std::string frame(160, 'a');
    for (CRTSPClientCommMdl* module : {&never, &closed}) {
        // Each refusal is counted, and the send queue must be empty at the end, so frames are
        // neither accepted nor quietly kept for a later connection.
        int refused = 0;
        for (int i = 0; i < 65537; ++i) {
            refused += module->SendInterleaved(frame.data(), 160) == -1 ? 1 : 0;
        }
        EXPECT_EQ(refused, 65537);
        EXPECT_EQ(module->QueuedSends(), 0u);
    }
}

// The media server closes in the middle of a frame; the next request connects again and is
// refused: the half frame of the old connection does not swallow the refusal.
TEST_F(RTSPModuleTest, ARefusalAfterAReconnectIsReported) {
    // The half frame announces 0x0500 = 1280 bytes and brings 100. If the 1180 missing bytes were
    // still expected after the reconnect, the refusal would be read as video. The header's length
    // 4 is given explicitly because it contains zero bytes.
    const struct {
        const char* what;
        std::string stale;  // what the server sends before it closes
    } cases[] = {
        {"half a frame", std::string("$\0\x05\x00", 4) + std::string(100, 'v')},
        {"half an answer's head", "RTSP/1.0 200 OK\r\nCSeq: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackPeer peer;
        CRTSPClientCommMdl& module = NewModule("127.0.0.1", peer.Port());
        LogicMsg setup;
        setup.body.code = kCodeRtspSetup;
        setup.body.w[1] = kToken;
        setup.body.SetTextA("rtsp://127.0.0.1/live/1");
        const size_t before = parent.Responses().size();
        // The message is sent directly and not through Ask, which would block until the answer.
        // Here the test plays the server itself and has to accept, read and reply in between.
        parent.Send(setup, &module);
        ASSERT_TRUE(peer.Accept());
        const int setupSeq = CSeqOf(ReadRequest(peer));
        // The unfinished bytes follow the complete SETUP answer in the same write, so the SETUP
        // succeeds and the rest is left over when the connection closes.
        peer.Write("RTSP/1.0 200 OK\r\nCSeq: " + std::to_string(setupSeq) +
                   "\r\nSession: 42\r\n\r\n" + c.stale);
        ASSERT_TRUE(sendral::test::WaitUntil([&] { return parent.Responses().size() > before; }));
        EXPECT_EQ(parent.Responses()[before].first.body.result, kBusOk);
        peer.CloseConnection();
        // The module must have noticed the close before the PLAY is sent; only then does the PLAY
        // open the new connection that the second Accept waits for.
        ASSERT_TRUE(sendral::test::WaitUntil([&] { return !module.IsConnected(); }));

        LogicMsg play = setup;
        play.body.code = kCodeRtspPlay;
        play.body.w[0] = kPlayPlain;
        play.body.SetTextB("42");
        parent.Send(play, &module);
        ASSERT_TRUE(peer.Accept());
        const int playSeq = CSeqOf(ReadRequest(peer));
        peer.Write("RTSP/1.0 454 Session Not Found\r\nCSeq: " + std::to_string(playSeq) +
                   "\r\n\r\n");
        ASSERT_TRUE(
            sendral::test::WaitUntil([&] { return parent.Responses().size() > before + 1; }));
        // This answer is the second since `before` was taken. A refusal swallowed by leftover
        // bytes would never arrive, and the wait above would fail.
        EXPECT_EQ(parent.Responses()[before + 1].first.body.result, kBusRtspStatus);
    }
}

// A watched stream whose server stops sending, or stops answering its keep-alive, with the
// connection kept: after the stall bound the module closes it and reports it closed; the
// TEARDOWN that follows opens no connection to a server that has gone quiet.
TEST_F(RTSPModuleTest, StalledStreamIsClosedAndReportedAfterTheBound) {
    for (const bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "no data while playing" : "an unanswered keep-alive");
        std::atomic<int64_t>& now = NewClock(1000);
        RTSPModuleTimings timings;
        timings.clock = [&now] { return now.load(); };
        CRTSPClientCommMdl& module = NewModule("127.0.0.1", server->Port(), "", 0, timings);
        module.WatchReceiving(CRTSPClientCommMdl::WatchedStream::kLive);
        // Server and sink are shared by both rounds, so their counters run on. Each round compares
        // with the values at its own start.
        const int accepted = server->Accepted();
        const int events = sink.closedEvents;
        const std::string session = Ask(module, kCodeRtspSetup, "/live/1").body.textA;
        if (playing) {
            ASSERT_EQ(Ask(module, kCodeRtspPlay, "/live/1", session, kPlayPlain).body.result,
                      kBusOk);
        }
        const size_t before = sink.CurrentSize();
        // When playing, the stall must begin only after data has really arrived. In the keep-alive
        // round the condition holds at once.
        ASSERT_TRUE(Eventually([&] { return !playing || sink.CurrentSize() > before; }));
        server->StallConnections();
        if (!playing) {
            now += 20001;  // the keep-alive goes out (and is never read)
            // A pending count of 1 shows that the keep-alive has been sent, so the time added
            // below counts from there.
            ASSERT_TRUE(Eventually([&] { return module.PendingCount() == 1; }));
        }
        if (playing) {
            // Frames already on their way still arrive for a while: the clock moves on until
            // they have stopped for the bound.
            ASSERT_TRUE(Eventually([&] {
                // The clock advances a little at each poll because a frame that arrives late
                // restarts the count; one large jump could be cancelled by such a frame.
                now += 50;
                return sink.closedEvents == events + 1;
            }));
        } else {
            // The clock stops 1 ms short of the bound, where nothing may happen, and then goes 1
            // ms past it, where the close must follow.
            now += Timeouts().mediaStallMs - 1;
            EXPECT_EQ(sink.closedEvents, events) << "still within the bound";
            now += 2;
            ASSERT_TRUE(Eventually([&] { return sink.closedEvents == events + 1; }));
        }
        EXPECT_FALSE(module.IsConnected());
        EXPECT_EQ(Ask(module, kCodeRtspTeardown, "/live/1", session).body.result,
                  kRtspResultNoConnection);
        // The one connection allowed is the one the SETUP made in this round.
        EXPECT_EQ(server->Accepted(), accepted + 1) << "no connection made for the TEARDOWN";
    }
}

// While a stream is expected only its own data proves the server alive: neither the answer of a
// GET_PARAMETER nor an answer that matches no request puts off the stall.
TEST_F(RTSPModuleTest, AnswersDoNotStandInForStreamData) {
    std::atomic<int64_t>& now = NewClock(1000);
    RTSPModuleTimings timings;
    timings.clock = [&now] { return now.load(); };
    LoopbackPeer peer;
    CRTSPClientCommMdl& module = NewModule("127.0.0.1", peer.Port(), "", 0, timings);
    module.WatchReceiving(CRTSPClientCommMdl::WatchedStream::kLive);
    const int events = sink.closedEvents;
    // Sends the request and answers it with 200, after `before` on the wire.
    const auto exchange = [&](int32_t code, int32_t w0, const std::string& before) {
        LogicMsg msg;
        msg.body.code = code;
        msg.body.w[0] = w0;
        msg.body.w[1] = kToken;
        msg.body.SetTextA("rtsp://127.0.0.1/live/1");
        msg.body.SetTextB(code == kCodeRtspSetup ? "" : "42");
        const size_t answered = parent.Responses().size();
        parent.Send(msg, &module);
        // Only the SETUP opens a connection; the later requests arrive on the same one, so a
        // second Accept would wait in vain.
        if (code == kCodeRtspSetup) {
            EXPECT_TRUE(peer.Accept());
        }
        const int seq = CSeqOf(ReadRequest(peer));
        peer.Write(before + "RTSP/1.0 200 OK\r\nCSeq: " + std::to_string(seq) +
                   "\r\nSession: 42\r\n\r\n");
        EXPECT_TRUE(Eventually([&] { return parent.Responses().size() > answered; }));
    };
    exchange(kCodeRtspSetup, 0, "");
    exchange(kCodeRtspPlay, kPlayPlain, "");  // the watch counts from here
    now += Timeouts().mediaStallMs - 1;
    // One millisecond before the bound the module receives two answers: one with CSeq 999, which
    // belongs to no request, and the right one for the GET_PARAMETER.
    exchange(kCodeRtspGetParameter, 0, "RTSP/1.0 200 OK\r\nCSeq: 999\r\n\r\n");
    EXPECT_EQ(sink.closedEvents, events) << "still within the bound";
    // This is 1 ms past the bound, counted from the PLAY. Had either answer restarted the count,
    // only 2 ms would have passed and the connection would stay open.
    now += 2;
    EXPECT_TRUE(Eventually([&] { return sink.closedEvents == events + 1; }))
        << "no stream data for the bound, answers or not";
    EXPECT_FALSE(module.IsConnected());
}

// A keep-alive left unanswered while the stream's data proved the server alive is not held
// against it once no stream is expected: a PAUSE (answered) does not cut the connection.
TEST_F(RTSPModuleTest, AKeepAliveUnansweredWhileDataFlowedDoesNotCutAPause) {
    std::atomic<int64_t> now{1000};
    RTSPModuleTimings timings;
    timings.clock = [&now] { return now.load(); };
    LoopbackPeer peer;
    CRTSPClientCommMdl& module = NewModule("127.0.0.1", peer.Port(), "", 0, timings);
    module.WatchReceiving(CRTSPClientCommMdl::WatchedStream::kRecording);
    const int events = sink.closedEvents;
    // Sending and answering are separate here, so that a request can be left unanswered. The
    // returned CSeq is what `answer` needs to reply to it.
    const auto send = [&](int32_t code, int32_t w0) {
        LogicMsg msg;
        msg.body.code = code;
        msg.body.w[0] = w0;
        msg.body.w[1] = kToken;
        msg.body.SetTextA("rtsp://127.0.0.1/record/1");
        msg.body.SetTextB(code == kCodeRtspSetup ? "" : "42");
        parent.Send(msg, &module);
        if (code == kCodeRtspSetup) {
            EXPECT_TRUE(peer.Accept());
        }
        return CSeqOf(ReadRequest(peer));
    };
    const auto answer = [&](int seq) {
        const size_t answered = parent.Responses().size();
        peer.Write("RTSP/1.0 200 OK\r\nCSeq: " + std::to_string(seq) + "\r\nSession: 42\r\n\r\n");
        // Only a request sent by the parent raises this count, so the wait also confirms that the
        // module matched the CSeq.
        EXPECT_TRUE(Eventually([&] { return parent.Responses().size() > answered; }));
    };
    answer(send(kCodeRtspSetup, 0));
    answer(send(kCodeRtspPlay, kPlayPlain));
    send(kCodeRtspGetParameter, 0);  // never answered
    const std::string frame("abcd");
    // Each round stays 1 ms below the bound and then brings data, so the stream never stalls. The
    // unanswered request, however, grows almost three bounds old.
    for (int i = 0; i < 3; ++i) {
        now += Timeouts().mediaStallMs - 1;
        const size_t had = sink.CurrentSize();
        // The frame header is '$', channel 0 and a length of 4. It contains zero bytes, so its
        // size is passed explicitly.
        peer.Write(std::string("$\0\0\4", 4) + frame);
        ASSERT_TRUE(Eventually([&] { return sink.CurrentSize() > had; }));
    }
    // Once paused, no stream data is expected any more, and the old unanswered request is all that
    // could still count against the connection.
    answer(send(kCodeRtspPause, 0));
    answer(send(kCodeRtspPause, 0));  // the pass that took the first answer is over
    EXPECT_EQ(sink.closedEvents, events) << "the server answered the PAUSE";
    EXPECT_TRUE(module.IsConnected());
}

// SETUP and PLAY left unanswered fail at their deadline as refused, marked unanswered; a SETUP
// answered late is torn down by the module.
TEST_F(RTSPModuleTest, UnansweredSetupAndPlayFailAtTheirDeadline) {
    for (const int32_t code : {kCodeRtspSetup, kCodeRtspPlay}) {
        SCOPED_TRACE(code == kCodeRtspSetup ? "SETUP" : "PLAY");
        std::atomic<int64_t>& now = NewClock(1000);
        RTSPModuleTimings timings;
        timings.clock = [&now] { return now.load(); };
        CRTSPClientCommMdl& module = NewModule("127.0.0.1", server->Port(), "", 0, timings);
        std::string session;
        // A PLAY needs a session, so its SETUP runs normally first and only the PLAY is held. In
        // the other round the SETUP itself is held.
        if (code == kCodeRtspPlay) {
            session = Ask(module, kCodeRtspSetup, "/live/1").body.textA;
            server->HoldPlays(true);
        } else {
            server->HoldSetups(true);
        }
        // Both counts are taken after the preparing SETUP, so that only the held request and what
        // follows from it are counted.
        const size_t requests = server->Requests().size();
        const size_t before = parent.Responses().size();
        LogicMsg msg;
        msg.body.code = code;
        msg.body.w[0] = code == kCodeRtspPlay ? kPlayPlain : 0;
        msg.body.w[1] = kToken;
        msg.body.SetTextA(server->Url("/live/1").c_str());
        msg.body.SetTextB(session.c_str());
        parent.Send(msg, &module);
        // The clock may move only once the request has reached the server, so that the deadline
        // counts from the time at which it was sent.
        ASSERT_TRUE(Eventually([&] { return server->Requests().size() == requests + 1; }));
        now += Timeouts().rtspAnswerMs - 1;
        EXPECT_EQ(parent.Responses().size(), before) << "still within the deadline";
        now += 2;
        ASSERT_TRUE(Eventually([&] { return parent.Responses().size() == before + 1; }));
        const LogicMsg answer = parent.Responses()[before].first;
        EXPECT_EQ(answer.body.result, kBusRtspStatus);
        // The result is the same as for a refusal by the server; the unanswered mark is what tells
        // the two apart.
        EXPECT_TRUE(RtspView<const LogicMsgBody>(answer.body).Unanswered());
        // Letting go of the held answers makes the late SETUP answer arrive after its request has
        // already failed. The parent was told of no session, so the module ends it, which is the
        // second request counted below.
        server->HoldSetups(false);
        server->HoldPlays(false);
        if (code == kCodeRtspSetup) {
            ASSERT_TRUE(Eventually([&] { return server->Requests().size() == requests + 2; }));
            const SimRtspRequest teardown = server->Requests().back();
            EXPECT_EQ(teardown.method, "TEARDOWN");
            EXPECT_FALSE(teardown.session.empty()) << "the session the late answer made";
        }
        // The server and its request list serve both rounds, so this round's module is ended
        // before the next one starts counting.
        modules.clear();
    }
}

// After the server has closed the connection, a TEARDOWN is answered at once without making a
// connection again only to end a session the server no longer has; other requests reconnect.
TEST_F(RTSPModuleTest, NoConnectionIsMadeOnlyToTearDownAfterTheServerClosed) {
    CRTSPClientCommMdl& module = Module();
    const std::string session = Ask(module, kCodeRtspSetup, "/live/1").body.textA;
    server->DropConnections();
    // The TEARDOWN must meet a module that already knows of the close, or it could still be
    // written to the old connection.
    ASSERT_TRUE(Eventually([&] { return !module.IsConnected(); }));
    EXPECT_EQ(Ask(module, kCodeRtspTeardown, "/live/1", session).body.result,
              kRtspResultNoConnection);
    EXPECT_EQ(server->Accepted(), 1);
    // The same module connects again for a SETUP, so it is the kind of request that decides, and
    // the module stays usable after the close.
    EXPECT_EQ(Ask(module, kCodeRtspSetup, "/live/1").body.result, kBusOk);
    EXPECT_EQ(server->Accepted(), 2);
}
