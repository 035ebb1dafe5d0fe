// HTTPFileProcessor against a scripted loopback server: URL errors, the exact request bytes,
// request ids, bodies handed on whole, responses that fail, and the connection's end.
#include "embed/picturemaps/HTTPFileProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "tests/embed/picturemaps/HTTPStreamTestSupport.h"
#include "tests/sdk/protocol/LoopbackPeerTestSupport.h"
#include "tests/support/RefusingPort.h"

namespace {

using sendral::test::DataEvent;
using sendral::test::EndEvent;
using sendral::test::Ok;
using sendral::test::Pattern;
using sendral::test::Response;
using sendral::test::StreamEvent;
using sendral::test::StreamEventLog;

// Each expected event below carries this id, so a processor that passed another listener id would
// fail the comparisons.
constexpr int kListenerId = 7;
constexpr int kAutoStart = 1;

// Builds the one byte sequence a request may have: the absolute URL in the request line, then
// Content-Length, CSeq and Host in that order. The tests use it both as the text to compare and as
// the count of bytes to read.
std::string Request(const std::string& url, int cseq, int port) {
    return "GET " + url + " HTTP/1.1\r\nContent-Length: 0\r\nCSeq: " + std::to_string(cseq) +
           "\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

// Each test gets a fresh peer, log and processor, so the first download of a test has request id
// 1.
class HTTPFileProcessorTest : public ::testing::Test {
protected:
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(peer.Port()) + path;
    }
    // Downloads url and reads the request at the peer (accepting the connection first when
    // asked). Returns the request id.
    int DownloadAndRead(const std::string& path, bool accept) {
        // Download comes before Accept on the same thread: the system completes the connection
        // from the peer's listen queue, so the client need not wait for Accept.
        const int id = processor->Download(Url(path).c_str());
        if (accept) {
            // EXPECT and not ASSERT, because an ASSERT returns without a value and this method has
            // to return the id.
            EXPECT_TRUE(peer.Accept());
        }
        // The returned id is used as the CSeq, so this also checks that the caller and the wire
        // carry the same number.
        const std::string expected = Request(Url(path), id, peer.Port());
        EXPECT_EQ(peer.Read(expected.size()), expected);
        return id;
    }

    // True when the peer's next receive reads the end of the connection.
    bool PeerSeesTheClose() {
        // The poll bounds the wait, so a connection left open gives false instead of blocking in
        // recv. Only recv's 0 is the orderly end; unread bytes give 1 and an error gives -1, both
        // false.
        pollfd p{peer.Connection(), POLLIN, 0};
        char byte;
        return ::poll(&p, 1, sendral::test::WaitLimitMs()) == 1 &&
               ::recv(peer.Connection(), &byte, 1, 0) == 0;
    }

    // The order of these members matters: they are destroyed from last to first, so the processor
    // goes while the listener and log it reports to still exist.
    LoopbackPeer peer;
    StreamEventLog log;
    sendral::test::RecordingFileListener listener{log};
    std::unique_ptr<HTTPFileProcessor> processor =
        std::make_unique<HTTPFileProcessor>(kListenerId, &listener, kAutoStart);
};

// One malformed or unreachable URL and what Download answers.
struct UrlCase {
    // Becomes part of the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    std::string url;
    int result;
};

std::vector<UrlCase> UrlCases() {
    // The answers follow how much of the URL can be used: first its overall form, then the host,
    // then the port and path. The long URL is 20 + 240 = 260 characters, the long host 17, the
    // long port 11, and 65536 is one past the highest port.
    return {
        {"NoDoubleSlash", "127.0.0.1:80/maps/a.jpg", kDownloadBadUrl},
        {"ControlCharacter", "http://127.0.0.1:80/a.jpg\r\nX-Injected: 1", kDownloadBadUrl},
        {"LongerThanTheRequestHolds", "http://127.0.0.1:80/" + std::string(240, 'a'),
         kDownloadBadUrl},
        {"NoColonAfterTheHost", "http://127.0.0.1/maps/a.jpg", kDownloadNoServer},
        {"EmptyHost", "http://:80/maps/a.jpg", kDownloadNoServer},
        {"SeventeenCharacterHost", "http://127.0000.000.0001:80/a.jpg", kDownloadNoServer},
        {"HostName", "http://localhost:1/a.jpg", kDownloadNoServer},
        {"NoSlashAfterThePort", "http://127.0.0.1:80", kDownloadNotSent},
        {"ElevenCharacterPort", "http://127.0.0.1:00000000080/a.jpg", kDownloadNotSent},
        {"PortOutOfRange", "http://127.0.0.1:65536/a.jpg", kDownloadNotSent},
        {"NoPort", "http://127.0.0.1:/a.jpg", kDownloadNotSent},
    };
}

// GoogleTest finds this by the argument's type and prints the case's name in place of its raw
// bytes.
void PrintTo(const UrlCase& c, std::ostream* out) {
    *out << c.name;
}

class HTTPFileProcessorUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(HTTPFileProcessorUrlTest, RefusesTheUrl) {
    StreamEventLog log;
    sendral::test::RecordingFileListener listener(log);
    HTTPFileProcessor processor(kListenerId, &listener, kAutoStart);
    EXPECT_EQ(processor.Download(GetParam().url.c_str()), GetParam().result);
    // A refused URL is told by the return value alone; the listener hears nothing.
    EXPECT_TRUE(log.Events().empty());
}

INSTANTIATE_TEST_SUITE_P(Urls, HTTPFileProcessorUrlTest, ::testing::ValuesIn(UrlCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HTTPFileProcessorTest, RefusedConnectionIsNoServer) {
    const sendral::test::RefusingPort refusing;
    // Port 0 would mean that no refusing port was obtained, and the result below would then prove
    // nothing.
    ASSERT_NE(refusing.port(), 0);
    EXPECT_EQ(processor->Download(
                  ("http://127.0.0.1:" + std::to_string(refusing.port()) + "/a.jpg").c_str()),
              kDownloadNoServer);
}

TEST_F(HTTPFileProcessorTest, SendsTheGetRequestWithHostAndCSeq) {
    const std::string url = Url("/maps/a.jpg");
    EXPECT_EQ(processor->Download(url.c_str()), 1);
    ASSERT_TRUE(peer.Accept());
    // Written out rather than built with Request, so a mistake in that helper cannot hide one in
    // the processor.
    const std::string expected = "GET " + url + " HTTP/1.1\r\nContent-Length: 0\r\nCSeq: 1\r\n" +
                                 "Host: 127.0.0.1:" + std::to_string(peer.Port()) + "\r\n\r\n";
    EXPECT_EQ(peer.Read(expected.size()), expected);
}

TEST_F(HTTPFileProcessorTest, SixteenCharacterHostIsReadAndSeventeenRefused) {
    // The connection has to exist first: kDownloadOtherServer is the answer for a URL that names a
    // server other than the connected one.
    DownloadAndRead("/a.jpg", true);
    // A 16-character host gets as far as the server check; one more character does not.
    const std::string host16 = "127.000.000.0001";
    const std::string host17 = "127.0000.000.0001";
    ASSERT_EQ(host16.size(), 16u);
    ASSERT_EQ(host17.size(), 17u);
    EXPECT_EQ(processor->Download(("http://" + host16 + ":80/a.jpg").c_str()),
              kDownloadOtherServer);
    EXPECT_EQ(processor->Download(("http://" + host17 + ":80/a.jpg").c_str()), kDownloadNoServer);
    // The host is the connected one and only the port differs, which is enough to make it another
    // server.
    EXPECT_EQ(processor->Download("http://127.0.0.1:1/a.jpg"), kDownloadOtherServer);
}

TEST_F(HTTPFileProcessorTest, RequestIdsWrapFrom65535ToOne) {
    const std::string url = Url("/a.jpg");
    ASSERT_EQ(processor->Download(url.c_str()), 1);
    ASSERT_TRUE(peer.Accept());
    // The peer drains every request (so that none waits in the client) and keeps the last bytes.
    size_t total = 0;
    // Summed one by one because the CSeq grows from one to five digits, so the requests differ in
    // length.
    for (int n = 1; n <= 65535; ++n) {
        total += Request(url, n, peer.Port()).size();
    }
    total += Request(url, 1, peer.Port()).size();
    std::string tail;
    // Reading runs on its own thread because this one is busy sending; with nobody reading, the
    // socket buffers would fill up.
    std::thread drain([&] {
        for (size_t received = 0; received < total;) {
            const std::string got = peer.ReadSome();
            // An empty read ends the loop, so a missing request leads to a failed comparison and
            // not to an endless loop.
            if (got.empty()) {
                break;
            }
            received += got.size();
            tail += got;
            // Trimming leaves the last 4096 bytes, far more than the two short requests compared
            // at the end.
            if (tail.size() > 8192) {
                tail.erase(0, tail.size() - 4096);
            }
        }
    });
    int id = 1;
    // Stops at the first id out of sequence: if n = 5 returned 9, the check 9 == 5 fails at n = 6
    // and the expectation below reports 9.
    for (int n = 2; n <= 65535 && id == n - 1; ++n) {
        id = processor->Download(url.c_str());
    }
    EXPECT_EQ(id, 65535);
    // The id after 65535 is 1, not 0; the listener gets 0 when a failure belongs to no request.
    EXPECT_EQ(processor->Download(url.c_str()), 1);
    // The join must come before tail is read, since the other thread writes it without a lock.
    drain.join();
    const std::string lastTwo = Request(url, 65535, peer.Port()) + Request(url, 1, peer.Port());
    // The min keeps the subtraction from wrapping below zero when fewer bytes arrived; the
    // comparison then fails normally.
    EXPECT_EQ(tail.substr(tail.size() - std::min(tail.size(), lastTwo.size())), lastTwo);
}

TEST_F(HTTPFileProcessorTest, TwentyThousandBytesInThreeWritesArriveWhole) {
    const int id = DownloadAndRead("/maps/a.jpg", true);
    const std::string body = Pattern(20000);
    const std::string all = Ok(id, body);
    const size_t head = all.size() - body.size();
    peer.Write(all.substr(0, head + 5000));
    // Waiting for the first 5000 bytes keeps the writes from merging into one read. The other two
    // carry 8000 and 7000, together 20000.
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return log.Bytes().size() == 5000; }));
    peer.Write(all.substr(head + 5000, 8000));
    peer.Write(all.substr(head + 13000));
    ASSERT_TRUE(log.WaitForEnds(1));
    EXPECT_EQ(log.Bytes(), body);
    const std::vector<StreamEvent> events = log.Events();
    // The number of data events is left open, since TCP may split or join the later writes; each
    // must still carry the id and the full length, not the piece's.
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, StreamEvent::kData);
        EXPECT_EQ(events[i].requestId, id);
        EXPECT_EQ(events[i].contentLength, 20000);
    }
    EXPECT_EQ(events.back(), EndEvent(kListenerId, id, 0));
}

TEST_F(HTTPFileProcessorTest, NotFoundPassesTheBodyThenFails) {
    const int id = DownloadAndRead("/maps/none.jpg", true);
    peer.Write(Response("HTTP/1.1 404 Not Found",
                        "Content-Length: 9\r\nCSeq: " + std::to_string(id) + "\r\n", "Not Found"));
    ASSERT_TRUE(log.WaitForEnds(1));
    EXPECT_EQ(log.Events(),
              (std::vector<StreamEvent>{DataEvent(kListenerId, id, "Not Found", 9),
                                        EndEvent(kListenerId, id, kFileFailedStatus)}));
}

TEST_F(HTTPFileProcessorTest, PeerCloseFailsWithoutARequestIdAndTheNextDownloadReconnects) {
    const int id = DownloadAndRead("/a.jpg", true);
    peer.Write(Response("HTTP/1.1 200 OK", "Content-Length: 100\r\nCSeq: 1\r\n", "part"));
    peer.CloseConnection();
    ASSERT_TRUE(log.WaitForEnds(1));
    // The 4 bytes that came are still handed on with their id, but the end carries 0 because the
    // failure is the connection's.
    EXPECT_EQ(log.Events(),
              (std::vector<StreamEvent>{DataEvent(kListenerId, id, "part", 100),
                                        EndEvent(kListenerId, 0, kFileFailedClosed)}));
    // A new connection; its response is read from its own first byte.
    const int next = DownloadAndRead("/b.jpg", true);
    // The id counter outlives the connection: it goes on from 1 to 2 after the reconnect.
    EXPECT_EQ(next, id + 1);
    // If the 96 bytes still owed to the first response were expected here, this head would be
    // swallowed as body.
    peer.Write(Ok(next, "b"));
    ASSERT_TRUE(log.WaitForEnds(2));
    EXPECT_EQ(log.Events().back(), EndEvent(kListenerId, next, 0));
}

// A 200 response whose body's end cannot be found from its head (a Content-Length the parser
// rejects, none at all, a chunked body): the response fails and the connection is dropped, so
// that the body is never read as the next response's head.
struct BadLengthCase {
    const char* name;
    const char* lengthHeader;
    int failedRequestId;  // the CSeq of a head that was read, 0 for one that was refused
};

void PrintTo(const BadLengthCase& c, std::ostream* out) {
    *out << c.name;
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// beside the fixture's.
class HTTPFileProcessorBadLengthTest : public HTTPFileProcessorTest,
                                       public ::testing::WithParamInterface<BadLengthCase> {};

TEST_P(HTTPFileProcessorBadLengthTest, FailsTheResponseAndDropsTheConnection) {
    DownloadAndRead("/a.jpg", true);
    // The body is itself a complete response head, so reading on past the failed head would find a
    // plausible second response. The length header brings its own line end, which lets the missing
    // case be an empty string.
    peer.Write(Response("HTTP/1.1 200 OK", std::string(GetParam().lengthHeader) + "CSeq: 1\r\n",
                        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
    ASSERT_TRUE(log.WaitForEnds(1));
    EXPECT_EQ(log.Events(), (std::vector<StreamEvent>{EndEvent(
                                kListenerId, GetParam().failedRequestId, kFileFailedStatus)}));
    // Checked before the next Accept, while the peer's current connection is still the dropped
    // one.
    EXPECT_TRUE(PeerSeesTheClose());
    // The next download connects again.
    const int next = DownloadAndRead("/b.jpg", true);
    peer.Write(Ok(next, "b"));
    ASSERT_TRUE(log.WaitForEnds(2));
    EXPECT_EQ(log.Events().back(), EndEvent(kListenerId, next, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, HTTPFileProcessorBadLengthTest,
    ::testing::Values(BadLengthCase{"Negative", "Content-Length: -6\r\n", 0},
                      BadLengthCase{"Huge", "Content-Length: 99999999999\r\n", 0},
                      BadLengthCase{"Missing", "", 1},
                      BadLengthCase{"Chunked", "transfer-encoding: chunked\r\n", 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
