// The simulated CMS spoken to with hand-typed bytes over a plain socket, so that a mistake
// shared by the simulator and the SDK's message classes cannot pass unnoticed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/support/WaitUntil.h"
#include "tools/platform-sim/cms/SimCms.h"
#include "tools/platform-sim/cms/SimSampleOrg.h"

namespace {

// Limit for one poll in RawClient::Read, not for a whole message. An answer that never comes costs
// this long before Read gives up with an empty string.
const int kWaitMs = sendral::test::WaitLimitMs();

// A blocking client with one connection for its whole life, opened in the constructor and closed
// in the destructor. Send puts raw bytes on the wire without looking at them, and Read cuts the
// incoming stream back into messages, so several requests can be sent before the first answer is
// read.
class RawClient {
public:
    // Connects to the loopback address only and keeps the outcome for Connected() instead of
    // failing, because one test expects the connect to be refused.
    explicit RawClient(int port) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() { close(m_fd); }
    bool Connected() const { return m_connected; }

    // MSG_NOSIGNAL turns a write to a closed connection into an error from send, where SIGPIPE
    // would end the whole test process. The ASSERT leaves only this function, so after a failed
    // send the calling test still runs on to its next line.
    void Send(const std::string& bytes) {
        ASSERT_EQ(send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }

    // One whole HTTP message (head and Content-Length body); empty on time-out or close.
    std::string Read() {
        // The buffer is looked at before the socket. When two answers arrive in one recv, the
        // second is returned by the next call without polling, which could otherwise wait for
        // bytes that are already here.
        for (;;) {
            size_t head = m_buffer.find("\r\n\r\n");
            if (head != std::string::npos) {
                size_t length = 0;
                size_t at = m_buffer.find("Content-Length: ");
                // A match past the end of the head belongs to the body or to a later message and
                // must not set the length. With no such header the length stays 0 and the message
                // ends at the blank line.
                if (at != std::string::npos && at < head) {
                    // 16 is the length of "Content-Length: ", so strtoul starts at the first digit
                    // and stops at the line's '\r'.
                    length = std::strtoul(m_buffer.c_str() + at + 16, nullptr, 10);
                }
                // The 4 counts the blank line's "\r\n\r\n". With the head ending at 100 and a
                // length of 8, the message is whole once 112 bytes are there, and whatever follows
                // stays in the buffer for the next call.
                if (m_buffer.size() >= head + 4 + length) {
                    std::string msg = m_buffer.substr(0, head + 4 + length);
                    m_buffer.erase(0, head + 4 + length);
                    return msg;
                }
            }
            pollfd p{m_fd, POLLIN, 0};
            // Zero is the time-out and a negative value an error; both end in an empty string.
            // Each arriving chunk starts the wait afresh, so a long answer in many pieces may take
            // longer than kWaitMs in all.
            if (poll(&p, 1, kWaitMs) <= 0) {
                return {};
            }
            char chunk[65536];
            ssize_t n = recv(m_fd, chunk, sizeof chunk, 0);
            // Zero means the peer closed the connection, which the caller sees as an empty string
            // just like a time-out. Bytes of an unfinished message stay in the buffer and are not
            // returned.
            if (n <= 0) {
                return {};
            }
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    // Splits at the first blank line, so a body that holds blank lines of its own comes back
    // whole. A message without one, such as the empty string of a failed Read, gives an empty
    // body.
    static std::string Body(const std::string& msg) {
        size_t head = msg.find("\r\n\r\n");
        return head == std::string::npos ? std::string() : msg.substr(head + 4);
    }

private:
    int m_fd;
    bool m_connected = false;
    // Bytes received but not yet returned by Read; they may hold part of a message or several
    // messages.
    std::string m_buffer;
};

// The operation is written twice, in the address and in the Data_Param line, and the length is
// taken from the string's size, so a body with zero bytes in it is counted and sent in full.
// Answers carry the sequence back, which lets a test tell which request an answer belongs to.
std::string Request(const char* op, const std::string& body, int sequence,
                    const char* type = "application/octet-stream") {
    return std::string("POST http://127.0.0.1:9000/") + op +
           " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent-Type: " + type + "\r\nData_Param:version=1.0.0.0&operation=" + op +
           "&session=0&sequence=" + std::to_string(sequence) + "&unit=OP_CLIENT&id=0\r\n\r\n" +
           body;
}

// A GET whose pairs travel in the query.
std::string Get(const char* op, const std::string& query, int sequence) {
    // The body is a fixed "useless=", whose 8 bytes must agree with the fixed Content-Length: 8.
    // If they differed, the receiver would take the start of the next request for body, or wait
    // for bytes that never come.
    return std::string("GET http://127.0.0.1:9000/") + op + "?" + query +
           " HTTP/1.1\r\nContent-Length: 8\r\nContent-Type: application/octet-stream"
           "\r\nData_Param:version=1.0.0.0&operation=" +
           op + "&session=0&sequence=" + std::to_string(sequence) +
           "&unit=OP_CLIENT&id=0\r\n\r\nuseless=";
}

// Uses sequence 1 each time, so the requests that follow a login on the same connection are
// numbered from 2 upwards.
std::string Login(const char* user, const char* password) {
    return Request("cuLogin", std::string("id=0&username=") + user + "&password=" + password, 1);
}

// One user who can log in and one who is refused although the password is right. The id 1001 and
// the 60 seen in the login answer come from here, and the tests' typed requests repeat the 1001,
// so a change here must be made there too.
SimCmsConfig Config() {
    SimCmsConfig config;
    config.users.push_back(SimCmsUser{"admin", "888888", 1001, {1, 2}});
    config.users.push_back(SimCmsUser{"locked", "x", 1002, {1}, kSimUserLocked});
    config.expires = 60;
    return config;
}

// GoogleTest builds a new fixture for each test, so every test has its own CMS on a port of its
// own, and logs, delay rules, recordings and stored blocks do not carry over from one test to the
// next.
class SimCmsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_GT(m_cms.Start(), 0); }
    CSimCms m_cms{Config()};
};

TEST_F(SimCmsTest, LoginAnswersEachStatusByTable) {
    struct Case {
        const char* user;
        const char* password;
        int refuseNext;
        const char* statusLine;
    };
    // The last two rows log in with the right name and password, so their status can come only
    // from the refusal set beforehand. The 200 row compares the whole status line, the others only
    // as far as the code.
    const Case cases[] = {
        {"admin", "888888", 0, "HTTP/1.1 200 OK\r\n"},
        {"nobody", "888888", 0, "HTTP/1.1 423 "},
        {"admin", "wrong", 0, "HTTP/1.1 424 "},
        {"locked", "x", 0, "HTTP/1.1 426 "},
        {"admin", "888888", kSimAlreadyLoggedIn, "HTTP/1.1 427 "},
        {"admin", "888888", kSimUserDisabled, "HTTP/1.1 533 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password + "/" + std::to_string(c.refuseNext));
        // The refusal has to be in place before the login is sent. It is used up by that one
        // login: the plain login after the loop succeeds even though the last row asked for a
        // refusal.
        if (c.refuseNext) {
            m_cms.RefuseNextLogin(c.refuseNext);
        }
        RawClient client(m_cms.Port());
        ASSERT_TRUE(client.Connected());
        client.Send(Login(c.user, c.password));
        const std::string answer = client.Read();
        // rfind with position 0 can match only at the very start, so this is a "starts with"
        // check.
        EXPECT_EQ(answer.rfind(c.statusLine, 0), 0u) << answer;
        EXPECT_NE(answer.find("operation=cuLogin&session="), std::string::npos) << answer;
        EXPECT_NE(answer.find("&sequence=1&"), std::string::npos) << answer;
    }
    const std::string ok = [&] {
        RawClient client(m_cms.Port());
        client.Send(Login("admin", "888888"));
        return client.Read();
    }();
    EXPECT_NE(ok.find("id=\"1001\""), std::string::npos) << ok;
    EXPECT_NE(ok.find("expires=\"60\""), std::string::npos) << ok;
    // Six logins from the table and the one after it: refused logins are logged as well.
    ASSERT_EQ(m_cms.Log().Count(CYQOP_cuLogin), 7u);
    const SimRecord first = m_cms.Log().OfOperation(CYQOP_cuLogin).front();
    // The record must hold the request as the SDK's own message class, with the user name read out
    // of the hand-typed bytes.
    ASSERT_NE(first.As<CYQCULoginRequest>(), nullptr);
    EXPECT_STREQ(first.As<CYQCULoginRequest>()->username, "admin");
}

TEST_F(SimCmsTest, LargeOrganisationAndDataBlocksTravelWhole) {
    const std::string org = BuildOrganizationOfSize(40);
    // Checks the test's premise: if the builder made a small text, the comparison below would pass
    // without showing anything about large answers.
    ASSERT_GT(org.size(), 8192u);
    m_cms.SetOrganisation(2, org);
    RawClient client(m_cms.Port());
    client.Send(Login("admin", "888888"));
    ASSERT_EQ(client.Read().rfind("HTTP/1.1 200", 0), 0u);

    // The 2 in filename is the number the organisation was set under above; the last argument is
    // the sequence, equal to it only by chance.
    client.Send(Get("cuGetFile", "id=1001&type=1&filename=2", 2));
    const std::string file = client.Read();
    EXPECT_NE(file.find("Content-Length: " + std::to_string(org.size()) + "\r\n"),
              std::string::npos);
    // Compared inside EXPECT_TRUE so that a failure prints the size received and not both long
    // texts.
    EXPECT_TRUE(RawClient::Body(file) == org) << RawClient::Body(file).size();

    // A block holding '&' goes in through cuSaveData and comes back through cuLoadData.
    const std::string block = "<a x=\"1&amp;2\"/>";
    // The count tells where the data ends, so the '&' inside the block does not end it as it would
    // end an ordinary value.
    std::string save = "clientid=1001&filename=1-link.xml&count=" + std::to_string(block.size()) +
                       "&data=" + block;
    // Zero bytes after the block make the body longer than the count says. The stored block must
    // still equal the original, so only the counted bytes may be kept.
    save.append(1024, '\0');
    client.Send(Request("cuSaveData", save, 3));
    EXPECT_EQ(client.Read().rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(m_cms.DataBlock("1-link.xml"), block);
    client.Send(Request("cuLoadData", "clientid=1001&filename=1-link.xml", 4));
    // The 16 is the block's length in bytes as sent, with "&amp;" counted as five characters.
    EXPECT_EQ(RawClient::Body(client.Read()), "size=16&xml=" + block);
    // This name was never saved, so the load is refused with 531 and not answered with an empty
    // block.
    client.Send(Request("cuLoadData", "clientid=1001&filename=1-global.xml", 5));
    EXPECT_EQ(client.Read().rfind("HTTP/1.1 531", 0), 0u);
}

// A large answer is sent from the text it was made of: a text replaced while the answer waits
// (and while it is sent in many pieces) changes only the answers asked for after it.
TEST_F(SimCmsTest, LargeAnswerKeepsItsTextWhenTheTextIsReplaced) {
    const std::string before = BuildOrganizationOfSize(1500);
    const std::string after = BuildOrganizationOfSize(1600);
    ASSERT_GT(before.size(), 512u << 10);  // sent in several pieces
    m_cms.SetOrganisation(2, before);
    RawClient client(m_cms.Port());
    client.Send(Login("admin", "888888"));
    ASSERT_EQ(client.Read().rfind("HTTP/1.1 200", 0), 0u);

    // Set after the login and before the request, so that the first file answer is made from the
    // old text and then waits while the text is replaced.
    m_cms.DelayAnswers(CYQOP_cuGetFile, CSimServer::kHoldForever);
    client.Send(Get("cuGetFile", "id=1001&type=1&filename=2", 2));
    // Requests are answered in order: once this one is, the held answer was made.
    client.Send(Request("cuQueryFile", "id=1001", 3));
    // Getting the later request's answer first shows both that the file answer is held and that it
    // has been made. Replacing the text without this step could come before the file request was
    // handled, and the test would prove nothing.
    ASSERT_NE(client.Read().find("operation=cuQueryFile"), std::string::npos);
    m_cms.SetOrganisation(2, after);
    m_cms.ReleaseAnswers(CYQOP_cuGetFile);
    // Asked for after the replacement, on the same connection, so it must carry the new text
    // although the old answer may still be on its way.
    client.Send(Get("cuGetFile", "id=1001&type=1&filename=2", 4));

    const std::string first = client.Read();
    EXPECT_NE(first.find("Content-Length: " + std::to_string(before.size()) + "\r\n"),
              std::string::npos);
    EXPECT_TRUE(RawClient::Body(first) == before) << RawClient::Body(first).size();
    const std::string second = client.Read();
    EXPECT_NE(second.find("&sequence=4&"), std::string::npos);
    EXPECT_TRUE(RawClient::Body(second) == after) << RawClient::Body(second).size();
}

TEST_F(SimCmsTest, HeldAnswerLeavesOnlyWhenReleased) {
    RawClient client(m_cms.Port());
    client.Send(Login("admin", "888888"));
    ASSERT_FALSE(client.Read().empty());
    m_cms.DelayAnswers(CYQOP_cuHeartbeat, CSimServer::kHoldForever);
    client.Send(Request("cuHeartbeat", "id=1001&expires=5", 7));
    client.Send(Request("cuQueryFile", "id=1001", 8));
    // Sequence 7 was sent before 8, yet 8 is answered first: a held answer does not block those
    // behind it.
    const std::string first = client.Read();
    EXPECT_NE(first.find("operation=cuQueryFile"), std::string::npos) << first;
    m_cms.ReleaseAnswers(CYQOP_cuHeartbeat);
    const std::string second = client.Read();
    EXPECT_NE(second.find("operation=cuHeartbeat"), std::string::npos) << second;
    EXPECT_NE(second.find("&sequence=7&"), std::string::npos) << second;
}

// Answers held and let go as they come: the rule stays, so the next answer is held again until
// it is let go in turn.
TEST_F(SimCmsTest, HeldAnswersLetGoKeepTheRule) {
    RawClient client(m_cms.Port());
    client.Send(Login("admin", "888888"));
    ASSERT_FALSE(client.Read().empty());
    // With -1 the rule is not spent by the first answer, so sequences 7 and 8 are both held.
    m_cms.DelayAnswers(CYQOP_cuHeartbeat, CSimServer::kHoldForever, -1);
    for (int sequence : {7, 8}) {
        client.Send(Request("cuHeartbeat", "id=1001&expires=5", sequence));
        // The request crosses a socket, so its answer is made some time after Send returns.
        // Releasing earlier would find nothing to let go. In the second round this wait would fail
        // if the first release had removed the rule.
        ASSERT_TRUE(sendral::test::WaitUntil([&] { return m_cms.HeldAnswers() == 1; })) << sequence;
        m_cms.ReleaseHeldAnswers();
        EXPECT_EQ(m_cms.HeldAnswers(), 0);
        const std::string answer = client.Read();
        EXPECT_NE(answer.find("&sequence=" + std::to_string(sequence) + "&"), std::string::npos)
            << answer;
    }
    m_cms.ReleaseAnswers(CYQOP_cuHeartbeat);
}

TEST_F(SimCmsTest, EveryOperationRuleHoldsAnswersWithoutARuleOfTheirOwn) {
    RawClient client(m_cms.Port());
    client.Send(Login("admin", "888888"));
    ASSERT_FALSE(client.Read().empty());
    // Set only after the login's answer has been read, since a rule for every operation would hold
    // that answer too.
    m_cms.DelayAnswers(CSimServer::kEveryOperation, CSimServer::kHoldForever, -1);
    m_cms.DelayAnswers(CYQOP_cuQueryFile, 0, -1);  // a rule of its own: not delayed
    client.Send(Request("cuHeartbeat", "id=1001&expires=5", 7));
    client.Send(Request("cuQueryFile", "id=1001", 8));
    const std::string first = client.Read();
    EXPECT_NE(first.find("operation=cuQueryFile"), std::string::npos) << first;
    // The general rule is released by the same key it was set with; the heartbeat held under it
    // then leaves.
    m_cms.ReleaseAnswers(CSimServer::kEveryOperation);
    const std::string second = client.Read();
    EXPECT_NE(second.find("operation=cuHeartbeat"), std::string::npos) << second;
}

TEST_F(SimCmsTest, PushReachesLoggedInClientsAndDropClosesThem) {
    RawClient client(m_cms.Port());
    client.Send(Login("admin", "888888"));
    // Reading the login's answer first makes sure the client counts as logged in when the push is
    // sent. The push returns how many clients it reached, here 1.
    ASSERT_FALSE(client.Read().empty());
    EXPECT_EQ(m_cms.PushFunMessage(52, 0, 0, "rtsp://a:1/x|rtsp://b:2/y"), 1);
    const std::string push = client.Read();
    // A push is a request from the CMS on the client's own connection, so it begins with POST and
    // not with a status line. Read handles both, as it looks only at the blank line and the
    // length.
    EXPECT_EQ(push.rfind("POST http://127.0.0.1:", 0), 0u) << push;
    EXPECT_NE(push.find("operation=cuFunMessage"), std::string::npos) << push;
    EXPECT_NE(push.find("code=52"), std::string::npos) << push;
    EXPECT_NE(push.find("msg1=rtsp://a:1/x|rtsp://b:2/y"), std::string::npos) << push;
    m_cms.DropConnections();
    // The close wakes poll and recv returns 0, so the empty string comes at once and not after the
    // time-out.
    EXPECT_TRUE(client.Read().empty());
    EXPECT_EQ(m_cms.ConnectionCount(), 0);
}

// A CMS stopped holding its port refuses connects, no other socket can bind the port meanwhile
// (a listener of another test, say), and it comes back on the port.
TEST_F(SimCmsTest, StoppedHoldingItsPortRefusesConnectsAndComesBackOnIt) {
    // Taken while the CMS is running, as the port is needed for the refused connect, for the rival
    // bind and for the restart.
    const int port = m_cms.Port();
    m_cms.StopHoldingPort();
    EXPECT_FALSE(RawClient(port).Connected());
    const int other = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(other, 0);
    int one = 1;
    // With SO_REUSEADDR, old connections still winding down on the port would not be enough to
    // make bind fail, so a failure points to a socket that holds the port.
    setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_NE(bind(other, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0)
        << "the stopped CMS's port is taken";
    close(other);
    // Started with a port, the CMS must take exactly that one and return it; the fixture's Start()
    // without an argument only has to return some port above 0.
    ASSERT_EQ(m_cms.Start(port), port);
    RawClient client(port);
    ASSERT_TRUE(client.Connected());
    client.Send(Login("admin", "888888"));
    EXPECT_EQ(client.Read().substr(0, 15), "HTTP/1.1 200 OK");
}

TEST_F(SimCmsTest, GrantsPointAtTheDmsAndRefusalsCountDown) {
    SimDmsAddress dms;
    dms.port = 9100;
    dms.token = 77;
    // The DMS address is part of the configuration handed to the constructor, so this test builds
    // a CMS of its own from a changed copy of Config(). The fixture's m_cms runs beside it,
    // unused.
    CSimCms cms([&] {
        SimCmsConfig c = Config();
        c.dms = dms;
        return c;
    }());
    ASSERT_GT(cms.Start(), 0);
    // Refuses one grant for d1 with 404. The two requests below differ only in their sequence, so
    // the change from 404 to 200 shows the refusal was counted down.
    cms.RefuseGrant("d1", 404, 1);
    RawClient client(cms.Port());
    const std::string grant = "clientid=1001&id=d1&level=1";
    client.Send(Request("cuDeviceGrant", grant, 2));
    EXPECT_EQ(client.Read().rfind("HTTP/1.1 404", 0), 0u);
    client.Send(Request("cuDeviceGrant", grant, 3));
    const std::string ok = client.Read();
    EXPECT_EQ(ok.rfind("HTTP/1.1 200", 0), 0u) << ok;
    EXPECT_NE(ok.find("port=\"9100\""), std::string::npos) << ok;
    EXPECT_NE(ok.find("token=\"77\""), std::string::npos) << ok;
    // Two grants were asked for and one was given: the refused one leaves no session.
    EXPECT_EQ(cms.GrantedSessions().size(), 1u);
}

}  // namespace

// Record queries list the camera's recordings of the asked source that overlap the range, as
// 352-byte little-endian entries in start order; playbacks hand out the recording's address
// (by time with the asked window appended) and an unknown file is refused.
TEST_F(SimCmsTest, RecordQueriesAndPlaybacksAnswerFromTheRecordings) {
    // Each recording lasts 600 seconds. They are added out of order, with one of another source
    // and one that starts after the asked range, so sorting, source and range are each put to the
    // test.
    auto add = [&](uint8_t source, uint32_t start, const char* name, const char* url) {
        m_cms.AddRecording(SimCmsRecording{"a1-1$0", source, start, start + 600, name, 900, url});
    };
    add(3, 1700000600, "late.ps", "rtsp://m/late");
    add(3, 1700000000, "early.ps", "rtsp://m/early");
    add(2, 1700000000, "device.ps", "rtsp://m/device");
    add(3, 1700009000, "outside.ps", "rtsp://m/outside");
    RawClient client(m_cms.Port());
    ASSERT_TRUE(client.Connected());
    // Neither expected recording lies wholly inside the range: the early one (1700000000 to
    // 1700000600) began before it and the late one (1700000600 to 1700001200) ends after it.
    // Overlap is enough.
    client.Send(Request("cuQueryRecord",
                        "id=1001&cameraid=a1-1$0&begintime=1700000100&endtime=1700001000"
                        "&source=3&type=30&cardinfo=",
                        2));
    const std::string body = RawClient::Body(client.Read());
    ASSERT_EQ(body.size(), 2u * 352u);
    // Puts four bytes together, lowest first, whatever the byte order of the test machine. The
    // cast to uint8_t comes first because char may be signed: a byte such as 0xF0 would otherwise
    // spread ones over the higher bytes.
    auto word = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(body[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(body[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(body[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(body[at + 3])) << 24;
    };
    // Places within an entry: source at 0, start at 4, end at 8, the zero-ended name from 12 and
    // the 900 given to add at 268. The second entry repeats them from 352.
    EXPECT_EQ(body[0], 3);
    EXPECT_EQ(word(4), 1700000000u);
    EXPECT_EQ(word(8), 1700000600u);
    EXPECT_EQ(std::string(body.c_str() + 12), "early.ps");
    EXPECT_EQ(word(268), 900u);
    EXPECT_EQ(std::string(body.c_str() + 352 + 12), "late.ps");
    EXPECT_EQ(word(352 + 4), 1700000600u);

    client.Send(Request("cuStartPlayBack",
                        "id=1001&cameraid=a1-1$0&filename=late.ps&source=3&ssId=0&diskid="
                        "&handle=2&isDownload=1",
                        3));
    std::string answer = client.Read();
    EXPECT_EQ(answer.substr(0, 15), "HTTP/1.1 200 OK") << answer;
    EXPECT_NE(RawClient::Body(answer).find("rtsp://m/late"), std::string::npos) << answer;
    // The window runs to 1700005000 but the source 2 recording ends at 1700000600, so the appended
    // end is cut to 1700000600, while the asked begin, inside the recording, stays.
    client.Send(Request("cuStartTimePlayback",
                        "id=1001&cameraid=a1-1$0&source=2&begintime=1700000100"
                        "&endtime=1700005000&isDownload=0",
                        4));
    answer = client.Read();
    EXPECT_NE(RawClient::Body(answer).find("rtsp://m/device@1700000100-1700000600"),
              std::string::npos)
        << answer;
    client.Send(Request("cuStartPlayBack",
                        "id=1001&cameraid=a1-1$0&filename=none.ps&source=3&ssId=0&diskid="
                        "&handle=2&isDownload=0",
                        5));
    EXPECT_EQ(client.Read().substr(0, 13), "HTTP/1.1 404 ");
    const std::vector<SimCmsPlayback> plays = m_cms.Playbacks();
    // The refused playback is recorded too, as the third entry with session 0, so the list shows
    // what was asked and not only what was granted.
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_TRUE(plays[0].download);
    EXPECT_TRUE(plays[1].byTime);
    EXPECT_EQ(plays[1].begin, 1700000100u);
    EXPECT_EQ(plays[2].session, 0u);
}

// The sample decoders are devices whose outputs follow their inputs, and every output has a
// block of its own.
TEST(SimSampleOrg, DecodersHaveOutputsAfterTheirInputsAndABlockEach) {
    const std::string xml = BuildSampleOrganization(SimOrgShape{});
    // The pairs of decoder id and number of outputs are read back from the XML text, in the order
    // the decoders stand in it.
    const auto decoders = SimDecoderOutputs(xml);
    ASSERT_EQ(decoders.size(), 3u);
    EXPECT_EQ(decoders[0].first, "dec1-1");
    EXPECT_EQ(decoders[2].first, "dec3-1");
    for (const auto& decoder : decoders) {
        EXPECT_EQ(decoder.second, kSimDecoderOutputs);
    }
    // Output 1 of dec1-1 is its fifth channel; its inputs are of type 0.
    EXPECT_NE(xml.find("<Channel id=\"dec1-1-5\" num=\"5\" title=\"output 1\" camera=\"1\" "
                       "type=\"1\"/>"),
              std::string::npos);
    // Channel numbers run on from inputs to outputs: num 4 is the last input and num 5 the first
    // output.
    EXPECT_NE(xml.find("<Channel id=\"dec1-1-4\" num=\"4\" title=\"input 4\" camera=\"1\" "
                       "type=\"0\"/>"),
              std::string::npos);
    EXPECT_NE(xml.find("type=\"decoder\" manufacturer=\"0\" model=\"sim\" channel=\"10\""),
              std::string::npos);

    const std::string first = SimDecoderBlock("dec1-1", 0);
    ASSERT_EQ(first.size(), static_cast<size_t>(kSimDecoderBlockBytes));
    // Without a zero byte, the block keeps its full length even where it is handled as a
    // zero-ended string.
    EXPECT_EQ(first.find('\0'), std::string::npos);
    // The same decoder and output give the same bytes on each call, so an expected block can be
    // made again for comparison. Changing either the output or the decoder changes the block, so a
    // mix-up between them shows.
    EXPECT_EQ(SimDecoderBlock("dec1-1", 0), first);
    EXPECT_NE(SimDecoderBlock("dec1-1", 1), first);
    EXPECT_NE(SimDecoderBlock("dec2-1", 0), first);
    // No byte repeats at the next offset, so a block shifted by one does not match.
    EXPECT_NE(first.substr(1), first.substr(0, first.size() - 1));
}
