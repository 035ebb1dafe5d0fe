// The message classes: golden wire bytes both ways, every registry row through encode and decode,
// and the irregular operations.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <typeinfo>

#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "sdk/protocol/messages/CYQFieldCodec.h"
#include "sdk/protocol/messages/CYQServerSessionMessages.h"
#include "tests/sdk/protocol/MessageTestSupport.h"
#include "tests/sdk/protocol/ProtocolGoldenTestSupport.h"

namespace {

// Requests are decoded without their target's host and port; give them back for re-encoding.
void CopyTarget(const CYQMessage& from, CYQMessage& to) {
    // The casts give null for responses, so callers may pass any pair of messages and only two
    // requests are changed.
    auto* src = dynamic_cast<const CYQMessageRequest*>(&from);
    auto* dst = dynamic_cast<CYQMessageRequest*>(&to);
    if (src != nullptr && dst != nullptr) {
        memcpy(dst->host, src->host, sizeof dst->host);
        dst->port = src->port;
    }
}

}  // namespace

// A password change leaves neither password behind in its fields or its encoded text.
TEST(PasswordChangeMessage, WipesBothPasswordsWhenItGoes) {
    // The object is built in a local buffer so that its bytes can still be examined after its
    // destructor has run. The alignas is needed because a plain byte array does not guarantee the
    // alignment the class requires.
    alignas(CYQCUChangePasswordRequest) unsigned char storage[sizeof(CYQCUChangePasswordRequest)];
    auto* change = new (storage) CYQCUChangePasswordRequest();
    strcpy(change->oldpassword, "old-secret");
    strcpy(change->newpassword, "new-secret");
    const std::string wire = Encoded(*change);
    // Finding both passwords in the encoded text first shows that they really were in use; without
    // this the later searches could succeed on a message that never held them.
    EXPECT_NE(wire.find("oldpassword=old-secret"), std::string::npos) << wire;
    EXPECT_NE(wire.find("newpassword=new-secret"), std::string::npos) << wire;
    // An object made by placement new is ended by calling its destructor directly; delete would
    // try to free the local buffer.
    change->~CYQCUChangePasswordRequest();
    // The length is given so that the search covers the entire object and does not end at the
    // first NUL byte.
    const std::string left(reinterpret_cast<const char*>(storage), sizeof storage);
    EXPECT_EQ(left.find("old-secret"), std::string::npos);
    EXPECT_EQ(left.find("new-secret"), std::string::npos);
}

TEST(Golden, EncodesEachMessageToItsBytes) {
    for (const GoldenMessage& g : GoldenMessages()) {
        std::unique_ptr<CYQMessage> m(g.build());
        EXPECT_EQ(Encoded(*m), g.bytes) << g.name;
    }
}

TEST(Golden, DecodesEachMessageFromItsBytes) {
    for (const GoldenMessage& g : GoldenMessages()) {
        int consumed = 0;
        std::unique_ptr<CYQMessage> m = Decode(g.bytes, &consumed);
        ASSERT_NE(m, nullptr) << g.name;
        EXPECT_EQ(consumed, static_cast<int>(g.bytes.size())) << g.name;
        // A second message built from the same entry supplies the expected class and, for
        // requests, the host and port that the request line needs when the decoded message is
        // encoded again.
        std::unique_ptr<CYQMessage> built(g.build());
        const CYQMessage& decoded = *m;
        const CYQMessage& expected = *built;
        EXPECT_EQ(typeid(decoded), typeid(expected)) << g.name;
        g.check(*m);
        CopyTarget(*built, *m);
        EXPECT_EQ(Encoded(*m), g.bytes) << g.name;
    }
}

// The seed files must be rewritten whenever a golden message changes. They are read in binary
// mode, so line ends are compared as stored, and a missing file shows up as empty content.
TEST(Golden, FuzzSeedsAreTheGoldenMessages) {
    for (const GoldenMessage& g : GoldenMessages()) {
        std::ifstream in(std::string(PROTOCOL_SEED_DIR) + "/" + g.name, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        EXPECT_EQ(content.str(), g.bytes) << g.name;
    }
}

namespace {

// Fills every field that a descriptor list names with a value that uses its whole range.
void FillScalar(CYQMessage& m, const CYQFieldDesc& f) {
    if ((f.flags & (CYQFieldNoRead | CYQFieldNoWrite)) != 0) {
        return;  // travels one way only: left empty, so that it reads back as it was
    }
    // A Useless entry is filled through the message's own member, so no address is taken from its
    // descriptor.
    void* p = f.type == CYQFieldType::Useless ? nullptr : f.at(&m);
    // The numbers expose a wrong width or sign: 200, 40000 and 3000000000 do not fit the signed
    // types of their size, -300 and -70000 need more than the next smaller type, and the 64-bit
    // values exceed 32 bits.
    switch (f.type) {
        case CYQFieldType::U8:
            *static_cast<uint8_t*>(p) = 200;
            break;
        case CYQFieldType::U16:
            *static_cast<uint16_t*>(p) = 40000;
            break;
        case CYQFieldType::U32:
            *static_cast<uint32_t*>(p) = 3000000000u;
            break;
        case CYQFieldType::I8:
            *static_cast<int8_t*>(p) = -5;
            break;
        case CYQFieldType::I16:
            *static_cast<int16_t*>(p) = -300;
            break;
        case CYQFieldType::I32:
            *static_cast<int32_t*>(p) = -70000;
            break;
        case CYQFieldType::I64:
            *static_cast<int64_t*>(p) = -5000000000LL;
            break;
        case CYQFieldType::U64:
            *static_cast<uint64_t*>(p) = 5000000000ULL;
            break;
        case CYQFieldType::Text:
        case CYQFieldType::OptText: {
            // The key is part of the text, so fields with different keys get different values and
            // a mix-up between them is noticed, as long as the field is wide enough to hold the
            // part that differs.
            const std::string v = std::string("v-") + f.key + "-0123456789";
            CopyString(static_cast<int>(f.width), v.c_str(), static_cast<char*>(p));
            break;
        }
        case CYQFieldType::Useless:
            strcpy(m.useless, "u1");
            break;
        case CYQFieldType::Time64:
            // Each element is one higher than the last, so a lost or swapped entry changes the
            // bytes.
            for (uint32_t i = 0; i < f.count; ++i) {
                static_cast<uint64_t*>(p)[i] = 3000000000u + i;
            }
            break;
        case CYQFieldType::ChanStr:
        case CYQFieldType::BitMask:
            // Entries 0, 3 and 31 are set, which covers the first one, a gap and the far end, so
            // the field must have at least 32 bytes.
            static_cast<uint8_t*>(p)[0] = 1;
            static_cast<uint8_t*>(p)[3] = 1;
            static_cast<uint8_t*>(p)[31] = 1;
            break;
        default:
            break;
    }
}

void FillList(CYQMessage& m, const CYQFieldDesc& f) {
    if (f.aux == nullptr) {
        return;
    }
    // For a list, aux leads to its element count and at to its first element. Both have to be set,
    // as the count says how many elements are in use.
    uint32_t& count = *static_cast<uint32_t*>(f.aux(&m));
    char* p = static_cast<char*>(f.at(&m));
    switch (f.type) {
        case CYQFieldType::PipeList:
        case CYQFieldType::AmpList:
            count = 3;
            for (int i = 0; i < 3; ++i) {
                // Elements sit in slots of f.width bytes each, so "DEV2" starts at 2 * f.width
                // whatever the length of the names before it.
                snprintf(p + i * f.width, f.width, "DEV%d", i);
            }
            break;
        case CYQFieldType::ChildList:
            count = 3;
            for (uint32_t i = 0; i < 3; ++i) {
                reinterpret_cast<uint32_t*>(p)[i] = 11 * (i + 1);
            }
            break;
        case CYQFieldType::RawTail:
            count = 7;
            // The seven bytes include a NUL, a separator and a carriage return, so the length has
            // to come from the count and not from the text.
            memcpy(p, " x\0&y=\r", 7);
            break;
        case CYQFieldType::TailBytes:  // raw bytes, but never '&'
            count = 7;
            memcpy(p, " x\0|y=\r", 7);
            break;
        default:
            break;
    }
}

void FillMessage(CYQMessage& m) {
    m.unit = 7;
    m.CYQMessage::session = 4000000000u;
    m.sequence = 17;
    m.CYQMessage::id = 23;
    strcpy(m.version, "2.3.4.5");
    if (auto* req = dynamic_cast<CYQMessageRequest*>(&m)) {
        strcpy(req->host, "10.1.2.3");
        req->port = 7001;
    }
    CYQFieldList lists[2];
    const int n = m.GetFieldLists(lists);
    for (int i = 0; i < n; ++i) {
        for (size_t k = 0; k < lists[i].count; ++k) {
            FillScalar(m, lists[i].fields[k]);
        }
        // Lists are filled after all scalars of the same descriptor list. Should a list's counter
        // also be described as a U32 field, the first pass would set it to 3000000000, and only
        // this later pass puts the true count back.
        for (size_t k = 0; k < lists[i].count; ++k) {
            FillList(m, lists[i].fields[k]);
        }
    }
    HTTPCommon& http = m.Http();
    if (auto* large = dynamic_cast<CYQLargeRequest*>(&m)) {
        const char payload[] = "<doc a=\"1&amp;2\">&lt;</doc>";
        // The size leaves out the array's closing NUL. The body has to be built before its address
        // and length are handed to the HTTP part below.
        ASSERT_EQ(large->SetData(sizeof payload - 1, payload), 0);
        ASSERT_EQ(large->BuildBody(), 0);
        http.SetBody(large->GetLargeBody(), large->GetLargeBodyLength());
        http.contentLength = large->GetLargeBodyLength();
        http.contentTypeCode = kContentTypeOctetStream;
    } else if (auto* points = dynamic_cast<CYQCUQueryPointResponse*>(&m)) {
        points->count = 2;
        points->records[0][0] = 5;
        points->records[1][35] = 9;
    } else if (auto* ddns = dynamic_cast<CYQDdnsConfigNotifyRequest*>(&m)) {
        // The product is cut to one byte: at i = 42, 294 is stored as 38, which is '&'.
        for (size_t i = 0; i < sizeof ddns->records; ++i) {
            (&ddns->records[0][0])[i] = static_cast<uint8_t>(i * 7);  // NUL, '&' and '=' too
        }
    } else if (auto* cruise = dynamic_cast<CYQCULoadCruiseResponse*>(&m)) {
        strcpy(cruise->xml, "<CruiseConfig><Cruise id=\"1\" name=\"a&amp;b\" /></CruiseConfig>");
    } else if (n == 0) {  // a raw body: any bytes
        // The explicit 18 is needed because the text contains a NUL; without it the string would
        // end after the 8 bytes of "raw&body".
        const std::string body("raw&body\0with=zero", 18);
        http.SetBody(body.data(), static_cast<int>(body.size()));
        http.contentLength = static_cast<int>(body.size());
        http.contentTypeCode = kContentTypeOctetStream;
    }
}

// Takes ownership of the message passed in. The checks run from the envelope to a second encoding,
// which catches any field that was written but not read back, even when no check names it.
void ExpectRoundTrip(CYQMessage* built, const char* name) {
    std::unique_ptr<CYQMessage> m(built);
    ASSERT_NE(m, nullptr) << name;
    FillMessage(*m);
    ASSERT_EQ(m->Encode(), 0) << name;
    const std::string bytes = PacketOf(*m);
    int consumed = 0;
    std::unique_ptr<CYQMessage> back = Decode(bytes, &consumed);
    ASSERT_NE(back, nullptr) << name;
    EXPECT_EQ(consumed, static_cast<int>(bytes.size())) << name;
    const CYQMessage& decoded = *back;
    const CYQMessage& sent = *m;
    EXPECT_EQ(typeid(decoded), typeid(sent)) << name;
    EXPECT_STREQ(back->version, "2.3.4.5") << name;
    EXPECT_EQ(back->unit, 7) << name;
    // Compared with the message that was sent and not with the row, because the responses of rows
    // 79 and 95 carry the operation of another row.
    EXPECT_EQ(back->operation, m->operation) << name;
    EXPECT_EQ(back->CYQMessage::session, 4000000000u) << name;
    EXPECT_EQ(back->sequence, 17u) << name;
    EXPECT_EQ(back->CYQMessage::id, 23u) << name;
    // Same fields: the decoded message encodes to the same bytes.
    CopyTarget(*m, *back);
    EXPECT_EQ(Encoded(*back), bytes) << name;
}

}  // namespace

TEST(Registry, EveryRowRoundTripsThroughEncodeAndTheFactory) {
    // Row 0 takes part too, so a packet named invalidOperation must come back as the classes which
    // that row builds.
    for (size_t i = 0; i <= kCYQOperationCount; ++i) {
        const CYQOperationRow& row = CYQOperationTable[i];
        ExpectRoundTrip(row.newRequest(), row.name);
        ExpectRoundTrip(row.newResponse(), row.name);
    }
}

TEST(Registry, EveryOperationHasClassesOfItsOwn) {
    for (size_t i = 1; i <= kCYQOperationCount; ++i) {
        const CYQOperationRow& row = CYQOperationTable[i];
        std::unique_ptr<CYQMessageRequest> req(row.newRequest());
        std::unique_ptr<CYQMessageResponse> resp(row.newResponse());
        // No placeholder: every operation is built and decoded by classes that know its fields.
        EXPECT_EQ(dynamic_cast<CYQUnknownPacketRequest*>(req.get()), nullptr) << row.name;
        EXPECT_EQ(dynamic_cast<CYQUnknownPacketResponse*>(resp.get()), nullptr) << row.name;
        // Two operations answer with the class of another row.
        const uint32_t answerOp = row.id == 79 ? 78 : row.id == 95 ? 89 : row.id;
        EXPECT_EQ(resp->operation, static_cast<int32_t>(answerOp)) << row.name;
    }
}
