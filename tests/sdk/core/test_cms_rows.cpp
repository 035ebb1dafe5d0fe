// Rows of the CMS module's request table, driven through the bus of a logged-in library against
// the simulated CMS: what each request puts on the wire and what its answer brings back.

#include <cstring>
#include <functional>
#include <memory>

#include "common/xml/CruiseConfig.h"
#include "sdk/core/ApiFrame.h"
#include "sdk/core/DataStore.h"
#include "sdk/core/FieldText.h"
#include "sdk/core/LogicMdl.h"
#include "sdk/core/SDKContext.h"
#include "sdk/protocol/CYQCmsFenceMessages.h"
#include "sdk/protocol/CYQCmsMediaMessages.h"
#include "sdk/protocol/CYQCmsSessionMessages.h"
#include "sdk/protocol/CYQOperationList.h"
#include "tests/sdk/core/SessionTestKit.h"

namespace sessiontest {
namespace {

class CmsRowsTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_EQ(Login(), 0);
    }
    CLogicMdl& Core() { return *CSDKContext::Instance().GetLogicMdl(); }
    CDataStore& Store() { return Core().Store(); }

    // Posts the request to the CMS module, as an exported function or a processor does, and
    // waits for its answer.
    LogicMsgBody Ask(LogicMsgBody body) {
        CApiCall call(&body, kWaitMs);
        call.PostTo(&Core(), kModuleCms, 0);
        LogicMsgBody answer;
        EXPECT_TRUE(call.Wait(&answer)) << "code " << body.code;
        auto* object = dynamic_cast<CYQMessage*>(answer.message);
        m_answerObject = object ? object->operation : 0;
        if (answer.message) {
            answer.message->Release();
            answer.message = nullptr;
        }
        return answer;
    }
    // The latest request of the operation the CMS decoded.
    template <class T>
    const T* Last(int32_t operation, SimRecord* keep) {
        auto records = m_cms->Log().OfOperation(operation);
        if (records.empty()) {
            return nullptr;
        }
        *keep = records.back();
        return keep->As<T>();
    }
    int32_t m_answerObject = 0;  // operation of the answer object the last Ask got (0: none)
};

std::string RecordBody(int entries, uint32_t firstStart) {
    std::string body;
    for (int i = 0; i < entries; ++i) {
        RecordFileEntry entry{};
        entry.source = 3;
        entry.start = firstStart + static_cast<uint32_t>(i) * 60;
        entry.end = entry.start + 60;
        snprintf(entry.fileName, sizeof entry.fileName, "f%u.mp4", entry.start);
        body.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    }
    return body;
}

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
         kBusHttpStatus, 501},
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
    CopyField(query.channelId, "a1-2-2");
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
    CopyField(query.channelId, "nope");
    Store().PutRecordQuery(79, query);
    ask.w[0] = 79;
    EXPECT_EQ(Ask(ask).result, kBusFailed);
    EXPECT_EQ(m_cms->Log().Count(CYQOP_cuQueryRecord), before);
}

TEST_F(CmsRowsTest, PasswordChangeAndUserDataUpload) {
    LogicMsgBody change;
    change.code = 1615;
    change.SetTextA("secret");
    change.SetTextB("n3w");
    EXPECT_EQ(Ask(change).result, kBusOk);
    EXPECT_EQ(m_cms->Password("op"), "n3w");
    change.SetTextA("wrong");
    const LogicMsgBody refused = Ask(change);
    EXPECT_EQ(refused.result, kBusHttpStatus);
    EXPECT_EQ(refused.w[0], kSimWrongPassword);

    // The user data held by the library goes back to the CMS whole, '&' and all.
    const std::string data = "<user a=\"1&amp;2\">" + std::string(9000, 'x') + "</user>";
    Store().SetDataBlob(1, data.data(), static_cast<int>(data.size()));
    LogicMsgBody upload;
    upload.code = 1607;
    EXPECT_EQ(Ask(upload).result, kBusOk);
    EXPECT_TRUE(m_cms->UserData() == data) << m_cms->UserData().size();
}

// ---- the rest of the table, one case per row and per refusal ----

// The fence-info record of 1635 and 1636: id, type, name[128], device count, devices[200][32].
constexpr size_t kFenceInfoSize = 6540;
constexpr size_t kFenceCountAt = 136;
constexpr size_t kFenceDevicesAt = 140;

class CmsRowTableTest : public CmsRowsTest {
protected:
    void SetUp() override {
        CmsRowsTest::SetUp();
        CDataStore& store = Store();
        auto cruises = std::make_unique<XMLCruiseConfigParser>();
        cruises->AddCruise(1, "tour");
        ASSERT_EQ(store.SetCruiseList("a1-2-3", std::move(cruises)), 0);

        FilePlaybackRecord file;
        CopyField(file.channelId, "a1-2-2");
        RecordFileEntry entry{};
        entry.source = 3;
        entry.pass2 = 11;
        CopyField(entry.passText1, "disk1");
        entry.pass3 = 12;
        CopyField(entry.fileName, "f1.mp4");
        file.files.push_back(entry);
        file.download = 1;
        ASSERT_EQ(store.PutFilePlayback(5, file), 0);
        file.currentFile = 1;  // beyond its one file
        ASSERT_EQ(store.PutFilePlayback(7, file), 0);

        TimePlaybackRecord range;
        CopyField(range.channelId, "a1-1-1");
        range.start = 1700000000;
        range.end = 1700000600;
        ASSERT_EQ(store.PutTimePlayback(6, range), 0);
        CopyField(range.channelId, "nope");
        ASSERT_EQ(store.PutTimePlayback(8, range), 0);

        AlarmQueryRecord alarms;
        CopyField(alarms.deviceId, "a1-1");
        alarms.channel = 2;
        alarms.start = 1700000000;
        alarms.end = 1700086400;
        alarms.alarmType = 4;
        ASSERT_EQ(store.PutAlarmQuery(31, alarms), 0);
        RecordByAlarmRequest byAlarm;
        byAlarm.alarmTime = 1700000300;
        byAlarm.planId = 9;
        ASSERT_EQ(store.PutRecordByAlarmQuery(32, byAlarm), 0);

        m_fenceInfo.assign(kFenceInfoSize, '\0');
        const uint32_t devices = 2;
        memcpy(&m_fenceInfo[kFenceCountAt], &devices, sizeof devices);
        CopyField(*reinterpret_cast<char(*)[32]>(&m_fenceInfo[kFenceDevicesAt]), "a1-1");
        CopyField(*reinterpret_cast<char(*)[32]>(&m_fenceInfo[kFenceDevicesAt + 32]), "b1-1");
    }
    std::string m_fencePoints = "1,2;3,4";
    std::vector<char> m_fenceInfo;
};

TEST_F(CmsRowTableTest, EveryRowSendsItsOperationAndAnswersItsRequest) {
    using Fill = std::function<void(LogicMsgBody&)>;
    using Check = std::function<void(const SimRecord&)>;
    using After = std::function<void(const LogicMsgBody&)>;
    struct Case {
        const char* what;
        Fill fill;
        int32_t operation;  // 0: answered at once, nothing sent
        // A scripted answer: its status (0: the simulated CMS's own answer) and its body, which
        // only answers of raw bodies carry (the others go out with their fields as encoded).
        int status;
        std::string body;
        Check check;
        int32_t result;
        int32_t w0;   // 0: not checked (an answer keeps the request's words unless a row sets them)
        bool object;  // the answer carries the CMS's answer object
        After after;
    };
    auto code = [](int32_t c, Fill more = nullptr) -> Fill {
        return [c, more](LogicMsgBody& b) {
            b.code = c;
            if (more) {
                more(b);
            }
        };
    };
    const Case cases[] = {
        {"cruises of a channel", code(1403, [](LogicMsgBody& b) {
             b.SetTextB("a1-2");
             b.w[1] = 2;
         }),
         CYQOP_cuLoadCruise, 200, "xml=<CruiseConfig />",
         [](const SimRecord& r) {
             auto* m = r.As<CYQCULoadCruiseRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->clientid, kUserId);
             EXPECT_STREQ(m->devid, "a1-2");
             EXPECT_STREQ(m->cameraid, "a1-2$2");
             EXPECT_EQ(m->channelno, 2);
         },
         kBusOk, 0, true, nullptr},
        {"save the cruises of a channel", code(1405, [](LogicMsgBody& b) {
             b.SetTextA("a1-2-3");
             b.SetTextB("a1-2");
             b.w[1] = 3;
         }),
         CYQOP_cuSaveCruise, 200, "",
         [](const SimRecord& r) {
             auto* m = r.As<CYQCUSaveCruiseRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_STREQ(m->cameraid, "a1-2$3");
             EXPECT_NE(std::string(m->xml).find("CruiseConfig"), std::string::npos) << m->xml;
             EXPECT_NE(std::string(m->xml).find("name=\"tour\""), std::string::npos) << m->xml;
         },
         kBusOk, 0, true, nullptr},
        {"save the cruises of a channel that has none",
         code(1405, [](LogicMsgBody& b) { b.SetTextA("a1-1-1"); }), 0, 0, "", nullptr, kBusFailed,
         0, false, nullptr},
        {"the plain file", code(1602), CYQOP_cuGetFile, 0, "",
         [](const SimRecord& r) {
             auto* m = r.As<CYQCUGetFileRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->type, 0u);
             EXPECT_EQ(m->id, kUserId);
             EXPECT_STREQ(m->filename, "");
         },
         kBusOk, 0, false, nullptr},
        {"save a data block", code(1609, [](LogicMsgBody& b) {
             b.w[0] = 3;
             b.SetTextA("1-global.xml");
         }),
         CYQOP_cuSaveData, 0, "", nullptr, kBusOk, 0, false,
         [this](const LogicMsgBody&) {
             EXPECT_EQ(m_cms->DataBlock("1-global.xml"), Store().PeekDataBlob(3));
         }},
        {"save a data block the library does not hold",
         code(1609, [](LogicMsgBody& b) { b.w[0] = 4; }), 0, 0, "", nullptr, kBusFailed, 0, false,
         nullptr},
        {"playback of a file", code(1614, [](LogicMsgBody& b) { b.w[0] = 5; }),
         CYQOP_cuStartPlayBack, 200, "",
         [](const SimRecord& r) {
             auto* m = r.As<CYQCUStartPlayBackRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->id, kUserId);
             EXPECT_STREQ(m->cameraid, "a1-2$1");
             EXPECT_STREQ(m->filename, "f1.mp4");
             EXPECT_EQ(m->source, 3);
             EXPECT_EQ(m->ssId, 11u);
             EXPECT_STREQ(m->diskid, "disk1");
             EXPECT_EQ(m->handle, 12u);
             EXPECT_EQ(m->isDownload, 1);
         },
         kBusOk, 0, true, nullptr},
        {"playback of a time range", code(1614, [](LogicMsgBody& b) {
             b.w[0] = 6;
             b.w[1] = 1;
         }),
         CYQOP_cuStartTimePlayback, 200, "",
         [](const SimRecord& r) {
             auto* m = r.As<CYQCUTimePlayRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_STREQ(m->cameraid, "a1-1$0");
             EXPECT_EQ(m->source, 2);
             EXPECT_EQ(m->begintime, 1700000000u);
             EXPECT_EQ(m->endtime, 1700000600u);
             EXPECT_EQ(m->isDownload, 0);
         },
         kBusOk, 0, true, nullptr},
        {"playback of a file beyond its list", code(1614, [](LogicMsgBody& b) {
             b.w[0] = 7;
             b.w[1] = 2;
         }),
         0, 0, "", nullptr, kBusFailed, 0, false, nullptr},
        {"playback of an unknown channel", code(1614, [](LogicMsgBody& b) {
             b.w[0] = 8;
             b.w[1] = 3;
         }),
         0, 0, "", nullptr, 8, 0, false, nullptr},
        {"playback of an unknown play", code(1614, [](LogicMsgBody& b) { b.w[0] = 99; }), 0, 0,
         "", nullptr, kBusFailed, 0, false, nullptr},
        {"a decoder shows a channel", code(1616, [](LogicMsgBody& b) {
             b.SetTextA("dec1-1");
             b.w[0] = 2;
             b.SetTextB("a1-1-2");
         }),
         CYQOP_cuControlDecoder, 200, "",
         [](const SimRecord& r) {
             auto* m = r.As<CYQCUDecodeRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_STREQ(m->decodeId, "dec1-1");
             EXPECT_EQ(m->window, 2u);
             EXPECT_EQ(m->type, 1u);
             EXPECT_EQ(m->streamtype, 1u);
             EXPECT_STREQ(m->cameraid, "a1-1$1");
         },
         kBusOk, 0, true, nullptr},
        {"a decoder shows a camera by its id", code(1616, [](LogicMsgBody& b) {
             b.SetTextB("cam9");
             b.w[1] = 1;
         }),
         CYQOP_cuControlDecoder, 200, "",
         [](const SimRecord& r) { EXPECT_STREQ(r.As<CYQCUDecodeRequest>()->cameraid, "cam9$0"); },
         kBusOk, 0, true, nullptr},
        {"a decoder shows an unknown channel",
         code(1616, [](LogicMsgBody& b) { b.SetTextB("nope"); }), 0, 0, "", nullptr, kBusFailed, 0,
         false, nullptr},
        {"talk", code(1618, [](LogicMsgBody& b) {
             b.SetTextA("a1-1$0");
             b.w[0] = 3;
         }),
         CYQOP_cuStartTalk, 200, "",
         [](const SimRecord& r) {
             auto* m = r.As<CYQCUStartTalkRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_STREQ(m->cameraid, "a1-1$0");
             EXPECT_EQ(m->autiotype, 3u);
         },
         kBusOk, 0, true, nullptr},
        {"the map document of the first department", code(1619), CYQOP_cuGetFile, 200, "<Map />",
         [](const SimRecord& r) {
             auto* m = r.As<CYQCUGetFileRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->type, 3u);
             EXPECT_STREQ(m->filename, "1");
         },
         kBusOk, 0, false,
         [this](const LogicMsgBody&) { EXPECT_EQ(Store().PeekDataBlob(2), "<Map />"); }},
        {"a named file the CMS lacks: its status",
         code(1620, [](LogicMsgBody& b) { b.SetTextA("logo.png"); }), CYQOP_cuGetFile, 0, "",
         [](const SimRecord& r) {
             auto* m = r.As<CYQCUGetFileRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->type, 5u);
             EXPECT_STREQ(m->filename, "logo.png");
         },
         kBusHttpStatus, kSimNoSuchFile, false, nullptr},
        {"a named file without a name", code(1620), 0, 0, "", nullptr, kBusFailed, 0, false,
         nullptr},
        {"alarm search", code(1628, [](LogicMsgBody& b) { b.w[0] = 31; }), CYQOP_cuQueryAlarm,
         200, std::string(130, 'a'),
         [](const SimRecord& r) {
             auto* m = r.As<CYQCUQueryAlarmRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->userId, kUserId);
             EXPECT_STREQ(m->devid, "a1-1");
             EXPECT_EQ(m->channelno, 2u);
             EXPECT_EQ(m->startTime, 1700000000u);
             EXPECT_EQ(m->endtime, 1700086400u);
             EXPECT_EQ(m->type, 4);
             EXPECT_EQ(m->alarmLevel, 0u);
         },
         kBusOk, 200, false,
         [this](const LogicMsgBody&) {
             std::vector<uint8_t> records;
             ASSERT_EQ(Store().GetAlarmQueryResult(31, &records), 0);
             EXPECT_EQ(records.size(), 128u);  // two whole 64-byte records
         }},
        {"alarm search not kept", code(1628, [](LogicMsgBody& b) { b.w[0] = 99; }), 0, 0, "",
         nullptr, kBusFailed, 0, false, nullptr},
        {"records of an alarm", code(1629, [](LogicMsgBody& b) { b.w[0] = 32; }),
         CYQOP_cuRecQueryByAlarm, 200, RecordBody(2, 1700000200),
         [](const SimRecord& r) {
             auto* m = r.As<CYQCUQueryRecordByAlarmRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->id, kUserId);
             EXPECT_EQ(m->alarmTime, 1700000300u);
             EXPECT_EQ(m->planId, 9u);
         },
         kBusOk, 200, false,
         [this](const LogicMsgBody&) {
             RecordQueryResult result;
             ASSERT_EQ(Store().GetRecordQueryResult(32, &result), 0);
             EXPECT_EQ(result.total, 2);
             P_Client_RecordFileInfo file{};
             ASSERT_EQ(Store().NextRecordFile(32, &file), 1);
             ASSERT_EQ(Store().NextRecordFile(32, &file), 1);
             EXPECT_STREQ(file.fileName, "f1700000260.mp4");
         }},
        {"records of an alarm not kept", code(1629, [](LogicMsgBody& b) { b.w[0] = 99; }), 0, 0,
         "", nullptr, kBusFailed, 0, false, nullptr},
        {"centre recording starts", code(1630, [](LogicMsgBody& b) {
             b.SetTextA("a1-1");
             b.w[0] = 2;
             b.w[1] = 1;
         }),
         CYQOP_cuStartCenterRec, 200, "",
         [](const SimRecord& r) {
             auto* m = r.As<CYQCUStartRecordRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_STREQ(m->devid, "a1-1");
             EXPECT_EQ(m->channelno, 2u);
             EXPECT_EQ(m->rectype, 1u);
         },
         kBusOk, 0, true, nullptr},
        {"centre recording stops", code(1631, [](LogicMsgBody& b) {
             b.SetTextA("a1-1");
             b.w[0] = 2;
         }),
         CYQOP_cuStopCenterRec, 200, "",
         [](const SimRecord& r) {
             auto* m = r.As<CYQCUStopRecordRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->channelno, 2u);
         },
         kBusOk, 0, true, nullptr},
        {"all fences", code(1632), CYQOP_cuGetAllFences, 200, "", nullptr, kBusOk, 200, false,
         [this](const LogicMsgBody& answer) {
             ConfigAnswer kept;
             ASSERT_EQ(Store().TakeConfigAnswer(answer.seq, &kept), 0);
             EXPECT_EQ(kept.bytes.size(), 2048u);
         }},
        {"one fence", code(1633, [](LogicMsgBody& b) { b.w[0] = 5; }), CYQOP_cuGetFence, 200,
         "fenceid=5&fencetype=2&count=7&data=1,2;3,4",
         [](const SimRecord& r) { EXPECT_EQ(r.As<CYQCUGetFenceRequest>()->fenceid, 5u); }, kBusOk,
         200, false,
         [this](const LogicMsgBody& answer) {
             ConfigAnswer kept;
             ASSERT_EQ(Store().TakeConfigAnswer(answer.seq, &kept), 0);
             EXPECT_EQ(kept.words[1], 5);
             EXPECT_EQ(kept.words[2], 2);
             EXPECT_EQ(std::string(kept.bytes.begin(), kept.bytes.end()), "1,2;3,4");
         }},
        {"one fence whose body does not parse", code(1633, [](LogicMsgBody& b) { b.w[0] = 5; }),
         CYQOP_cuGetFence, 200, "junk", nullptr, kBusHttpStatus, 0, false, nullptr},
        {"modify a fence", code(1634, [this](LogicMsgBody& b) {
             b.w[0] = 1;
             b.w[1] = 3;
             b.w[6] = 2;
             b.SetTextA("yard");
             b.data = m_fencePoints.data();
             b.w[4] = static_cast<int32_t>(m_fencePoints.size());
         }),
         CYQOP_cuModifyFence, 200, "",
         [](const SimRecord& r) {
             // The whole body buffer travels: the pairs, then zero bytes up to data + 1024.
             EXPECT_STREQ(r.body.c_str(),
                          "operatetype=1&fencetype=2&fenceid=3&fencename=yard&count=7&data=1,2;3,4");
             EXPECT_EQ(r.body.size(), 7u + 1024u);
         },
         kBusOk, 200, false,
         [this](const LogicMsgBody& answer) {
             ConfigAnswer kept;
             EXPECT_EQ(Store().TakeConfigAnswer(answer.seq, &kept), 0);
         }},
        {"fence details", code(1635, [](LogicMsgBody& b) { b.w[0] = 4; }), CYQOP_cuGetFenceInfo,
         200, "", [](const SimRecord& r) { EXPECT_EQ(r.As<CYQCUGetFenceInfoRequest>()->id, 4u); },
         kBusOk, 200, false,
         [this](const LogicMsgBody& answer) {
             ConfigAnswer kept;
             ASSERT_EQ(Store().TakeConfigAnswer(answer.seq, &kept), 0);
             EXPECT_EQ(kept.bytes.size(), kFenceInfoSize);
         }},
        {"set the devices of a fence", code(1636, [this](LogicMsgBody& b) {
             b.w[0] = 4;
             b.data = m_fenceInfo.data();
         }),
         CYQOP_cuSetFenceInfo, 200, "",
         [](const SimRecord& r) {
             auto* m = r.As<CYQCUSetFenceInfoRequest>();
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->fenceid, 4u);
             EXPECT_EQ(m->devicecount, 2u);
             EXPECT_STREQ(m->devicelist[0], "a1-1");
             EXPECT_STREQ(m->devicelist[1], "b1-1");
         },
         kBusOk, 200, false, nullptr},
        {"a code of no row", code(1699), 0, 0, "", nullptr, kBusNotHandled, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.status) {
            m_cms->ScriptAnswer(c.operation, c.body, c.status);
        }
        const std::vector<SimRecord> earlier =
            m_cms->Log().Matching([](const SimRecord&) { return true; });
        const int64_t before = earlier.empty() ? 0 : earlier.back().index + 1;
        LogicMsgBody body;
        c.fill(body);
        const LogicMsgBody answer = Ask(body);
        EXPECT_EQ(answer.result, c.result);
        if (c.w0 != 0) {
            EXPECT_EQ(answer.w[0], c.w0);
        }
        EXPECT_EQ(m_answerObject, c.object ? c.operation : 0);
        const std::vector<SimRecord> sent = m_cms->Log().Matching([&](const SimRecord& r) {
            return r.index >= before && r.operation != CYQOP_cuHeartbeat &&
                   r.operation != CYQOP_cuDeviceGrant && r.operation != CYQOP_cuGetDeviceStatus &&
                   r.operation != CYQOP_cuQueryFile;
        });
        if (c.operation == 0) {
            EXPECT_TRUE(sent.empty()) << sent.front().operation;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].operation, c.operation);
        if (c.check) {
            c.check(sent[0]);
        }
        if (c.after) {
            c.after(answer);
        }
    }
}

}  // namespace
}  // namespace sessiontest
