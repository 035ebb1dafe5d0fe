// The envelope (Data_Param line, units, operation names), number reading, the operation table and
// the two factories over it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <typeinfo>

#include "sdk/protocol/messages/CYQCmsFenceMessages.h"
#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "sdk/protocol/messages/CYQCodings.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "sdk/protocol/messages/CYQFieldCodec.h"
#include "sdk/protocol/messages/CYQServerSessionMessages.h"
#include "tests/sdk/protocol/MessageTestSupport.h"

// Leading whitespace and one sign are accepted, digits are read up to the first other character,
// and a text with no digits there gives 0, so "- 5" is 0. A negative value wraps modulo 2^32,
// which turns "-1" into 4294967295. A magnitude above 32 bits is clamped before the sign counts:
// "-4294967296" also gives 4294967295, where plain wrapping would give 0.
TEST(CYQNumber, ReadsWithTheServersUnsignedRules) {
    struct Case {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"12", 12},
        {"  42", 42},
        {"12ab", 12},
        {"", 0},
        {"abc", 0},
        {"-1", 4294967295u},
        {"+7", 7},
        {"4294967295", 4294967295u},
        {"4294967296", 4294967295u},
        {"99999999999999999999", 4294967295u},
        {"-4294967296", 4294967295u},
        {"\t\n 5", 5},
        {"-", 0},
        {"- 5", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CYQParseU32(c.text), c.value) << '"' << c.text << '"';
    }
    // The second argument is the text's length, sign included: 11 for "-5000000000". The value
    // lies outside 32 bits, so it shows that nothing is narrowed on the way, and 20 nines stop at
    // INT64_MAX instead of wrapping.
    EXPECT_EQ(CYQParseI64("-5000000000", 11), -5000000000LL);
    EXPECT_EQ(CYQParseI64("99999999999999999999", 20), INT64_MAX);
}

TEST(CYQEnvelope, UnitNamesBothWays) {
    const char* names[] = {"UnKnown",   "SS",  "MTS",       "BLS", "DMS",       "WEB", "VMS",
                           "OP_CLIENT", "DAS", "OP_DECODE", "SMS", "OP_Mobile", "DB"};
    // The position in the array is the unit number, so a name moved or inserted in the middle
    // shifts the expected number of those behind it.
    for (int32_t unit = 0; unit <= 12; ++unit) {
        EXPECT_STREQ(CYQUnitName(unit), names[unit]);
        EXPECT_EQ(CYQUnitFromName(names[unit]), unit);
    }
    // Numbers outside 0 to 12 share the name of unit 0, so such a unit does not survive a trip
    // through its name.
    EXPECT_STREQ(CYQUnitName(13), "UnKnown");
    EXPECT_STREQ(CYQUnitName(-1), "UnKnown");
    // The lookup compares exactly: other letter case or a trailing blank gives unit 0. Trimming is
    // left to the Data_Param parser, which accepts " unit = DMS " with blanks around the value.
    EXPECT_EQ(CYQUnitFromName("dms"), 0);
    EXPECT_EQ(CYQUnitFromName("OP_CLIENT "), 0);
}

TEST(CYQEnvelope, BuildsTheDataParamLine) {
    CYQCULogoutRequest m;
    // The qualified name picks the envelope's session in the base class; a member of the same name
    // in a derived message would hide it. The same goes for id.
    m.CYQMessage::session = 12;
    m.sequence = 7;
    m.unit = 7;
    m.CYQMessage::id = 3;
    // The buffer already holds a header line. The new line must go behind it, and the size passed
    // is that of the whole buffer, not of the space left.
    char text[256] = "X: y\r\n";
    ASSERT_EQ(m.BuildDataParam(text, sizeof text), 0);
    EXPECT_STREQ(text,
                 "X: y\r\nData_Param:version=1.0.0.0&operation=cuLogout&session=12&sequence=7"
                 "&unit=OP_CLIENT&id=3\r\n");

    // Unknown operation and unit, the longest numbers.
    m.operation = 0;
    // 13 is the first number past the named units, so the line carries "UnKnown", just as
    // operation 0 is written under the name of the table's row 0.
    m.unit = 13;
    m.CYQMessage::session = 4294967295u;
    text[0] = '\0';
    ASSERT_EQ(m.BuildDataParam(text, sizeof text), 0);
    EXPECT_STREQ(text,
                 "Data_Param:version=1.0.0.0&operation=invalidOperation&session=4294967295"
                 "&sequence=7&unit=UnKnown&id=3\r\n");

    // A line that does not fit is not appended.
    char small[40] = "abc";
    // The append is all or nothing: with 40 bytes the line cannot fit, the result is -1 and the
    // earlier text stays as it was. A partial line would corrupt the head being built.
    EXPECT_EQ(m.BuildDataParam(small, sizeof small), -1);
    EXPECT_STREQ(small, "abc");
}

TEST(CYQEnvelope, ParsesDataParamLines) {
    struct Case {
        const char* line;
        int result;
        const char* version;
        int32_t unit, operation;
        uint32_t session, sequence, id;
    } cases[] = {
        {"Data_Param:version=1.0.0.0&operation=cuLogout&session=12&sequence=7&unit=OP_CLIENT&id=3",
         0, "1.0.0.0", 7, 42, 12, 7, 3},
        // blanks around names and values are trimmed
        {"Data_Param: unit = DMS & id=5 &version=2.1.3.4&operation=cuAlarm", 0, "2.1.3.4", 4, 62, 0,
         0, 5},
        // case matters for unit values and names; unknown names are ignored
        {"Data_Param:unit=dms&Operation=cuAlarm&extra=1", 0, "1.0.0.0", 0, 0, 0, 0, 0},
        // a 20-character version keeps 15
        {"Data_Param:version=12345678901234567890", 0, "123456789012345", 0, 0, 0, 0, 0},
        // numbers: a token without '=' is skipped, no digits give 0, digits then text
        {"Data_Param:session&sequence=&id=12ab", 0, "1.0.0.0", 0, 0, 0, 0, 12},
        // empty tokens around the pairs
        {"Data_Param:&&session=9&&id=1&", 0, "1.0.0.0", 0, 0, 9, 0, 1},
        // the later of two values wins; an unknown operation gives 0
        {"Data_Param:id=1&id=2&operation=nosuchop", 0, "1.0.0.0", 0, 0, 0, 0, 2},
        // the name only has to occur somewhere in the line
        {"X-Data_Param-Info: abc", 0, "1.0.0.0", 0, 0, 0, 0, 0},
        // not Data_Param lines
        {"Content-Length: 5", -1, "1.0.0.0", 0, 0, 0, 0, 0},
        {":Data_Param=1", -1, "1.0.0.0", 0, 0, 0, 0, 0},
        {"Data_Param", -1, "1.0.0.0", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CYQUnknownPacketRequest m;
        // The result only tells whether this is a Data_Param line, which takes the name in front
        // of a colon. It does not tell that values were found: "X-Data_Param-Info: abc" gives 0
        // and changes no field, while ":Data_Param=1" gives -1.
        EXPECT_EQ(m.ParseDataParam(c.line), c.result) << c.line;
        EXPECT_STREQ(m.version, c.version) << c.line;
        EXPECT_EQ(m.unit, c.unit) << c.line;
        EXPECT_EQ(m.operation, c.operation) << c.line;
        EXPECT_EQ(m.CYQMessage::session, c.session) << c.line;
        EXPECT_EQ(m.sequence, c.sequence) << c.line;
        EXPECT_EQ(m.CYQMessage::id, c.id) << c.line;
    }
}

TEST(CYQOperationTable, HoldsTheOperationsInTableOrder) {
    EXPECT_EQ(CYQOperationTable[0].id, 0u);
    EXPECT_STREQ(CYQOperationTable[0].name, "invalidOperation");
    std::set<uint32_t> ids;
    std::set<std::string> names;
    std::vector<uint32_t> order;
    std::set<uint32_t> gets;
    // The table has one row more than kCYQOperationCount, because row 0 is the invalid operation.
    // Real rows therefore run from 1 up to and including the count.
    for (size_t i = 1; i <= kCYQOperationCount; ++i) {
        const CYQOperationRow& row = CYQOperationTable[i];
        ids.insert(row.id);
        names.insert(row.name);
        order.push_back(row.id);
        // The row's function hands over a new object that the caller must delete, hence the
        // unique_ptr.
        std::unique_ptr<CYQMessageRequest> req(row.newRequest());
        ASSERT_NE(req, nullptr) << row.name;
        EXPECT_EQ(req->operation, static_cast<int32_t>(row.id)) << row.name;
        if (req->methodCode == kMethodGet) {
            gets.insert(row.id);
        }
        // Comparing addresses demands this very row. If two rows shared an id or a name, the
        // lookup could return only one of them and the other would fail here.
        EXPECT_EQ(CYQFindOperation(row.id), &row);
        EXPECT_EQ(CYQFindOperationByName(row.name, strlen(row.name)), &row);
    }
    // A set drops duplicates, so sizes equal to the count prove that no id and no name occurs
    // twice.
    EXPECT_EQ(ids.size(), kCYQOperationCount);
    EXPECT_EQ(names.size(), kCYQOperationCount);
    EXPECT_EQ(*ids.begin(), 1u);
    EXPECT_EQ(*ids.rbegin(), 141u);
    // These ids are gaps, and a lookup must give null for them rather than a neighbouring row.
    // With gaps and with rows out of numeric order, an id cannot serve as an index into the table.
    for (uint32_t unused : {15u, 16u, 18u, 19u, 73u, 116u}) {
        EXPECT_EQ(ids.count(unused), 0u);
        EXPECT_EQ(CYQFindOperation(unused), nullptr);
    }
    // The rows after 107 and at the end in their table order.
    const auto at107 = std::find(order.begin(), order.end(), 107u);
    ASSERT_LE(at107 + 6, order.end());
    const std::vector<uint32_t> middle = {107, 110, 111, 109, 108, 112};
    EXPECT_EQ(std::vector<uint32_t>(at107, at107 + 6), middle);
    const std::vector<uint32_t> tail = {134, 137, 135, 136, 138, 139, 140, 141};
    EXPECT_EQ(std::vector<uint32_t>(order.end() - 8, order.end()), tail);
    // The eight GET operations: the client's five and the servers' three.
    EXPECT_EQ(gets, (std::set<uint32_t>{12, 24, 44, 48, 135, 136, 138, 140}));
    // Row 0 can be read by index but is not found by id or by name, so a lookup result that is not
    // null means a real operation.
    EXPECT_EQ(CYQFindOperation(0), nullptr);
    EXPECT_EQ(CYQFindOperationByName("invalidOperation", 16), nullptr);
    EXPECT_EQ(CYQFindOperationByName("culogin", 7), nullptr);

    // Two rows build the response class of another row.
    std::unique_ptr<CYQMessageResponse> prePoint(CYQFindOperation(79)->newResponse());
    // typeid gives the class of the actual object only through a reference to a polymorphic type;
    // applied to the pointer it would give the declared pointer type.
    const CYQMessageResponse& point = *prePoint;
    EXPECT_EQ(typeid(point), typeid(CYQCUPointResponse));
    // The response carries the operation of the class that was built, 78, and not that of the row
    // it came from, 79.
    EXPECT_EQ(prePoint->operation, 78);
    std::unique_ptr<CYQMessageResponse> close(CYQFindOperation(95)->newResponse());
    const CYQMessageResponse& stop = *close;
    EXPECT_EQ(typeid(stop), typeid(CYQCUMatrixStopResponse));
    EXPECT_EQ(close->operation, 89);
    EXPECT_EQ(close->statusCode, 200);
    EXPECT_STREQ(close->reason, "OK");
}

TEST(CYQOperationTable, NamesAndIdsConvertThroughTheEnvelope) {
    CYQUnknownPacketResponse m;
    char name[32];
    m.GetOperationName(name, sizeof name);
    EXPECT_STREQ(name, "invalidOperation");
    // The spelling is what goes over the wire and has to match the table letter for letter.
    m.SetOperationByName("funCamerarecordStuatus");
    EXPECT_EQ(m.operation, 117);
    m.GetOperationName(name, sizeof name);
    EXPECT_STREQ(name, "funCamerarecordStuatus");
    // An unknown name resets the operation to 0; the 117 set before does not remain.
    m.SetOperationByName("cuLogIn");
    EXPECT_EQ(m.operation, 0);
    // 16 is one of the unused ids, so a number without a row is named like operation 0.
    m.operation = 16;
    m.GetOperationName(name, sizeof name);
    EXPECT_STREQ(name, "invalidOperation");
}

TEST(CreateCYQPacket, PicksTheClassFromTheHead) {
    const std::string xml = std::string(kXmlHead) + "<body useless=\"\" />\n";
    const std::string login = Answer("cuLogin", std::string(kXmlHead) + "<body id=\"3\" />\n");
    std::string capital = login;
    // Both names have 7 characters, and the change is in the head, so Content-Length still fits
    // the body.
    capital.replace(capital.find("cuLogin"), 7, "cuLogIn");
    const std::string getFile =
        "GET http://h:1/cuGetFile?id=1&type=2&filename=x HTTP/1.1\r\n"
        "Content-Length: 8\r\n" +
        EnvelopeLine("cuGetFile") + "\r\nuseless=";
    std::string lastPair = Answer("cuLogout", xml);
    // The 35 characters removed are the pairs behind the operation. Id and session go back in at
    // the front, which leaves operation as the last pair. The class is then the placeholder,
    // although parsing the line still yields operation 42.
    lastPair.replace(lastPair.find("&session=1&sequence=1&unit=VMS&id=1"), 35, "");
    lastPair.replace(lastPair.find("Data_Param:"), 11, "Data_Param:id=1&session=1&");
    // The padding of 1100 characters pushes the Data_Param line past the part of the head in which
    // the class is looked up. Decoding still reads the whole head, so the placeholder comes back
    // with operation 42.
    const std::string longHead = "HTTP/1.1 200 OK\r\nX-Pad: " + std::string(1100, 'p') +
                                 "\r\nContent-Length: " + std::to_string(xml.size()) + "\r\n" +
                                 EnvelopeLine("cuLogout") + "\r\n" + xml;
    struct Case {
        const char* what;
        std::string bytes;
        const std::type_info* type;  // null: no message
        int32_t operation;
        int consumed;  // for null results (-1000: left unchanged)
    } cases[] = {
        {"a login answer", login, &typeid(CYQCULoginResponse), 41, 0},
        {"a name with a capital I", capital, &typeid(CYQUnknownPacketResponse), 0, 0},
        {"a GET request", getFile, &typeid(CYQCUGetFileRequest), 44, 0},
        {"the name as the last pair", lastPair, &typeid(CYQUnknownPacketResponse), 42, 0},
        {"the name beyond the first 1023 bytes", longHead, &typeid(CYQUnknownPacketResponse), 42,
         0},
        {"a PUT head", "PUT http://h:1/cuLogout HTTP/1.1\r\nContent-Length: 0\r\n\r\n", nullptr, 0,
         -1000},
        {"no complete head", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n", nullptr, 0, -1000},
        {"an XML answer short of its body", login.substr(0, login.size() - 40), nullptr, 0, -1},
        {"a placeholder short of its body", capital.substr(0, capital.size() - 40), nullptr, 0, -2},
        {"a raw answer short of its body",
         Answer("cuGetFile", std::string(100, 'x')).substr(0, 200), nullptr, 0, -2},
    };
    for (const Case& c : cases) {
        // The starting value differs from the error results, so it shows whether consumed was
        // written at all. It stays -1000 when the head is incomplete or its method is not
        // accepted; a short body gives -1 for the XML answer and -2 for the placeholder and the
        // raw answer.
        int consumed = -1000;
        std::unique_ptr<CYQMessage> m = Decode(c.bytes, &consumed);
        if (c.type == nullptr) {
            EXPECT_EQ(m, nullptr) << c.what;
            EXPECT_EQ(consumed, c.consumed) << c.what;
            continue;
        }
        ASSERT_NE(m, nullptr) << c.what;
        const CYQMessage& decoded = *m;
        EXPECT_EQ(typeid(decoded), *c.type) << c.what;
        EXPECT_EQ(m->operation, c.operation) << c.what;
        EXPECT_EQ(consumed, static_cast<int>(c.bytes.size())) << c.what;
    }
}

TEST(CreateCYQReply, AnswersWithTheRequestsEnvelope) {
    struct Case {
        int32_t operation;
        const std::type_info* type;
        const char* name;
    } cases[] = {
        {64, &typeid(CYQCUDeviceStatusResponse), "cuDeviceStatus"},
        {107, &typeid(CYQCUPtzNotifyResponse), "cuPtzNotify"},
        {0, &typeid(CYQUnknownPacketResponse), "invalidOperation"},
        {1, &typeid(CYQLoginFunServerResponse), "loginSvr"},
    };
    for (const Case& c : cases) {
        CYQUnknownPacketRequest req;
        // The request is a placeholder with its operation set by hand, so the reply's class has to
        // follow from the operation number and not from the request's C++ type.
        req.operation = c.operation;
        strcpy(req.version, "2.0.1");
        req.unit = 4;
        req.CYQMessage::session = 5;
        req.sequence = 99;
        req.CYQMessage::id = 2;
        // This must not come back: the envelope is copied into the reply, but the useless field
        // starts empty.
        strcpy(req.useless, "zz");
        std::unique_ptr<CYQMessageResponse> reply(CreateCYQReply(req));
        ASSERT_NE(reply, nullptr);
        const CYQMessageResponse& answer = *reply;
        EXPECT_EQ(typeid(answer), *c.type);
        EXPECT_EQ(reply->operation, c.operation);
        EXPECT_STREQ(reply->version, "2.0.1");
        EXPECT_EQ(reply->unit, 4);
        EXPECT_EQ(reply->CYQMessage::session, 5u);
        EXPECT_EQ(reply->sequence, 99u);
        EXPECT_EQ(reply->CYQMessage::id, 2u);
        EXPECT_STREQ(reply->useless, "");
        EXPECT_EQ(reply->statusCode, 200);
        EXPECT_STREQ(reply->reason, "OK");
        char name[32];
        reply->GetOperationName(name, sizeof name);
        EXPECT_STREQ(name, c.name);
    }

    // The answer to a pushed device status, as the DMS module sends it (unit 7, the client's
    // user id and session).
    CYQCUDeviceStatusRequest push;
    // The sequence is copied from the push into its answer. Unit, id and session are overwritten
    // below, after the reply has been created, since creating it fills them from the request.
    push.sequence = 99;
    std::unique_ptr<CYQMessageResponse> reply(CreateCYQReply(push));
    reply->unit = 7;
    reply->CYQMessage::id = 3;
    reply->CYQMessage::session = 12;
    // The length of 60 is made up of 40 bytes for the XML declaration and 20 for the body element,
    // each with its newline.
    EXPECT_EQ(Encoded(*reply),
              "HTTP/1.1 200 OK\r\n"
              "Content-Length: 60\r\n"
              "Content-Type: text/xml\r\n"
              "Data_Param:version=1.0.0.0&operation=cuDeviceStatus&session=12&sequence=99"
              "&unit=OP_CLIENT&id=3\r\n"
              "\r\n"
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<body useless=\"\" />\n");
}

namespace {

// A request without fields, as the servers' operations without pairs use it.
class UselessOnlyRequest : public CYQMessageRequest {
public:
    UselessOnlyRequest() : CYQMessageRequest(CYQOP_logoutSvr, kMethodPost) {}
    int Encode() override { return EncodeUselessRequest(*this); }
    int Decode(const char* data, int len) override {
        return DecodeUselessRequest(*this, data, len);
    }
};

}  // namespace

TEST(SharedCodings, UselessOnlyRequest) {
    UselessOnlyRequest m;
    strcpy(m.host, "h");
    m.port = 1;
    strcpy(m.useless, "ab");
    ASSERT_EQ(m.Encode(), 0);
    const std::string packet = PacketOf(m);
    EXPECT_EQ(packet.substr(0, packet.find("\r\n")), "POST http://h:1/logoutSvr HTTP/1.1");
    EXPECT_EQ(packet.substr(packet.find("\r\n\r\n") + 4), "useless=ab");

    // A received value is trimmed and cut to 3 characters.
    UselessOnlyRequest back;
    // The two characters "ab" give way to the six of " xyzw ", so the body grows from 10 to 14
    // bytes and the header must say so, or the decoder would take a shorter body. Trimming leaves
    // "xyzw", and the cut leaves "xyz".
    std::string edited = packet.substr(0, packet.size() - 2) + " xyzw ";
    edited.replace(edited.find("Content-Length: 10"), 18, "Content-Length: 14");
    EXPECT_EQ(back.Decode(edited.c_str(), static_cast<int>(edited.size())),
              static_cast<int>(edited.size()));
    EXPECT_STREQ(back.useless, "xyz");
    EXPECT_EQ(back.operation, CYQOP_logoutSvr);
}
