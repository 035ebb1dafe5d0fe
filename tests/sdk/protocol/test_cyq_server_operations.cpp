// The operations among the platform's servers: the forms each family writes and the bounds of
// what a received one may set, one table per family.

#include "sdk/protocol/messages/CYQServerCameraMessages.h"
#include "sdk/protocol/messages/CYQServerControlMessages.h"
#include "sdk/protocol/messages/CYQServerRecordMessages.h"
#include "sdk/protocol/messages/CYQServerSessionMessages.h"
#include "tests/sdk/protocol/ServerOperationsTestSupport.h"

// Checks, row by row, the text that the servers' messages are written as and the fields that
// received text sets. A row either builds a message and gives the start line and body expected of
// it, or passes null and supplies received bytes, mostly made by Push or Answer. The As callback
// looks at the decoded message, not at the built one, which is why a time built as 0x100000005 can
// be expected as 5. Refused and Waits rows carry input that must not give a finished message: the
// first has to fail, the second is still short of its body.
TEST(ServerOperations, CamerasAndRecorders) {
    RunServerCases({
        {"a recorder's number alone is the body",
         Built<CYQDeleteDvrRequest>([](auto& m) { m.id = 7; }), "",
         "POST http://h:1/deleteDvr HTTP/1.1", "id=7", 0, 0,
         As<CYQDeleteDvrRequest>([](auto& m) { EXPECT_EQ(m.id, 7u); })},
        {"an empty useless ends the body with '='",
         Built<CYQDeleteCameraRequest>([](auto& m) { m.cameraSessionId = 7; }), "",
         "POST http://h:1/deleteCamera HTTP/1.1", "cameraSessionId=7&useless=", 0, 0,
         As<CYQDeleteCameraRequest>([](auto& m) { EXPECT_EQ(m.cameraSessionId, 7u); })},
        {"a camera without url: the other keys are read; a 16-bit port keeps its low bits", nullptr,
         Push("addCamera",
              "cameraid=C1&devip=10.0.0.9&devport=70000&devtype=2&devid=D1&username=u&"
              "userpsw=p&streamtype=1&prot=3&keyframe=25&token=99&useless=abc"),
         nullptr, nullptr, 0, 0, As<CYQAddCameraRequest>([](auto& m) {
             // The body has no url key, so the field keeps its empty start value. A missing key is
             // no error and does not stop the keys after it from being read.
             EXPECT_STREQ(m.url, "");
             EXPECT_STREQ(m.cameraid, "C1");
             EXPECT_STREQ(m.devip, "10.0.0.9");
             // 70000 does not fit 16 bits, so 70000 - 65536 = 4464 is stored. The message is still
             // accepted, and nothing tells the receiver that the number was reduced.
             EXPECT_EQ(m.devport, 4464);
             EXPECT_EQ(m.devtype, 2u);
             EXPECT_STREQ(m.userpsw, "p");
             EXPECT_EQ(m.keyframe, 25u);
             EXPECT_EQ(m.token, 99u);
             EXPECT_STREQ(m.useless, "");  // written by the sender, never read here
         })},
        {"a recorder's useless is read, its port is 32 bits", nullptr,
         Push("addDvr", "port=70000&id=D9&provider=abcdefghij&useless=xyz"), nullptr, nullptr, 0, 0,
         As<CYQAddDvrRequest>([](auto& m) {
             // The same 70000 survives here because this port is 32 bits wide, unlike the camera
             // request's port, which turns it into 4464.
             EXPECT_EQ(m.port, 70000u);
             EXPECT_STREQ(m.id, "D9");
             // Ten characters arrive and seven are stored. The cut does not fail the message or
             // disturb the useless pair that follows.
             EXPECT_STREQ(m.provider, "abcdefg");
             EXPECT_STREQ(m.useless, "xyz");
         })},
        {"values keep '=' and lose their outer blanks; '&' cuts a received value", nullptr,
         Push("funAddAutoRegCamera", "username= a=b &userpsw=x&y&devport=8000"), nullptr, nullptr,
         0, 0, As<CYQAddAutoRegCameraRequest>([](auto& m) {
             // The pair is split at its first '=', so the second one belongs to the value. Only
             // the outer blanks go: " a=b " becomes "a=b".
             EXPECT_STREQ(m.username, "a=b");
             // '&' ends the pair wherever it stands, so "x&y" gives x. The stray y between the
             // separators does not keep devport, the next pair, from being read.
             EXPECT_STREQ(m.userpsw, "x");
             EXPECT_EQ(m.devport, 8000u);
         })},
        {"a port of 4294967295 prints -1 and reads back",
         Built<CYQAddAutoRegCameraResponse>([](auto& m) {
             SET_TEXT(m.ip, "10.0.0.3");
             // All 32 bits are set. Written as a signed number this is -1, and reading "-1" into
             // the unsigned field gives 4294967295 again, so the value survives although the text
             // looks negative.
             m.port = 4294967295u;
             m.time = 5;
         }),
         "", nullptr,
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
         "<body ip=\"10.0.0.3\" port=\"-1\" time=\"5\" />\n",
         0, 0, As<CYQAddAutoRegCameraResponse>([](auto& m) {
             EXPECT_EQ(m.port, 4294967295u);
             EXPECT_EQ(m.time, 5u);
         })},
        {"the camera's session key comes back with the url", nullptr,
         Answer("addCamera",
                std::string(kXmlHead) +
                    "<body url=\"rtsp://m/1\" cameraSessionId=\"41\" useless=\"\" />\n"),
         nullptr, nullptr, 0, 0, As<CYQAddCameraResponse>([](auto& m) {
             // The empty useless attribute in the same element does not get in the way of the
             // other two.
             EXPECT_STREQ(m.url, "rtsp://m/1");
             EXPECT_EQ(m.cameraSessionId, 41u);
         })},
        {"a recorder's session answer", nullptr,
         Answer("addDvr", std::string(kXmlHead) + "<body session=\"12\" />\n"), nullptr, nullptr, 0,
         0, As<CYQAddDvrResponse>([](auto& m) { EXPECT_EQ(m.session, 12u); })},
        Refused("an answer that is not XML", Answer("addCamera", "abc")),
        Refused("an answer whose root is not body",
                Answer("funAddAutoRegCamera", std::string(kXmlHead) + "<other port=\"1\" />\n")),
        Refused("a request body shorter than announced",
                Short(Push("resumeCamera", "cameraSessionId=5&useless="), 5)),
    });
}

// The bodies here differ in how they end: some stop after the last value, while a record plan and
// a continued record add one more '&'. The expected texts pin this per message, so a shared writer
// cannot settle on one ending for all of them.
TEST(ServerOperations, RecordingStoragePlaybackTalkAndSnapshots) {
    RunServerCases({
        {"a session alone is nine characters",
         Built<CYQStopPlaybackRequest>([](auto& m) { m.session = 9; }), "",
         "POST http://h:1/stopPlayback HTTP/1.1", "session=9", 0, 0,
         As<CYQStopPlaybackRequest>([](auto& m) { EXPECT_EQ(m.session, 9u); })},
        {"a configuration query prints its kind signed",
         Built<CYQGetMtsConfigRequest>([](auto& m) { m.configtype = 4294967295u; }), "",
         "GET http://h:1/getMTSConfig?configtype=-1 HTTP/1.1", "useless=", 0, 0,
         As<CYQGetMtsConfigRequest>([](auto& m) { EXPECT_EQ(m.configtype, 4294967295u); })},
        {"a configuration query without '?' keeps its kind", nullptr,
         "GET http://h:1/getSSConfig HTTP/1.1\r\nContent-Length: 11\r\n" +
             EnvelopeLine("getSSConfig") + "\r\nuseless=abc",
         nullptr, nullptr, 0, 0, As<CYQGetSsConfigRequest>([](auto& m) {
             // The kind travels in the target after '?', so a target without one leaves it at 0
             // and the message still decodes. The hand-written Content-Length of 11 is exactly the
             // length of "useless=abc" and has to change with that text.
             EXPECT_EQ(m.configtype, 0u);
             EXPECT_STREQ(m.useless, "abc");
         })},
        {"a record plan ends with '&' and reads all fifteen keys",
         Built<CYQAddRecordPlanRequest>([](auto& m) {
             // All fifteen fields get a value, so a key that is left out or written in another
             // place changes the expected text. The check afterwards reads back eight of them,
             // from the first pair to the last.
             m.id = 1;
             SET_TEXT(m.cameraid, "C1");
             SET_TEXT(m.devip, "10.0.0.9");
             m.devport = 8000;
             m.devtype = 2;
             SET_TEXT(m.username, "u");
             SET_TEXT(m.userpsw, "p");
             m.rectype = 3;
             m.policy = 4;
             m.policyValue = 5;
             SET_TEXT(m.provider, "HK");
             SET_TEXT(m.model, "M9");
             SET_TEXT(m.mtsIp, "10.0.0.8");
             m.mtsPort = 554;
             m.begintime = 1700000000;
         }),
         "", "POST http://h:1/recordPlanAdd HTTP/1.1",
         "id=1&cameraid=C1&devip=10.0.0.9&devport=8000&devtype=2&username=u&userpsw=p&rectype=3&"
         "policy=4&policyValue=5&provider=HK&model=M9&mtsIp=10.0.0.8&mtsPort=554&"
         "begintime=1700000000&",
         0, 0, As<CYQAddRecordPlanRequest>([](auto& m) {
             EXPECT_EQ(m.id, 1u);
             EXPECT_STREQ(m.devip, "10.0.0.9");
             EXPECT_EQ(m.devport, 8000);
             EXPECT_STREQ(m.userpsw, "p");
             EXPECT_EQ(m.policyValue, 5u);
             EXPECT_STREQ(m.model, "M9");
             EXPECT_EQ(m.mtsPort, 554u);
             EXPECT_EQ(m.begintime, 1700000000u);
         })},
        {"a continued record ends with '&' after the camera",
         Built<CYQContinueRecordRequest>([](auto& m) {
             // alarmTime is left unset and still goes out as 0, so the pair is not skipped for an
             // unset field. The camera stands right before the closing '&', and reading it back as
             // plain C1 shows that the separator does not become part of the value.
             m.id = 2;
             m.continueTime = 30;
             SET_TEXT(m.cameraid, "C1");
         }),
         "", nullptr, "id=2&alarmTime=0&continueTime=30&cameraid=C1&", 0, 0,
         As<CYQContinueRecordRequest>([](auto& m) { EXPECT_STREQ(m.cameraid, "C1"); })},
        {"file notice: times travel as their low 32 bits, a large database number with its sign",
         Built<CYQFunRecordFileNotifyRequest>([](auto& m) {
             // This is 2^63 + 1. Seen as a signed 64-bit number it is -2^63 + 1, hence the
             // -9223372036854775807 in the expected body.
             m.recordDBID = 0x8000000000000001ull;
             SET_TEXT(m.cameraid, "C1");
             // This is 2^32 + 5, so its low 32 bits are 5 and the body says begintime=5. A value
             // below 2^32 would not show the cut.
             m.begintime = 0x100000005ull;
             m.endtime = 6;
             // The '=' inside the name goes out as it is, without escaping. The reader gets the
             // name back whole because it splits a pair at the first '=' only.
             SET_TEXT(m.filename, "a=b.mp4");
             for (int i = 0; i < 5; ++i) {
                 // 0x200000000 is 2 * 2^32 and vanishes when the low 32 bits are taken, so the
                 // five values travel as 10 to 14. All five use the same key, alarmTime, and the
                 // reader can place them only by their order of arrival.
                 m.alarmTime[i] = 0x200000000ull + 10 + static_cast<uint64_t>(i);
             }
         }),
         "", nullptr,
         "isPreSSRecord=0&recordDBID=-9223372036854775807&planId=0&cameraid=C1&rectype=0&"
         "recmode=0&begintime=5&endtime=6&handle=0&filename=a=b.mp4&ssId=0&diskid=&fileLength=0&"
         "alarmTime=10&alarmTime=11&alarmTime=12&alarmTime=13&alarmTime=14",
         0, 0, As<CYQFunRecordFileNotifyRequest>([](auto& m) {
             // The signed text converts back to 2^63 + 1. Unlike the times, the database number
             // loses nothing on the way.
             EXPECT_EQ(m.recordDBID, 0x8000000000000001ull);
             // The high half was dropped on writing, so the decoded notice differs from the built
             // one here, and comparing the two messages field by field would fail.
             EXPECT_EQ(m.begintime, 5u);
             EXPECT_STREQ(m.filename, "a=b.mp4");
             EXPECT_EQ(m.alarmTime[0], 10u);
             EXPECT_EQ(m.alarmTime[4], 14u);
         })},
        {"file notice: a sixth alarm time is dropped, an absent database number reads 0", nullptr,
         Push("funRecordFileNotify",
              "alarmTime=1&alarmTime=2&alarmTime=3&alarmTime=4&alarmTime=5&alarmTime=6&"
              "begintime=18446744073709551615"),
         nullptr, nullptr, 0, 0, As<CYQFunRecordFileNotifyRequest>([](auto& m) {
             // The first five values fill the array in their order. The sixth neither replaces an
             // earlier one nor fails the message.
             EXPECT_EQ(std::vector<uint64_t>(m.alarmTime, m.alarmTime + 5),
                       (std::vector<uint64_t>{1, 2, 3, 4, 5}));
             // No recordDBID pair was sent, and 0 is what remains; the reader cannot tell this
             // from a 0 that was sent.
             EXPECT_EQ(m.recordDBID, 0u);
             EXPECT_EQ(m.begintime, 4294967295u);  // read as 32 bits, the high half clear
         })},
        {"file notice answer: numbers print signed, the database number reads back",
         Built<CYQFunRecordFileNotifyResponse>([](auto& m) {
             // Both numbers sit at the edge of the signed range: 2^32 - 1 prints as -1, and 2^63
             // prints as -9223372036854775808, the lowest 64-bit value. Both have to convert back
             // to the same bits.
             m.isPreSSRecord = 4294967295u;
             m.recordDBID = 1ull << 63;
         }),
         "", nullptr,
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<body isPreSSRecord=\"-1\" "
         "recordDBID=\"-9223372036854775808\" useless=\"\" />\n",
         0, 0, As<CYQFunRecordFileNotifyResponse>([](auto& m) {
             EXPECT_EQ(m.isPreSSRecord, 4294967295u);
             EXPECT_EQ(m.recordDBID, 1ull << 63);
         })},
        {"disk configuration: root, ip and useless each in their own field", nullptr,
         Push("addDiskConfig", "diskid=d1&root=/data/rec&ip=10.0.0.7&port=9000&useless=ab"),
         nullptr, nullptr, 0, 0, As<CYQAddDiskConfigRequest>([](auto& m) {
             // The five values all differ, so one that lands in a neighbour's field shows at once.
             EXPECT_STREQ(m.diskid, "d1");
             EXPECT_STREQ(m.root, "/data/rec");
             EXPECT_STREQ(m.ip, "10.0.0.7");
             EXPECT_EQ(m.port, 9000);
             EXPECT_STREQ(m.useless, "ab");
         })},
        {"talk answer defaults: 8 bits at 8000 samples",
         Built<CYQStartTalkResponse>([](auto& m) { m.session = 3; }), "", nullptr,
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<body token=\"0\" session=\"3\" "
         "autiotype=\"0\" cameraid=\"\" url=\"\" audiobit=\"8\" auSampleRate=\"8000\" />\n",
         0, 0, As<CYQStartTalkResponse>([](auto& m) { EXPECT_EQ(m.auSampleRate, 8000u); })},
        {"a snapshot's kind starts at 1", Built<CYQSnapRequest>([](auto&) {}), "", nullptr,
         "cameraid=&snapType=1&snapStorePath=&snapPixel=0&provider=&mtsIp=&mtsPort=0&devtype=0&"
         "devip=&devport=0&username=&userpsw=",
         0, 0, As<CYQSnapRequest>([](auto& m) { EXPECT_EQ(m.snapType, 1u); })},
        {"a pair longer than its room is cut there", nullptr,
         Push("startDomainPlayback", "url=" + std::string(300, 'u') + "&token=4"), nullptr, nullptr,
         0, 0, As<CYQDomainPlayRequest>([](auto& m) {
             // The key counts against the room as well: the 4 characters of "url=" and 251 of the
             // value make 255. Only the rest of this pair is dropped, so the token after it is
             // still read.
             EXPECT_EQ(strlen(m.url), 251u);
             EXPECT_EQ(m.token, 4u);
         })},
        Waits("a raw answer with 60 of 100 body bytes waits",
              Short(Answer("queryRecord", std::string(100, 'r'), "x"), 40)),
        Refused("an XML answer with a short body fails",
                Short(Answer("startPlayback", std::string(kXmlHead) + "<body url=\"u\" />\n"), 5)),
    });
}

namespace {

// Puts the attributes straight after "<body", so a non-empty list must begin with its own blank: "
// session=\"8\"" gives <body session="8" />. Values go in unescaped, so a quote inside one would
// end it early.
std::string XmlBody(const std::string& attributes) {
    return std::string(kXmlHead) + "<body" + attributes + " />\n";
}

}  // namespace

// Three kinds of body meet here: key and value pairs, raw bytes (the DDNS records and the data of
// a notice) and XML answers. The rules for text, such as trimming and cutting, must not reach the
// raw bytes, and several rows exist to show that.
TEST(ServerOperations, ServersSessionsClientsAndGrants) {
    // Four records of 68 bytes make 272. Only the first and the last byte are set, so a wrong
    // start or length moves one of them. The string is a local of the test because the row gets
    // only its pointer, which must stay valid until the run is over.
    std::string ddnsBody(272, '\0');
    ddnsBody.front() = 'x';
    ddnsBody.back() = 'y';
    RunServerCases({
        {"a server order without fields is the pair useless alone",
         Built<CYQRebootServerRequest>([](auto&) {}), "", "POST http://h:1/rebootSvr HTTP/1.1",
         "useless="},
        {"a zero heartbeat: six pairs, no '&' after the last",
         Built<CYQHeartBeatRequest>([](auto&) {}), "", nullptr,
         "expires=0&capability=0&session=0&memratio=0&cpuratio=0&count=0"},
        {"registering ends with '&' and reads all six", Built<CYQRegisterToBlsRequest>([](auto& m) {
             // Six different values, because the wire order is not the order of these lines:
             // listenport=6 goes out before clientport=5. With equal values a swap of the two
             // ports would go unseen.
             m.type = 1;
             m.id = 2;
             m.capability = 3;
             m.session = 4;
             m.clientport = 5;
             m.listenport = 6;
         }),
         "", nullptr, "type=1&id=2&capability=3&session=4&listenport=6&clientport=5&", 0, 0,
         As<CYQRegisterToBlsRequest>([](auto& m) {
             EXPECT_EQ(m.id, 2u);
             EXPECT_EQ(m.session, 4u);
             EXPECT_EQ(m.listenport, 6u);
             EXPECT_EQ(m.clientport, 5u);
         })},
        {"session keys read back", Built<CYQChangeSessionKeyRequest>([](auto& m) {
             // useless is not set, yet its pair still closes the body as "useless=".
             m.oldsession = 5;
             m.newsession = 6;
         }),
         "", nullptr, "oldsession=5&newsession=6&useless=", 0, 0,
         As<CYQChangeSessionKeyRequest>([](auto& m) {
             EXPECT_EQ(m.oldsession, 5u);
             EXPECT_EQ(m.newsession, 6u);
         })},
        {"the minute's key is MINUTE, not minute", nullptr,
         Push("timeSync", "year=2024&minute=30&hour=7&ntsserver=ntp.local&useless="), nullptr,
         nullptr, 0, 0, As<CYQTimeSyncRequest>([](auto& m) {
             // Keys are compared with their case, so "minute=30" matches no field and MINUTE stays
             // 0. There is no error, and the hour after it is still read, so a sender with the
             // wrong spelling gets no sign of it.
             EXPECT_EQ(m.MINUTE, 0u);
             EXPECT_EQ(m.hour, 7u);
             EXPECT_STREQ(m.ntsserver, "ntp.local");
         })},
        {"MINUTE sets the minute", nullptr, Push("timeSync", "MINUTE=30"), nullptr, nullptr, 0, 0,
         As<CYQTimeSyncRequest>([](auto& m) { EXPECT_EQ(m.MINUTE, 30u); })},
        {"a grant writes channel strings up to the last set flag",
         Built<CYQGrantClientRequest>([](auto& m) {
             // The flags at 0 and 2 give "101": one character per channel up to the last set flag,
             // with a 0 for the clear channel between them. A list without any set flag is written
             // as a single 0, as configChannel shows.
             m.ptzChannel[0] = m.ptzChannel[2] = 1;
             SET_TEXT(m.id, "D1");
         }),
         "", "POST http://h:1/dmsGrantClient HTTP/1.1",
         "id=D1&reserved=0&diskspace=0&diskfailed=0&clientid=0&level=0&ptzRight=0&ptzChannel=101"
         "&configRight=0&configChannel=0&alarmRight=0&alarmChannel=0&statusRight=0&videoRight=0"
         "&videoChannel=0",
         0, 0, As<CYQGrantClientRequest>([](auto& m) { EXPECT_EQ(m.operation, 61); })},
        {"a received channel string sets the flags it covers", nullptr,
         Push("dmsGrantClient", "ptzChannel=0010"), nullptr, nullptr, 0, 0,
         As<CYQGrantClientRequest>([](auto& m) {
             // The string is read by position, so the third character sets index 2. It has four
             // characters, and index 4, which it does not reach, stays clear.
             EXPECT_EQ(std::vector<int>(m.ptzChannel, m.ptzChannel + 5),
                       (std::vector<int>{0, 0, 1, 0, 0}));
         })},
        {"a notice: the text pairs, 'data=' and the bytes",
         Built<CYQMessageNotifyRequest>([](auto& m) {
             // The expected length of 25 is given in the row because the body holds a NUL:
             // "msgtype=2&size=3&data=" is 22 bytes and the data adds 3. As a C string the text
             // would seem to end after the a.
             m.msgtype = 2;
             m.size = 3;
             // The three bytes are chosen to upset a text reader: a NUL in the middle and a '=' at
             // the end.
             memcpy(m.data, "a\0=", 3);
         }),
         "", nullptr, "msgtype=2&size=3&data=a\0=", 25, 0, As<CYQMessageNotifyRequest>([](auto& m) {
             EXPECT_EQ(m.size, 3u);
             // Compared by length because of the NUL. Four bytes are taken although three were
             // sent, which also shows that the byte behind the data is zero.
             EXPECT_EQ(std::string(reinterpret_cast<char*>(m.data), 4), std::string("a\0=\0", 4));
         })},
        {"notice bytes are not trimmed", nullptr, Push("msgNotify", "size=3&data= \r\n"), nullptr,
         nullptr, 0, 0, As<CYQMessageNotifyRequest>([](auto& m) {
             // Text values lose their outer blanks, and these three bytes would vanish altogether
             // if data were read that way. The size pair decides how many bytes are taken.
             EXPECT_EQ(std::string(reinterpret_cast<char*>(m.data), 3), " \r\n");
         })},
        Refused("notice: a size beyond the 256-byte field drops the message",
                Push("msgNotify", "msgtype=1&size=300&data=" + std::string(300, 'd'))),
        Refused("notice: a size beyond the bytes present drops the message",
                Push("msgNotify", "msgtype=1&size=10&data=abc")),
        Refused("notice: data holding '&' is cut there, short of its size: dropped",
                Push("msgNotify", "msgtype=1&size=3&data=a&c")),
        Refused("notice: a size without data is dropped", Push("msgNotify", "msgtype=1&size=2")),
        {"notice: size 0 without data", nullptr, Push("msgNotify", "msgtype=4&size=0"), nullptr,
         nullptr, 0, 0, As<CYQMessageNotifyRequest>([](auto& m) { EXPECT_EQ(m.msgtype, 4u); })},
        {"DDNS records: 272 bytes and no text", Built<CYQDdnsConfigNotifyRequest>([](auto& m) {
             // The records follow one another without a gap, so these two are byte 0 and byte 3 *
             // 68 + 67 = 271 of the body.
             m.records[0][0] = 'x';
             m.records[3][67] = 'y';
         }),
         "", "POST http://h:1/dnsNotify HTTP/1.1", ddnsBody.c_str(), ddnsBody.size(), 0,
         As<CYQDdnsConfigNotifyRequest>([](auto& m) {
             EXPECT_EQ(m.records[0][0], 'x');
             EXPECT_EQ(m.records[3][67], 'y');
         })},
        {"DDNS records from a 100-byte body: the rest stays zero", nullptr,
         Push("dnsNotify", std::string(100, '\x01')), nullptr, nullptr, 0, 0,
         As<CYQDdnsConfigNotifyRequest>([](auto& m) {
             // A hundred bytes fill record 0 with 68 and leave 32 for record 1, at indexes 0 to
             // 31. A short body is accepted here, while a notice whose size exceeds its data is
             // refused.
             EXPECT_EQ(m.records[1][31], 1);  // byte 99
             EXPECT_EQ(m.records[1][32], 0);  // byte 100
             EXPECT_EQ(m.records[3][67], 0);
         })},
        {"DDNS records from a 300-byte body: the first 272", nullptr,
         Push("dnsNotify", std::string(272, '\x02') + std::string(28, '\x03')), nullptr, nullptr, 0,
         0, As<CYQDdnsConfigNotifyRequest>([](auto& m) { EXPECT_EQ(m.records[3][67], 2); })},
        {"a client port keeps its low 16 bits", nullptr,
         Push("addClient", "clientport=70000&clientname=op&useless=a"), nullptr, nullptr, 0, 0,
         As<CYQAddClientRequest>([](auto& m) {
             // The same reduction as for a camera's port: 70000 modulo 65536 is 4464, and the
             // pairs behind it are unaffected.
             EXPECT_EQ(m.clientport, 4464);
             EXPECT_STREQ(m.clientname, "op");
             EXPECT_STREQ(m.useless, "a");
         })},
        {"a DMS client answer: attributes in their own order",
         Built<CYQAddDMSClientResponse>([](auto& m) {
             // The fields are set in another order than the answer writes them: there devip comes
             // before port, and devport only after session. The expected text fixes that order.
             SET_TEXT(m.ip, "1.1.1.1");
             m.port = 40000;
             SET_TEXT(m.devip, "2.2.2.2");
             m.devport = 8000;
             m.prot = 2;
             // Printed unsigned in this answer, as 4294967295, whereas the port of the
             // auto-registration answer prints the same bits as -1. The sign belongs to the single
             // attribute and cannot be settled once for all answers.
             m.session = 4294967295u;
             m.clientid = 3;
             m.token = 4;
         }),
         "", nullptr,
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<body ip=\"1.1.1.1\" devip=\"2.2.2.2\" "
         "port=\"40000\" prot=\"2\" session=\"4294967295\" devport=\"8000\" clientid=\"3\" "
         "token=\"4\" />\n",
         0, 0, As<CYQAddDMSClientResponse>([](auto& m) {
             EXPECT_EQ(m.port, 40000);
             EXPECT_EQ(m.session, 4294967295u);
         })},
        {"a register answer prints its lifetime signed",
         Built<CYQRegisterToBlsResponse>([](auto& m) {
             // Goes out as "-1". The row after this one sends 4294967295 instead and must end at
             // -1 too, so the reader has to accept both spellings of the same 32 bits.
             m.expires = -1;
             m.time = 9;
             SET_TEXT(m.domianID, "dom");
         }),
         "", nullptr,
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<body expires=\"-1\" time=\"9\" "
         "domianID=\"dom\" />\n",
         0, 0, As<CYQRegisterToBlsResponse>([](auto& m) {
             EXPECT_EQ(static_cast<uint32_t>(m.expires), 4294967295u);
             EXPECT_STREQ(m.domianID, "dom");
         })},
        {"a register answer with an unsigned lifetime", nullptr,
         Answer("register", XmlBody(" expires=\"4294967295\"")), nullptr, nullptr, 0, 0,
         As<CYQRegisterToBlsResponse>([](auto& m) { EXPECT_EQ(m.expires, -1); })},
        {"the server version answer is a form without a content type",
         Built<CYQGetServerVersionResponse>([](auto& m) { SET_TEXT(m.serverVersion, "V2"); }), "",
         "HTTP/1.1 200 OK", "serverVersion=V2", 0, 0,
         As<CYQGetServerVersionResponse>([](auto& m) { EXPECT_STREQ(m.serverVersion, "V2"); }),
         "Content-Type"},
        {"a server version answer reads 31 characters and useless", nullptr,
         Answer("cuGetServerVersion", "serverVersion=" + std::string(40, 'v') + "&useless=ab", "x"),
         nullptr, nullptr, 0, 0, As<CYQGetServerVersionResponse>([](auto& m) {
             // Forty characters arrive and 31 are kept. The cut ends with this pair, so useless is
             // still found behind the '&'.
             EXPECT_EQ(strlen(m.serverVersion), 31u);
             EXPECT_STREQ(m.useless, "ab");
         })},
        Refused("a short server version answer fails",
                Short(Answer("cuGetServerVersion", "serverVersion=V2", "x"), 3)),
        Refused("an answer that is not XML", Answer("heartbeat", "abc")),
        {"a session-only answer", nullptr, Answer("cuSessPrepare", XmlBody(" session=\"8\"")),
         nullptr, nullptr, 0, 0,
         As<CYQCUSessionPrepareResponse>([](auto& m) { EXPECT_EQ(m.session, 8u); })},
    });
}

// The rows on short bodies show that the outcome depends on the operation: a setting answer, a
// vehicle parameter answer and a raw matrix request wait for more bytes, while a stop answer and a
// raw vehicle request fail. A common completeness check has to keep them apart.
TEST(ServerOperations, DeviceControlMatricesVehiclesAndFences) {
    RunServerCases({
        {"matrix outputs 0 and 3 travel as 9; only a flag's lowest bit counts",
         Built<CYQMatrixCloseRequest>([](auto& m) {
             m.clientid = 1;
             m.matrixId = 2;
             // Each output is one bit of the number sent: output 0 gives 1 and output 3 gives 8,
             // together 9.
             m.output[0] = m.output[3] = 1;
             // The lowest bit of 2 is 0, so this output adds nothing to the number. Testing for
             // non-zero instead would set bit 5 and send 41.
             m.output[5] = 2;
         }),
         "", nullptr, "clientid=1&output=9&matrixId=2", 0, 0,
         As<CYQMatrixCloseRequest>([](auto& m) {
             // All 32 outputs are compared, so a bit that lands in the wrong place shows too.
             // Output 5 must come back as 0, not as the 2 it was built with.
             std::vector<int> expected(32, 0);
             expected[0] = expected[3] = 1;
             EXPECT_EQ(std::vector<int>(m.output, m.output + 32), expected);
         })},
        {"a matrix route ends with '&' and reads all five",
         Built<CYQCUMatrixConfigRequest>([](auto& m) {
             // The four numbers differ from one another, so a source taken for a destination
             // changes the text.
             SET_TEXT(m.id, "M1");
             m.srcpid = 1;
             m.srccid = 2;
             m.dstpid = 3;
             m.dstcid = 4;
         }),
         "", nullptr, "id=M1&srcpid=1&srccid=2&dstpid=3&dstcid=4&", 0, 0,
         As<CYQCUMatrixConfigRequest>([](auto& m) {
             EXPECT_STREQ(m.id, "M1");
             EXPECT_EQ(m.srcpid, 1u);
             EXPECT_EQ(m.dstcid, 4u);
         })},
        {"a vehicle colour above 127 travels sign-widened and reads back",
         Built<CYQFunQueryVehicleParamRequest>([](auto& m) {
             SET_TEXT(m.vno, "A12345");
             // 200 does not fit a signed byte and becomes -56. Widened to 32 bits with its sign
             // and printed unsigned, that is 2^32 - 56 = 4294967240. Reading keeps the low byte,
             // which is 200 again once it is seen as unsigned.
             m.vcolor = static_cast<int8_t>(200);
             m.vtype = 1;
         }),
         "", nullptr, "vno=A12345&vcolor=4294967240&vtype=1&vsubtype=0", 0, 0,
         As<CYQFunQueryVehicleParamRequest>(
             [](auto& m) { EXPECT_EQ(static_cast<uint8_t>(m.vcolor), 200); })},
        {"a vehicle number keeps 20 characters", nullptr,
         Push("funVehicleParam", "vno=" + std::string(30, 'n') + "&vcolor=7"), nullptr, nullptr, 0,
         0, As<CYQFunQueryVehicleParamRequest>([](auto& m) {
             // Thirty characters are sent and 20 stored; the colour after them is still read.
             EXPECT_EQ(strlen(m.vno), 20u);
             EXPECT_EQ(m.vcolor, 7);
         })},
        {"a preset order: '?' after the name, the pairs in the body",
         Built<CYQPointRequest>([](auto& m) {
             m.point = 3;
             // Forty characters, written out in full in the expected body. The name must come back
             // with the same length, so neither direction may cut it at this size.
             SET_TEXT(m.filename, std::string(40, 'f').c_str());
         }),
         "", "POST http://h:1/prePoint? HTTP/1.1",
         "channelno=0&type=0&point=3&clientid=0&devid=&filename="
         "ffffffffffffffffffffffffffffffffffff"
         "ffff",
         0, 0, As<CYQPointRequest>([](auto& m) { EXPECT_EQ(strlen(m.filename), 40u); })},
        {"a preset answer keeps the preset operation", nullptr,
         Answer("prePoint", XmlBody(" clientname=\"op\" level=\"2\" useless=\"\"")), nullptr,
         nullptr, 0, 0, As<CYQCUPointResponse>([](auto& m) {
             // Decoding the answer must leave this number in place; the attributes received have
             // no say in it.
             EXPECT_EQ(m.operation, 79);
             EXPECT_STREQ(m.clientname, "op");
         })},
        {"a fence change: POST with the id in the target and no body",
         Built<CYQFunFenceChangeNotifyRequest>([](auto& m) { m.id = 5; }), "",
         "POST http://h:1/funFenceChangeNotify?id=5 HTTP/1.1", "", 0, 0,
         As<CYQFunFenceChangeNotifyRequest>([](auto& m) { EXPECT_EQ(m.id, 5u); })},
        Refused("a fence change without '?' does not decode",
                "POST http://h:1/funFenceChangeNotify HTTP/1.1\r\nContent-Length: 0\r\n" +
                    EnvelopeLine("funFenceChangeNotify") + "\r\n"),
        {"a fence query: GET, '?' and a body",
         Built<CYQFunGetFenceConfigRequest>([](auto& m) { SET_TEXT(m.devid, "D7"); }), "",
         "GET http://h:1/funGetFenceConfig? HTTP/1.1", "devid=D7&useless=", 0, 0,
         As<CYQFunGetFenceConfigRequest>([](auto& m) { EXPECT_STREQ(m.devid, "D7"); })},
        {"encoding settings print as signed numbers",
         Built<CYQQueryDeviceSettingResponse>([](auto& m) {
             // The attribute order is rate, quality, size, stream, so size is set first here but
             // written third. The two fields left unset print as 0.
             m.size = 3;
             m.rate = 25;
         }),
         "", nullptr,
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<body rate=\"25\" quality=\"0\" size=\"3\" "
         "stream=\"0\" />\n",
         0, 0, As<CYQQueryDeviceSettingResponse>([](auto& m) { EXPECT_EQ(m.size, 3); })},
        Waits("a setting answer with 40 of 100 body bytes waits",
              Short(Answer("DevSet", XmlBody(" useless=\"" + std::string(49, 'u') + "\"")), 60)),
        Refused(
            "a stop answer in the same state fails",
            Short(Answer("stopMatrix", XmlBody(" useless=\"" + std::string(49, 'u') + "\"")), 60)),
        Waits("a vehicle parameter answer waits too",
              Short(Answer("funsetVehicleParam", XmlBody(" useless=\"\"")), 10)),
        Refused("a raw vehicle request must have come whole",
                Short(Push("funUpVehicleInfo", std::string(50, 'v')), 10)),
        Waits("a raw matrix request waits", Short(Push("startMatrix", std::string(50, 'v')), 10)),
        {"a raw vehicle request carries its body", nullptr,
         Push("cuUpVehicle", std::string("a&b=\0c", 6)), nullptr, nullptr, 0, 0,
         As<CYQCUVehicleUpRequest>([](auto& m) {
             // The string is built with its length of 6 so that the NUL and the c after it count.
             // The '&' and '=' must not be split into pairs: the body is handed on byte for byte.
             EXPECT_EQ(std::string(m.GetBodyBuffer(), static_cast<size_t>(m.GetBodyLength())),
                       std::string("a&b=\0c", 6));
         })},
        {"a forwarded alarm reads its pairs", nullptr,
         Push("internalAlarm",
              "type=2&status=1&channelno=3&id=D1&message=" + std::string(300, 'm')),
         nullptr, nullptr, 0, 0, As<CYQAlarmRequest>([](auto& m) {
             EXPECT_EQ(m.channelno, 3);
             EXPECT_STREQ(m.id, "D1");
             // Of 300 characters 255 are kept, and the message is accepted all the same. message
             // is the last pair, so the other fields are already read when the cut happens.
             EXPECT_EQ(strlen(m.message), 255u);
         })},
        {"a forwarded device state with its channel count", nullptr,
         Push("internalDeviceStatus", "status=1&errorreason=2&channelnum=16&id=D1"), nullptr,
         nullptr, 0, 0, As<CYQDeviceStatusRequest>([](auto& m) {
             EXPECT_EQ(m.channelnum, 16);
             EXPECT_EQ(m.errorreason, 2);
         })},
        {"matrix route answer: signed numbers", nullptr,
         Answer("cuMatrixConfig", XmlBody(" id=\"M\" srcpid=\"-1\" dstcid=\"4294967295\"")),
         nullptr, nullptr, 0, 0, As<CYQCUMatrixConfigResponse>([](auto& m) {
             // "-1" and "4294967295" stand for the same 32 bits, and both have to give -1 in the
             // signed fields.
             EXPECT_EQ(m.srcpid, -1);
             EXPECT_EQ(m.dstcid, -1);
         })},
    });
}
