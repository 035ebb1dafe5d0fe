// The command stream parser over chunkings of a realistic stream: several messages per chunk,
// one message over many chunks, multi-megabyte and boundary-sized bodies, undecodable messages,
// junk and overflow.

#include <gtest/gtest.h>

#include <functional>

#include "sdk/protocol/messages/CmdStreamParser.h"
#include "tests/sdk/protocol/MessageTestSupport.h"
#include "tests/sdk/protocol/ProtocolGoldenTestSupport.h"

namespace {

// Records every callback as one line: "cmd <operation> <sequence>", "large <operation>
// <body length> <body checksum>", "err <status>".
class Recorder : public ICmdListener {
public:
    // Called for messages whose body is small enough to be handed over whole; in the tests below a
    // body of 8191 bytes still comes this way.
    int OnCmd(int, int, CYQMessage* msg) override {
        char name[32];
        msg->GetOperationName(name, sizeof name);
        events.push_back("cmd " + std::string(name) + " " + std::to_string(msg->sequence));
        if (onCmd) {
            // The hook runs inside the callback, while the message is certainly alive. A test that
            // wants the message for longer has to call AddRef in the hook.
            onCmd(*msg);
        }
        return 0;
    }
    // Called for large bodies, which are passed beside the message. The text recorded holds the
    // length and a checksum in place of the bytes, so that a failed comparison stays readable.
    int OnLargeCmd(int, int, CYQMessage* msg, const char* body) override {
        char name[32];
        msg->GetOperationName(name, sizeof name);
        const int len = msg->Http().contentLength;
        // Unsigned, so the sum simply wraps modulo 2^32. It must be computed exactly as in Sum,
        // which the expected events use; the body "ab" gives 97 * 31 + 98 = 3105 in both.
        uint32_t sum = 0;
        for (int i = 0; i < len; ++i) {
            // Without the cast a byte above 127 could count as negative where char is signed.
            sum = sum * 31 + static_cast<unsigned char>(body[i]);
        }
        // The parser has to put a NUL right after the body, so body[len] must be readable although
        // it is not part of the message.
        EXPECT_EQ('\0', body[len]);
        events.push_back("large " + std::string(name) + " " + std::to_string(len) + " " +
                         std::to_string(sum));
        if (onCmd) {
            onCmd(*msg);
        }
        return 0;
    }
    // Reports that a message is still incomplete are dropped by default, because their number
    // depends on how the stream was cut. Other statuses are always recorded.
    int OnCmdError(int, int, int status) override {
        if (status != kIncomplete || keepIncomplete) {
            events.push_back("err " + std::to_string(status));
        }
        return 0;
    }

    // Grows over the whole life of the recorder, in the order of the callbacks.
    std::vector<std::string> events;
    // Set to true by tests that also fix the number of incomplete reports, recorded as "err 1", or
    // filter them themselves.
    bool keepIncomplete = false;
    // May stay empty. When set, it is called for small and large messages alike, after the event
    // was recorded.
    std::function<void(CYQMessage&)> onCmd;
};

// The checksum a large body is expected to have; must stay in step with OnLargeCmd.
std::string Sum(const std::string& body) {
    uint32_t sum = 0;
    for (unsigned char c : body) {
        sum = sum * 31 + c;
    }
    return std::to_string(sum);
}

// An answer whose body is arbitrary bytes and is not to be read as XML. Its sequence is 1, from
// EnvelopeLine, hence the "1" in events such as "cmd cuQueryRecord 1".
std::string RawAnswer(const char* op, const std::string& body) {
    return Answer(op, body, "application/octet-stream");
}

// Repeatable pseudo-random bytes: the same seed gives the same text on each run. They can include
// NUL and line breaks, so a parser has to go by Content-Length and not by content.
std::string Filled(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Takes the top byte of the 32-bit state, as the low bits of such a generator repeat after
        // short periods. With seed 1 the first state is 1103527590, whose top byte is 65, 'A'.
        s[i] = static_cast<char>(seed >> 24);
    }
    return s;
}

// Feeds the stream in pieces of the given size.
std::vector<std::string> FeedPieces(Recorder& r, CCmdStreamParser& p, const std::string& stream,
                                    size_t size) {
    // The size must be above 0, or the loop would never advance.
    for (size_t i = 0; i < stream.size(); i += size) {
        // The last piece may be shorter: 10 bytes in pieces of 7 are fed as 7 and 3.
        const size_t n = stream.size() - i < size ? stream.size() - i : size;
        p.OnData(stream.data() + i, static_cast<int>(n));
    }
    // A copy of everything the recorder has seen, including events from earlier calls with the
    // same recorder.
    return r.events;
}

std::string Golden(const char* name) {
    for (const GoldenMessage& g : GoldenMessages()) {
        if (std::string(g.name) == name) {
            return g.bytes;
        }
    }
    // An unknown name is not reported here; it shows up later as a missing event, since nothing is
    // fed for it.
    return "";
}

// Each string goes into one OnData call, so the cuts are exactly those the test chose.
std::vector<std::string> Feed(Recorder& r, CCmdStreamParser& p,
                              const std::vector<std::string>& chunks) {
    for (const std::string& c : chunks) {
        p.OnData(c.data(), static_cast<int>(c.size()));
    }
    return r.events;
}

}  // namespace

// Cuts one stream in several ways and expects the same events each time, which makes the outcome
// independent of how the network delivers the bytes.
TEST(CmdStreamParser, EveryChunkingOfAMixedStreamGivesTheSameMessages) {
    const std::string big = Filled(3000000, 1);
    // This body and the next lie on both sides of a boundary: 8191 bytes arrive through OnCmd,
    // 8192 through OnLargeCmd.
    const std::string b8191 = Filled(8191, 2);
    const std::string b8192 = Filled(8192, 3);
    std::string fences;
    for (int i = 0; i < 400; ++i) {
        // Each line is 31 bytes long, so the 400 lines make 12400 bytes and push this XML answer
        // into the large path as well.
        fences += "    <fenceid>" + std::to_string(1000000 + i) + "</fenceid>\n";
    }
    const std::string fenceAnswer = Answer(
        "cuGetAllFences", std::string(kXmlHead) + "<body fences=\"400\">\n" + fences + "</body>\n");
    // The XML is cut off, but Content-Length matches what is there. The parser can therefore
    // report status 3 for this message and find the next one intact.
    const std::string badXml = Answer("cuLogin", "<body id=\"3\"");
    const std::string stream = Golden("culogin_answer") + Golden("cualarm_push") +
                               RawAnswer("cuGetFile", big) + Golden("cutransportinfo_push") +
                               RawAnswer("cuQueryRecord", b8191) +
                               RawAnswer("cuQueryRecord", b8192) + fenceAnswer + badXml +
                               Golden("cudevicestatus_push") + Golden("cuupcarinfo_push");
    // Holds no "err 1", as the recorder leaves those out unless asked. The body of the fence
    // answer is located by its "<?xml" start to get its length and checksum.
    const std::vector<std::string> expected = {
        "cmd cuLogin 1",
        "cmd cuAlarm 300",
        "large cuGetFile 3000000 " + Sum(big),
        "cmd cuTransPortInfo 102",
        "cmd cuQueryRecord 1",
        "large cuQueryRecord 8192 " + Sum(b8192),
        "large cuGetAllFences " + std::to_string(fenceAnswer.size() - fenceAnswer.find("<?xml")) +
            " " + Sum(fenceAnswer.substr(fenceAnswer.find("<?xml"))),
        "err 3",
        "cmd cuDeviceStatus 99",
        "cmd cuUpCarInfo 103",
    };
    // From the whole stream at once down to single bytes, where each head and body is cut at every
    // position. The recorder and parser are new for each size, so nothing carries over.
    for (size_t size : {stream.size(), size_t{1}, size_t{7}, size_t{1000}, size_t{8192},
                        size_t{98304}, size_t{0x1FFFF}}) {
        Recorder r;
        int fenceCount = 0;
        uint32_t lastFence = 0;
        // Reads the decoded list during the callback. The cast gives null for the other messages,
        // which are skipped.
        r.onCmd = [&](CYQMessage& m) {
            if (auto* f = dynamic_cast<CYQCUGetAllFencesResponse*>(&m)) {
                fenceCount = static_cast<int>(f->fences);
                // The last of the 400 entries, 1000000 + 399, shows that the list was decoded to
                // its end.
                lastFence = f->fenceid[399];
            }
        };
        CCmdStreamParser parser(&r);
        EXPECT_EQ(FeedPieces(r, parser, stream, size), expected) << "pieces of " << size;
        // No bytes may be left over once the last message has been delivered.
        EXPECT_EQ(parser.GetPending(), 0) << "pieces of " << size;
        EXPECT_EQ(fenceCount, 400) << "pieces of " << size;
        EXPECT_EQ(lastFence, 1000399u) << "pieces of " << size;
        // The capacity is that of the largest body in the stream; the smaller large bodies that
        // follow leave it unchanged.
        EXPECT_EQ(parser.GetLargeCapacity(), 3000000);
    }
}

// Chunks longer than the buffer while part of a message is held: nothing is dropped.
TEST(CmdStreamParser, LongChunksOfManySmallMessagesLoseNone) {
    const std::string alarm = Golden("cualarm_push");
    std::string stream;
    // One alarm is 292 bytes, so the stream is 1460000 bytes long, and the last of the sizes below
    // feeds it in a single call.
    for (int i = 0; i < 5000; ++i) {
        stream += alarm;
    }
    for (size_t size : {size_t{0x1FFFF}, size_t{200000}, stream.size()}) {
        Recorder r;
        r.keepIncomplete = true;
        CCmdStreamParser parser(&r);
        size_t alarms = 0, errors = 0;
        // The condition picks the counter and the right-hand side the amount: an alarm adds 1 to
        // alarms, "err 1" adds 0, and anything else adds 1 to errors.
        for (const std::string& e : FeedPieces(r, parser, stream, size)) {
            (e == "cmd cuAlarm 300" ? alarms : errors) += e != "err 1" ? 1 : 0;
        }
        EXPECT_EQ(alarms, 5000u) << "pieces of " << size;
        EXPECT_EQ(errors, 0u) << "pieces of " << size;
        EXPECT_EQ(parser.GetPending(), 0) << "pieces of " << size;
    }
}

TEST(CmdStreamParser, ChunkingsAndTheirCallbacks) {
    // This message is 261 bytes long and its body starts at offset 145. Cutting it at 40 and 200
    // below therefore splits it once inside the Content-Type line and once inside the body.
    const std::string login = Golden("culogin_answer");
    const std::string alarm = Golden("cualarm_push");
    const std::string b8192 = Filled(8192, 4);
    const std::string large = RawAnswer("cuQueryRecord", b8192);
    // A well-formed request with a method that is not decoded. Its length is known, so it gives
    // one status 3 and the following message is still found.
    const std::string put = "PUT /x HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello";
    // A head without its closing blank line, so the parser has to keep waiting and collecting.
    const std::string padHead = "HTTP/1.1 200 OK\r\nX-Pad: " + std::string(100000, 'p');
    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        std::vector<std::string> events;  // with status 1 reports
    } cases[] = {
        {"two messages in one chunk", {login + alarm}, {"cmd cuLogin 1", "cmd cuAlarm 300"}},
        {"one message in three chunks",
         {login.substr(0, 40), login.substr(40, 160), login.substr(200)},
         {"err 1", "err 1", "cmd cuLogin 1"}},
        {"a large body ending exactly with its chunk, then a small message",
         {large, alarm},
         {"large cuQueryRecord 8192 " + Sum(b8192), "cmd cuAlarm 300"}},
        {"a large body and the next message in one chunk",
         {large.substr(0, 100), large.substr(100) + alarm},
         {"err 1", "large cuQueryRecord 8192 " + Sum(b8192), "cmd cuAlarm 300"}},
        {"an undecodable message, then a good one",
         {Answer("cuLogin", "not xml") + login},
         {"err 3", "cmd cuLogin 1"}},
        {"junk before a message", {"garbage bytes\r\n" + login}, {"err 3", "cmd cuLogin 1"}},
        {"servers' operations between the client's",
         {Golden("register_request") + alarm + Golden("msgnotify_request")},
         {"cmd register 1", "cmd cuAlarm 300", "cmd msgNotify 21"}},
        {"a notice announcing more data than it carries is dropped, the stream goes on",
         {Push("msgNotify", "msgtype=1&size=300&data=abc") + login},
         {"err 3", "cmd cuLogin 1"}},
        {"blank lines between messages",
         {"\r\n\r\n" + login + "\r\n" + alarm},
         {"cmd cuLogin 1", "cmd cuAlarm 300"}},
        {"a complete message of another method",
         {put + "\r\n" + login},
         {"err 3", "cmd cuLogin 1"}},
        // The second chunk first fills the buffer (still incomplete), then overflows it.
        {"overflow, then resynchronisation on the next message",
         {padHead, std::string(39000, 'q') + "\r\n\r\n" + login},
         {"err 1", "err 1", "err 2", "err 3", "cmd cuLogin 1"}},
    };
    for (const Case& c : cases) {
        Recorder r;
        // The incomplete reports are part of the expected events here, so a chunk that leaves a
        // message unfinished has to give exactly one of them.
        r.keepIncomplete = true;
        CCmdStreamParser parser(&r);
        EXPECT_EQ(Feed(r, parser, c.chunks), c.events) << c.what;
        EXPECT_EQ(parser.GetPending(), 0) << c.what;
    }
}

TEST(CmdStreamParser, LargeBodiesGrowTheBufferUpToTheCeiling) {
    Recorder r;
    // The last argument is the ceiling for a large body, 2500000 bytes. The three bodies below lie
    // at 2400000, 1000000 and 2600000, so only the third exceeds it.
    CCmdStreamParser parser(&r, 0, 0, 2500000);
    const std::string first = RawAnswer("cuGetFile", Filled(2400000, 5));
    const std::string second = RawAnswer("cuGetFile", Filled(1000000, 6));
    const std::string tooBig = RawAnswer("cuGetFile", Filled(2600000, 7));
    const std::string alarm = Golden("cualarm_push");
    FeedPieces(r, parser, first + second, 65536);
    // The second, smaller body is held in the buffer grown for the first one, and the buffer does
    // not shrink.
    EXPECT_EQ(parser.GetLargeCapacity(), 2400000);
    FeedPieces(r, parser, tooBig + alarm, 98304);
    // A body above the ceiling must not grow the buffer; it is refused with status 3 and the alarm
    // behind it is still delivered.
    EXPECT_EQ(parser.GetLargeCapacity(), 2400000);
    // Asserted, not just expected, because the lines below index into the events.
    ASSERT_EQ(r.events.size(), 4u);
    // The first 23 characters are the callback, operation and length, without the checksum.
    EXPECT_EQ(r.events[0].substr(0, 23), "large cuGetFile 2400000");
    EXPECT_EQ(r.events[1].substr(0, 23), "large cuGetFile 1000000");
    EXPECT_EQ(r.events[2], "err 3");
    EXPECT_EQ(r.events[3], "cmd cuAlarm 300");
}

TEST(CmdStreamParser, ResetDropsAMessageBeingCollected) {
    Recorder r;
    CCmdStreamParser parser(&r);
    const std::string large = RawAnswer("cuGetFile", Filled(50000, 8));
    const std::string login = Golden("culogin_answer");
    // Leaves the parser in the middle of a body: fewer than 20000 of its 50000 bytes have arrived.
    Feed(r, parser, {large.substr(0, 20000)});
    parser.Reset();
    EXPECT_EQ(parser.GetPending(), 0);
    // If Reset kept the collecting state, these bytes would be swallowed as the rest of the old
    // body and no cuLogin would be recorded.
    Feed(r, parser, {login});
    EXPECT_EQ(r.events, (std::vector<std::string>{"cmd cuLogin 1"}));
}

TEST(CmdStreamParser, AKeptMessageOutlivesTheCallback) {
    Recorder r;
    CYQMessage* kept = nullptr;
    r.onCmd = [&](CYQMessage& m) {
        // The test takes its own reference before the callback returns. The raw pointer kept below
        // is valid afterwards only because of it.
        m.AddRef();
        kept = &m;
    };
    {
        // Lives in an inner block so that the parser is destroyed before the message is used.
        CCmdStreamParser parser(&r);
        const std::string login = Golden("culogin_answer");
        parser.OnData(login.data(), static_cast<int>(login.size()));
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(dynamic_cast<CYQCULoginResponse*>(kept)->sessionkey, "a1b2c3");
    // The result 0 shows that the test held the last reference, so the parser has given up its
    // own.
    EXPECT_EQ(kept->Release(), 0);
}

namespace {

// A head whose Content-Length is `length` (as text), with a body that is not what it announced.
std::string HeadAnnouncing(const std::string& length, const char* op = "cuGetFile") {
    // The length is taken as text so that a number too large for an int can be written into the
    // head.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + length +
           "\r\nContent-Type: application/octet-stream\r\n" + EnvelopeLine(op) + "\r\n";
}

// Events without the reports of skipped or incomplete bytes, whose number depends on the
// chunking.
std::vector<std::string> Delivered(const std::vector<std::string>& events) {
    std::vector<std::string> out;
    for (const std::string& e : events) {
        // Compares just the first four characters, so the status after "err " does not matter. The
        // order of the other events is kept.
        if (e.compare(0, 4, "err ") != 0) {
            out.push_back(e);
        }
    }
    return out;
}

}  // namespace

// After a head that is refused (or whose body is above the ceiling) the length of what follows
// is unknown; the next message starts right after some bytes of that body, without a line
// break, and is found wherever it lies and however the stream is cut.
TEST(CmdStreamParser, ARefusedHeadIsFollowedByTheNextMessageWhereverItStarts) {
    constexpr int kCeiling = 100000;
    // Near misses of start words in the body: none of them begins a message.
    const std::string body =
        "<?xml?><body a=\"GET\" b=\"HTTP/x\" c=\"POST\tx\" d=\"GET \" e=\"GET /x\"/>\x01\x02";
    // Five heads refused for their length: 12345678901 does not fit in 32 bits, 2147483647 is the
    // largest signed 32-bit value, 1073741825 is 1 GiB plus one byte, and 100001 is one above the
    // ceiling, once as raw bytes and once for an XML operation.
    const struct {
        const char* what;
        std::string head;
    } refused[] = {
        {"an 11-digit Content-Length", HeadAnnouncing("12345678901")},
        {"a Content-Length of 2147483647", HeadAnnouncing("2147483647")},
        {"a Content-Length above 1 GiB", HeadAnnouncing("1073741825")},
        {"a body above the ceiling", HeadAnnouncing(std::to_string(kCeiling + 1))},
        {"a body above the ceiling (XML answer)",
         HeadAnnouncing(std::to_string(kCeiling + 1), "cuGetAllFences")},
    };
    // One request and one answer, because the two begin with different start words, POST and HTTP.
    const struct {
        const char* what;
        std::string bytes;
        std::string event;
    } next[] = {
        {"a pushed request", Golden("cualarm_push"), "cmd cuAlarm 300"},
        {"an answer", Golden("culogin_answer"), "cmd cuLogin 1"},
    };
    // Where the stream is cut, as offsets into it (head, body, next message).
    const struct {
        const char* what;
        // The offsets must ascend and stay within the stream, as each chunk runs from the previous
        // cut to the next.
        std::function<std::vector<size_t>(size_t head, size_t body, size_t all)> cuts;
    } chunkings[] = {
        {"one chunk", [](size_t, size_t, size_t) { return std::vector<size_t>{}; }},
        {"the head alone first", [](size_t h, size_t, size_t) { return std::vector<size_t>{h}; }},
        {"the next message alone last",
         [](size_t h, size_t b, size_t) { return std::vector<size_t>{h + b}; }},
        {"cut inside the start word",
         [](size_t h, size_t b, size_t) { return std::vector<size_t>{h + b + 2}; }},
        {"cut just before the target",
         [](size_t h, size_t b, size_t) {
             // Gives three chunks. Five bytes into the next message is just after "POST " or
             // "HTTP/", so the start word has arrived but what follows it has not.
             return std::vector<size_t>{h / 2, h + b + 5};
         }},
        {"one byte at a time",
         [](size_t, size_t, size_t all) {
             std::vector<size_t> cuts;
             // Cuts at 1 to all - 1; the remaining last byte is added after the loop that uses the
             // cuts.
             for (size_t i = 1; i < all; ++i) {
                 cuts.push_back(i);
             }
             return cuts;
         }},
    };
    // Runs each of the 5 heads with each of the 2 messages and 6 chunkings, 60 streams in all,
    // each with a new recorder and parser.
    for (const auto& r : refused) {
        for (const auto& n : next) {
            for (const auto& c : chunkings) {
                const std::string stream = r.head + body + n.bytes;
                std::vector<std::string> chunks;
                size_t from = 0;
                for (size_t cut : c.cuts(r.head.size(), body.size(), stream.size())) {
                    chunks.push_back(stream.substr(from, cut - from));
                    from = cut;
                }
                // The rest after the last cut, or the whole stream when there are no cuts.
                chunks.push_back(stream.substr(from));
                Recorder rec;
                CCmdStreamParser parser(&rec, 0, 0, kCeiling);
                const std::vector<std::string> events = Feed(rec, parser, chunks);
                // Exactly one message may come out: the near misses in the body must not be
                // delivered, and the real message must not be lost or repeated.
                EXPECT_EQ(Delivered(events), std::vector<std::string>{n.event})
                    << r.what << ", " << n.what << ", " << c.what;
                // The refusal has to be reported before the next message. Incomplete reports can't
                // come first here, as this recorder drops them.
                EXPECT_EQ(events.front(), "err 3") << r.what << ", " << n.what << ", " << c.what;
                EXPECT_EQ(parser.GetPending(), 0) << r.what << ", " << n.what << ", " << c.what;
            }
        }
    }
}
