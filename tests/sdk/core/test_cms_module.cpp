// Pieces of the CMS session tested on their own: the login codes, the network-quality rules,
// and the send paths of the server-module base against a plain loopback socket.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/api/LoginProcessor.h"
#include "sdk/core/bus/SessionTimings.h"
#include "sdk/core/servers/CMSCommMdl.h"
#include "sdk/core/servers/ServerCommMdlBase.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/protocol/base/FieldText.h"
#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "sdk/protocol/tcp/TPTCPClient.h"
#include "tests/sdk/core/BusTestSupport.h"
#include "tests/sdk/core/OrgTestSupport.h"

namespace {

using bustest::ApiCapture;
using bustest::Pump;
using bustest::ScriptedParts;

TEST(LoginCodes, EachOutcomeHasItsCode) {
    struct Case {
        int step;
        bool timedOut;
        int32_t result;
        int32_t error;
        int code;
    };
    const Case cases[] = {
        {LoginProcessor::kStepDone, false, 0, 0, 0},
        {1, true, 0, 0, -2},
        {2, true, 0, 0, -7},
        {3, true, 0, 0, -8},
        {4, true, 0, 0, -1},
        {7, true, 0, 0, -1},
        {1, false, 3, 0, -6},
        {3, false, 7, 0, -9},
        {1, false, 6, 423, -3},
        {1, false, 6, 531, -3},
        {2, false, 6, 531, -10},
        {3, false, 6, 531, -1},
        {1, false, 6, 424, -4},
        {1, false, 6, 427, -5},
        {1, false, 6, 533, -10},
        {1, false, 6, 425, -11},
        {1, false, 6, 428, -12},
        {1, false, 6, 426, -13},
        {2, false, 6, 500, -1},
        {1, false, 5, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoginCodeOf(c.step, c.timedOut, c.result, c.error), c.code)
            << "step " << c.step << " timed out " << c.timedOut << " result " << c.result
            << " error " << c.error;
    }
}

// A third of the session, at least the floor; the largest session the CMS can name does not
// wrap.
TEST(Heartbeat, PeriodIsAThirdOfTheSessionWithAFloor) {
    const SessionTimings timings;  // the library's values: 1000 ms a second, floor 1000 ms
    const std::pair<uint32_t, int64_t> cases[] = {{60, 20000},
                                                  {4, 1333},
                                                  {3, 1000},
                                                  {2, 1000},
                                                  {1, 1000},
                                                  {0, 1000},
                                                  {UINT32_MAX, 1431655765000}};
    for (const auto& c : cases) {
        EXPECT_EQ(HeartbeatPeriodMs(c.first, timings), c.second) << c.first;
    }
}

TEST(NetworkQuality, DelayLevelsAtTheirBounds) {
    const std::pair<uint64_t, int> cases[] = {
        {0, 0},   {1, 1},   {20, 1},  {21, 2},   {100, 2},  {101, 3},  {200, 3},  {300, 4},
        {500, 5}, {501, 6}, {800, 6}, {1200, 7}, {1600, 8}, {1601, 9}, {1700, 9}, {UINT64_MAX, 9}};
    for (const auto& c : cases) {
        EXPECT_EQ(EchoLevelOfDelay(c.first), c.second) << c.first;
    }
}

// Two poor measurements in a row switch live video to RTP over the RTSP connection; a good one
// switches back. Each switch is told to the API side.
TEST(NetworkQuality, PoorLinkSwitchesTheMediaProtocolBackAndForth) {
    CLogicMdl core;
    ApiCapture api;
    core.SetApiSink(&ApiCapture::Sink, &api);
    auto* cms = static_cast<CCMSCommMdl*>(core.Participant(kModuleCms));
    struct Step {
        uint64_t delayMs;
        int protocol;
        int quality;
        int notice;  // w0 of notification 6, -1 for none
    };
    const Step steps[] = {{1700, 0, 9, -1}, {1700, 1, 9, 1}, {50, 0, 2, 0}, {1700, 0, 9, -1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.delayMs);
        cms->OnEchoResult(0, s.delayMs);
        Pump(core);
        EXPECT_EQ(core.Store().mediaProtocol.load(), s.protocol);
        EXPECT_EQ(core.Store().networkQuality.load(), s.quality);
        std::vector<LogicMsg> got = api.Take();
        if (s.notice < 0) {
            EXPECT_TRUE(got.empty());
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].body.code, 6);
            EXPECT_EQ(got[0].body.kind, kLogicNotify);
            EXPECT_EQ(got[0].body.w[0], s.notice);
        }
    }
}

// ---- the notices the CMS pushes ----

// What each notice code makes of the module's state and which notifications it posts, and to
// whom: one row per code, in an order where a row may rely on the rows before it.
TEST(CmsNotices, EachCodeHasItsEffect) {
    ScriptedParts parts;
    CLogicMdl core(0, &parts);
    ApiCapture api;
    core.SetApiSink(&ApiCapture::Sink, &api);
    auto* cms = static_cast<CCMSCommMdl*>(core.Participant(kModuleCms));
    CDataStore& store = core.Store();
    const std::string org =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<Organization grade=\"1\" id=\"1\">"
        "<Department id=\"10\" name=\"Fleet\" type=\"1\">" +
        orgfixture::Device("bus-01",
                           "title=\"Bus 01\" channel=\"1\" manufacturer=\"0\" "
                           "rights=\"9001:1\"",
                           orgfixture::Channel(1, "bus-01-c1", "Front")) +
        "</Department>"
        "<Decoder id=\"77\" type=\"tv\" ip=\"10.0.0.9\" title=\"Wall\" "
        "channel=\"1\" rights=\"\" />"
        "</Organization>";
    ASSERT_EQ(store.AddServerOrganization(1, orgfixture::Parse(org), static_cast<int>(org.size())),
              0);
    store.BuildIndex();

    // Every notification of one push, as "module:code w0 w1 textA textB".
    std::map<int, size_t> taken;
    auto seen = [&] {
        std::vector<std::string> out;
        auto add = [&out](int module, const LogicMsg& m) {
            out.push_back(std::to_string(module) + ":" + std::to_string(m.body.code) + " " +
                          std::to_string(m.body.w[0]) + " " + std::to_string(m.body.w[1]) + " " +
                          m.body.textA + " " + m.body.textB);
        };
        for (const LogicMsg& m : api.Take()) {
            add(kModuleApi, m);
        }
        for (int module : {kModuleLiveVideo, kModulePlayback, kModuleTalk}) {
            const std::vector<LogicMsg> all = parts.Get(module)->Notifications();
            for (size_t i = taken[module]; i < all.size(); ++i) {
                add(module, all[i]);
            }
            taken[module] = all.size();
        }
        return out;
    };
    auto served = [&] {
        DeviceServerRecord record;
        return store.GetDeviceServer("bus-01", &record) == 0;
    };
    using Strings = std::vector<std::string>;
    struct Case {
        const char* what;
        int code;
        uint32_t param1;
        uint32_t param2;
        const char* msg1;
        Strings expected;
        bool grantsKept;  // the device-server record of bus-01 is still there afterwards
    };
    const Case cases[] = {
        {"organisation changed: grants given back", 1, 0, 0, "", {"7:8 1 0  "}, false},
        {"user data changed", 9, 0, 0, "", {"7:8 9 0  "}, false},
        {"session ended", 2, 0, 0, "", {"7:8 2 0  "}, true},
        {"a server's organisation changed", 3, 4, 0, "", {"7:8 3 4  "}, false},
        {"a text for the client", 7, 0, 0, "hello", {"7:8 7 0 hello "}, true},
        {"the first department's data", 23, 10, 0, "", {"7:8 23 0  "}, true},
        {"another department's data", 24, 11, 0, "", {}, true},
        {"all device servers gone", 29, 0, 0, "", {"7:8 29 0  "}, false},
        {"live video moves",
         52,
         0,
         0,
         "rtsp://a:1/x|rtsp://b:2/y",
         {"7:11 1 2 a b", "1:1016 1 2 a b", "8:2105 1 2 a b"},
         true},
        {"playback moves", 53, 0, 0, "rtsp://c:3/x", {"7:12 3 0 c ", "2:1210 3 0 c "}, true},
        {"a device leaves its server", 54, 0, 0, "bus-01", {"7:9 0 0 bus-01 "}, false},
        {"a device that has no server", 54, 0, 0, "bus-02", {}, true},
        {"not a server of the user", 55, 12, 0, "", {}, true},
        {"a decoder's status", 56, 77, 1, "", {"7:5 1 3 77 "}, true},
        {"the same status again", 56, 77, 1, "", {}, true},
        {"not a decoder", 56, 78, 1, "", {}, true},
        {"the server word", 58, 6, 0, "", {}, true},
        {"live video ends", 171, 5, 0, "", {"1:1017 5 0  "}, true},
        {"playback ends", 172, 6, 0, "", {"2:1211 6 0  "}, true},
        {"an unknown code", 99, 0, 0, "", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceServerRecord record;
        record.dmsId = 5;
        ASSERT_EQ(store.PutDeviceServer("bus-01", record), 0);
        auto* notice = new CYQCUMessageRequest;
        notice->AddRef();
        notice->code = static_cast<int16_t>(c.code);
        notice->param1 = c.param1;
        notice->param2 = c.param2;
        fieldtext::CutToFit(notice->msg1, c.msg1);
        cms->OnCmd(0, 0, notice);
        notice->Release();
        Pump(core);
        Strings got = seen();
        Strings expected = c.expected;
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(served(), c.grantsKept);
    }
    EXPECT_EQ(store.GetDecoderStatus("77"), 1);
    EXPECT_EQ(store.serverWord.load(), 6);
    // The device that left its server is asked for again at the next grant tick.
    EXPECT_EQ(cms->PendingGrants().count("bus-01"), 1u);
}

// ---- the send paths of the module base ----

// A login request that tells when it is destroyed.
class ProbeLogin : public CYQCULoginRequest {
public:
    explicit ProbeLogin(std::vector<int>* log, int tag) : m_log(log), m_tag(tag) {}
    ~ProbeLogin() override { m_log->push_back(m_tag); }

private:
    std::vector<int>* m_log;
    int m_tag;
};

class TestModule : public CServerCommMdlBase {
public:
    TestModule() : CServerCommMdlBase(0, nullptr) { CreateClient(); }
    TPTCPClient& Client() { return *m_client; }
};

class ModuleBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ASSERT_EQ(bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(listen(m_listen, 1), 0);
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        ASSERT_GE(m_module.ConnectTo("127.0.0.1", ntohs(addr.sin_port)), 0);
        m_peer = accept(m_listen, nullptr, nullptr);
        ASSERT_GE(m_peer, 0);
    }
    void TearDown() override {
        close(m_peer);
        close(m_listen);
    }
    // Polls the client and reads at the peer until every row is written and `expected` bytes
    // arrived (or nothing moves for five seconds).
    std::string Flush(size_t expected) {
        std::string got;
        for (int idle = 0; idle < 500 && (m_module.SentCount() > 0 || got.size() < expected);) {
            m_module.Client().Poll();
            pollfd p{m_peer, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) {
                ++idle;
                continue;
            }
            char chunk[65536];
            ssize_t n = recv(m_peer, chunk, sizeof chunk, 0);
            if (n <= 0) {
                break;
            }
            got.append(chunk, static_cast<size_t>(n));
            idle = 0;
        }
        return got;
    }
    int m_listen = -1;
    int m_peer = -1;
    TestModule m_module;
};

TEST_F(ModuleBaseTest, MessagesAreStampedKeptUntilWrittenAndReleasedInOrder) {
    std::vector<int> destroyed;
    auto* first = new ProbeLogin(&destroyed, 1);
    auto* second = new ProbeLogin(&destroyed, 2);
    for (ProbeLogin* m : {first, second}) {
        fieldtext::CutToFit(m->username, "op");
        fieldtext::CutToFit(m->host, "127.0.0.1");
        m->port = 9000;
    }
    ASSERT_EQ(m_module.SendMessage(first), 0);
    ASSERT_EQ(m_module.SendMessage(second), 0);
    EXPECT_EQ(m_module.SentCount(), 2u);
    EXPECT_TRUE(destroyed.empty());  // the base holds them until their rows are written
    const std::string got = Flush(1);
    EXPECT_EQ(m_module.SentCount(), 0u);
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
    EXPECT_NE(got.find("unit=OP_CLIENT&id=0"), std::string::npos) << got;
}

TEST_F(ModuleBaseTest, AMessageThatCannotBeEncodedAnswersFourAndIsFreed) {
    std::vector<int> destroyed;
    auto* bad = new ProbeLogin(&destroyed, 7);
    fieldtext::CutToFit(bad->username, "a&b=c");  // would add a pair to the form
    EXPECT_EQ(m_module.SendMessage(bad), 4);
    EXPECT_EQ(destroyed, std::vector<int>{7});
    EXPECT_EQ(m_module.SentCount(), 0u);
}

// A body under 8192 bytes travels inside the message; from 8192 on it is sent from a packet
// buffer of its own. Either way the peer receives head and body whole.
TEST_F(ModuleBaseTest, LargeBodiesAreSentWholeOnBothSidesOfTheLimit) {
    for (int length : {8191, 8192, 300000}) {
        SCOPED_TRACE(length);
        std::string body(static_cast<size_t>(length), 'x');
        body[0] = '&';  // payloads may hold any byte
        auto* save = new CYQCUSaveDataRequest;
        save->AddRef();
        ASSERT_EQ(m_module.SendLargeMessage(save, body.data(), length), 0);
        save->Release();
        const std::string head = "Content-Length: " + std::to_string(length) + "\r\n";
        const std::string got = Flush(static_cast<size_t>(length) + head.size());
        const size_t end = got.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos);
        EXPECT_NE(got.substr(0, end).find(head), std::string::npos);
        EXPECT_NE(got.find("Content-Type: application/octet-stream"), std::string::npos);
        EXPECT_EQ(got.size(), end + 4 + static_cast<size_t>(length));
        EXPECT_TRUE(got.compare(end + 4, std::string::npos, body) == 0);
        EXPECT_EQ(m_module.SentCount(), 0u);
    }
}

}  // namespace
