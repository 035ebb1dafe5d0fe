// The CMS session end to end: the exported functions against the simulated CMS and DMS on
// loopback, with the library's intervals shortened.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "sdk/protocol/messages/CYQOperationTable.h"
#include "tests/support/RefusingPort.h"
#include "tests/support/SdkLogCapture.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

namespace sendral::test {
namespace {

// "cuGetFile 1 2": the operation and what tells its steps apart.
std::string Describe(const SimRecord& r) {
    const CYQOperationRow* row = CYQFindOperation(static_cast<uint32_t>(r.operation));
    std::string text = row ? row->name : "?";
    if (auto* get = r.As<CYQCUGetFileRequest>()) {
        text += " " + std::to_string(get->type) + (get->filename[0] ? " " : "") + get->filename;
    } else if (auto* load = r.As<CYQCULoadDataRequest>()) {
        text += std::string(" ") + load->filename;
    }
    return text;
}

CDataStore& Store() {
    return CSDKContext::Instance().GetLogicMdl()->Store();
}

bool IsOp(const SimRecord& r, int32_t op) {
    return r.operation == op;
}

// Grant sessions the simulated CMS keeps, sorted, once there are `count` of them (it logs a
// request before it handles it, so they follow the log).
std::vector<uint32_t> SortedSessions(const std::function<std::vector<uint32_t>()>& get,
                                     size_t count) {
    std::vector<uint32_t> got;
    sendral::test::WaitUntil([&] {
        got = get();
        return got.size() >= count;
    });
    std::sort(got.begin(), got.end());
    return got;
}

using CmsSessionTest = SessionTest;

TEST_F(CmsSessionTest, LoginWithTwoServersRunsTheStepsInOrderAndLoadsEverything) {
    ASSERT_EQ(Login(), 0);

    // The steps in the order they arrived (heartbeats may run between them on a slow machine).
    const std::vector<SimRecord> records =
        m_cms->Log().Matching([](const SimRecord& r) { return r.operation != CYQOP_cuHeartbeat; });
    ASSERT_GE(records.size(), 9u);
    const std::vector<std::string> expected = {"cuLogin",
                                               "cuGetUserGroups",
                                               "cuGetFile 1 1",
                                               "cuGetFile 1 2",
                                               "cuGetFile 4",
                                               "cuLoadData 1-global.xml",
                                               "cuLoadData 1-enable.xml",
                                               "cuLoadData 1-link.xml",
                                               "cuLoadData 1-nvrscreenLayout.xml"};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Describe(records[i]), expected[i]) << "step " << i + 1;
    }
    const auto* login = records[0].As<CYQCULoginRequest>();
    ASSERT_NE(login, nullptr);
    EXPECT_STREQ(login->username, "op");
    EXPECT_STREQ(login->password, "secret");
    EXPECT_EQ(records[0].id, 0u);
    // Every later request carries the user's id and the session of the login answer.
    const uint32_t session = m_cms->LoginSessions().at(0);
    for (size_t i = 1; i < expected.size(); ++i) {
        EXPECT_EQ(records[i].id, kUserId) << expected[i];
        EXPECT_EQ(records[i].session, session) << expected[i];
    }

    // The organisation of both servers, merged. The servers' texts are compact and the library
    // prints the tree indented, so the length it reports is that of its print, which a buffer
    // of that length + 1 holds.
    const int received = static_cast<int>(m_org1.size() + m_org2.size());
    const int length = P_Client_GetDevicesLen();
    std::vector<char> text(static_cast<size_t>(length) + 1);
    const int printed = P_Client_GetDevices(text.data(), length + 1);
    EXPECT_GT(printed, received);
    EXPECT_EQ(length, printed);
    EXPECT_EQ(static_cast<size_t>(printed), strlen(text.data()));
    EXPECT_EQ(P_Client_GetDevices(text.data(), length), -1);
    int count = 0;
    ASSERT_EQ(P_Client_GetDeviceCount(&count), 0);
    ASSERT_EQ(count, 3);
    std::vector<OrvDevice_Info> list(3);
    ASSERT_EQ(P_Client_GetDeviceList(list.data(), &count), 0);
    EXPECT_STREQ(list[0].deviceId, "a1-1");
    EXPECT_STREQ(list[1].deviceId, "a1-2");
    EXPECT_STREQ(list[2].deviceId, "b1-1");
    EXPECT_EQ(list[2].channelCount, 4);
    OrvChannel_Info channel{};
    ASSERT_EQ(P_Client_GetChannelInfo("a1-2-3", &channel), 0);
    EXPECT_EQ(channel.index, 2);
    EXPECT_STREQ(channel.deviceId, "a1-2");

    // The user data and the configuration documents that exist; the missing ones are no failure.
    EXPECT_EQ(Store().PeekDataBlob(1), "<user/>");
    EXPECT_EQ(Store().PeekDataBlob(3), "<Global a=\"1\"/>");
    EXPECT_EQ(Store().PeekDataBlob(4), "");
    EXPECT_EQ(Store().PeekDataBlob(5), "<Link b=\"2\"/>");

    // After the login: every device's status, and the file-server list.
    for (const char* id : {"a1-1", "a1-2", "b1-1"}) {
        EXPECT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_DEVICE, 1, id))) << id;
    }
    ASSERT_TRUE(m_cms->Log().WaitForOperation(CYQOP_cuQueryFile, 1, kWaitMs));
}

// The file-server addresses asked after the login leave no file in the process's current folder
// (a host program's folder, for the library and the browser control).
TEST_F(CmsSessionTest, TheFileServersAnswerLeavesTheCurrentFolderUntouched) {
    sendral::test::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    struct InFolder {
        explicit InFolder(const std::string& path) { std::filesystem::current_path(path); }
        ~InFolder() { std::filesystem::current_path(before); }
        const std::filesystem::path before = std::filesystem::current_path();
    };
    std::optional<InFolder> inFolder(std::in_place, folder.Path());
    ASSERT_EQ(Login(), 0);
    ASSERT_TRUE(m_cms->Log().WaitForOperation(CYQOP_cuQueryFile, 1, kWaitMs));
    // A call the CMS answers after the file servers: the module has handled that answer.
    char fences[2048];
    int count = 0;
    EXPECT_EQ(P_Client_GetFenceList(fences, &count, 10UL * kWaitMs), 0);
    inFolder.reset();
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST_F(CmsSessionTest, EachLoginFailureMapsToItsResultCode) {
    // The step never answers; the login gives up on it after a short step time.
    const auto Unanswered = [this](int32_t operation) {
        return [this, operation](CSimCms& c) {
            c.DelayAnswers(operation, CSimServer::kHoldForever);
            Timings().loginStepMs = 300;
            Timings().organisationStepMs = 300;
        };
    };
    struct Case {
        const char* what;
        std::function<void(CSimCms&)> script;
        int expected;
    };
    const Case cases[] = {
        {"no such user", [](CSimCms& c) { c.RefuseNext(CYQOP_cuLogin, 423); }, -3},
        {"wrong password", [](CSimCms& c) { c.RefuseNext(CYQOP_cuLogin, 424); }, -4},
        {"already logged in", [](CSimCms& c) { c.RefuseNext(CYQOP_cuLogin, 427); }, -5},
        {"invalid user id", [](CSimCms& c) { c.RefuseNext(CYQOP_cuLogin, 425); }, -11},
        {"locked", [](CSimCms& c) { c.RefuseNext(CYQOP_cuLogin, 426); }, -13},
        {"refused", [](CSimCms& c) { c.RefuseNext(CYQOP_cuLogin, 428); }, -12},
        {"disabled", [](CSimCms& c) { c.RefuseNext(CYQOP_cuLogin, 533); }, -10},
        {"no user file", [](CSimCms& c) { c.RefuseNext(CYQOP_cuLogin, 531); }, -3},
        {"no groups", [](CSimCms& c) { c.RefuseNext(CYQOP_cuGetUserGroups, 531); }, -10},
        {"groups failed", [](CSimCms& c) { c.RefuseNext(CYQOP_cuGetUserGroups, 500); }, -1},
        {"organisation refused", [](CSimCms& c) { c.RefuseNext(CYQOP_cuGetFile, 404); }, -1},
        {"organisation unreadable", [](CSimCms& c) { c.SetOrganisation(2, "no xml"); }, -9},
        {"login unanswered", Unanswered(CYQOP_cuLogin), -2},
        {"groups unanswered", Unanswered(CYQOP_cuGetUserGroups), -7},
        {"organisation unanswered", Unanswered(CYQOP_cuGetFile), -8},
        {"configuration unanswered", Unanswered(CYQOP_cuLoadData), -1},
    };
    // Answered steps keep the fixture's step times, so a loaded machine never turns an answer
    // into a timeout; only an unanswered step is cut short.
    const SessionTimings answered = Timings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Timings().loginStepMs = answered.loginStepMs;
        Timings().organisationStepMs = answered.organisationStepMs;
        c.script(*m_cms);
        EXPECT_EQ(Login(), c.expected);
        m_cms->ReleaseAnswers();
        m_cms->SetOrganisation(2, m_org2);
        int count = 0;
        EXPECT_EQ(P_Client_GetDeviceCount(&count), P_CLIENT_ERR_NOT_LOGGED_IN);
    }
    Timings().loginStepMs = answered.loginStepMs;
    Timings().organisationStepMs = answered.organisationStepMs;
    const sendral::test::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    EXPECT_EQ(P_Client_LoginServer("127.0.0.1", refusing.port(), "op", "secret", 0),
              P_CLIENT_ERR_CONNECT);
    EXPECT_EQ(Login("wrong"), P_CLIENT_ERR_WRONG_PASSWORD);
    // And the same library logs in afterwards, by a host name as well.
    EXPECT_EQ(Login(), 0);
    EXPECT_EQ(P_Client_LoginServer("localhost", m_cms->Port(), "op", "secret", 0), 0);
}

// A port outside 1..65535 is refused as a bad argument before anything is sent, and is never
// taken modulo 65536 for another one: the simulated CMS's own port plus 65536 reaches nothing.
// The session that runs goes on.
TEST_F(CmsSessionTest, APortOutsideTheRangeIsRefusedAndConnectsNowhere) {
    ASSERT_EQ(Login(), 0);
    const int accepted = m_cms->AcceptedCount();
    const size_t logins = m_cms->Log().Count(CYQOP_cuLogin);
    for (int port : {0, 65536, 99999, m_cms->Port() + 65536}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(P_Client_LoginServer("127.0.0.1", port, "op", "secret", 0),
                  P_CLIENT_ERR_BAD_ARGUMENT);
        int count = 0;
        EXPECT_EQ(P_Client_GetDeviceCount(&count), 0);
    }
    EXPECT_EQ(m_cms->AcceptedCount(), accepted);
    EXPECT_EQ(m_cms->Log().Count(CYQOP_cuLogin), logins);
}

// The CMS drops the connection: the client hears it, calls that need the session answer -51,
// the module reconnects and logs in again. Re-login answers are scripted per case.
TEST_F(CmsSessionTest, DroppedConnectionReconnectsAndLogsInAgain) {
    struct Case {
        const char* what;
        int refusal;                           // status of the scripted re-login answers (0: none)
        int refusals;                          // how many of them
        int connections;                       // connections the CMS accepts in all
        int lostReports;                       // status messages "connection lost"
        size_t logins;                         // cuLogin requests in all
        std::function<void(CSimCms&)> script;  // further answers of the re-login
    };
    const Case cases[] = {
        {"re-login at once", 0, 0, 2, 1, 2, nullptr},
        {"re-login refused: the connection is closed and made again", 424, 1, 3, 2, 3, nullptr},
        {"already logged in: the same step again", 427, 2, 2, 1, 4, nullptr},
        // The last step decides: a refused last organisation is a failed re-login.
        {"last organisation refused: the connection is closed and made again", 0, 0, 3, 2, 3,
         [this](CSimCms& cms) {
             cms.ScriptAnswer(CYQOP_cuGetFile, m_org1);
             cms.ScriptAnswer(CYQOP_cuGetFile, "", 404);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_EQ(Login(), 0);
        if (c.refusal) {
            m_cms->RefuseNext(CYQOP_cuLogin, c.refusal, c.refusals);
        }
        if (c.script) {
            c.script(*m_cms);
        }
        m_cms->DropConnections();
        ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_CMS_LINK, 0)));
        ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_CMS_LINK, 1)));
        std::vector<int> link;
        for (const StatusEvent& e : m_status.Events()) {
            if (e.type == P_CLIENT_STATUS_CMS_LINK) {
                link.push_back(e.param);
            }
        }
        std::vector<int> expected(static_cast<size_t>(c.lostReports), 0);
        expected.push_back(1);
        EXPECT_EQ(link, expected);
        EXPECT_EQ(m_cms->AcceptedCount(), c.connections);
        EXPECT_EQ(m_cms->Log().Count(CYQOP_cuLogin), c.logins);
        int count = 0;
        EXPECT_EQ(P_Client_GetDeviceCount(&count), 0);
        EXPECT_EQ(count, 3);
        // The new session is kept alive and the grants run again.
        const uint32_t session = m_cms->LoginSessions().back();
        EXPECT_TRUE(m_cms->Log().WaitFor(
            [&](const SimRecord& r) { return IsOp(r, CYQOP_cuHeartbeat) && r.session == session; },
            1, kWaitMs));
        EXPECT_TRUE(m_cms->Log().WaitFor(
            [&](const SimRecord& r) {
                return IsOp(r, CYQOP_cuDeviceGrant) && r.session == session;
            },
            3, kWaitMs));
    }
}

// Between the loss and the re-login every call that needs the session answers -51.
TEST_F(CmsSessionTest, CallsNeedingTheSessionAnswerNotLoggedInUntilTheReloginSucceeded) {
    ASSERT_EQ(Login(), 0);
    const int port = m_cms->Port();
    // The CMS is gone: the reconnect attempts are refused meanwhile. Its port stays held, so
    // that nothing else takes it before the CMS comes back on it.
    m_cms->StopHoldingPort();
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_CMS_LINK, 0)));
    int count = 3;
    std::vector<OrvDevice_Info> list(3);
    EXPECT_EQ(P_Client_GetDeviceCount(&count), P_CLIENT_ERR_NOT_LOGGED_IN);
    EXPECT_EQ(P_Client_GetDevicesLen(), P_CLIENT_ERR_NOT_LOGGED_IN);
    EXPECT_EQ(P_Client_GetDeviceList(list.data(), &count), P_CLIENT_ERR_NOT_LOGGED_IN);
    // It comes back on the same port: the next attempt connects and the re-login follows.
    ASSERT_EQ(m_cms->Start(port), port);
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_CMS_LINK, 1)));
    EXPECT_EQ(P_Client_GetDeviceCount(&count), 0);
    EXPECT_EQ(count, 3);
}

// A login step that timed out leaves no run behind for its late answer: the sink that took the
// run's answers is gone before the run is, and the next login starts without a session.
TEST_F(CmsSessionTest, ALateLoginAnswerReachesNoFinishedRun) {
    Timings().loginStepMs = 200;
    m_cms->DelayAnswers(CYQOP_cuLogin, CSimServer::kHoldForever);
    EXPECT_EQ(Login(), P_CLIENT_ERR_LOGIN_TIMEOUT);
    m_cms->ReleaseAnswers();
    // The module took the late answer (its session beats) and passed it on to the API side.
    ASSERT_TRUE(m_cms->Log().WaitForOperation(CYQOP_cuHeartbeat, 1, kWaitMs));
    int count = 0;
    EXPECT_EQ(P_Client_GetDeviceCount(&count), P_CLIENT_ERR_NOT_LOGGED_IN);
    EXPECT_EQ(Login(), 0);
    EXPECT_EQ(P_Client_GetDeviceCount(&count), 0);
    EXPECT_EQ(count, 3);
    // The late answer's session and user id stayed out of the new login's cuLogin.
    const std::vector<SimRecord> logins = m_cms->Log().OfOperation(CYQOP_cuLogin);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1].session, 0u);
    EXPECT_EQ(logins[1].id, 0u);
}

// A login and a record query write nothing on the program's standard output: the library's
// lines ("Query record ...", "record count = ...") go to its log.
TEST_F(CmsSessionTest, LoginAndRecordQueryWriteNothingOnStandardOutput) {
    sendral::test::SdkLogCapture log;
    testing::internal::CaptureStdout();
    const int login = Login();
    P_Client_QueryRecordParam query{};
    std::strcpy(query.channelId, "a1-1-1");
    query.start = {2026, 3, 2, 10, 0, 0};
    query.end = {2026, 3, 2, 10, 0, 24};
    const int queried = P_Client_QueryRecord(&query);
    if (queried > 0) {
        P_Client_CloseQueryRecord(queried);
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(login, 0);
    EXPECT_EQ(printed, "");
    EXPECT_NE(log.Text().find("P_Client_LoginServer"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("Query record"), std::string::npos) << log.Text();
}

// The password is sent at login and at re-login, never printed, and forgotten at logout: a
// re-login after the logout has none to send.
TEST_F(CmsSessionTest, PasswordIsNeverPrintedAndIsForgottenAtLogout) {
    sendral::test::SdkLogCapture log;
    testing::internal::CaptureStdout();
    ASSERT_EQ(Login(), 0);
    m_cms->DropConnections();
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_CMS_LINK, 1)));
    const std::string printed = log.Text() + testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("P_Client_LoginServer"), std::string::npos);
    EXPECT_EQ(printed.find("secret"), std::string::npos) << printed;
    std::vector<SimRecord> logins = m_cms->Log().OfOperation(CYQOP_cuLogin);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_STREQ(logins[1].As<CYQCULoginRequest>()->password, "secret");

    LogicMsgBody logout;
    logout.code = 1627;
    logout.kind = kLogicNotify;
    PostLogicMsgTo(logout, CSDKContext::Instance().GetLogicMdl().get(), kModuleCms, 0);
    ASSERT_TRUE(m_cms->Log().WaitForOperation(CYQOP_cuLogout, 1, kWaitMs));
    m_cms->DropConnections();
    ASSERT_TRUE(m_cms->Log().WaitForOperation(CYQOP_cuLogin, 3, kWaitMs));
    logins = m_cms->Log().OfOperation(CYQOP_cuLogin);
    EXPECT_STREQ(logins[2].As<CYQCULoginRequest>()->username, "op");
    EXPECT_STREQ(logins[2].As<CYQCULoginRequest>()->password, "");
}

// A password change the CMS answers after the caller stopped waiting: the server holds the new
// password, and so does the library, whose next automatic re-login is accepted with it.
TEST_F(CmsSessionTest, LatePasswordAnswerStillChangesTheReloginPassword) {
    ASSERT_EQ(Login(), 0);
    m_cms->DelayAnswers(CYQOP_cuChangePassword, CSimServer::kHoldForever);
    EXPECT_EQ(P_Client_ModifyPassword("secret", "n3w"), P_CLIENT_ERR_QUERY_TIMEOUT);
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return m_cms->Password("op") == "n3w"; }));
    m_cms->ReleaseAnswers(CYQOP_cuChangePassword);
    // The released answer is on the wire before this call's answer: once the call returned, the
    // CMS module has handled both.
    char fences[2048];
    int count = 0;
    ASSERT_EQ(P_Client_GetFenceList(fences, &count, 10UL * kWaitMs), 0);

    m_status.Clear();
    m_cms->DropConnections();
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_CMS_LINK, 1)));
    const std::vector<SimRecord> logins = m_cms->Log().OfOperation(CYQOP_cuLogin);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_STREQ(logins[1].As<CYQCULoginRequest>()->password, "n3w");
}

// One server's organisation changed: dropped from the merged tree (code 4), or dropped and read
// again (code 3); the other server's devices stay.
TEST_F(CmsSessionTest, OneServersOrganisationIsDroppedOrReadAgain) {
    ASSERT_EQ(Login(), 0);
    auto devices = [] {
        std::vector<OrvDevice_Info> list(4);
        int count = static_cast<int>(list.size());
        EXPECT_EQ(P_Client_GetDeviceList(list.data(), &count), 0);
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            ids.push_back(list[static_cast<size_t>(i)].deviceId);
        }
        return ids;
    };
    ASSERT_EQ(m_cms->PushFunMessage(4, 2), 1);
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_DEVICES_CHANGED, 0)));
    EXPECT_EQ(devices(), (std::vector<std::string>{"a1-1", "a1-2"}));

    const auto server2 = [](const SimRecord& r) {
        auto* get = r.As<CYQCUGetFileRequest>();
        return get && get->type == 1 && std::string(get->filename) == "2";
    };
    EXPECT_EQ(m_cms->Log().Matching(server2).size(), 1u);
    ASSERT_EQ(m_cms->PushFunMessage(3, 2), 1);
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_DEVICES_CHANGED, 0), 2));
    EXPECT_EQ(devices(), (std::vector<std::string>{"a1-1", "a1-2", "b1-1"}));
    EXPECT_EQ(m_cms->Log().Matching(server2).size(), 2u);
}

TEST_F(CmsSessionTest, HeartbeatsCarryUserSessionAndSessionAge) {
    ASSERT_EQ(Login(), 0);
    const uint32_t session = m_cms->LoginSessions().at(0);
    FakeWallSeconds() += 125;
    ASSERT_TRUE(m_cms->Log().WaitFor(
        [](const SimRecord& r) {
            auto* beat = r.As<CYQCUHeartBeatRequest>();
            return beat && beat->expires == 125;
        },
        1, kWaitMs));
    const SimRecord beat = m_cms->Log()
                               .Matching([](const SimRecord& r) {
                                   auto* b = r.As<CYQCUHeartBeatRequest>();
                                   return b && b->expires == 125;
                               })
                               .front();
    const auto* request = beat.As<CYQCUHeartBeatRequest>();
    EXPECT_EQ(request->id, kUserId);
    EXPECT_EQ(beat.id, kUserId);
    EXPECT_EQ(beat.session, session);
    EXPECT_EQ(request->CYQMessage::unit, CYQUnitOpClient);
    EXPECT_EQ(std::string(request->url),
              "http://127.0.0.1:" + std::to_string(m_cms->Port()) + "/cuHeartbeat");
}

// The module's timers are checked at the end of each pass of its loop. Returns once a pass that
// began after this call has ended: a status request posted now reaches the CMS in some pass, and
// one posted after that can only be handled in a later pass, behind whatever the timers of the
// earlier pass sent.
void AwaitModulePass(CSimCms& cms) {
    static int marks = 0;
    for (int i = 0; i < 2; ++i) {
        const std::string text = "pass " + std::to_string(++marks);
        LogicMsgBody marker;
        marker.code = 1610;
        marker.w[0] = 1;
        marker.SetTextA(text.c_str());
        PostLogicMsgTo(marker, CSDKContext::Instance().GetLogicMdl().get(), kModuleCms, 0);
        ASSERT_TRUE(cms.Log().WaitFor(
            [&](const SimRecord& r) {
                auto* s = r.As<CYQCUGetDeviceStatusRequest>();
                return s && text == s->id;
            },
            1, kWaitMs));
    }
}

// A session of a second or two must not turn the heartbeat into a message on every poll: the
// period is a third of the session, at least the floor. The module's timers run on a clock the
// test moves, so each heartbeat is seen to fall due exactly one period after the last.
TEST_F(CmsSessionTest, HeartbeatPeriodHasAFloor) {
    struct Case {
        uint32_t expires;
        int64_t periodMs;
    };
    // At 5 ms a "second": expires 300 arms 500 ms; expires 1 would arm 1 ms, the floor 200 ms.
    const Case cases[] = {{300, 500}, {1, 200}};
    static std::atomic<int64_t> now{0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expires);
        TearDown();
        SetUp();
        now = 0;
        Timings().timerMs = [] { return now.load(); };
        Timings().minHeartbeatMs = 200;
        m_cms->SetExpires(c.expires);
        ASSERT_EQ(Login(), 0);
        for (size_t beat = 1; beat <= 3; ++beat) {
            now = static_cast<int64_t>(beat) * c.periodMs - 1;
            AwaitModulePass(*m_cms);
            EXPECT_EQ(m_cms->Log().Count(CYQOP_cuHeartbeat), beat - 1) << "one ms before it";
            now = static_cast<int64_t>(beat) * c.periodMs;
            ASSERT_TRUE(m_cms->Log().WaitForOperation(CYQOP_cuHeartbeat, beat, kWaitMs));
        }
    }
}

class GrantTest : public CmsSessionTest {
protected:
    void Configure(SimCmsConfig& config) override {
        ASSERT_GT(m_dms2.Start(), 0);
        // b1-1's grant names no usable first address: its DMS is reached at the alternate one.
        SimDmsAddress second;
        second.ip.clear();
        second.altIp = "127.0.0.1";
        second.altPort = static_cast<uint32_t>(m_dms2.Port());
        config.dmsOfDevice["b1-1"] = second;
    }
    void TearDown() override {
        CmsSessionTest::TearDown();
        m_dms2.Stop();
    }
    CSimDms m_dms2;
};

TEST_F(GrantTest, EveryDeviceIsGrantedRefusalsAreAskedAgainAndEachDmsConnectsOnce) {
    m_cms->RefuseGrant("a1-2", 404, 2);
    ASSERT_EQ(Login(), 0);
    for (const char* id : {"a1-1", "a1-2", "b1-1"}) {
        EXPECT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_GRANT, 0, id))) << id;
    }
    // Two refusals with the same answer are reported once.
    EXPECT_EQ(m_status.Count(StatusLog::Is(P_CLIENT_STATUS_GRANT, 6, "a1-2")), 1u);
    const auto refused = m_status.Events();
    EXPECT_TRUE(std::any_of(refused.begin(), refused.end(), [](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_GRANT && e.param == 6 && e.value == 404;
    }));

    auto grantsOf = [&](const std::string& id) {
        return m_cms->Log()
            .Matching([&](const SimRecord& r) {
                auto* g = r.As<CYQCUDeviceGrantRequest>();
                return g && id == g->id;
            })
            .size();
    };
    EXPECT_EQ(grantsOf("a1-2"), 3u);  // two refusals, then the grant
    EXPECT_EQ(grantsOf("a1-1"), 1u);  // granted ones are not asked again
    EXPECT_EQ(grantsOf("b1-1"), 1u);

    const SimRecord first = m_cms->Log().OfOperation(CYQOP_cuDeviceGrant).front();
    const auto* grant = first.As<CYQCUDeviceGrantRequest>();
    EXPECT_EQ(grant->clientid, kUserId);
    EXPECT_EQ(grant->level, 3);
    EXPECT_EQ(grant->videoRight, 1);
    EXPECT_EQ(grant->ptzRight, 1);
    EXPECT_EQ(grant->videoChannel[3], 1);
    EXPECT_EQ(grant->videoChannel[4], 0);
    EXPECT_EQ(grant->statusRight, 1);

    // a1-1 and a1-2 share the first DMS, b1-1 has the second (at its alternate address): one
    // connect each, with the grant's token and the user's id.
    ASSERT_TRUE(m_dms.Log().WaitForOperation(CYQOP_cuConnectToDMS, 1, kWaitMs));
    ASSERT_TRUE(m_dms2.Log().WaitForOperation(CYQOP_cuConnectToDMS, 1, kWaitMs));
    EXPECT_EQ(m_dms.AcceptedCount(), 1);
    EXPECT_EQ(m_dms2.AcceptedCount(), 1);
    const auto* connect =
        m_dms.Log().OfOperation(CYQOP_cuConnectToDMS).front().As<CYQCUConnectToDMSRequest>();
    EXPECT_EQ(connect->clientid, kUserId);
    EXPECT_EQ(connect->token, 7001u);
    const auto* alternate =
        m_dms2.Log().OfOperation(CYQOP_cuConnectToDMS).front().As<CYQCUConnectToDMSRequest>();
    EXPECT_EQ(alternate->clientid, kUserId);
    EXPECT_EQ(alternate->token, 7001u);
    DeviceServerRecord a1;
    DeviceServerRecord a2;
    DeviceServerRecord b1;
    ASSERT_EQ(Store().GetDeviceServer("a1-1", &a1), 0);
    ASSERT_EQ(Store().GetDeviceServer("a1-2", &a2), 0);
    ASSERT_EQ(Store().GetDeviceServer("b1-1", &b1), 0);
    EXPECT_EQ(a1.moduleKey, a2.moduleKey);
    EXPECT_NE(a1.moduleKey, b1.moduleKey);
    EXPECT_EQ(CSDKContext::Instance().GetLogicMdl()->DMSCount(), 2u);
}

// Grants answered only after the CMS told the client to give all its grants back are given
// back as they arrive.
TEST_F(GrantTest, GrantsAnsweredAfterTheyWereCancelledAreGivenBack) {
    m_cms->DelayAnswers(CYQOP_cuDeviceGrant, CSimServer::kHoldForever, 3);
    ASSERT_EQ(Login(), 0);
    ASSERT_TRUE(m_cms->Log().WaitForOperation(CYQOP_cuDeviceGrant, 3, kWaitMs));
    const std::vector<uint32_t> held = SortedSessions([&] { return m_cms->GrantedSessions(); }, 3);
    ASSERT_EQ(held.size(), 3u);
    // The notice travels before the held answers on the same connection.
    ASSERT_EQ(m_cms->PushFunMessage(1, 0), 1);
    m_cms->ReleaseAnswers();
    EXPECT_EQ(SortedSessions([&] { return m_cms->CancelledSessions(); }, 3), held);
    // The reloaded organisation's devices are asked for again and granted.
    for (const char* id : {"a1-1", "a1-2", "b1-1"}) {
        EXPECT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_GRANT, 0, id))) << id;
    }
}

// A new grant cycle replaces the old one: after a second 1622 the first cycle's timer no longer
// asks. The module's timers run on a clock the test moves: a grant tick every 10000 ms and a
// heartbeat every 10000 ms from the login on.
TEST_F(GrantTest, ARestartedGrantCycleLeavesNoOldTimerBehind) {
    static std::atomic<int64_t> now{0};
    now = 0;
    Timings().timerMs = [] { return now.load(); };
    Timings().grantIntervalMs = 10000;
    Timings().heartbeatSecondMs = 1000;
    m_cms->SetExpires(30);
    m_cms->RefuseGrant("a1-2", 404, -1);
    const auto a12 = [](const SimRecord& r) {
        auto* g = r.As<CYQCUDeviceGrantRequest>();
        return g && std::string(g->id) == "a1-2";
    };
    ASSERT_EQ(Login(), 0);
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_GRANT, 0, "b1-1")));
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_GRANT, 6, "a1-2")));

    // Half an interval on, the grants start again: every device is asked at once.
    now = 5000;
    LogicMsgBody restart;
    restart.code = 1622;
    restart.kind = kLogicNotify;
    CLogicMdl* core = CSDKContext::Instance().GetLogicMdl().get();
    PostLogicMsgTo(restart, core, kModuleCms, 0);
    // Answers come in the order of the requests: b1-1's grant follows a1-2's refusal.
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_GRANT, 0, "b1-1"), 2));
    EXPECT_EQ(m_cms->Log().Matching(a12).size(), 2u);

    // The first cycle's next tick would fall together with the first heartbeat; a status request
    // posted after that heartbeat marks how far the module got.
    now = 10000;
    ASSERT_TRUE(m_cms->Log().WaitForOperation(CYQOP_cuHeartbeat, 1, kWaitMs));
    LogicMsgBody marker;
    marker.code = 1610;
    marker.w[0] = 1;
    marker.SetTextA("marker");
    PostLogicMsgTo(marker, core, kModuleCms, 0);
    const auto isMarker = [](const SimRecord& r) {
        auto* s = r.As<CYQCUGetDeviceStatusRequest>();
        return s && std::string(s->id) == "marker";
    };
    ASSERT_TRUE(m_cms->Log().WaitFor(isMarker, 1, kWaitMs));
    const int64_t markerIndex = m_cms->Log().Matching(isMarker).front().index;
    EXPECT_EQ(m_cms->Log()
                  .Matching([&](const SimRecord& r) { return a12(r) && r.index < markerIndex; })
                  .size(),
              2u);

    // The second cycle asks again one interval after it started.
    now = 15000;
    EXPECT_TRUE(m_cms->Log().WaitFor(a12, 3, kWaitMs));
}

TEST_F(GrantTest, NoticesFromTheCmsReachTheClient) {
    ASSERT_EQ(Login(), 0);
    for (const char* id : {"a1-1", "a1-2", "b1-1"}) {
        ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_GRANT, 0, id))) << id;
    }
    // The organisation changed: the grants are given back, the organisation is read again.
    const std::vector<uint32_t> granted = m_cms->GrantedSessions();
    ASSERT_EQ(m_cms->PushFunMessage(1, 0), 1);
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_DEVICES_CHANGED, 0)));
    EXPECT_EQ(SortedSessions([&] { return m_cms->CancelledSessions(); }, granted.size()), granted);
    EXPECT_EQ(m_cms->Log().Count(CYQOP_cuGetUserGroups), 2u);

    // Data on the server changed for the user's first department.
    ASSERT_EQ(m_cms->PushFunMessage(23, 1), 1);
    EXPECT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_SERVER_DATA, 0)));

    // The server ended the session.
    ASSERT_EQ(m_cms->PushFunMessage(2, 0), 1);
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_SESSION_ENDED, 0)));
    int count = 0;
    EXPECT_EQ(P_Client_GetDeviceCount(&count), P_CLIENT_ERR_NOT_LOGGED_IN);
}

}  // namespace
}  // namespace sendral::test
