// The simulated picture server seen from a raw socket: the exact answer bytes (typed by hand, so
// that a mistake shared with the HTTP framing cannot pass), and each scripted behaviour.
#include "tools/platform-sim/pictures/SimPictureServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/WaitUntil.h"

namespace {

// A client connection to the server on a raw socket.
class RawClient {
public:
    explicit RawClient(uint16_t port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        // A constructor cannot return the result, so it is kept for Connected. A test that does
        // not ask sees a failed connection as an empty Read.
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(m_fd); }
    bool Connected() const { return m_connected; }
    // With MSG_NOSIGNAL, writing to a connection the server has dropped does not end the test
    // program with SIGPIPE.
    void Send(const std::string& bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Reads until n bytes came or the connection ended.
    std::string Read(size_t n) {
        std::string out;
        char buffer[4096];
        while (out.size() < n) {
            pollfd p{m_fd, POLLIN, 0};
            // The limit applies to each wait. On a timeout the bytes read so far are returned, so
            // the comparison fails with a readable difference instead of hanging.
            if (::poll(&p, 1, sendral::test::WaitLimitMs()) != 1) {
                break;
            }
            // Never takes more than was asked for; later bytes stay in the socket for the next
            // Read.
            const ssize_t got = ::recv(m_fd, buffer, std::min(sizeof buffer, n - out.size()), 0);
            if (got <= 0) {
                break;
            }
            out.append(buffer, static_cast<size_t>(got));
        }
        return out;
    }
    // Reads everything up to the end of the connection.
    std::string ReadToEnd() { return Read(SIZE_MAX); }

private:
    int m_fd = -1;
    bool m_connected = false;
};

// Also gives the expected raw text of a recorded request, so its bytes must not vary between calls
// with the same arguments.
std::string Get(const CSimPictureServer& server, const std::string& path, int cseq) {
    return "GET " + server.Url(path) +
           " HTTP/1.1\r\nContent-Length: 0\r\nCSeq: " + std::to_string(cseq) +
           "\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n\r\n";
}

class SimPictureServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        // Ten bytes make the expected numbers easy to check: a Content-Length of 10, and 5 bytes
        // when the body is cut in the middle.
        server.AddPicture("/maps/a.png", "0123456789");
    }
    CSimPictureServer server;
};

TEST_F(SimPictureServerTest, ServesThePictureWithTheCSeq) {
    RawClient client(server.Port());
    ASSERT_TRUE(client.Connected());
    client.Send(Get(server, "/maps/a.png", 7));
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nCSeq: 7\r\n\r\n0123456789";
    // Reads exactly the expected length, because the connection stays open and waiting for its end
    // would use up the wait limit.
    EXPECT_EQ(client.Read(answer.size()), answer);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/maps/a.png");
    EXPECT_EQ(requests[0].cseq, "7");
    EXPECT_EQ(requests[0].host, "127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_EQ(requests[0].raw, Get(server, "/maps/a.png", 7));
}

TEST_F(SimPictureServerTest, AnswersRequestsOfOneConnectionInOrder) {
    server.AddPicture("/b.png", "bb");
    RawClient client(server.Port());
    // Both requests go out in one send, so the server has to keep the second while it answers the
    // first. The missing picture gets a 404 on the same connection.
    client.Send(Get(server, "/b.png", 1) + Get(server, "/none.png", 2));
    const std::string answers =
        "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nCSeq: 1\r\n\r\nbb"
        "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nCSeq: 2\r\n\r\nNot Found";
    EXPECT_EQ(client.Read(answers.size()), answers);
}

TEST_F(SimPictureServerTest, AnswersNotFoundWhenToldTo) {
    // The picture does exist, so the 404 can only come from this setting.
    server.SetAnswer(CSimPictureServer::Answer::NotFound);
    RawClient client(server.Port());
    client.Send(Get(server, "/maps/a.png", 3));
    const std::string answer =
        "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nCSeq: 3\r\n\r\nNot Found";
    EXPECT_EQ(client.Read(answer.size()), answer);
}

TEST_F(SimPictureServerTest, ClosesInTheMiddleOfTheBody) {
    server.SetAnswer(CSimPictureServer::Answer::CloseMidBody);
    RawClient client(server.Port());
    client.Send(Get(server, "/maps/a.png", 4));
    // The head still promises 10 bytes, but the connection ends after 5. Reading to the end shows
    // that nothing follows.
    EXPECT_EQ(client.ReadToEnd(), "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nCSeq: 4\r\n\r\n01234");
}

TEST_F(SimPictureServerTest, SilentServerRecordsTheRequestAndKeepsTheConnection) {
    server.SetAnswer(CSimPictureServer::Answer::Silent);
    RawClient client(server.Port());
    client.Send(Get(server, "/maps/a.png", 5));
    // The request must be recorded before the answer mode changes; otherwise it could be served
    // after all, and its answer would come before that of request 6.
    ASSERT_TRUE(server.WaitUntil([&] { return server.Requests().size() == 1; },
                                 sendral::test::WaitLimitMs()));
    EXPECT_EQ(server.Connections(), 1);
    // Answering again, the next request on the same connection is served.
    server.SetAnswer(CSimPictureServer::Answer::Serve);
    client.Send(Get(server, "/maps/a.png", 6));
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nCSeq: 6\r\n\r\n0123456789";
    EXPECT_EQ(client.Read(answer.size()), answer);
}

TEST_F(SimPictureServerTest, SendsInPiecesTheSameBytes) {
    std::string big(100000, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        // The pattern repeats every 256 bytes, and a piece of 999 bytes is no multiple of that, so
        // a lost or doubled piece would shift the bytes and be seen.
        big[i] = static_cast<char>(i * 7);
    }
    server.AddPicture("/big.png", big);
    server.SendInPieces(999);
    RawClient client(server.Port());
    client.Send(Get(server, "/big.png", 8));
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nCSeq: 8\r\n\r\n";
    EXPECT_EQ(client.Read(head.size() + big.size()), head + big);
}

// A long picture: its length in the head, its start, then zero bytes made as they go out.
TEST_F(SimPictureServerTest, SendsALongPictureAsItsStartAndZeroBytes) {
    server.AddLongPicture("/long.png", "start", 70000);
    server.SendInPieces(30000);
    RawClient client(server.Port());
    client.Send(Get(server, "/long.png", 3));
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 70000\r\nCSeq: 3\r\n\r\n";
    // The length given to AddLongPicture includes the start: 5 bytes of text and 69995 zero bytes
    // make 70000.
    EXPECT_EQ(client.Read(head.size() + 70000), head + "start" + std::string(69995, '\0'));
    // The client may have read the last byte before the server's counter is updated, hence the
    // wait.
    EXPECT_TRUE(server.WaitUntil([&] { return server.BodyBytesSent() == 70000; },
                                 sendral::test::WaitLimitMs()));
}

TEST_F(SimPictureServerTest, DropsConnections) {
    RawClient client(server.Port());
    // connect can succeed before the server has accepted the connection; a drop made that early
    // could miss it.
    ASSERT_TRUE(
        server.WaitUntil([&] { return server.Connections() == 1; }, sendral::test::WaitLimitMs()));
    server.DropConnections();
    EXPECT_EQ(client.ReadToEnd(), "");
    EXPECT_TRUE(
        server.WaitUntil([&] { return server.Connections() == 0; }, sendral::test::WaitLimitMs()));
    // Accepted counts connections over time, so it stays at 1 after Connections has gone back to
    // 0.
    EXPECT_EQ(server.Accepted(), 1);
}

}  // namespace
