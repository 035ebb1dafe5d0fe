// CRTSPClient against a scripted peer on loopback: how received bytes are cut into messages
// and frames, what is sent, and when held sends are released.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sdk/protocol/rtsp/RTSPClient.h"
#include "tests/sdk/protocol/LoopbackPeerTestSupport.h"
#include "tests/support/RefusingPort.h"
#include "tests/support/WaitUntil.h"

namespace {

// Keeps one line per call.
class RecordingListener : public IRTSPListener {
public:
    int onClose(int, int) override { return Add("close"); }
    int onSetup(int, int, CRTSPPdu* pdu) override { return Add("setup", pdu); }
    int onAnnounce(int, int, CRTSPPdu* pdu) override { return Add("announce", pdu); }
    int onTeardown(int, int, CRTSPPdu* pdu) override { return Add("teardown", pdu); }
    int onOptions(int, int, CRTSPPdu* pdu) override { return Add("options", pdu); }
    int onDescribe(int, int, CRTSPPdu* pdu) override { return Add("describe", pdu); }
    int onPlay(int, int, CRTSPPdu* pdu) override { return Add("play", pdu); }
    int onPause(int, int, CRTSPPdu* pdu) override { return Add("pause", pdu); }
    int onRecord(int, int, CRTSPPdu* pdu) override { return Add("record", pdu); }
    int onGetParameter(int, int, CRTSPPdu* pdu) override { return Add("get_parameter", pdu); }
    int onSetParameter(int, int, CRTSPPdu* pdu) override { return Add("set_parameter", pdu); }
    int onResponse(int, int, CRTSPPdu* pdu) override { return Add("response", pdu); }
    // A fault is thrown before the frame is noted, so a faulting frame leaves no line in events.
    // onFrame runs after the line is added, so a handler that closes the client still finds its
    // own frame recorded.
    int onRTPData(int, int, const char* payload, int length, int channel) override {
        if (throwOnChannel == channel) {
            throw std::runtime_error("frame handler fault");
        }
        events.push_back("rtp " + std::to_string(channel) + " " + std::string(payload, length));
        if (onFrame) {
            onFrame(channel);
        }
        return 0;
    }

    // Builds lines such as "response cseq=3". The PDU's raw bytes are copied, so raws stays usable
    // after the callback returns. Only calls with a PDU add to raws, so its indexes don't match
    // those of events.
    int Add(const std::string& what, CRTSPPdu* pdu = nullptr) {
        std::string line = what;
        if (pdu != nullptr) {
            line += " cseq=" + std::string(pdu->GetMessage()->cseq);
            raws.emplace_back(pdu->GetRawData(), pdu->GetRawLength());
        }
        events.push_back(line);
        return 0;
    }

    std::vector<std::string> events;
    std::vector<std::string> raws;
    // -1 matches none of the channels used in these tests, so nothing throws unless a test sets
    // it.
    int throwOnChannel = -1;
    std::function<void(int channel)> onFrame;  // after a frame is noted
};

// Builds an interleaved frame: '$', the channel, then the payload length as two bytes, high byte
// first. 1400 is 0x578 and gives 0x05 0x78. Lengths above 65535 don't fit.
std::string Frame(int channel, const std::string& payload) {
    const char header[4] = {'$', static_cast<char>(channel), static_cast<char>(payload.size() >> 8),
                            static_cast<char>(payload.size() & 0xFF)};
    // The explicit length of 4 matters because the header usually holds zero bytes, which would
    // end a C string.
    return std::string(header, 4) + payload;
}

// Content-Length is taken from the body, so the receiver can tell where the message ends and the
// next frame starts.
std::string Response(int cseq, const std::string& body = "") {
    return "RTSP/1.0 200 OK\r\nCSeq: " + std::to_string(cseq) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class RTSPClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        client = std::make_unique<CRTSPClient>(&listener);
        // The sink and the clock are in place before Connect, so whatever the client reports while
        // connecting is caught too.
        client->SetDiagnosticSink([this](const char* line) { diagnostics.push_back(line); });
        // The clock reads the field on every call. Time stands still until a test changes nowMs,
        // so rate limits never run out by themselves.
        client->SetClock([this] { return nowMs; });
        client->SetTimeout(1, 0);
        socket = client->Connect("127.0.0.1", peer.Port());
        ASSERT_GE(socket, 0);
        // Accept can follow Connect on the same thread because the kernel completes the handshake
        // for a listening socket before accept is called.
        ASSERT_TRUE(peer.Accept());
        client->SetTimeout(0, 10000);
    }
    // Writes one receive's worth of bytes and polls until the client has read them all.
    void Deliver(const std::string& bytes) {
        peer.Write(bytes);
        const auto guard = std::chrono::steady_clock::now() + sendral::test::WaitLimit();
        // Starts at 1 so that the client polls at least once before the count of unread bytes is
        // looked at.
        int queued = 1;
        while (queued > 0 && std::chrono::steady_clock::now() < guard) {
            client->Poll();
            ::ioctl(socket, FIONREAD, &queued);
        }
        // A fatal assertion in a helper leaves only the helper. The calling test goes on, and its
        // own checks then run on whatever was received.
        ASSERT_EQ(queued, 0);
    }
    // Polls until cond holds (bounded by a guard time that only a failure reaches).
    template <class Cond>
    bool PollUntil(Cond cond) {
        const auto guard = std::chrono::steady_clock::now() + sendral::test::WaitLimit();
        while (!cond() && std::chrono::steady_clock::now() < guard) {
            client->Poll();
        }
        // The condition is evaluated once more, so one that came true in the last poll counts.
        // False means the guard time ran out.
        return cond();
    }
    // Connects anew to the peer (after the old connection was closed).
    void Reconnect() {
        client->SetTimeout(1, 0);
        socket = client->Connect("127.0.0.1", peer.Port());
        ASSERT_GE(socket, 0);
        ASSERT_TRUE(peer.Accept());
        client->SetTimeout(0, 10000);
    }

    LoopbackPeer peer;
    RecordingListener listener;
    std::vector<std::string> diagnostics;
    int64_t nowMs = 5000;
    // Declared after the listener, the diagnostics and the clock value, so it is destroyed before
    // them. The client holds a pointer to the listener and callbacks that use the other two.
    std::unique_ptr<CRTSPClient> client;
    int socket = -1;
};

// Each step is one Deliver, and its expected events are cumulative within the row. All rows share
// one connection, so bytes wrongly left over from one row would upset the next.
TEST_F(RTSPClientTest, CutsReceivesIntoFramesAndMessages) {
    // 1400 needs both length bytes. The frame is 1404 bytes long, so a cut at 1004 leaves the
    // header and 1000 payload bytes in the first receive and 400 in the second.
    const std::string big(1400, 'p');
    const std::string bigFrame = Frame(0, big);
    // Cut two bytes before its end, the first part holds the whole head and only "a" of the body,
    // so the response must wait for "bc".
    const std::string split = Response(4, "abc");
    // Holds no '$', so nothing in it can pass for the start of a frame.
    const std::string garbage(12000, 'x');
    struct Step {
        std::string bytes;
        std::vector<std::string> eventsAfter;  // all events so far
    };
    struct Row {
        const char* what;
        std::vector<Step> steps;
    };
    const std::vector<Row> rows = {
        {"two frames and a response in one receive",
         {{Frame(0, "ab") + Frame(1, "cd") + Response(3),
           {"rtp 0 ab", "rtp 1 cd", "response cseq=3"}}}},
        {"an answer between two frames of one receive",
         {{Frame(0, "ab") + Response(5) + Frame(1, "cd"),
           {"rtp 0 ab", "response cseq=5", "rtp 1 cd"}}}},
        {"a frame whose payload arrives in two receives",
         {{bigFrame.substr(0, 1004), {}}, {bigFrame.substr(1004), {"rtp 0 " + big}}}},
        {"whole frames, then the start of one that ends in the next receive",
         {{Frame(0, "ab") + bigFrame.substr(0, 500), {"rtp 0 ab"}},
          {bigFrame.substr(500) + Frame(0, "c"), {"rtp 0 ab", "rtp 0 " + big, "rtp 0 c"}}}},
        {"a frame header cut after two bytes",
         {{bigFrame.substr(0, 2), {}}, {bigFrame.substr(2), {"rtp 0 " + big}}}},
        {"a response split inside its body",
         {{split.substr(0, split.size() - 2), {}},
          {split.substr(split.size() - 2) + Frame(0, "z"), {"response cseq=4", "rtp 0 z"}}}},
        {"garbage before a channel-0 frame is skipped once it piles up",
         {{garbage.substr(0, 6000), {}}, {garbage.substr(6000) + Frame(0, "ok"), {"rtp 0 ok"}}}},
        {"empty and channel-1 frames are delivered as they are",
         {{Frame(1, "") + Frame(7, "q") + Frame(0, ""), {"rtp 1 ", "rtp 7 q", "rtp 0 "}}}},
        {"an HTTP reply reaches nobody",
         {{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n" + Response(9), {"response cseq=9"}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Only the listener is cleared. Whatever the client has buffered carries over from row to
        // row.
        listener.events.clear();
        for (const Step& step : row.steps) {
            Deliver(step.bytes);
            EXPECT_EQ(listener.events, step.eventsAfter);
        }
    }
    // The last row put an HTTP reply before this response in the same receive. The reply's bytes
    // must not show up in the PDU's raw data.
    EXPECT_EQ(listener.raws.back(), Response(9)) << "a PDU carries the bytes it was parsed from";
}

TEST_F(RTSPClientTest, RoutesServerRequestsByMethod) {
    // REDIRECT has no callback of its own in the listener and is expected in onResponse.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"OPTIONS", "options"},
        {"DESCRIBE", "describe"},
        {"ANNOUNCE", "announce"},
        {"SETUP", "setup"},
        {"PLAY", "play"},
        {"PAUSE", "pause"},
        {"TEARDOWN", "teardown"},
        {"GET_PARAMETER", "get_parameter"},
        {"SET_PARAMETER", "set_parameter"},
        {"RECORD", "record"},
        {"REDIRECT", "response"},
    };
    std::string all;
    std::vector<std::string> expected;
    int cseq = 1;
    for (const auto& row : rows) {
        // Without a Content-Length the empty line ends the request, so the eleven requests can
        // follow each other in one receive.
        all += row.first + " rtsp://h/x RTSP/1.0\r\nCSeq: " + std::to_string(cseq) + "\r\n\r\n";
        // The increment sits in the second use, so the request and its expected line carry the
        // same number.
        expected.push_back(row.second + " cseq=" + std::to_string(cseq++));
    }
    Deliver(all);
    EXPECT_EQ(listener.events, expected);
}

TEST_F(RTSPClientTest, SurvivesAFaultingFrameHandler) {
    listener.throwOnChannel = 1;
    // All four frames come in one receive: a throw must cost only its own frame, not those behind
    // it. The clock stands still, so the second fault adds no diagnostic.
    Deliver(Frame(1, "bad") + Frame(0, "good") + Frame(1, "bad again") + Frame(0, "more"));
    EXPECT_EQ(listener.events, (std::vector<std::string>{"rtp 0 good", "rtp 0 more"}));
    EXPECT_EQ(diagnostics, (std::vector<std::string>{"onRTPData error\n"})) << "rate-limited";
}

TEST_F(RTSPClientTest, DiagnosticsOfUnparsedBytesAreShortPrintableAndRare) {
    std::string binary(3000, '\0');
    for (size_t i = 0; i < binary.size(); ++i) {
        // Steps of 7 run through all 256 byte values, with '$' replaced because it would start a
        // frame. Neighbouring bytes differ by 7, so no CR LF pair turns up.
        binary[i] = static_cast<char>(i * 7 + 1) == '$' ? 'x' : static_cast<char>(i * 7 + 1);
    }
    binary[0] = 'G';  // not '$'
    // Twenty deliveries make 2000 unparsed bytes. The first yields a diagnostic and the other 19
    // are only counted, as the clock has not moved.
    for (int i = 0; i < 20; ++i) {
        Deliver(binary.substr(0, 100));
    }
    ASSERT_EQ(diagnostics.size(), 1u);
    nowMs += CRTSPClient::kDiagnosticIntervalMs;
    Deliver(binary);
    // The first line, the count of the 19 held back, and a new line for the bytes now buffered:
    // 2000 from before plus 3000 make the 5000 checked below.
    ASSERT_EQ(diagnostics.size(), 3u);
    EXPECT_EQ(diagnostics[1], "(19 like lines not shown)\n");
    for (const std::string& line : diagnostics) {
        EXPECT_LT(line.size(), 200u);
        // The last character is left out because it is the newline, which lies outside the
        // printable range.
        for (char c : line.substr(0, line.size() - 1)) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << static_cast<int>(c);
        }
    }
    EXPECT_NE(diagnostics[2].find("(5000 bytes)"), std::string::npos) << diagnostics[2];
}

TEST_F(RTSPClientTest, SendsMessagesRawPdusAndBlocksAndReleasesThemWhenSent) {
    auto* request = new CRTSPRequestPdu();
    // The test takes a reference of its own, so the object outlives the client's release and its
    // count can still be read.
    request->AddRef();
    HTTPRequest* r = request->GetRequest();
    r->methodCode = kMethodSetup;
    CopyString(sizeof(r->url), "rtsp://127.0.0.1:554/live?token=5", r->url);
    CopyString(sizeof(r->cseq), "1", r->cseq);
    CopyString(sizeof(r->transport), "RTP_OVER_RTSP;unicast", r->transport);
    auto* raw = new CRTSPPdu();
    raw->AddRef();
    // Four header bytes and three payload bytes are given separately and must leave as one run of
    // seven. The lengths are explicit because the header contains zeros.
    raw->SetRawData(4, "abc", 3, "$\0\0\3");
    // Allocated on the heap and not freed here: an accepted SendData takes the block over.
    char* block = new char[2]{'h', 'i'};

    EXPECT_GE(client->SendPdu(0, request), 0);
    EXPECT_GE(client->SendPdu(0, raw), 0);
    EXPECT_GE(client->SendData(0, block, 2), 0);
    // Nothing has been polled yet, so all three sends are still queued and the request is held
    // twice, by the test and by the queue.
    EXPECT_EQ(client->PendingSends(), 3u);
    EXPECT_EQ(request->GetRefCount(), 2);

    const std::string wire =
        "SETUP rtsp://127.0.0.1:554/live?token=5 RTSP/1.0\r\nContent-Length: 0\r\nCSeq: 1\r\n"
        "Transport: RTP_OVER_RTSP;unicast\r\n\r\n" +
        std::string("$\0\0\3abc", 7) + "hi";
    ASSERT_TRUE(PollUntil([&] { return client->PendingSends() == 0; }));
    EXPECT_EQ(peer.Read(wire.size()), wire);
    EXPECT_EQ(request->GetRefCount(), 1) << "the client let go of it";
    request->Release();
    raw->Release();

    // A PDU without bytes gives 0, not the -1 of a null pointer. It lives on the stack, so the
    // client must not keep a reference to it.
    CRTSPPdu empty;
    EXPECT_EQ(client->SendPdu(0, &empty), 0);
    EXPECT_EQ(client->SendPdu(0, nullptr), -1);
    EXPECT_EQ(client->SendData(0, nullptr, 5), -1);
}

TEST_F(RTSPClientTest, CloseReleasesQueuedSendsAtOnce) {
    auto* pdu = new CRTSPPdu();
    pdu->AddRef();
    pdu->SetRawData(0, "payload", 7);
    for (int i = 0; i < 3; ++i) {
        ASSERT_GE(client->SendPdu(0, pdu), 0);
    }
    ASSERT_GE(client->SendData(0, new char[4](), 4), 0);
    // One reference for the test and one for each of the three queued sends of the same PDU.
    EXPECT_EQ(pdu->GetRefCount(), 4);
    client->Close();
    EXPECT_EQ(client->PendingSends(), 0u);
    EXPECT_EQ(pdu->GetRefCount(), 1);
    pdu->Release();
}

TEST_F(RTSPClientTest, PeerCloseIsReportedAndDropsHeldSends) {
    auto* pdu = new CRTSPPdu();
    pdu->AddRef();
    pdu->SetRawData(0, "x", 1);
    peer.CloseConnection();
    ASSERT_TRUE(PollUntil([&] { return !listener.events.empty(); }));
    EXPECT_EQ(listener.events, std::vector<std::string>{"close"});
    EXPECT_EQ(client->Poll(), -1);
    // The connection is gone, yet the send is accepted and the client takes its reference. The
    // failed Connect below has to give it back.
    EXPECT_GE(client->SendPdu(0, pdu), 0) << "queued for a later connection";
    const sendral::test::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    EXPECT_LT(client->Connect("127.0.0.1", refusing.port()), 0);
    EXPECT_EQ(client->PendingSends(), 0u) << "released by the failed connect";
    pdu->Release();
}

TEST(RTSPClientSequences, ACompletionReleasesWhatItOvertookWithinAThousand) {
    RecordingListener listener;
    CRTSPClient client(&listener);  // never connected: every send stays queued
    auto* pdu = new CRTSPPdu();
    pdu->AddRef();
    pdu->SetRawData(0, "x", 1);
    for (int sequence = 1; sequence <= 2000; ++sequence) {
        // Numbers start at 1 and rise by one, so the loop counter doubles as the sequence passed
        // to onSendResult below.
        ASSERT_EQ(client.SendPdu(0, pdu), sequence);
    }
    client.onSendResult(0, 0, 2000, 100);
    EXPECT_EQ(client.PendingSends(), 2000u) << "a partial send keeps everything";
    client.onSendResult(0, 0, 2000, 0);
    // The completed row and the 1000 before it go: 2000 - 1001 = 999. Older rows are out of reach
    // and stay queued.
    EXPECT_EQ(client.PendingSends(), 999u) << "1000..2000 released, 1..999 kept";
    client.onSendResult(0, 0, 5, 0);
    // Completing 5 also releases 1 to 4, which leaves 999 - 5 = 994 entries. The test's own
    // reference makes the count 995.
    EXPECT_EQ(client.PendingSends(), 994u);
    EXPECT_EQ(pdu->GetRefCount(), 995);
    client.onSendResult(0, 0, 4242, 0);
    EXPECT_EQ(client.PendingSends(), 994u) << "an unknown sequence changes nothing";
    pdu->Release();  // the rest goes with the client
}

// The transport numbers its rows with 16 bits: a number that comes round while its earlier row
// is still queued keeps both entries, and reports release them oldest first.
TEST(RTSPClientSequences, ANumberThatCameRoundKeepsBothEntriesInOrder) {
    RecordingListener listener;
    CRTSPClient client(&listener);  // never connected: every send stays queued
    // A request PDU keeps these many sends clear of the bound on raw frames, which
    // RawFramesHaveAQueueBound covers.
    auto* pdu = new CRTSPRequestPdu();
    pdu->AddRef();
    HTTPRequest* r = pdu->GetRequest();
    r->methodCode = kMethodGetParameter;
    CopyString(sizeof(r->url), "rtsp://127.0.0.1:554/live?token=5", r->url);
    constexpr int kSends = 65537;  // numbers 1..65535, 0, then 1 again
    for (int i = 0; i < kSends; ++i) {
        // Zero must pass as success here, since the 65536th send gets the number 0.
        ASSERT_GE(client.SendPdu(0, pdu), 0);
    }
    EXPECT_EQ(client.PendingSends(), static_cast<size_t>(kSends));
    EXPECT_EQ(pdu->GetRefCount(), kSends + 1);
    // Counting round, 0 and 65535 come just before 1, but they were queued after this first row
    // and so must stay.
    client.onSendResult(0, 0, 1, 0);  // the first row of number 1, and nothing it did not overtake
    EXPECT_EQ(client.PendingSends(), static_cast<size_t>(kSends - 1));
    // A drop releases its own row alone. A completion would also have taken the rows queued just
    // before it.
    client.onSendDropped(0, 0, 1, 10);  // the later row of number 1
    EXPECT_EQ(client.PendingSends(), static_cast<size_t>(kSends - 2));
    client.Close();
    EXPECT_EQ(client.PendingSends(), 0u);
    EXPECT_EQ(pdu->GetRefCount(), 1);
    pdu->Release();
}

// Raw frames waiting for a connection are bounded; once sent or dropped there is room again.
TEST(RTSPClientSequences, RawFramesHaveAQueueBound) {
    RecordingListener listener;
    CRTSPClient client(&listener);
    auto* frame = new CRTSPPdu();
    frame->AddRef();
    frame->SetRawData(4, "abc", 3, "$\0\0\3");
    for (size_t i = 0; i < CRTSPClient::kMaxQueuedRawFrames; ++i) {
        ASSERT_GE(client.SendPdu(0, frame), 0) << i;
    }
    EXPECT_EQ(client.SendPdu(0, frame), -1);
    char* block = new char[2]{'h', 'i'};
    // Blocks count against the same bound as raw PDUs. Ownership passes only on success, hence the
    // delete below.
    EXPECT_EQ(client.SendData(0, block, 2), -1) << "the caller keeps the block";
    delete[] block;
    EXPECT_EQ(client.PendingSends(), CRTSPClient::kMaxQueuedRawFrames);
    client.Close();
    EXPECT_GE(client.SendPdu(0, frame), 0);
    client.Close();
    // Back to the test's own reference, so the refused send did not keep one either.
    EXPECT_EQ(frame->GetRefCount(), 1);
    frame->Release();
}

// Unread bytes of a connection that closed (by the peer or by the owner) are gone when the
// client connects again: a refusal on the new connection is read as it is.
TEST_F(RTSPClientTest, ANewConnectionStartsWithAnEmptyReceiveBuffer) {
    const std::string refusal = "RTSP/1.0 454 Session Not Found\r\nCSeq: 6\r\n\r\n";
    const struct {
        const char* what;
        std::string stale;
        bool peerCloses;
    } cases[] = {
        {"half a frame, closed by the peer", Frame(0, std::string(1000, 'f')).substr(0, 300), true},
        {"half a head, closed by the peer", "RTSP/1.0 200 OK\r\nCSeq: 5\r\n", true},
        {"half a frame, closed by the owner", Frame(0, std::string(1000, 'f')).substr(0, 300),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        listener.events.clear();
        // The refusal is the same in every case, so an entry left from the case before would
        // satisfy the check at the end.
        listener.raws.clear();
        Deliver(c.stale);
        if (c.peerCloses) {
            peer.CloseConnection();
            // Stale bytes alone cause no event, so the first one to appear is the close.
            ASSERT_TRUE(sendral::test::WaitUntil([&] { return !listener.events.empty(); },
                                                 [&] { client->Poll(); }));
        } else {
            client->Close();
            peer.CloseConnection();
        }
        Reconnect();
        Deliver(refusal);
        EXPECT_EQ(listener.events.back(), "response cseq=6");
        ASSERT_FALSE(listener.raws.empty());
        // Comparing the whole raw text also catches stale bytes put in front of the refusal, which
        // the CSeq alone might not show.
        EXPECT_EQ(listener.raws.back(), refusal);
    }
}

// A frame handler that closes the connection hears nothing more of the receive that carried the
// frame, and none of its bytes are taken for the next connection's.
TEST_F(RTSPClientTest, AFrameHandlerThatClosesTheConnectionEndsItsReceive) {
    listener.onFrame = [&](int channel) {
        if (channel == 1) {
            client->Close();
        }
    };
    // Written directly because Deliver asks the client's socket for unread bytes, and the handler
    // closes that connection midway. The cut-off response at the end is the tail that must not
    // reach the next connection.
    peer.Write(Frame(0, "a") + Frame(1, "close") + Frame(0, "after") + "RTSP/1.0 200 OK\r\nCSe");
    ASSERT_TRUE(PollUntil([&] { return listener.events.size() >= 2; }));
    EXPECT_EQ(listener.events, (std::vector<std::string>{"rtp 0 a", "rtp 1 close"}));
    listener.onFrame = nullptr;
    peer.CloseConnection();
    Reconnect();
    Deliver(Response(6));
    EXPECT_EQ(listener.events.back(), "response cseq=6");
    ASSERT_FALSE(listener.raws.empty());
    EXPECT_EQ(listener.raws.back(), Response(6));
}

TEST_F(RTSPClientTest, SendsFromAnotherThreadWhilePolling) {
    constexpr int kSends = 2000;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (int i = 0; i < kSends; ++i) {
            auto* pdu = new CRTSPPdu();
            pdu->AddRef();
            const std::string frame = Frame(0, std::to_string(i % 10));
            pdu->SetRawData(0, frame.data(), static_cast<int>(frame.size()));
            EXPECT_GE(client->SendPdu(0, pdu), 0);
            // The sender lets go right after queueing, so the client's reference is what keeps the
            // PDU alive until it is sent.
            pdu->Release();
        }
        done = true;
    });
    std::string expected;
    for (int i = 0; i < kSends; ++i) {
        // Each frame is four header bytes and one digit, so 2000 sends make 10000 bytes. The
        // running digit reveals lost or reordered frames.
        expected += Frame(0, std::to_string(i % 10));
    }
    std::string got;
    const auto guard = std::chrono::steady_clock::now() + sendral::test::WaitLimit();
    while (got.size() < expected.size() && std::chrono::steady_clock::now() < guard) {
        client->Poll();
        int pending = 0;
        ::ioctl(peer.Connection(), FIONREAD, &pending);
        // Reads only when bytes are waiting, so this thread is not held up in a read while the
        // client still needs polling.
        if (pending > 0) {
            got += peer.ReadSome();
        }
    }
    sender.join();
    EXPECT_TRUE(done);
    // Compared as a plain bool, so a mismatch doesn't print both 10000-byte strings.
    EXPECT_TRUE(got == expected);
    // The peer can have the last bytes before the client has handled the completion of that send,
    // so polling goes on until the queue is empty.
    EXPECT_TRUE(PollUntil([&] { return client->PendingSends() == 0; }));
}

}  // namespace
