// Sessions that outlive bad bytes, stale state, failed logins and slow answers: the exported
// functions against the simulated CMS and DMS, with the library's intervals and clocks shortened.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/core/store/DataStoreRecords.h"
#include "sdk/protocol/messages/CYQOperationTable.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/WaitUntil.h"

namespace sendral::test {
namespace {

using sendral::test::WaitUntil;

CDataStore& Store() {
    return CSDKContext::Instance().GetLogicMdl()->Store();
}

// The head of a CMS answer with the given Content-Length and the first bytes of its body (the
// rest never comes). Start words inside the body begin no message.
std::string AnswerHead(const std::string& contentLength) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + contentLength +
           "\r\nContent-Type: text/xml\r\n"
           "Data_Param:version=1.0.0.0&operation=cuGetFile&session=1&sequence=999&unit=VMS&id=1"
           "\r\n\r\n";
}
const char kBodyStart[] = "<?xml version=\"1.0\"?>\n<body note=\"GET HTTP/x POST\" data=\"";

// Alarms delivered to the alarm callback (any thread).
class AlarmLog {
public:
    static void Callback(int type, const char* device, int channel, int, int, void* user) {
        auto* log = static_cast<AlarmLog*>(user);
        std::lock_guard<std::mutex> lock(log->m_lock);
        log->m_seen.push_back(std::string(device) + "/" + std::to_string(type) + "/" +
                              std::to_string(channel));
    }
    std::vector<std::string> Seen() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_seen;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_seen;
};

class SessionRecoveryTest : public SessionTest {
protected:
    static bool WaitForRequests(CSimServer& server, int32_t operation, size_t count) {
        return WaitUntil([&] { return server.Log().Count(operation) >= count; });
    }
    bool WaitForStatus(const StatusLog::Match& match, size_t count = 1) {
        return WaitUntil([&] { return m_status.Count(match) >= count; });
    }
    bool WaitForGrants() {
        for (const char* id : {"a1-1", "a1-2", "b1-1"}) {
            if (!WaitForStatus(StatusLog::Is(P_CLIENT_STATUS_GRANT, 0, id))) {
                return false;
            }
        }
        return true;
    }
    // The "connection" status messages in order (0 lost, 1 restored).
    std::vector<int> LinkReports() const {
        std::vector<int> link;
        for (const StatusEvent& e : m_status.Events()) {
            if (e.type == P_CLIENT_STATUS_CMS_LINK) {
                link.push_back(e.param);
            }
        }
        return link;
    }
};

// A message whose Content-Length is refused, directly followed (no line break) by a good one:
// only the refused one is lost, on the CMS connection and on a DMS connection, and neither is
// closed.
TEST_F(SessionRecoveryTest, ARefusedHeadLosesOnlyItsOwnMessage) {
    ASSERT_EQ(Login(), 0);
    ASSERT_TRUE(WaitForGrants());
    ASSERT_TRUE(WaitForRequests(m_dms, CYQOP_cuConnectToDMS, 1));
    AlarmLog alarms;
    P_Client_SetAlarmCallBack(&AlarmLog::Callback, &alarms);
    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"an 11-digit Content-Length", AnswerHead("12345678901") + kBodyStart},
        {"a Content-Length of 2147483647", AnswerHead("2147483647") + kBodyStart},
    };
    size_t delivered = 0;
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        ++delivered;
        ASSERT_EQ(m_dms.SendRaw(r.bytes), 1);
        ASSERT_EQ(m_dms.PushAlarm("a1-1", 3, 1, 1), 1);
        EXPECT_TRUE(WaitUntil([&] { return alarms.Seen().size() >= delivered; }));
        ASSERT_EQ(m_cms->SendRaw(r.bytes), 1);
        ASSERT_EQ(m_cms->PushFunMessage(23, 1), 1);  // data of the first department changed
        EXPECT_TRUE(WaitForStatus(StatusLog::Is(P_CLIENT_STATUS_SERVER_DATA, 0), delivered));
    }
    EXPECT_EQ(alarms.Seen(), (std::vector<std::string>{"a1-1/1/3", "a1-1/1/3"}));
    EXPECT_EQ(m_cms->AcceptedCount(), 1);
    EXPECT_EQ(m_dms.AcceptedCount(), 1);
    EXPECT_EQ(m_cms->Log().Count(CYQOP_cuLogin), 1u);
    EXPECT_TRUE(LinkReports().empty());
}

// Answers of 8192 bytes or more reach their rows whatever their operation: a list of 400
// fences (about 11 KB) arrives whole and in order.
TEST_F(SessionRecoveryTest, AFenceListAboveTheBodyLimitArrivesWhole) {
    ASSERT_EQ(Login(), 0);
    m_cms->NumberFencesFrom(1001);
    for (int i = 0; i < 400; ++i) {
        SimFence fence;
        fence.name = "fence " + std::to_string(i);
        fence.data = "POLYGON((0 0,1 1,2 0,0 0))";
        m_cms->AddFence(fence);
    }
    char list[2048] = {};
    int count = 0;
    ASSERT_EQ(P_Client_GetFenceList(list, &count, 10UL * kWaitMs), 0);
    EXPECT_EQ(count, 400);
    std::vector<uint32_t> ids(400);
    std::memcpy(ids.data(), list, ids.size() * sizeof(uint32_t));
    for (uint32_t i = 0; i < 400; ++i) {
        ASSERT_EQ(ids[i], 1001 + i) << "fence " << i;
    }
}

// A login gives up while half of a 50,000-byte organisation answer has arrived; the next login
// makes a new connection, and nothing of the old one swallows its answers.
TEST_F(SessionRecoveryTest, HalfAnAnswerOfAnOldConnectionSwallowsNothingOfTheNext) {
    Timings().organisationStepMs = 1000;
    m_cms->DelayAnswers(CYQOP_cuGetFile, CSimServer::kHoldForever, 1);
    auto first = std::async(std::launch::async, [this] { return Login(); });
    ASSERT_TRUE(WaitForRequests(*m_cms, CYQOP_cuGetFile, 1));
    ASSERT_EQ(m_cms->SendRaw(AnswerHead("50000") + std::string(25000, ' ')), 1);
    EXPECT_EQ(first.get(), P_CLIENT_ERR_ORGANIZATION_TIMEOUT);
    EXPECT_EQ(Login(), 0);
    int count = 0;
    EXPECT_EQ(P_Client_GetDeviceCount(&count), 0);
    EXPECT_EQ(count, 3);
}

// A second login ends the running session; when it fails, the library is logged out and says
// so once, and a later login works.
TEST_F(SessionRecoveryTest, AFailedSecondLoginLeavesTheLibraryLoggedOut) {
    ASSERT_EQ(Login(), 0);
    m_status.Clear();
    EXPECT_EQ(Login("wrong"), P_CLIENT_ERR_WRONG_PASSWORD);
    int count = 3;
    EXPECT_EQ(P_Client_GetDeviceCount(&count), P_CLIENT_ERR_NOT_LOGGED_IN);
    EXPECT_EQ(LinkReports(), std::vector<int>{0});
    EXPECT_EQ(Login(), 0);
    EXPECT_EQ(P_Client_GetDeviceCount(&count), 0);
    EXPECT_EQ(count, 3);
}

// After the server ended the session the library stopped its modules; a new login starts them
// again and its session runs.
TEST_F(SessionRecoveryTest, ALoginAfterTheServerEndedTheSessionWorks) {
    ASSERT_EQ(Login(), 0);
    ASSERT_EQ(m_cms->PushFunMessage(2, 0), 1);
    ASSERT_TRUE(WaitForStatus(StatusLog::Is(P_CLIENT_STATUS_SESSION_ENDED, 0)));
    ASSERT_EQ(Login(), 0);
    int count = 0;
    EXPECT_EQ(P_Client_GetDeviceCount(&count), 0);
    EXPECT_EQ(count, 3);
    const uint32_t session = m_cms->LoginSessions().back();
    EXPECT_TRUE(WaitUntil([&] {
        return m_cms->Log()
                   .Matching([&](const SimRecord& r) {
                       return r.operation == CYQOP_cuDeviceGrant && r.session == session;
                   })
                   .size() >= 3;
    }));
}

// Grants the CMS answers only after the bus has given their requests up (31 s on the bus's
// clock): each late grant is given back, and the next grant tick asks again, so every device
// gets its DMS. The grant ticks run on a timer clock the test moves.
TEST_F(SessionRecoveryTest, GrantsAnsweredAfterTheBusGaveThemUpAreAskedAgain) {
    static std::atomic<int64_t> timerNow{0};
    static std::atomic<int64_t> busAhead{0};
    timerNow = 0;
    busAhead = 0;
    Timings().timerMs = [] { return timerNow.load(); };
    Timings().grantIntervalMs = 10000;
    Timings().heartbeatSecondMs = 1000;  // a heartbeat every 20000 ms of the timer clock
    CSDKContext::Instance().GetLogicMdl()->Participant(kModuleCms)->SetClock([] {
        return GetTickCountMs() + busAhead.load();
    });
    m_cms->DelayAnswers(CYQOP_cuDeviceGrant, CSimServer::kHoldForever, 3);
    ASSERT_EQ(Login(), 0);
    ASSERT_TRUE(WaitForRequests(*m_cms, CYQOP_cuDeviceGrant, 3));
    ASSERT_TRUE(WaitUntil([&] { return m_cms->GrantedSessions().size() == 3; }));
    std::vector<uint32_t> late = m_cms->GrantedSessions();
    std::sort(late.begin(), late.end());

    busAhead = 31000;
    m_cms->ReleaseAnswers();
    EXPECT_TRUE(WaitUntil([&] {
        std::vector<uint32_t> cancelled = m_cms->CancelledSessions();
        std::sort(cancelled.begin(), cancelled.end());
        return cancelled == late;
    }));
    DeviceServerRecord server;
    EXPECT_NE(Store().GetDeviceServer("a1-1", &server), 0) << "no DMS from a given-back grant";

    timerNow = 10000;  // the next grant tick
    ASSERT_TRUE(WaitForGrants());
    for (const char* id : {"a1-1", "a1-2", "b1-1"}) {
        EXPECT_EQ(Store().GetDeviceServer(id, &server), 0) << id;
    }
    EXPECT_EQ(m_cms->Log().Count(CYQOP_cuDeviceGrant), 6u);
    EXPECT_TRUE(WaitForRequests(m_dms, CYQOP_cuConnectToDMS, 1));
}

// The re-login's last answer is followed at once by the connection's end: its success is not
// reported for the lost connection (the client would count itself logged in while the link is
// down); the next connection's re-login is.
TEST_F(SessionRecoveryTest, AReloginSucceedingOnALostConnectionIsNotReported) {
    ASSERT_EQ(Login(), 0);
    m_cms->CloseAfterAnswers(CYQOP_cuGetFile, 2);  // the re-login's second organisation
    m_cms->DropConnections();
    // Three files at the login (two organisations, the user data), two organisations at each
    // of the two re-logins.
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<int> link = LinkReports();
        return m_cms->Log().Count(CYQOP_cuGetFile) >= 7 && !link.empty() && link.back() == 1;
    }));
    EXPECT_EQ(m_cms->AcceptedCount(), 3);
    const std::vector<int> link = LinkReports();
    for (size_t i = 1; i < link.size(); ++i) {
        EXPECT_FALSE(link[i - 1] == 1 && link[i] == 1) << "restored twice in a row at " << i;
    }
    int count = 0;
    EXPECT_EQ(P_Client_GetDeviceCount(&count), 0);
    EXPECT_EQ(count, 3);
}

}  // namespace
}  // namespace sendral::test
