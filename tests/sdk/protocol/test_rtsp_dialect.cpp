// The header values of the media servers' RTSP dialect against hand-typed texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "sdk/protocol/rtsp/RTSPDialect.h"

namespace {

// Local time of these tests: eight hours east of UTC, no summer time.
class RTSPDialectTest : public ::testing::Test {
protected:
    // The sign in a POSIX TZ text counts from local time to UTC, so "CST-8" means UTC plus eight
    // hours. The C library's local time routines take up the new zone through tzset, so it must
    // follow setenv. Without both, the expected clock texts would depend on the zone of the
    // machine.
    void SetUp() override {
        setenv("TZ", "CST-8", 1);
        tzset();
    }
};

// 2024-01-02 03:04:05 UTC, 2024-01-02 11:04:05 local.
constexpr int64_t kUtc030405 = 1704164645;

// Runs one Format and hands back its text, checking on the way that the returned length equals the
// length of what was written. The size is the bound under test and may be at most 256, the real
// size of the local buffer.
template <class Value>
std::string Formatted(const Value& value, size_t size = 256) {
    char out[256];
    const size_t n = value.Format(out, size);
    EXPECT_EQ(n, std::string(out).size());
    return out;
}

// Zero and the largest values stand side by side here, since a port of 0 selects a different
// transport text and a token or position of 0 must still be written out.
TEST_F(RTSPDialectTest, FormatsEveryValueAsTheServersExpect) {
    RTSPTokenUrl url;
    url.base = "rtsp://10.0.0.5:554/live";
    // 4294967295 is the largest 32-bit unsigned value; going through a signed int would turn it
    // into -1 in the text.
    url.token = 4294967295u;
    EXPECT_EQ(Formatted(url), "rtsp://10.0.0.5:554/live?token=4294967295");
    url.base = "";
    url.token = 0;
    EXPECT_EQ(Formatted(url), "?token=0") << "the keep-alive's URL";
    EXPECT_EQ(Formatted(RTSPTransport::ForClientPort(0)), "RTP_OVER_RTSP;unicast");
    EXPECT_EQ(Formatted(RTSPTransport::ForClientPort(5000)),
              "RTP/AVP/UDP;unicast;client_port=5000-5001");
    // The end lies one day and one second after the start, so both the date and the seconds must
    // differ in the second half of the text: 02 becomes 03 and 05 becomes 06.
    EXPECT_EQ(Formatted(RTSPRange::Clock(kUtc030405, kUtc030405 + 3600 * 24 + 1)),
              "clock=20240102T110405Z-20240103T110406Z")
        << "local time with a Z";
    EXPECT_EQ(Formatted(RTSPRange::Byte(1048576)), "byte=1048576-");
    // The largest 64-bit position shows that the value is not narrowed or printed as signed.
    EXPECT_EQ(Formatted(RTSPRange::Byte(UINT64_MAX)), "byte=18446744073709551615-");
    EXPECT_EQ(Formatted(RTSPSpeed{-3}), "-3");
    EXPECT_EQ(Formatted(RTSPSpeed{2}), "2");
}

TEST_F(RTSPDialectTest, CutsLongValuesToTheirBounds) {
    // 300 characters exceed the 256-byte buffer of the helper as well, so the URL has to be cut by
    // Format and not by luck of the input.
    const std::string longBase(300, 'a');
    RTSPTokenUrl url;
    url.base = longBase.c_str();
    url.token = 7;
    EXPECT_EQ(Formatted(url).size(), RTSPTokenUrl::kMaxUrl);
    // A bound of 12 holds 11 characters and the terminator, which is exactly "RTP/AVP/UDP"; the
    // returned length is that of the cut text, not of the full one.
    EXPECT_EQ(Formatted(RTSPTransport::ForClientPort(5000), 12), "RTP/AVP/UDP");
    char none[1] = {'x'};
    // With one byte there is room for the terminator alone. The 'x' put there before must be
    // overwritten, so that the caller gets an empty text and not an unterminated one.
    EXPECT_EQ(RTSPRange::Byte(5).Format(none, 1), 0u);
    EXPECT_EQ(none[0], '\0');
    // 10000-01-01 00:00:00 local has no four-digit year: no clock at all, not a cut one.
    char clock[32] = "x";
    // 253402300800 is the start of year 10000 in UTC; taking off eight hours makes it the local
    // midnight of that day.
    EXPECT_EQ(FormatRTSPClock(253402300800 - 8 * 3600, clock, sizeof clock), 0u);
    EXPECT_STREQ(clock, "");
    // One second earlier is the last moment that fits. Its text has 16 characters: eight for the
    // date, the T, six for the time and the Z.
    EXPECT_EQ(FormatRTSPClock(253402300799 - 8 * 3600, clock, sizeof clock), 16u);
    EXPECT_STREQ(clock, "99991231T235959Z");
}

TEST_F(RTSPDialectTest, ParsesWhatTheClientSends) {
    char base[64];
    uint32_t token = 0;
    // The URL holds the token mark twice. The split is at the last one, so the first stays part of
    // the base.
    ASSERT_TRUE(
        RTSPTokenUrl::Parse("rtsp://h:1/a?token=9?token=4294967295", base, sizeof(base), &token));
    EXPECT_STREQ(base, "rtsp://h:1/a?token=9");
    EXPECT_EQ(token, 4294967295u);
    // In order: no token, no digits, text after the digits, a sign, and 4294967296, which is one
    // more than 32 bits hold.
    const char* badUrls[] = {"rtsp://h:1/a", "rtsp://h:1/a?token=", "rtsp://h:1/a?token=1x",
                             "rtsp://h:1/a?token=-1", "rtsp://h:1/a?token=4294967296"};
    for (const char* bad : badUrls) {
        EXPECT_FALSE(RTSPTokenUrl::Parse(bad, base, sizeof(base), &token)) << bad;
    }

    struct TransportRow {
        const char* text;
        RTSPTransport::Kind kind;
        int port;
    };
    // A UDP client port counts only as a pair of neighbours: 6000-6001 is taken, 6000-6002 is not.
    // Texts that are not understood give kOther with port 0 and not an error.
    const TransportRow transports[] = {
        {"RTP_OVER_RTSP;unicast", RTSPTransport::kInterleaved, 0},
        {"RTP/AVP/UDP;unicast;client_port=6000-6001", RTSPTransport::kUdp, 6000},
        {"RTP/AVP/UDP;unicast;client_port=6000-6002", RTSPTransport::kOther, 0},
        {"RTP/AVP/TCP;unicast;interleaved=0-1", RTSPTransport::kOther, 0},
        {"", RTSPTransport::kOther, 0},
    };
    for (const TransportRow& row : transports) {
        const RTSPTransport t = RTSPTransport::Parse(row.text);
        EXPECT_EQ(t.kind, row.kind) << row.text;
        EXPECT_EQ(t.clientPort, row.port) << row.text;
    }

    struct RangeRow {
        const char* text;
        RTSPRange::Kind kind;
        int64_t start, end;
        uint64_t position;
    };
    // The refused rows each miss one thing: the start digits, the closing dash, a real month (13),
    // the Z, or a known unit. They end as kOther with position 0.
    const RangeRow ranges[] = {
        {"clock=20240102T110405Z-20240103T110406Z", RTSPRange::kClock, kUtc030405,
         kUtc030405 + 86401, 0},
        {"byte=1024-", RTSPRange::kByte, 0, 0, 1024},
        {"byte=0-", RTSPRange::kByte, 0, 0, 0},
        {"byte=-", RTSPRange::kOther, 0, 0, 0},
        {"byte=12", RTSPRange::kOther, 0, 0, 0},
        {"clock=20241302T110405Z-20240103T110406Z", RTSPRange::kOther, 0, 0, 0},
        {"clock=20240102T110405-20240103T110406", RTSPRange::kOther, 0, 0, 0},
        {"npt=0-", RTSPRange::kOther, 0, 0, 0},
    };
    for (const RangeRow& row : ranges) {
        const RTSPRange r = RTSPRange::Parse(row.text);
        EXPECT_EQ(r.kind, row.kind) << row.text;
        // Start and end are compared for clock ranges alone, while the position is compared for
        // each row and must be 0 unless the range is in bytes.
        if (r.kind == RTSPRange::kClock) {
            EXPECT_EQ(r.startSeconds, row.start) << row.text;
            EXPECT_EQ(r.endSeconds, row.end) << row.text;
        }
        EXPECT_EQ(r.position, row.position) << row.text;
    }

    int32_t step = 0;
    EXPECT_TRUE(RTSPSpeed::Parse("-2", &step));
    EXPECT_EQ(step, -2);
    EXPECT_FALSE(RTSPSpeed::Parse("", &step));
    // Digits followed by other text are refused as a whole; the leading 2 is not taken.
    EXPECT_FALSE(RTSPSpeed::Parse("2x", &step));

    // Eight bytes hold seven characters and the terminator, which is why the nine-digit id below
    // comes back as "1234567" and still counts as parsed.
    char id[8];
    EXPECT_TRUE(RTSPSession::Parse(" 12345 ;timeout=60", id, sizeof(id)));
    EXPECT_STREQ(id, "12345");
    EXPECT_TRUE(RTSPSession::Parse("123456789", id, sizeof(id)));
    EXPECT_STREQ(id, "1234567") << "cut to the field";
    // With nothing before the semicolon there is no id, and that is a failure, unlike an id that
    // is merely too long.
    EXPECT_FALSE(RTSPSession::Parse(";timeout=60", id, sizeof(id)));
}

}  // namespace
