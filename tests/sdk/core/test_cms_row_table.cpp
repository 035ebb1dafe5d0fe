// The whole CMS request table, one case per row and per refusal, driven through the bus of a
// logged-in library against the simulated CMS.

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/xml/CruiseConfig.h"
#include "sdk/core/bus/BusPayload.h"
#include "sdk/protocol/base/FieldText.h"
#include "sdk/protocol/messages/CYQCmsFenceMessages.h"
#include "sdk/protocol/messages/CYQCmsMediaMessages.h"
#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/sdk/core/CmsRowsFixture.h"

namespace sendral::test {
namespace {

// The fence-info record of 1635 and 1636: id, type, name[128], device count, devices[200][32].
constexpr size_t kFenceInfoSize = 6540;
// The offsets follow from the layout: 4 bytes of id, 4 of type and 128 of name give 136, the
// 4-byte count ends at 140, and 200 names of 32 bytes end at 6540.
constexpr size_t kFenceCountAt = 136;
constexpr size_t kFenceDevicesAt = 140;

// Fills the store with the records that the table's requests name by key. File plays use 5 and 7,
// time plays 6 and 8, and the alarm searches 31 and 32. Key 99 stays unused for the refusals, so a
// new record must not take it.
class CmsRowTableTest : public CmsRowsTest {
protected:
    void SetUp() override {
        // The login has to come first, because the records below go into the store of the
        // logged-in library.
        CmsRowsTest::SetUp();
        CDataStore& store = Store();
        auto cruises = std::make_unique<XMLCruiseConfigParser>();
        cruises->AddCruise(1, "tour");
        // The list is kept under the channel id and the store takes ownership. Channel a1-1-1 gets
        // no list, which the refused save relies on.
        ASSERT_EQ(store.SetCruiseList("a1-2-3", std::move(cruises)), 0);

        FilePlaybackRecord file;
        // The last part of a channel id counts from 1 and the camera id sent to the CMS counts
        // from 0, so a1-2-2 must arrive as a1-2$1.
        fieldtext::CutToFit(file.channelId, "a1-2-2");
        RecordFileEntry entry{};
        entry.source = 3;
        // These values only pass through the library: pass2 must arrive as ssId 11, passText1 as
        // diskid and pass3 as handle 12. Distinct values reveal a mix-up of the fields.
        entry.pass2 = 11;
        fieldtext::CutToFit(entry.passText1, "disk1");
        entry.pass3 = 12;
        fieldtext::CutToFit(entry.fileName, "f1.mp4");
        file.files.push_back(entry);
        file.download = 1;
        store.FilePlays().Put(5, file);
        // With a single entry only index 0 is valid. Play 5 was stored before this change and
        // still plays its file, while play 7 must be refused.
        file.currentFile = 1;  // beyond its one file
        store.FilePlays().Put(7, file);

        TimePlaybackRecord range;
        fieldtext::CutToFit(range.channelId, "a1-1-1");
        range.start = 1700000000;
        range.end = 1700000600;
        store.TimePlays().Put(6, range);
        // Play 8 exists but its channel does not, so the request gets past the lookup of the play
        // and fails on the channel, with result 8 instead of kBusFailed.
        fieldtext::CutToFit(range.channelId, "nope");
        store.TimePlays().Put(8, range);

        AlarmQueryRecord alarms;
        fieldtext::CutToFit(alarms.deviceId, "a1-1");
        alarms.channel = 2;
        alarms.start = 1700000000;
        // One day after the start: 1700086400 - 1700000000 is 86400 seconds.
        alarms.end = 1700086400;
        alarms.alarmType = 4;
        ASSERT_EQ(store.PutAlarmQuery(31, alarms), 0);
        RecordByAlarmRequest byAlarm;
        byAlarm.alarmTime = 1700000300;
        byAlarm.planId = 9;
        ASSERT_EQ(store.PutRecordByAlarmQuery(32, byAlarm), 0);

        // Starting from zero bytes leaves the id, the type and the name empty and ends each device
        // name with a zero.
        m_fenceInfo.assign(kFenceInfoSize, '\0');
        const uint32_t devices = 2;
        memcpy(&m_fenceInfo[kFenceCountAt], &devices, sizeof devices);
        // The cast gives CutToFit an array of 32 characters, so the text is held to its own slot.
        // The second name goes to 140 + 32 = 172.
        fieldtext::CutToFit(*reinterpret_cast<char(*)[32]>(&m_fenceInfo[kFenceDevicesAt]), "a1-1");
        fieldtext::CutToFit(*reinterpret_cast<char(*)[32]>(&m_fenceInfo[kFenceDevicesAt + 32]),
                            "b1-1");
    }
    // Seven characters, which is where the count=7 in the fence rows comes from.
    std::string m_fencePoints = "1,2;3,4";
    std::vector<char> m_fenceInfo;
};

// Runs the rows one after another on a single login. Each row scripts the CMS if needed, posts its
// request, and then compares the answer, the one operation the CMS received and what the store
// kept.
TEST_F(CmsRowTableTest, EveryRowSendsItsOperationAndAnswersItsRequest) {
    using Fill = std::function<void(LogicMsgBody&)>;
    using Check = std::function<void(const SimRecord&)>;
    using After = std::function<void(const LogicMsgBody&)>;
    // A row is read from left to right in the order of the test: the request, the operation
    // expected at the CMS, the scripted answer, the check of the decoded request, and the expected
    // answer.
    struct Case {
        const char* what;
        Fill fill;
        int32_t operation;  // 0: answered at once, nothing sent
        // A scripted answer: its status (0: the simulated CMS's own answer) and its body, which
        // only answers of raw bodies carry (the others go out with their fields as encoded).
        int status;
        std::string body;
        // May be null, in which case only the operation number of the request is compared.
        Check check;
        // A transport that worked is not enough for kBusOk: the fence answer "junk" arrives with
        // status 200 and still has to end as kBusHttpStatus.
        int32_t result;
        int32_t w0;   // 0: not checked (an answer keeps the request's words unless a row sets them)
        bool object;  // the answer carries the CMS's answer object
        // Runs last, and only for rows that reach the CMS; it looks at what the answer left in the
        // store.
        After after;
    };
    auto code = [](int32_t c, Fill more = nullptr) -> Fill {
        // Both values are captured by copy because the function is called later, from the loop,
        // when the arguments of this call are gone.
        return [c, more](LogicMsgBody& b) {
            b.code = c;
            if (more) {
                more(b);
            }
        };
    };
    // A request the library answers at once with `result`, sending nothing to the CMS.
    auto unsent = [](const char* what, Fill fill, int32_t result = kBusFailed) {
        // Operation 0 makes the loop demand an empty log, and status 0 keeps it from scripting an
        // answer that nobody would collect and a later row might get.
        return Case{what, std::move(fill), 0, 0, "", nullptr, result, 0, false, nullptr};
    };
    const Case cases[] = {
        {"cruises of a channel", code(1403, [](LogicMsgBody& b) {
             b.SetTextB("a1-2");
             // The channel number in the request is used as it stands, so 2 gives a1-2$2, without
             // the step down by one that channel ids go through.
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
        unsent("save the cruises of a channel that has none",
               code(1405, [](LogicMsgBody& b) { b.SetTextA("a1-1-1"); })),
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
             // Status 0 lets the simulated CMS really store the block, so its copy can be compared
             // with the library's own blob 3.
             EXPECT_EQ(m_cms->DataBlock("1-global.xml"), Store().PeekDataBlob(3));
         }},
        unsent("save a data block the library does not hold",
               code(1609, [](LogicMsgBody& b) { b.w[0] = 4; })),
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
             // Word 1 picks the kind of play: the rows use 1 and 3 with time plays, and 2 or no
             // value with file plays. The key in word 0 is looked up among plays of that kind.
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
        unsent("playback of a file beyond its list", code(1614, [](LogicMsgBody& b) {
             b.w[0] = 7;
             b.w[1] = 2;
         })),
        unsent("playback of an unknown channel", code(1614, [](LogicMsgBody& b) {
             b.w[0] = 8;
             b.w[1] = 3;
         }), 8),
        unsent("playback of an unknown play", code(1614, [](LogicMsgBody& b) { b.w[0] = 99; })),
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
             // With word 1 set, the text is taken as a camera id and becomes cam9$0, though no
             // such channel exists. The row after it leaves the word unset, and its unknown name
             // is refused.
             b.w[1] = 1;
         }),
         CYQOP_cuControlDecoder, 200, "",
         [](const SimRecord& r) { EXPECT_STREQ(r.As<CYQCUDecodeRequest>()->cameraid, "cam9$0"); },
         kBusOk, 0, true, nullptr},
        unsent("a decoder shows an unknown channel",
               code(1616, [](LogicMsgBody& b) { b.SetTextB("nope"); })),
        {"talk", code(1618, [](LogicMsgBody& b) {
             // This text already has the form of a camera id and must reach the CMS unchanged.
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
        unsent("a named file without a name", code(1620)),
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
             // The scripted body has 130 bytes, which is 2 * 64 + 2, and the incomplete record at
             // the end is dropped.
             EXPECT_EQ(records.size(), 128u);  // two whole 64-byte records
         }},
        unsent("alarm search not kept", code(1628, [](LogicMsgBody& b) { b.w[0] = 99; })),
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
             // Each call moves on to the next file, so the second one returns the entry that
             // starts at 1700000200 + 60 and is named after that time.
             ASSERT_EQ(Store().NextRecordFile(32, &file), 1);
             EXPECT_STREQ(file.fileName, "f1700000260.mp4");
         }},
        unsent("records of an alarm not kept", code(1629, [](LogicMsgBody& b) { b.w[0] = 99; })),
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
             // Fence answers are kept under the sequence number of the request, so the answer's
             // seq is the key to fetch them by.
             ConfigAnswer kept;
             ASSERT_EQ(Store().TakeConfigAnswer(answer.seq, &kept), 0);
             // The scripted body is empty, but this answer goes out with its encoded fields, hence
             // the full 2048 bytes.
             EXPECT_EQ(kept.bytes.size(), 2048u);
         }},
        {"one fence", code(1633, [](LogicMsgBody& b) { b.w[0] = 5; }), CYQOP_cuGetFence, 200,
         "fenceid=5&fencetype=2&count=7&data=1,2;3,4",
         [](const SimRecord& r) { EXPECT_EQ(r.As<CYQCUGetFenceRequest>()->fenceid, 5u); }, kBusOk,
         200, false,
         [this](const LogicMsgBody& answer) {
             ConfigAnswer kept;
             ASSERT_EQ(Store().TakeConfigAnswer(answer.seq, &kept), 0);
             // The pairs of the body are split up: the fence id goes to word 1, the type to word
             // 2, and the text after data= becomes the bytes.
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
             // The geometry travels in the request's own copy, as the export attaches it.
             AttachPayload(&b, new CBusPayload(m_fencePoints.data(), m_fencePoints.size()));
             // The length goes along in a word of its own and is sent as count, here 7.
             b.w[4] = static_cast<int32_t>(m_fencePoints.size());
         }),
         CYQOP_cuModifyFence, 200, "",
         [](const SimRecord& r) {
             // The whole body buffer travels: the pairs, then zero bytes up to data + 1024.
             EXPECT_STREQ(r.body.c_str(),
                          "operatetype=1&fencetype=2&fenceid=3&fencename=yard&count=7&data=1,2;3,4");
             // The comparison above stops at the first zero byte, so the size has to be checked
             // separately. The pairs take 71 of the 1031 bytes and 960 zero bytes follow.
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
             // The id inside the record is 0, so the fenceid 4 seen by the CMS can only come from
             // this word.
             b.w[0] = 4;
             AttachPayload(&b, new CBusPayload(m_fenceInfo.data(), m_fenceInfo.size()));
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
        unsent("a code of no row", code(1699), kBusNotHandled),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.status) {
            // The answer must be in place before Ask posts the request, since the CMS may reply at
            // once.
            m_cms->ScriptAnswer(c.operation, c.body, c.status);
        }
        const std::vector<SimRecord> earlier =
            m_cms->Log().Matching([](const SimRecord&) { return true; });
        // Everything logged from this index on belongs to the current row. If the last record has
        // index 41, the row starts at 42; an empty log starts at 0.
        const int64_t before = earlier.empty() ? 0 : earlier.back().index + 1;
        // A new body for each row keeps words, texts and payloads of the previous request out of
        // this one.
        LogicMsgBody body;
        c.fill(body);
        const LogicMsgBody answer = Ask(body);
        EXPECT_EQ(answer.result, c.result);
        if (c.w0 != 0) {
            EXPECT_EQ(answer.w[0], c.w0);
        }
        // The object must be of the same operation as the request; 0 means that the answer brought
        // none.
        EXPECT_EQ(m_answerObject, c.object ? c.operation : 0);
        const std::vector<SimRecord> sent = m_cms->Log().Matching([&](const SimRecord& r) {
            // These four operations are not expected by any row and may be logged while a row
            // runs, so counting them would upset the exact count below. A row for one of them
            // would need this filter changed.
            return r.index >= before && r.operation != CYQOP_cuHeartbeat &&
                   r.operation != CYQOP_cuDeviceGrant && r.operation != CYQOP_cuGetDeviceStatus &&
                   r.operation != CYQOP_cuQueryFile;
        });
        if (c.operation == 0) {
            // The streamed text is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(sent.empty()) << sent.front().operation;
            continue;
        }
        // An ASSERT, because the lines below read sent[0]; a failure here ends the whole table,
        // while a failed EXPECT lets the next row run.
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
}  // namespace sendral::test
