// Rows of the CMS module's request table, driven through the bus of a logged-in library against
// the simulated CMS: what each request puts on the wire and what its answer brings back.

#include <cstring>
#include <functional>
#include <memory>

#include "sdk/api/ApiFrame.h"
#include "sdk/core/bus/CmsCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/LoginCredentials.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/protocol/base/FieldText.h"
#include "sdk/protocol/messages/CYQCmsFenceMessages.h"
#include "sdk/protocol/messages/CYQCmsMediaMessages.h"
#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/sdk/core/CmsRowsFixture.h"
#include "tests/support/WaitUntil.h"

namespace sendral::test {
namespace {

TEST_F(CmsRowsTest, RequestsCarryTheirFieldsAndAnswersComeBack) {
    struct Case {
        const char* what;
        std::function<void(LogicMsgBody&)> fill;
        int32_t operation;
        std::function<void(const SimRecord&)> check;
        int32_t result;
        int32_t w0;
    };
    const Case cases[] = {
        {"close matrix: one flag byte per output bit",
         [](LogicMsgBody& b) {
             b.code = 1617;
             b.SetTextA("12");
             b.w[0] = 5;
         },
         CYQOP_cuCloseMatrix,
         [](const SimRecord& r) {
             auto* m = r.As<CYQCUMatrixCloseRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->matrixId, 12u);
             EXPECT_EQ(m->clientid, kUserId);
             const uint8_t expected[32] = {1, 0, 1};
             EXPECT_EQ(memcmp(m->output, expected, sizeof expected), 0);
         },
         kBusHttpStatus, 501},  // the simulated CMS does not serve it: status travels in w0
        {"alarm update: device@status@channel",
         [](LogicMsgBody& b) {
             b.code = 1621;
             b.SetTextB("a1-1@2@3");
             b.SetTextA("smoke ");
             b.w[0] = 4;
             b.w[1] = 7;
             b.w[4] = 1700000100;
         },
         CYQOP_cuAlarmUpdate,
         [](const SimRecord& r) {
             auto* m = r.As<CYQCUAlarmUpdateRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_STREQ(m->devid, "a1-1");
             EXPECT_EQ(m->status, 2);
             EXPECT_EQ(m->channelno, 3);
             EXPECT_EQ(m->type, 7);
             EXPECT_EQ(m->alarmLevel, 4u);
             EXPECT_EQ(m->alarmTime, 1700000100u);
             EXPECT_EQ(m->userId, kUserId);
             EXPECT_STREQ(m->username, "op");
             EXPECT_STREQ(m->message, "smoke op");
         },
         kBusHttpStatus, 501},
        {"server status",
         [](LogicMsgBody& b) {
             b.code = 1610;
             b.w[0] = 2;
             b.SetTextA("srv9");
         },
         CYQOP_cuGetDeviceStatus,
         [](const SimRecord& r) {
             auto* m = r.As<CYQCUGetDeviceStatusRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_STREQ(m->id, "srv9");
             EXPECT_EQ(m->type, 2u);
         },
         kBusOk, 1},
        {"presets of a channel",
         [](LogicMsgBody& b) {
             b.code = 1402;
             b.SetTextB("a1-2");
             b.w[1] = 3;
         },
         CYQOP_cuQueryPoint,
         [](const SimRecord& r) {
             auto* m = r.As<CYQCUQueryPointRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_STREQ(m->devid, "a1-2");
             EXPECT_STREQ(m->cameraid, "a1-2$3");
             EXPECT_EQ(m->channelno, 3);
         },
         kBusOk, 0},  // the channel has no presets: an empty list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogicMsgBody body;
        c.fill(body);
        const LogicMsgBody answer = Ask(body);
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.w[0], c.w0);
        SimRecord record;
        ASSERT_TRUE(m_cms->Log().WaitForOperation(c.operation, 1, kWaitMs));
        Last<CYQMessage>(c.operation, &record);
        c.check(record);
    }
    EXPECT_EQ(Store().GetDeviceStatus("srv9"), 2);  // a server's status is not a device's
}

TEST_F(CmsRowsTest, ConfigurationDocumentsAreReplacedOnlyByTheirOwnName) {
    m_cms->SetDataBlock("1-link.xml", "<Link new=\"1\"/>");
    m_cms->SetDataBlock("1-other.xml", "<Other/>");
    LogicMsgBody link;
    link.code = 1608;
    link.SetTextA("1-link.xml");
    EXPECT_EQ(Ask(link).result, kBusOk);
    EXPECT_EQ(Store().PeekDataBlob(5), "<Link new=\"1\"/>");
    LogicMsgBody other;
    other.code = 1608;
    other.SetTextA("1-other.xml");
    EXPECT_EQ(Ask(other).result, kBusOk);
    for (int type = 1; type <= 6; ++type) {
        EXPECT_NE(Store().PeekDataBlob(type), "<Other/>") << type;
    }
    // A block the CMS does not have: its status comes back.
    LogicMsgBody missing;
    missing.code = 1608;
    missing.SetTextA("1-none.xml");
    const LogicMsgBody answer = Ask(missing);
    EXPECT_EQ(answer.result, kBusHttpStatus);
    EXPECT_EQ(answer.w[0], 531);
}

TEST_F(CmsRowsTest, RecordAnswersAppendToTheirQuery) {
    RecordQueryRecord query;
    query.queryId = 77;
    fieldtext::CutToFit(query.channelId, "a1-2-2");
    query.source = 3;
    query.recordType = 1;
    query.start = 1700000000;
    query.end = 1700003600;
    ASSERT_EQ(Store().PutRecordQuery(77, query), 0);
    m_cms->ScriptAnswer(CYQOP_cuQueryRecord, RecordBody(2, 1700000000));
    m_cms->ScriptAnswer(CYQOP_cuQueryRecord, RecordBody(1, 1700000500) + "tail");

    LogicMsgBody ask;
    ask.code = 1613;
    ask.w[0] = 77;
    LogicMsgBody answer = Ask(ask);
    EXPECT_EQ(answer.result, kBusOk);
    EXPECT_EQ(answer.w[0], 200);
    RecordQueryResult result;
    ASSERT_EQ(Store().GetRecordQueryResult(77, &result), 0);
    EXPECT_EQ(result.total, 2);
    EXPECT_EQ(result.partCount, 2);
    answer = Ask(ask);
    ASSERT_EQ(Store().GetRecordQueryResult(77, &result), 0);
    EXPECT_EQ(result.total, 3);  // a remainder shorter than an entry is ignored
    EXPECT_EQ(result.partCount, 1);
    P_Client_RecordFileInfo file{};
    std::vector<std::string> names;
    while (Store().NextRecordFile(77, &file) == 1) {
        names.push_back(file.fileName);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"f1700000000.mp4", "f1700000060.mp4", "f1700000500.mp4"}));

    SimRecord record;
    const auto* sent = Last<CYQCUQueryRecordRequest>(CYQOP_cuQueryRecord, &record);
    ASSERT_NE(sent, nullptr);
    EXPECT_STREQ(sent->cameraid, "a1-2$1");
    EXPECT_EQ(sent->begintime, 1700000000u);
    EXPECT_EQ(sent->endtime, 1700003600u);
    EXPECT_EQ(sent->source, 3);
    EXPECT_EQ(sent->id, kUserId);

    // Unknown query or channel: answered at once with 1, nothing sent.
    const size_t before = m_cms->Log().Count(CYQOP_cuQueryRecord);
    ask.w[0] = 78;
    EXPECT_EQ(Ask(ask).result, kBusFailed);
    query.queryId = 79;
    fieldtext::CutToFit(query.channelId, "nope");
    Store().PutRecordQuery(79, query);
    ask.w[0] = 79;
    EXPECT_EQ(Ask(ask).result, kBusFailed);
    EXPECT_EQ(m_cms->Log().Count(CYQOP_cuQueryRecord), before);
}

// True when `needle` occurs anywhere in the bytes of `object`.
template <class T>
bool BytesHold(const T& object, const char* needle) {
    const std::string bytes(reinterpret_cast<const char*>(&object), sizeof object);
    return bytes.find(needle) != std::string::npos;
}

// The passwords travel in their block alone: the wire request carries them as before, and
// neither the answer (accepted or refused) nor anything the module keeps holds them once the
// answer came: the module let go of the request's block and kept none of its own.
struct PasswordChangeCase {
    const char* oldPassword;
    const char* newPassword;
    int32_t result;
    int32_t w0;                 // the refused status
    const char* passwordAfter;  // what the CMS holds afterwards
};

TEST_F(CmsRowsTest, PasswordChangeCarriesThePasswordsOnlyInItsBlock) {
    const PasswordChangeCase cases[] = {
        {"secret", "n3w-pass", kBusOk, 0, "n3w-pass"},
        {"wrong-old", "other-new", kBusHttpStatus, kSimWrongPassword, "n3w-pass"},
    };
    auto* cms = Core().Participant(kModuleCms);
    for (const PasswordChangeCase& c : cases) {
        SCOPED_TRACE(c.oldPassword);
        auto* block =
            new CLoginCredentialsBlock(passwordchange::Make(c.oldPassword, c.newPassword));
        block->AddRef();  // the test's, to watch the module let go of it
        LogicMsgBody change;
        change.code = kCmsChangePassword;
        change.message = block;
        block->AddRef();  // the receiver's
        const LogicMsgBody answer = Ask(change);
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.w[0], c.w0);
        EXPECT_EQ(m_cms->Password("op"), c.passwordAfter);
        SimRecord record;
        const auto* wire = Last<CYQCUChangePasswordRequest>(CYQOP_cuChangePassword, &record);
        ASSERT_NE(wire, nullptr);
        EXPECT_STREQ(wire->oldpassword, c.oldPassword);
        EXPECT_STREQ(wire->newpassword, c.newPassword);

        for (const char* secret : {c.oldPassword, c.newPassword}) {
            EXPECT_FALSE(BytesHold(answer, secret));
            EXPECT_FALSE(BytesHold(change, secret));
        }
        EXPECT_TRUE(sendral::test::WaitUntil(
            [&] { return block->GetRefCount() == 1 && cms->ContextCount() == 0; }));
        EXPECT_EQ(block->Release(), 0);
    }
}

// A change that carries its passwords anywhere but in their block (none, or in the texts) is
// refused before anything goes to the server: the password stays as it was.
TEST_F(CmsRowsTest, PasswordChangeWithoutItsBlockIsRefusedUnsent) {
    const size_t before = m_cms->Log().Count(CYQOP_cuChangePassword);
    LogicMsgBody change;
    change.code = kCmsChangePassword;
    change.SetTextA("secret");
    change.SetTextB("n3w-pass");
    EXPECT_EQ(Ask(change).result, kBusFailed);
    EXPECT_EQ(m_cms->Log().Count(CYQOP_cuChangePassword), before);
    EXPECT_EQ(m_cms->Password("op"), "secret");
}

TEST_F(CmsRowsTest, UserDataUploadGoesBackWhole) {
    // The user data held by the library goes back to the CMS whole, '&' and all.
    const std::string data = "<user a=\"1&amp;2\">" + std::string(9000, 'x') + "</user>";
    Store().SetDataBlob(1, data.data(), static_cast<int>(data.size()));
    LogicMsgBody upload;
    upload.code = 1607;
    EXPECT_EQ(Ask(upload).result, kBusOk);
    EXPECT_TRUE(m_cms->UserData() == data) << m_cms->UserData().size();
}

TEST_F(CmsRowsTest, UserDataOverTheUploadLimitIsRefusedNotSentEmpty) {
    const std::string held = "<user/>";
    const size_t uploads = m_cms->Log().Count(CYQOP_cuUploadMonitorPlay);
    const std::string big(1048577, 'x');
    EXPECT_EQ(P_Client_SaveDataInfo(1, big.data(), static_cast<int>(big.size())),
              P_CLIENT_ERR_BAD_ARGUMENT);
    EXPECT_EQ(Store().PeekDataBlob(1), held);  // nothing kept of the refused text
    // A held copy that long (however it came) is not sent either.
    Store().SetDataBlob(1, big.data(), static_cast<int>(big.size()));
    LogicMsgBody upload;
    upload.code = 1607;
    EXPECT_EQ(Ask(upload).result, kBusFailed);
    EXPECT_EQ(m_cms->Log().Count(CYQOP_cuUploadMonitorPlay), uploads);
    EXPECT_EQ(m_cms->UserData(), held);
}

// A read after the login gets what the server holds now, not the copy the login took: another
// desk's save, a document the server no longer holds, and a read the server leaves unanswered.
TEST_F(CmsRowsTest, ReloadReadsWhatTheServerHoldsNow) {
    const std::string link = "<Link other=\"desk\"/>";
    const std::string user = "<user desk=\"2\"/>";
    m_cms->SetDataBlock("1-link.xml", link);
    m_cms->SetUserData(user);
    EXPECT_EQ(Store().PeekDataBlob(5), "<Link b=\"2\"/>");
    EXPECT_EQ(P_Client_ReloadDataInfo(5, kWaitMs), static_cast<int>(link.size()));
    EXPECT_EQ(Store().PeekDataBlob(5), link);
    EXPECT_EQ(P_Client_ReloadDataInfo(1, kWaitMs), static_cast<int>(user.size()));
    EXPECT_EQ(Store().PeekDataBlob(1), user);

    m_cms->SetUserData("");  // the server holds none (531)
    EXPECT_EQ(P_Client_ReloadDataInfo(1, kWaitMs), 0);
    EXPECT_EQ(P_Client_GetDataInfo(1, nullptr, 0), 0);
    m_cms->SetDataBlock("1-link.xml", "");  // an answer without a text
    EXPECT_EQ(P_Client_ReloadDataInfo(5, kWaitMs), 0);
    EXPECT_EQ(P_Client_GetDataInfo(5, nullptr, 0), 0);

    // A save read back gives its bytes as sent but for the white space around them (the
    // answer's value is trimmed): the client compares documents without it.
    const std::string saved = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Link c=\"3\" />";
    const std::string sent = saved + "\n";
    EXPECT_EQ(P_Client_SaveDataInfo(5, sent.data(), static_cast<int>(sent.size())), 1);
    EXPECT_EQ(m_cms->DataBlock("1-link.xml"), sent);
    EXPECT_EQ(P_Client_ReloadDataInfo(5, kWaitMs), static_cast<int>(saved.size()));
    EXPECT_EQ(Store().PeekDataBlob(5), saved);

    EXPECT_EQ(P_Client_ReloadDataInfo(2, kWaitMs), P_CLIENT_ERR_BAD_ARGUMENT);
    EXPECT_EQ(P_Client_ReloadDataInfo(7, kWaitMs), P_CLIENT_ERR_BAD_ARGUMENT);

    m_cms->DelayAnswers(CYQOP_cuLoadData, CSimServer::kHoldForever);
    EXPECT_EQ(P_Client_ReloadDataInfo(3, 100), P_CLIENT_ERR_QUERY_TIMEOUT);
    m_cms->ReleaseAnswers(CYQOP_cuLoadData);
    EXPECT_EQ(Store().PeekDataBlob(3), "<Global a=\"1\"/>");
}

}  // namespace
}  // namespace sendral::test
