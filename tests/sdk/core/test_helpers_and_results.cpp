// Address and device-code helpers, and the mapping of failed answers to result codes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sdk/api/ApiFrame.h"
#include "sdk/core/servers/AddressHelpers.h"

namespace {

TEST(AddressHelpers, ParseUrlHostPort) {
    struct Case {
        std::string url;
        int result;
        const char* host;
        int port;
    };
    // Named strings because the cases keep bare pointers from c_str(), which stay valid only while
    // these strings live.
    const std::string host64(64, 'h');
    const std::string host65(65, 'h');
    const Case cases[] = {
        {"rtsp://10.0.0.5:554/live", 0, "10.0.0.5", 554},
        {"rtsp://media.example:8554/a/b?x=1", 0, "media.example", 8554},
        {"rtsp://" + host64 + ":1/x", 0, host64.c_str(), 1},
        {"rtsp://" + host65 + ":1/x", -2, "", 0},
        {"10.0.0.5:554/live", -1, "", 0},
        {"rtsp://10.0.0.5/live", -2, "", 0},
        {"rtsp://10.0.0.5:554", -3, "", 0},
        {"rtsp://10.0.0.5:12345678901/live", -3, "", 0},
        {"rtsp://10.0.0.5:1234567890/live", 0, "10.0.0.5", 1234567890},
    };
    for (const Case& c : cases) {
        char host[kUrlHostMax + 1];
        // Neither buffer nor port starts at a value a failure could be mistaken for: a failed
        // parse must still empty the host, while the port must keep its -7.
        memset(host, 'z', sizeof host);
        int port = -7;
        EXPECT_EQ(ParseUrlHostPort(host, sizeof host, c.url.c_str(), &port), c.result) << c.url;
        EXPECT_STREQ(host, c.host) << c.url;
        if (c.result == 0) {
            EXPECT_EQ(port, c.port) << c.url;
        } else {
            EXPECT_EQ(port, -7) << c.url;
        }
    }
    // Nine host characters cannot fit eight bytes, so the buffer size refuses a host that is well
    // below the 64 characters accepted above.
    char small[8];
    int port = 0;
    EXPECT_EQ(ParseUrlHostPort(small, sizeof small, "rtsp://123456789:1/", &port), -2)
        << "a host longer than the caller's buffer is refused";
}

TEST(AddressHelpers, SplitAlternateAddress) {
    char first[16];
    char second[16];
    // Without a '|' the second buffer must not be written, so the caller's earlier text survives
    // the first call.
    strcpy(second, "kept");
    SplitAlternateAddress(first, sizeof first, "10.0.0.1", second, sizeof second);
    EXPECT_STREQ(first, "10.0.0.1");
    EXPECT_STREQ(second, "kept");
    SplitAlternateAddress(first, sizeof first, "10.0.0.1|172.16.0.1", second, sizeof second);
    EXPECT_STREQ(first, "10.0.0.1");
    EXPECT_STREQ(second, "172.16.0.1");
    // The 16-byte buffer keeps 15 characters. The cut affects the first part alone: the second is
    // still taken from behind the '|'.
    SplitAlternateAddress(first, sizeof first, "a-very-long-primary-name|b", second, sizeof second);
    EXPECT_STREQ(first, "a-very-long-pri") << "cut to the buffer, terminated";
    EXPECT_STREQ(second, "b");
    SplitAlternateAddress(first, sizeof first, "|x", second, sizeof second);
    EXPECT_STREQ(first, "");
    EXPECT_STREQ(second, "x");
}

// Both lookups read the same text. The digits 1 and 3 count as the code itself in either one,
// while names belong to one lookup, and what is not recognised gives 0, including "hikvision",
// which merely begins like a known name.
TEST(AddressHelpers, VendorAndDeviceKindFromText) {
    struct Case {
        const char* text;
        int vendor;
        int kind;
    };
    const Case cases[] = {
        {"xiongmai", 0, 0},
        {"HIK", 2, 0},
        {"WeiQian", 3, 0},
        {"1", 1, 1},
        {"3", 3, 3},
        {"0", 0, 0},
        {"7", 0, 0},
        {"-1", 0, 0},
        {"", 0, 0},
        {"hikvision", 0, 0},
        {"device.type.IPC", 0, 1},
        {"device.type.nvs", 0, 2},
        {"DEVICE.TYPE.MCD", 0, 3},
        {"device.type.DVR", 0, 0},
        {"99999999999999999999", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VendorCodeFromText(c.text), c.vendor) << "'" << c.text << "'";
        EXPECT_EQ(DeviceTypeFromText(c.text), c.kind) << "'" << c.text << "'";
    }
    EXPECT_EQ(VendorCodeFromText(nullptr), 0);
    EXPECT_EQ(DeviceTypeFromText(nullptr), 0);
}

TEST(AddressHelpers, PtzApiToDeviceCode) {
    // Indexed by command. Commands 1 to 9 map to one less than themselves, then the order breaks:
    // 10 gives 10, 11 gives 12, 12 gives 9, 13 gives 11 and 14 gives 13. The ends, 0 and 15, are
    // out of range.
    const int expected[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 9, 11, 13, -1};
    for (int command = 0; command <= 15; ++command) {
        EXPECT_EQ(PtzApiToDeviceCode(command), expected[command]) << command;
    }
    EXPECT_EQ(PtzApiToDeviceCode(-3), -1);
}

TEST(AddressHelpers, ResolveIPv4TakesDottedAddressesAndNamesInPlace) {
    char out[64] = "unchanged";
    EXPECT_TRUE(ResolveIPv4("10.1.2.3", out, sizeof out));
    EXPECT_STREQ(out, "10.1.2.3");
    // Input and output are the same buffer, so the name must be fully read before the address is
    // written over it. The check also needs a machine that resolves localhost to 127.0.0.1.
    char host[64] = "localhost";
    EXPECT_TRUE(ResolveIPv4(host, host, sizeof host));
    EXPECT_STREQ(host, "127.0.0.1");
    // An empty name, a null name and a zero output size all fail without touching the buffer.
    char kept[64] = "unchanged";
    EXPECT_FALSE(ResolveIPv4("", kept, sizeof kept));
    EXPECT_FALSE(ResolveIPv4(nullptr, kept, sizeof kept));
    EXPECT_FALSE(ResolveIPv4("10.1.2.3", kept, 0));
    EXPECT_STREQ(kept, "unchanged");
}

TEST(AnswerResults, FailedAnswersMapToTheInterfaceCodes) {
    struct Case {
        int32_t code;
        int32_t result;  // messages: result word; events: first word
        int32_t word;    // messages: error word w0; events: second word w1
        int expected;
    };
    // The same pair can mean different things under different codes: 6/545 gives -708 for code 4
    // but -211 for code 1203. The error word may also depend on the first value: for code 1630,
    // 565 gives -505 with 6 and -1 with 5.
    const Case cases[] = {
        {4, 8, 0, -108},      {4, 28, 0, -115},     {4, 6, 521, -601},    {4, 6, 525, -605},
        {4, 6, 527, -607},    {4, 6, 528, -101},    {4, 6, 540, -703},    {4, 6, 545, -708},
        {4, 6, 539, -1},      {4, 12, 0, -1},       {6, 6, 525, -1},      {6, 6, 526, -606},
        {6, 6, 537, -701},    {7, 3, 0, -105},      {7, 4, 0, -112},      {10, 2, 0, -301},
        {15, 0, 0, -212},     {15, 10, 0, -214},    {1016, 99, 99, -106}, {1202, 29, 0, -206},
        {1202, 6, 546, -206}, {1202, 6, 547, -208}, {1203, 32, 0, -205},  {1203, 6, 535, -222},
        {1203, 6, 545, -211}, {1210, 0, 0, -211},   {1630, 6, 565, -505}, {1630, 5, 565, -1},
        {1809, 29, 0, -403},  {1810, 29, 0, -206},  {1810, 6, 524, -604}, {2102, 19, 0, -300},
        {2102, 28, 0, -307},  {2102, 2, 0, -1},     {1615, 6, 424, -1},   {15, 9, 0, -211},
        {4, 42, 0, -106},
    };
    for (const Case& c : cases) {
        LogicMsgBody answer;
        answer.code = c.code;
        // These four codes arrive as notifications, which have their outcome in the body words.
        // {4, 6, 521} is stored as w[0] = 6 and w[1] = 521, whereas {1202, 6, 546} is stored as
        // result = 6 and w[0] = 546.
        bool event = c.code == 4 || c.code == 7 || c.code == 10 || c.code == 15;
        answer.kind = event ? kLogicNotify : kLogicResponse;
        if (event) {
            answer.w[0] = c.result;
            answer.w[1] = c.word;
        } else {
            answer.result = c.result;
            answer.w[0] = c.word;
        }
        EXPECT_EQ(MapAnswerResult(answer), c.expected)
            << "code " << c.code << " key " << c.result << "/" << c.word;
    }
}

}  // namespace
