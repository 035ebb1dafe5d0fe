// The operations' own wire rules: targets, bodies and bounds of the client's requests, the
// answers and pushes it reads, the large bodies, and the values a form cannot carry.

#include <gtest/gtest.h>

#include <functional>

#include "sdk/protocol/messages/CYQServerRecordMessages.h"
#include "tests/sdk/protocol/MessageTestSupport.h"
#include "tests/sdk/protocol/ProtocolGoldenTestSupport.h"

namespace {

// Takes the text before the first line break. If there is none, find gives npos and substr returns
// the whole packet, so a mismatch still prints something readable.
std::string StartLine(const std::string& packet) {
    return packet.substr(0, packet.find("\r\n"));
}

// Splits at the first blank line, which ends the HTTP head; a later blank line inside the body
// stays part of the body.
std::string BodyOf(const std::string& packet) {
    const size_t at = packet.find("\r\n\r\n");
    // The marker keeps a packet without a head apart from one with an empty body, which some rows
    // below expect as "". The 4 skips the two line breaks themselves.
    return at == std::string::npos ? "<no head>" : packet.substr(at + 4);
}

// Wraps a fill function in a factory, so a table row holds a recipe and the message comes into
// being when the row's build is called. T has to be named at the call, because it cannot be
// deduced from a lambda. The caller owns the returned pointer; the loops below put it straight
// into a unique_ptr.
template <class T>
std::function<CYQMessage*()> Make(std::function<void(T&)> fill) {
    return [fill] {
        T* m = To(new T, "h", 1);
        fill(*m);
        return m;
    };
}

}  // namespace

// Encodes one message per row and compares the exact start line and body, so the order of pairs,
// the pairs sent when empty and the choice between query and body are all pinned. Renaming or
// moving a pair in a message shows up here as a text difference.
TEST(ClientRequests, TargetsAndBodies) {
    // The label is streamed into the checks, since a failure inside the loop would otherwise not
    // tell which row it came from.
    struct Case {
        const char* what;
        std::function<CYQMessage*()> build;
        const char* startLine;
        const char* body;
    } cases[] = {
        {"video without msg1", Make<CYQCUVideoRequest>([](auto& m) {
             // msg1 stays empty here, and the expected body has no msg1 pair at all, while the
             // next row leaves cameraid empty and still expects "cameraid=". So leaving out an
             // empty value is particular to msg1 and not a general rule of the form.
             SET_TEXT(m.cameraid, "D1$1");
             m.type = 1;
         }),
         "POST http://h:1/cuRequestVideo HTTP/1.1", "cameraid=D1$1&type=1&streamtype=0"},
        {"video with msg1", Make<CYQCUVideoRequest>([](auto& m) { SET_TEXT(m.msg1, "x"); }),
         "POST http://h:1/cuRequestVideo HTTP/1.1", "cameraid=&type=0&streamtype=0&msg1=x"},
        {"grant without and with channel flags", Make<CYQCUDeviceGrantRequest>([](auto& m) {
             SET_TEXT(m.id, "D1");
             // Flags become a string of digits that stops at the last one set: entries 0 and 3
             // give "1001", and an array with nothing set gives "0".
             m.videoChannel[0] = m.videoChannel[3] = 1;
             // A nonzero flag is written as 1 whatever its value, so 7 in entry 1 gives "01".
             m.configChannel[1] = 7;
         }),
         "POST http://h:1/cuDeviceGrant HTTP/1.1",
         "id=D1&reserved=0&diskspace=0&diskfailed=0&clientid=0&level=0&ptzRight=0&ptzChannel=0"
         "&configRight=0&configChannel=01&alarmRight=0&alarmChannel=0&statusRight=0&videoRight=0"
         "&videoChannel=1001"},
        {"signed 8-bit -1", Make<CYQCUQueryDeviceSettingRequest>([](auto& m) { m.channelno = -1; }),
         "POST http://h:1/cuQueryDevSetting HTTP/1.1",
         "clientid=0&channelno=4294967295&cameraid=&devid=&type=0&begintime=0&endtime=0&subtype=0"},
        {"stop video", Make<CYQCUStopVideoRequest>([](auto& m) { m.session = 5; }),
         "POST http://h:1/cuStopVideo HTTP/1.1", "session=5&useless="},
        {"user groups: query, no body", Make<CYQCUGetUsergroupRequest>([](auto& m) { m.id = 3; }),
         "GET http://h:1/cuGetUserGroups?id=3 HTTP/1.1", ""},
        {"all fences: plain GET", Make<CYQCUGetAllFencesRequest>([](auto&) {}),
         "GET http://h:1/cuGetAllFences HTTP/1.1", "useless="},
        {"fence: query ends with '&'", Make<CYQCUGetFenceRequest>([](auto& m) { m.fenceid = 9; }),
         "GET http://h:1/cuGetFence?fenceid=9& HTTP/1.1", "useless="},
        {"fence info: query, no body", Make<CYQCUGetFenceInfoRequest>([](auto& m) { m.id = 9; }),
         "GET http://h:1/cuGetFenceInfo?id=9 HTTP/1.1", ""},
        {"preset: '?' and pairs in the body", Make<CYQCUPointRequest>([](auto& m) {
             m.point = 3;
             SET_TEXT(m.devid, "D1");
         }),
         "POST http://h:1/cuPrePoint? HTTP/1.1",
         "channelno=0&type=0&point=3&clientid=0&devid=D1&filename="},
        {"query file", Make<CYQCUQueryFileRequest>([](auto& m) { m.id = 3; }),
         "POST http://h:1/cuQueryFile? HTTP/1.1", "id=3"},
        {"fence devices", Make<CYQCUSetFenceInfoRequest>([](auto& m) {
             m.fenceid = 1;
             // Three names are filled in but the count is 2, and the body ends at id=B: the count
             // decides how much of the list is written, not the names present.
             m.devicecount = 2;
             SET_TEXT(m.devicelist[0], "A");
             SET_TEXT(m.devicelist[1], "B");
             SET_TEXT(m.devicelist[2], "C");
         }),
         "POST http://h:1/cuSetFenceInfo? HTTP/1.1",
         "fenceid=1&devicecount=2&devicelist=id=A|id=B&useless="},
        {"no fence devices", Make<CYQCUSetFenceInfoRequest>([](auto& m) { m.fenceid = 1; }),
         "POST http://h:1/cuSetFenceInfo? HTTP/1.1",
         "fenceid=1&devicecount=0&devicelist=&useless="},
        {"matrix outputs 0 and 2", Make<CYQCUMatrixCloseRequest>([](auto& m) {
             m.clientid = 1;
             m.matrixId = 2;
             // Outputs travel as a bit mask with entry n at bit n, so entries 0 and 2 give 1 + 4 =
             // 5. The push test reads the same number back into flags.
             m.output[0] = m.output[2] = 1;
         }),
         "POST http://h:1/cuCloseMatrix HTTP/1.1", "clientid=1&output=5&matrixId=2"},
        {"decoder default stream type", Make<CYQCUDecodeRequest>([](auto&) {}),
         "POST http://h:1/cuControlDecoder HTTP/1.1",
         "type=0&streamtype=1&cameraid=&decodeId=&window=0"},
        {"time playback: begin time last", Make<CYQCUTimePlayRequest>([](auto& m) {
             // The order of assignment has no effect on the body; the message fixes its own order,
             // with begintime after isDownload.
             m.begintime = 100;
             m.endtime = 200;
         }),
         "POST http://h:1/cuStartTimePlayback HTTP/1.1",
         "id=0&source=0&cameraid=&endtime=200&isDownload=0&begintime=100"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CYQMessage> m(c.build());
        // An ASSERT leaves the whole test, so later rows do not run after a failed Encode. That is
        // wanted here, as the packet read next would mean nothing.
        ASSERT_EQ(m->Encode(), 0) << c.what;
        const std::string packet = PacketOf(*m);
        EXPECT_EQ(StartLine(packet), c.startLine) << c.what;
        EXPECT_EQ(BodyOf(packet), c.body) << c.what;
        // The line break is part of the searched text so that a length of 4 cannot match a header
        // that says 45. Rows with an empty body look for a length of 0.
        EXPECT_NE(packet.find("Content-Length: " + std::to_string(strlen(c.body)) + "\r\n"),
                  std::string::npos)
            << c.what;
        // Encoding again builds the same packet.
        ASSERT_EQ(m->Encode(), 0) << c.what;
        // Catches an Encode that appends to its earlier output or changes the fields it reads,
        // either of which would spoil a message that is encoded more than once.
        EXPECT_EQ(PacketOf(*m), packet) << c.what;
    }
}

// Values are put into the form without escaping, so one that holds a separator has to make Encode
// fail. A username of "a&password=x", for example, would otherwise reach the reader as two pairs,
// the second one setting the password.
TEST(ClientRequests, RefuseValuesThatWouldBreakTheForm) {
    struct Case {
        const char* what;
        std::function<CYQMessage*()> build;
    } cases[] = {
        {"'&' in a body text",
         Make<CYQCULoginRequest>([](auto& m) { SET_TEXT(m.username, "a&password=x"); })},
        {"'&' in a long text",
         Make<CYQCUAlarmUpdateRequest>([](auto& m) { SET_TEXT(m.message, "fire&userId=1"); })},
        {"'&' in a cruise document", Make<CYQCUSaveCruiseRequest>([](auto& m) {
             // An XML entity is refused too, because its '&' would end the pair just as a bare one
             // does. Documents with entities fit the large bodies tested below, where the payload
             // comes last.
             SET_TEXT(m.xml, "<Cruise name=\"a&amp;b\"/>");
         })},
        {"a blank in a query text",
         Make<CYQCUGetFileRequest>([](auto& m) { SET_TEXT(m.filename, "a b"); })},
        {"a line break in a query text", Make<CYQCUGetFileRequest>([](auto& m) {
             // In a query the text is part of the start line, so a line break would end that line
             // early and turn the rest of the name into a header of its own.
             SET_TEXT(m.filename, "x\r\nContent-Length: 0");
         })},
        {"'|' inside a '|' list", Make<CYQCUSetFenceInfoRequest>([](auto& m) {
             // The list puts '|' between devices, so this one name would be read as the two
             // devices A and B although the count says 1.
             m.devicecount = 1;
             SET_TEXT(m.devicelist[0], "A|id=B");
         })},
        {"a blank in the host", Make<CYQCULogoutRequest>([](auto& m) { SET_TEXT(m.host, "h x"); })},
        {"a raw tail longer than its field",
         Make<CYQCUTransPortInfoRequest>([](auto& m) { m.len = 257; })},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CYQMessage> m(c.build());
        // Any negative result counts as a refusal; the exact code is not pinned. EXPECT lets the
        // remaining rows run after a failure.
        EXPECT_LT(m->Encode(), 0) << c.what;
    }
}

// Checks the bodies that are built by SetData followed by BuildBody: the pairs, then the payload
// as it is, then zero bytes up to a size that depends on the payload length alone.
TEST(LargeBodies, PairsPayloadAndZeroFill) {
    // Holds an entity on purpose: the payload is the last value of the body, so its '&' has to
    // come through unchanged. It is 16 characters long, which is the count expected in the first
    // row.
    const std::string doc = "<a b=\"1&amp;2\"/>";
    struct Case {
        const char* what;
        // Returns the large request type instead of CYQMessage, because SetData, BuildBody and the
        // large body getters are called through this pointer.
        std::function<CYQLargeRequest*()> build;
        std::string payload;
        std::string text;  // the body up to the zero fill
    } cases[] = {
        {"save data",
         [] {
             auto* m = new CYQCUSaveDataRequest;
             m->clientid = 3;
             SET_TEXT(m->filename, "1-link.xml");
             return m;
         },
         doc, "clientid=3&filename=1-link.xml&count=16&data=" + doc},
        {"upload",
         [] {
             auto* m = new CYQCUUploadMonitorRequest;
             m->id = 3;
             return m;
         },
         doc, "id=3&xml=" + doc},
        {"fence",
         [] {
             auto* m = new CYQCUModifyFenceRequest;
             m->operatetype = 1;
             m->fencetype = 2;
             m->fenceid = 3;
             SET_TEXT(m->fencename, "yard");
             return m;
         },
         "1,2;3,4", "operatetype=1&fencetype=2&fenceid=3&fencename=yard&count=7&data=1,2;3,4"},
        {"device setting bytes",
         [] {
             auto* m = new CYQCUDeviceSetRequest;
             m->clientid = 1;
             m->type = 2;
             m->subtype = 3;
             // A signed -1 is widened to 32 bits and printed unsigned, giving 4294967295, the same
             // as in the small device setting query above. The payload of this row holds a zero
             // byte, so its strings are built with explicit lengths; a plain literal would stop at
             // "a".
             m->channelno = -1;
             SET_TEXT(m->devid, "D");
             return m;
         },
         std::string("a\0b", 3),
         std::string("clientid=1&type=2&subtype=3&count=3&channelno=4294967295&devid=D&data=a\0b",
                     74)},
        {"empty payload", [] { return new CYQCUSaveDataRequest; }, "",
         "clientid=0&filename=&count=0&data="},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CYQLargeRequest> m(c.build());
        // The payload has to be in place before BuildBody, which writes its length into the count
        // pair where the message has one. The size is passed along because the payload may hold
        // zero bytes.
        ASSERT_EQ(m->SetData(static_cast<int>(c.payload.size()), c.payload.data()), 0) << c.what;
        ASSERT_EQ(m->BuildBody(), 0) << c.what;
        // Built from pointer and length, since reading it as a C string would drop the zero fill
        // that the next checks measure.
        const std::string body(m->GetLargeBody(), static_cast<size_t>(m->GetLargeBodyLength()));
        // The 1024 extra bytes hold the pairs as well as the fill. With an empty payload the pairs
        // take 34 bytes, which leaves 990 zeros.
        EXPECT_EQ(body.size(), c.payload.size() + 1024) << c.what;
        EXPECT_EQ(body.substr(0, c.text.size()), c.text) << c.what;
        // Searches from the end of the text for a byte that is not zero; finding none proves that
        // the rest is fill.
        EXPECT_EQ(body.find_first_not_of('\0', c.text.size()), std::string::npos) << c.what;
    }

    // The send path places a body under 8192 bytes in the message; the target stays empty.
    CYQCUSaveDataRequest save;
    save.SetData(100, std::string(100, 'x').c_str());
    ASSERT_EQ(save.BuildBody(), 0);
    EXPECT_EQ(save.GetLargeBodyLength(), 1124);
    // The body and its length and type are handed over by hand before Encode, which then writes
    // the head in front of them.
    save.SetBody(save.GetLargeBody(), save.GetLargeBodyLength());
    save.contentLength = save.GetLargeBodyLength();
    save.contentTypeCode = kContentTypeOctetStream;
    ASSERT_EQ(save.Encode(), 0);
    // Two blanks stand in a row because the empty target sits between them.
    EXPECT_EQ(StartLine(PacketOf(save)), "POST  HTTP/1.1");
    // The full length is the offset of the blank line, plus its 4 bytes, plus the body of 100 +
    // 1024 = 1124 bytes. The zero fill is therefore sent and counted as part of the packet.
    EXPECT_EQ(save.GetPacketLength(), static_cast<int>(PacketOf(save).find("\r\n\r\n")) + 4 + 1124);

    // A length without a payload, and a name that would break the form, build nothing.
    CYQCUSaveDataRequest noData;
    // Sets the length directly and skips SetData, so the message announces 5 bytes but has no
    // payload to take them from.
    noData.dataLength = 5;
    EXPECT_EQ(noData.BuildBody(), -1);
    CYQCUSaveDataRequest badName;
    // The name would add a second count pair ahead of the real one, so large bodies refuse it just
    // as the small forms do.
    SET_TEXT(badName.filename, "a&count=1");
    EXPECT_EQ(badName.BuildBody(), -1);
}

namespace {

// Prints a document the way the answers carry it. The attributes go in directly after the element
// name, so the caller's text must start with a blank: " id=\"3\"" gives <body id="3" />. Without
// children the element closes itself.
std::string Body(const std::string& attributes, const std::string& children = "") {
    if (children.empty()) {
        return std::string(kXmlHead) + "<body" + attributes + " />\n";
    }
    return std::string(kXmlHead) + "<body" + attributes + ">\n" + children + "</body>\n";
}

// Makes n elements with rising numbers, one per line. Children("groupid", 3, 7) holds 7, 8 and 9,
// so a value in a check also tells which element it was read from.
std::string Children(const char* name, int n, int first = 1) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += "    <" + std::string(name) + ">" + std::to_string(first + i) + "</" + name + ">\n";
    }
    return out;
}

}  // namespace

// Decodes a complete answer per row and checks the typed fields. The casts are to references, so a
// decoder that returns the wrong message type raises std::bad_cast instead of letting the check
// read foreign memory.
TEST(Answers, ReadTheirAttributesWithinBounds) {
    struct Case {
        const char* what;
        std::string bytes;
        std::function<void(CYQMessage&)> check;
    } cases[] = {
        {"a 20-character session key keeps 15; absent attributes stay 0",
         Answer("cuLogin", Body(" sessionkey=\"abcdefghijklmnopqrst\" id=\"3\"")),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCULoginResponse&>(msg);
             // The 20 characters are cut to 15 and the text stays terminated, so a long key is
             // shortened and does not make the decoding fail.
             EXPECT_STREQ(m.sessionkey, "abcdefghijklmno");
             EXPECT_EQ(m.expires, 0u);
             EXPECT_EQ(m.id, 3u);
         }},
        {"40 groups announced and listed: 32 stored",
         Answer("cuGetUserGroups", Body(" groups=\"40\"", Children("groupid", 40))),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUGetUsergroupResponse&>(msg);
             // The count is lowered together with the list, so a loop up to groups stays inside
             // the 32 entries. The numbers start at 1, which puts 32 in the last entry.
             EXPECT_EQ(m.groups, 32u);
             EXPECT_EQ(m.groupid[31], 32u);
         }},
        {"5 groups announced, 3 listed",
         Answer("cuGetUserGroups", Body(" groups=\"5\"", Children("groupid", 3, 7))),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUGetUsergroupResponse&>(msg);
             // The announced count is kept even though fewer elements follow. Code that walks up
             // to groups must therefore expect zeros at the end, here in entries 3 and 4.
             EXPECT_EQ(m.groups, 5u);
             EXPECT_EQ(m.groupid[0], 7u);
             EXPECT_EQ(m.groupid[2], 9u);
             EXPECT_EQ(m.groupid[3], 0u);
         }},
        {"2 groups announced, 5 listed; an empty element reads 0",
         Answer("cuGetUserGroups",
                Body(" groups=\"2\"", "    <groupid />\n" + Children("groupid", 4, 5))),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUGetUsergroupResponse&>(msg);
             EXPECT_EQ(m.groups, 2u);
             // The empty element takes up entry 0, so the number 5 lands in entry 1. Reading stops
             // at the announced 2, which leaves entry 2 at zero.
             EXPECT_EQ(m.groupid[0], 0u);
             EXPECT_EQ(m.groupid[1], 5u);
             EXPECT_EQ(m.groupid[2], 0u);
         }},
        {"a port above 32767 keeps its 16-bit pattern",
         Answer("cuRequestVideo",
                Body(" port=\"40000\" rate=\"-3\" session=\"9\" url=\"rtsp://m/1\"")),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUVideoResponse&>(msg);
             // The field is a signed 16-bit number, so 40000 becomes 40000 - 65536 = -25536. Code
             // that needs the real port has to convert it to an unsigned 16-bit value first.
             EXPECT_EQ(m.port, -25536);
             EXPECT_EQ(m.rate, -3);
             EXPECT_EQ(m.session, 9u);
             EXPECT_STREQ(m.url, "rtsp://m/1");
         }},
        {"talk defaults", Answer("cuStartTalk", Body(" token=\"1\" session=\"2\" url=\"u\"")),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUStartTalkResponse&>(msg);
             // The answer names neither attribute, so 8 and 8000 are defaults of the message and
             // not values that were read.
             EXPECT_EQ(m.audiobit, 8u);
             EXPECT_EQ(m.auSampleRate, 8000u);
             EXPECT_EQ(m.token, 1u);
         }},
        {"a 300-character URL keeps 255",
         Answer("cuStartPlayBack", Body(" url=\"" + std::string(300, 'u') + "\" token=\"-1\"")),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUStartPlayBackResponse&>(msg);
             EXPECT_EQ(strlen(m.url), 255u);
             // A -1 in the text wraps to the largest 32-bit value because the field is unsigned.
             EXPECT_EQ(m.token, 4294967295u);
         }},
        {"an 8-bit holder level", Answer("cuPtz", Body(" clientname=\"op\" level=\"300\"")),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUPtzResponse&>(msg);
             // Only the low 8 bits fit: 300 - 256 = 44. The next row reads the same text into a
             // 32-bit field and keeps 300.
             EXPECT_EQ(m.level, 44);
             EXPECT_STREQ(m.clientname, "op");
         }},
        {"a 32-bit holder level", Answer("cuControlOut", Body(" clientname=\"op\" level=\"300\"")),
         [](CYQMessage& msg) {
             EXPECT_EQ(dynamic_cast<CYQCUControlOutResponse&>(msg).level, 300u);
         }},
        {"fence devices: a piece without 'id' keeps its slot",
         Answer("cuGetFenceInfo", Body(" fenceid=\"4\" fencetype=\"-1\" devicecount=\"3\" "
                                       "devicelist=\"id=A&amp;x=B&amp;id=C\"")),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUGetFenceInfoResponse&>(msg);
             EXPECT_EQ(m.fencetype, -1);
             EXPECT_EQ(m.devicecount, 3u);
             EXPECT_STREQ(m.devicelist[0], "A");
             // Once the entities are decoded the list reads id=A&x=B&id=C. The middle piece has no
             // id, so its entry stays empty and C keeps position 2 instead of moving up.
             EXPECT_STREQ(m.devicelist[1], "");
             EXPECT_STREQ(m.devicelist[2], "C");
         }},
        {"a session answer", Answer("cuConnectToDMS", Body(" session=\"77\"")),
         [](CYQMessage& msg) {
             EXPECT_EQ(dynamic_cast<CYQCUConnectToDMSResponse&>(msg).session, 77u);
         }},
        {"a status-only answer without attributes", Answer("cuStopVideo", Body("")),
         [](CYQMessage& msg) { EXPECT_STREQ(msg.useless, ""); }},
        {"preset records: 72 bytes", Answer("cuQueryPoint", std::string(72, '\x05'), "x"),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUQueryPointResponse&>(msg);
             // The body is binary and its length gives the count: 72 / 36 = 2 records. Byte 35 of
             // record 1 is the last byte received, and record 2 stays zero.
             EXPECT_EQ(m.count, 2);
             EXPECT_EQ(m.records[1][35], 5);
             EXPECT_EQ(m.records[2][0], 0);
         }},
        {"preset records: 5000 bytes", Answer("cuQueryPoint", std::string(5000, '\x01'), "x"),
         [](CYQMessage& msg) {
             // 5000 bytes would make 138 whole records, but the count stops at 128, the most the
             // message takes.
             EXPECT_EQ(dynamic_cast<CYQCUQueryPointResponse&>(msg).count, 128);
         }},
        {"a cruise document holding '&' is kept whole, 7167 characters at most",
         Answer("cuLoadCruise", "xml=<a n=\"x&amp;y\">" + std::string(7200, 'c'), "x"),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCULoadCruiseResponse&>(msg);
             EXPECT_EQ(strlen(m.xml), 7167u);
             // The value is neither split at '&' nor has its entities decoded. The 18 characters
             // compared are the 15 of the opening tag and the first three c's.
             EXPECT_EQ(std::string(m.xml, 18), "<a n=\"x&amp;y\">ccc");
         }},
    };
    for (const Case& c : cases) {
        int consumed = 0;
        std::unique_ptr<CYQMessage> m = Decode(c.bytes, &consumed);
        ASSERT_NE(m, nullptr) << c.what;
        // The decoder has to report the whole packet as used; a smaller number would leave bytes
        // behind to be taken for the start of the next message.
        EXPECT_EQ(consumed, static_cast<int>(c.bytes.size())) << c.what;
        c.check(*m);
    }
}

// An answer outside 200-299 is handed on with its status and envelope, for every operation,
// whether its body is empty, not XML, or cut short of what the operation reads.
TEST(Answers, RefusalsOfEveryOperationKeepTheirStatusWhateverTheirBody) {
    // The three cases are no body at all, markup that never closes, and a sound document without a
    // body element. Two of them are errors in the test below when the status is a success.
    const std::string bodies[] = {"", "<html>no such thing", std::string(kXmlHead) + "<other />"};
    // Table entries are numbered from 1, so the loop includes the count itself and skips entry 0.
    for (size_t i = 1; i <= kCYQOperationCount; ++i) {
        const CYQOperationRow& row = CYQOperationTable[i];
        for (const std::string& body : bodies) {
            // The head is written out here because the status has to be 525. The line break after
            // the envelope line is the blank line that ends the head.
            const std::string bytes =
                "HTTP/1.1 525 Error\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
                EnvelopeLine(row.name) + "\r\n" + body;
            int consumed = 0;
            std::unique_ptr<CYQMessage> m = Decode(bytes, &consumed);
            ASSERT_NE(m, nullptr) << row.name << " with body [" << body << "]";
            EXPECT_EQ(consumed, static_cast<int>(bytes.size())) << row.name;
            EXPECT_EQ(m->GetKind(), 2) << row.name;
            EXPECT_TRUE(CYQIsRefusal(*m)) << row.name;
            EXPECT_EQ(m->operation, static_cast<int32_t>(row.id)) << row.name;
            EXPECT_EQ(m->sequence, 1u) << row.name;
        }
    }
    // Ten bytes are announced and three are there. Being a refusal does not let an answer skip the
    // wait for its full body.
    int consumed = 0;
    const std::string half =
        "HTTP/1.1 525 Error\r\nContent-Length: 10\r\n" + EnvelopeLine("cuRequestVideo") + "\r\nabc";
    EXPECT_EQ(Decode(half, &consumed), nullptr) << "a body still arriving is waited for";
}

// Separates the two ways of getting no message: consumed is -1 when the answer cannot be read and
// -2 when more bytes are needed. Mixing them up would either drop a good answer that is still
// arriving or wait forever on a broken one.
TEST(Answers, UnreadableDocumentsFail) {
    struct Case {
        const char* what;
        std::string bytes;
        int consumed;
    } cases[] = {
        {"no body element", Answer("cuLogout", std::string(kXmlHead) + "<other />\n"), -1},
        {"an empty body", Answer("cuLogout", ""), -1},
        {"not well-formed", Answer("cuLogin", "<body id=\"3\""), -1},
        {"nesting deeper than the guard allows",
         [] {
             // 2600 elements are opened and none is closed. The lambda is called on the spot,
             // because the row stores the finished text and not a function.
             std::string deep = std::string(kXmlHead) + "<body>";
             for (int i = 0; i < 2600; ++i) {
                 deep += "<a>";
             }
             return Answer("cuLogout", deep);
         }(),
         -1},
        {"rule A: a short body", Answer("cuLogin", Body(" id=\"3\"")).substr(0, 150), -1},
        {"rule B: a short body is waited for",
         Answer("cuQueryFile", Body(" lanUrl=\"a\"")).substr(0, 150), -2},
    };
    for (const Case& c : cases) {
        int consumed = 0;
        EXPECT_EQ(Decode(c.bytes, &consumed), nullptr) << c.what;
        EXPECT_EQ(consumed, c.consumed) << c.what;
    }
}

// Answers in the printed form are read without a document tree; every other spelling of the
// same document goes through the tree and reads the same, and the tree's errors stay errors.
TEST(Answers, EverySpellingOfADocumentReadsAlike) {
    const std::string head = kXmlHead;
    // port, session and url, then unknown attributes up to `count` in all.
    const auto attributes = [](int count) {
        // Starts with three real attributes and numbers the fillers from 3, so attributes(16) adds
        // a3 to a15 and makes 16 in all. The rows with 16 and 17 must read the same on both sides
        // of that number.
        std::string text = " port=\"3\" session=\"9\" url=\"u\"";
        for (int i = 3; i < count; ++i) {
            text += " a" + std::to_string(i) + "=\"x\"";
        }
        return text;
    };
    struct Case {
        const char* what;
        std::string document;
        // Signed 16 bits like the field in the message, so the rows with port 40000 expect -25536.
        int16_t port;
        const char* url;
    } cases[] = {
        {"as printed", head + "<body port=\"40000\" session=\"9\" url=\"rtsp://m/1\" />\n", -25536,
         "rtsp://m/1"},
        {"no declaration", "<body port=\"40000\" session=\"9\" url=\"rtsp://m/1\"/>", -25536,
         "rtsp://m/1"},
        {"single quotes", head + "<body port='40000' session='9' url='rtsp://m/1' />\n", -25536,
         "rtsp://m/1"},
        {"blanks around '='", head + "<body port = \"40000\" session=\"9\" url=\"rtsp://m/1\"/>",
         -25536, "rtsp://m/1"},
        {"an entity", head + "<body port=\"40000\" session=\"9\" url=\"rtsp://m/1?a&amp;b\" />",
         -25536, "rtsp://m/1?a&b"},
        {"a child element",
         head + "<body port=\"40000\" session=\"9\" url=\"rtsp://m/1\">\n<x />\n</body>\n", -25536,
         "rtsp://m/1"},
        {"'<' inside a value", head + "<body port=\"1\" session=\"9\" url=\"a<b\" />\n", 1, "a<b"},
        {"text after the element", head + "<body port=\"1\" session=\"9\" url=\"u\" />\nrest", 1,
         "u"},
        {"a NUL ends the text",
         head + "<body port=\"2\" session=\"9\" url=\"u\" />" + std::string(1, '\0') + "<x", 2,
         "u"},
        {"16 attributes", head + "<body" + attributes(16) + " />\n", 3, "u"},
        {"17 attributes", head + "<body" + attributes(17) + " />\n", 3, "u"},
        {"a tab inside a value", head + "<body port=\"1\" session=\"9\" url=\"a\tb\" />\n", 1,
         "a\tb"},
        {"a vertical tab inside a value", head + "<body port=\"1\" session=\"9\" url=\"a\vb\" />\n",
         1, "a\vb"},
        {"bytes from 0x80 up inside a value",
         head + "<body port=\"1\" session=\"9\" url=\"a\xc3\xa9\x80\xff"
                "b\" />\n",
         1,
         "a\xc3\xa9\x80\xff"
         "b"},
        {"an apostrophe inside a value", head + "<body port=\"1\" session=\"9\" url=\"it's\" />\n",
         1, "it's"},
        {"'>' inside a value", head + "<body port=\"1\" session=\"9\" url=\"a>b\" />\n", 1, "a>b"},
        {"no blank between attributes", head + "<body port=\"1\"session=\"9\"url=\"u\" />\n", 1,
         "u"},
        {"a declaration closed without a blank",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<body port=\"1\" session=\"9\" url=\"u\"/>",
         1, "u"},
    };
    // All rows go through the same operation and the same three fields, so a spelling that is read
    // differently shows up as a wrong port, session or url.
    for (const Case& c : cases) {
        const std::string bytes = Answer("cuRequestVideo", c.document);
        int consumed = 0;
        std::unique_ptr<CYQMessage> m = Decode(bytes, &consumed);
        ASSERT_NE(m, nullptr) << c.what;
        EXPECT_EQ(consumed, static_cast<int>(bytes.size())) << c.what;
        auto& video = dynamic_cast<CYQCUVideoResponse&>(*m);
        EXPECT_EQ(video.port, c.port) << c.what;
        EXPECT_EQ(video.session, 9u) << c.what;
        EXPECT_STREQ(video.url, c.url) << c.what;
    }
    // A zero byte after the element ends the text and is accepted above; inside a value it cuts
    // the text off before the closing quote, so the document fails. It is added through
    // std::string because a literal joined as a C string would end there.
    const std::string refused[] = {
        head + "<body port=\"1\" port=\"2\" />\n",      // a repeated attribute
        head + "<body port=\"1\" url=\"rtsp://m/1 />",  // an unterminated value
        head + "<body port=\"1\" url=\"a" + std::string(1, '\0') + "b\" />",  // a NUL in a value
        head + "<Body port=\"1\" session=\"9\" url=\"u\" />\n",               // another element
    };
    for (const std::string& document : refused) {
        int consumed = 0;
        EXPECT_EQ(Decode(Answer("cuRequestVideo", document), &consumed), nullptr) << document;
        // The packets are complete, so the result has to be -1 for a bad document and not -2,
        // which would ask for more bytes.
        EXPECT_EQ(consumed, -1) << document;
    }
    // An element without attributes clears the fields marked so, read in place or by the tree.
    for (const std::string& document : {head + "<body/>", std::string("<body></body>")}) {
        CYQFunRecordFileNotifyResponse answer;
        // Both fields start out nonzero, so a cleared field can be told from one left alone. After
        // decoding, recordDBID is 0 and isPreSSRecord still holds its 4.
        answer.isPreSSRecord = 4;
        answer.recordDBID = 77;
        EXPECT_EQ(answer.DecodeLargeBody(document.data(), static_cast<int>(document.size())), 0)
            << document;
        EXPECT_EQ(answer.recordDBID, 0u) << document;
        EXPECT_EQ(answer.isPreSSRecord, 4u) << document;
    }
}

// Decodes requests that arrive from the other side, using several of the types the client also
// sends. Overlong values are cut to their field and the message is still delivered.
TEST(Pushes, ReadTheirPairsWithinBounds) {
    struct Case {
        const char* what;
        std::string bytes;
        std::function<void(CYQMessage&)> check;
    } cases[] = {
        {"a 300-character alarm message keeps 255",
         Push("cuAlarm", "type=1&id=D&message=" + std::string(300, 'm')),
         [](CYQMessage& msg) {
             EXPECT_EQ(strlen(dynamic_cast<CYQCUAlarmRequest&>(msg).message), 255u);
         }},
        {"a negative code", Push("cuFunMessage", "code=-2&msg1=a&msg2=b"),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUMessageRequest&>(msg);
             EXPECT_EQ(m.code, -2);
             EXPECT_STREQ(m.msg2, "b");
         }},
        {"no msgtype reads 0", Push("cuPtzNotify", "level=5&id=D"),
         [](CYQMessage& msg) { EXPECT_EQ(dynamic_cast<CYQCUPtzNotifyRequest&>(msg).msgtype, 0u); }},
        {"serial data longer than its field: 256 bytes kept",
         Push("cuTransPortInfo", "id=D&type=1&len=300&message=" + std::string(300, 's')),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUTransPortInfoRequest&>(msg);
             // The length is lowered to the 256 bytes the field holds. The last of them is data,
             // so there is no terminator inside the field and readers have to go by len.
             EXPECT_EQ(m.len, 256u);
             EXPECT_EQ(m.message[255], 's');
         }},
        {"serial data shorter than announced: the bytes present",
         Push("cuTransPortInfo", "id=D&len=10&message=abcd"),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUTransPortInfoRequest&>(msg);
             // The announced 10 is replaced by the 4 bytes that arrived, so len can be used as the
             // size of the data without reading past it.
             EXPECT_EQ(m.len, 4u);
             EXPECT_EQ(std::string(m.message, 4), "abcd");
         }},
        {"a pair cut at its 127-character room",
         Push("cuControlOut", "message=" + std::string(200, 'c') + "&command=4"),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUControlOutRequest&>(msg);
             // The room covers the name too: 127 minus the 8 characters of "message=" leaves 119.
             // The rest of the long pair is skipped, and the command after it is still read.
             EXPECT_EQ(strlen(m.message), 119u);
             EXPECT_EQ(m.command, 4u);
         }},
        {"a pair read whole", Push("cuRequestVideo", "msg1=" + std::string(200, 'c')),
         [](CYQMessage& msg) {
             EXPECT_EQ(strlen(dynamic_cast<CYQCUVideoRequest&>(msg).msg1), 200u);
         }},
        {"channel strings set the flags they cover", Push("cuDeviceGrant", "ptzChannel=1001"),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUDeviceGrantRequest&>(msg);
             // Digit n sets flag n, so "1001" sets 0 and 3. Flags past the end of the string stay
             // 0, as entry 4 shows.
             EXPECT_EQ(std::vector<int>(m.ptzChannel, m.ptzChannel + 5),
                       (std::vector<int>{1, 0, 0, 1, 0}));
         }},
        {"matrix outputs from bits", Push("cuCloseMatrix", "output=5&matrixId=2"),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUMatrixCloseRequest&>(msg);
             // Turns the mask back into flags: 5 is 1 + 4, so outputs 0 and 2 are set.
             EXPECT_EQ(std::vector<int>(m.output, m.output + 4), (std::vector<int>{1, 0, 1, 0}));
         }},
        {"fence devices from a '|' list",
         Push("cuSetFenceInfo", "fenceid=1&devicecount=2&devicelist=id=A|id=B&useless="),
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUSetFenceInfoRequest&>(msg);
             EXPECT_STREQ(m.devicelist[0], "A");
             EXPECT_STREQ(m.devicelist[1], "B");
         }},
        {"a GET reads its query",
         "GET http://h:1/cuGetFence?fenceid=9& HTTP/1.1\r\nContent-Length: 8\r\n" +
             EnvelopeLine("cuGetFence") + "\r\nuseless=",
         [](CYQMessage& msg) { EXPECT_EQ(dynamic_cast<CYQCUGetFenceRequest&>(msg).fenceid, 9u); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CYQMessage> m = Decode(c.bytes);
        // Stops the test on a null message, since the check on the next line dereferences it.
        ASSERT_NE(m, nullptr) << c.what;
        c.check(*m);
    }
    // A GET whose target lost its '?' does not decode.
    EXPECT_EQ(Decode("GET http://h:1/cuGetFence HTTP/1.1\r\nContent-Length: 0\r\n" +
                     EnvelopeLine("cuGetFence") + "\r\n"),
              nullptr);
}

// Calls ParseBody directly, without a packet around the body. In both messages the last value runs
// to the end of the text, so it may hold '&' without being cut.
TEST(FormAnswers, DataAndFenceBodies) {
    struct Case {
        const char* what;
        std::string body;
        int result;
        uint32_t size;
        std::string xml;
    } loadData[] = {
        {"a document with entities is kept whole", "size=12&xml=<a>&amp;</a>", 0, 12,
         "<a>&amp;</a>"},
        {"an empty body", "", 0, 0, ""},
        {"trailing zero bytes end the text", std::string("size=3&xml=<a/>\0\0", 17), 0, 3, "<a/>"},
    };
    for (const Case& c : loadData) {
        CYQCULoadDataResponse m;
        EXPECT_EQ(m.ParseBody(c.body.data(), static_cast<int>(c.body.size())), c.result) << c.what;
        // The size comes from its own pair and is not measured: the last row says 3 while its
        // document <a/> has 4 characters. Callers must not use it as the length of the text.
        EXPECT_EQ(m.size, c.size) << c.what;
        EXPECT_STREQ(m.GetXml(), c.xml.c_str()) << c.what;
    }
    // A null pointer is an error, unlike the row above that passes a valid pointer with length 0
    // and gets 0 back.
    CYQCULoadDataResponse none;
    EXPECT_EQ(none.ParseBody(nullptr, 0), -1);

    // The rows turn on the number of separators. Three '&' have to be present, so "count=0&" with
    // nothing behind it gives empty data, while the same text without the last '&' fails. An empty
    // pair between two separators fails as well.
    struct FenceCase {
        const char* what;
        std::string body;
        int result;
        uint32_t fenceid, count;
        std::string data;
    } fences[] = {
        {"data holding '&'", "fenceid=5&fencetype=2&count=7&data=1,2&3,4", 0, 5, 7, "1,2&3,4"},
        {"pairs in any order, data last", "count=1& fencetype =2&fenceid=6&data=x", 0, 6, 1, "x"},
        {"no fourth pair", "fenceid=5&fencetype=2&count=0&", 0, 5, 0, ""},
        {"two separators only", "fenceid=5&fencetype=2&count=0", -1, 0, 0, ""},
        {"an empty pair", "fenceid=5&&count=1&data=x", -1, 0, 0, ""},
    };
    for (const FenceCase& c : fences) {
        CYQCUGetFenceResponse m;
        EXPECT_EQ(m.ParseBody(c.body.data(), static_cast<int>(c.body.size())), c.result) << c.what;
        // The fields are compared for successful rows alone; what they hold after a failed parse
        // is not pinned, and the zeros in those rows are placeholders.
        if (c.result == 0) {
            EXPECT_EQ(m.fenceid, c.fenceid) << c.what;
            EXPECT_EQ(m.count, c.count) << c.what;
            EXPECT_STREQ(m.GetData(), c.data.c_str()) << c.what;
        }
    }
}

TEST(XmlAnswers, PrintIntoTheBodyOnlyWhatFits) {
    CYQCUGetAllFencesResponse few;
    // Ten fences with their ids left unset make a short document, which shows that the failure
    // below comes from the size and not from the message type.
    few.fences = 10;
    EXPECT_EQ(few.Encode(), 0);
    CYQCUGetAllFencesResponse many;
    many.fences = 512;
    for (uint32_t i = 0; i < 512; ++i) {
        // Starting at 4000000000 makes each id ten digits long without leaving 32 bits, so the
        // numbers alone take 5120 characters before any markup is added.
        many.fenceid[i] = 4000000000u + i;
    }
    EXPECT_EQ(many.Encode(), -1);
    // A failed Encode must leave no packet length behind, or a caller that misses the -1 could
    // send a document cut off in the middle.
    EXPECT_EQ(many.GetPacketLength(), 0);
}
