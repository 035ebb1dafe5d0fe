// The server-free parts of the device-configuration functions: the type-13 rewrite, GPS track
// decoding and counting, and the argument checks of the device exports.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sdk/api/DeviceConfig.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "tests/sdk/core/OrgTestSupport.h"

namespace {

// Tests the parts of device configuration that need no server. The control-block rewrite and the
// GPS track functions are called directly on small inputs, the tracks being assembled record by
// record in a byte vector. The exports are then called on an initialised library whose store knows
// one organization but has no server connection. There, a refused argument gives its own error
// code, while a call whose arguments pass gets as far as -402.
TEST(DeviceConfig, ControlBlockRewrite) {
    // For command 1 the second word selects the code: 1 and 16 come out unchanged, while 0, 17 and
    // 20 fall back to 47. For the higher commands the code comes from the command, as {2, 9}
    // giving 48 shows. Commands 0 and 8 lie just outside the accepted range.
    struct Case {
        uint32_t command, select;
        int result;
        uint32_t code;
    } cases[] = {
        {1, 1, 0, 1},    {1, 16, 0, 16},
        {1, 0, 0, 47},   {1, 17, 0, 47},
        {1, 20, 0, 47},  {2, 9, 0, 48},
        {3, 0, 0, 49},   {4, 0, 0, 50},
        {5, 0, 0, 51},   {6, 0, 0, 54},
        {7, 5, 0, 55},   {0, 3, -401, 0},
        {8, 3, -401, 8}, {0xffffffffu, 1, -401, 0xffffffffu},
    };
    for (const Case& c : cases) {
        // The rewrite works in place, so each case needs a fresh block.
        uint32_t words[2] = {c.command, c.select};
        EXPECT_EQ(RewriteControlConfig(words), c.result) << c.command << "/" << c.select;
        if (c.result == 0) {
            EXPECT_EQ(words[0], c.code) << c.command << "/" << c.select;
            EXPECT_EQ(words[1], 0u);
        } else {
            EXPECT_EQ(words[0], c.command);  // a refused block is left as it was
            EXPECT_EQ(words[1], c.select);
        }
    }
}

// Track bytes built by hand.
void Header(std::vector<uint8_t>& out, char eastWest, uint16_t lat, char northSouth, uint16_t lon) {
    // A header is eight bytes: two marker bytes, then a letter and a 16-bit number, twice over.
    // The numbers are whole degrees with the low byte first, so 114 is stored as 0x72, 0x00.
    const uint8_t bytes[] = {0x84,
                             0x80,
                             static_cast<uint8_t>(eastWest),
                             static_cast<uint8_t>(lat & 0xff),
                             static_cast<uint8_t>(lat >> 8),
                             static_cast<uint8_t>(northSouth),
                             static_cast<uint8_t>(lon & 0xff),
                             static_cast<uint8_t>(lon >> 8)};
    out.insert(out.end(), bytes, bytes + sizeof bytes);
}

// A point is 14 bytes: three leading bytes, two 16-bit values in thousandths of a degree, low byte
// first, and seven filler bytes whose values the tests never look for. 543 is stored as 0x1f,
// 0x02.
void Point(std::vector<uint8_t>& out, uint16_t lat, uint16_t lon) {
    const uint8_t bytes[14] = {0x83,
                               0x80,
                               0x01,
                               static_cast<uint8_t>(lat & 0xff),
                               static_cast<uint8_t>(lat >> 8),
                               static_cast<uint8_t>(lon & 0xff),
                               static_cast<uint8_t>(lon >> 8),
                               0xaa,
                               0xbb,
                               0xcc,
                               0xdd,
                               0xee,
                               0xff,
                               0x11};
    out.insert(out.end(), bytes, bytes + sizeof bytes);
}

TEST(DeviceConfig, GpsTrackBothHemispheres) {
    std::vector<uint8_t> track;
    Point(track, 1, 1);  // before any header: not a point
    Header(track, 'E', 22, 'N', 114);
    // A point adds its thousandths to the degrees of the latest header: 22 + 543/1000 gives 22.543
    // and 114 + 57/1000 gives 114.057.
    Point(track, 543, 57);
    track.push_back(0x00);  // a stray byte between records
    // The stray byte must not cost the scan its place or its header: this point still decodes with
    // 22 degrees, to 22.999.
    Point(track, 999, 1);
    Header(track, 'W', 33, 'S', 70);
    // The sign applies to the whole sum, not just to the degrees: 33 + 0.250 becomes -33.25, where
    // adding after the sign would give -32.75.
    Point(track, 250, 500);

    EXPECT_EQ(CountGpsTrackPoints(track.data(), track.size()), 3);
    P_Client_GpsPoint points[4] = {};
    ASSERT_EQ(DecodeGpsTrack(track.data(), track.size(), points, 4), 3);
    EXPECT_DOUBLE_EQ(points[0].latitude, 22.543);
    EXPECT_DOUBLE_EQ(points[0].longitude, 114.057);
    EXPECT_DOUBLE_EQ(points[1].latitude, 22.999);
    EXPECT_DOUBLE_EQ(points[1].longitude, 114.001);
    EXPECT_DOUBLE_EQ(points[2].latitude, -33.25);  // south
    EXPECT_DOUBLE_EQ(points[2].longitude, -70.5);  // west
    // Fewer places than points: only that many are written.
    P_Client_GpsPoint two[3] = {};
    // The array has a third place beyond the limit of 2, so a write past the limit would show up
    // there as a nonzero latitude.
    EXPECT_EQ(DecodeGpsTrack(track.data(), track.size(), two, 2), 2);
    EXPECT_DOUBLE_EQ(two[2].latitude, 0.0);
}

TEST(DeviceConfig, GpsTrackStopsAtATruncatedRecord) {
    std::vector<uint8_t> track;
    Header(track, 'E', 10, 'N', 20);
    Point(track, 100, 200);
    std::vector<uint8_t> cut = track;
    Point(cut, 300, 400);
    // Dropping 1 to 13 bytes leaves 13 down to 1 bytes of the second point, which covers each
    // possible cut inside it. The whole point before the cut must still count.
    for (size_t drop = 1; drop <= 13; ++drop) {
        std::vector<uint8_t> partial(cut.begin(), cut.end() - static_cast<long>(drop));
        EXPECT_EQ(CountGpsTrackPoints(partial.data(), partial.size()), 1) << drop;
        P_Client_GpsPoint points[2] = {};
        EXPECT_EQ(DecodeGpsTrack(partial.data(), partial.size(), points, 2), 1) << drop;
    }
    // A header cut short ends the scan too.
    std::vector<uint8_t> shortHeader = {0x84, 0x80, 'E', 1, 0, 'N'};
    EXPECT_EQ(CountGpsTrackPoints(shortHeader.data(), shortHeader.size()), 0);
    // A null track gives 0 even with a nonzero length, so the pointer must be checked before the
    // length is relied on.
    EXPECT_EQ(CountGpsTrackPoints(nullptr, 40), 0);
}

// Argument checks of the device exports, before any server is asked.
class DeviceExportChecksTest : public ::testing::Test {
protected:
    // The organization goes straight into the store, which makes bus-01 a known device and leaves
    // ghost unknown. The index is built after the organization has been added, and the login flag
    // is set by hand because no login takes place.
    void SetUp() override {
        ASSERT_EQ(P_Client_Init(nullptr, nullptr), 0);
        m_core = CSDKContext::Instance().GetLogicMdl();
        std::string one = orgfixture::ServerOne();
        m_core->Store().AddServerOrganization(1, orgfixture::Parse(one),
                                              static_cast<int>(one.size()));
        m_core->Store().BuildIndex();
        m_core->Store().loggedIn = 1;
    }
    void TearDown() override {
        // The fixture gives up its own reference first, so that it does not keep the logic module
        // alive across the library's shutdown.
        m_core.reset();
        P_Client_ClearUp();
    }
    std::shared_ptr<CLogicMdl> m_core;
};

TEST_F(DeviceExportChecksTest, RefusedBeforeAnyRequest) {
    uint32_t data[4] = {1, 2, 3, 4};
    char buffer[64];
    unsigned int length = 0;
    // The calls run in order while this table is being built, before the first comparison. Rows
    // expecting -402 are the counterparts of the refusals: writing 256 bytes gives -52, but 255
    // passes the length check and stops only at the absent server. A type 13 block of 4 bytes is
    // refused because the rewrite needs two 32-bit words.
    struct Case {
        const char* what;
        int result;
        int expected;
    } cases[] = {
        {"set type 16", P_Client_SetDeviceConfig(16, "bus-01", 0, data, 16), -401},
        {"set type -1", P_Client_SetDeviceConfig(-1, "bus-01", 0, data, 16), -401},
        {"set channel 33", P_Client_SetDeviceConfig(1, "bus-01", 33, data, 16), -401},
        {"set channel -2", P_Client_SetDeviceConfig(1, "bus-01", -2, data, 16), -401},
        {"set null data", P_Client_SetDeviceConfig(1, "bus-01", 0, nullptr, 16), -401},
        {"set null device", P_Client_SetDeviceConfig(1, nullptr, 0, data, 16), -401},
        {"set no server", P_Client_SetDeviceConfig(1, "bus-01", 0, data, 16), -402},
        {"type 13 short", P_Client_SetDeviceConfig(13, "bus-01", 0, data, 4), -401},
        {"get null buffer", P_Client_GetDeviceConfig(1, "bus-01", 0, nullptr, 8, &length), -401},
        {"get type 0 ch 32", P_Client_GetDeviceConfig(0, "bus-01", 32, buffer, 64, &length), -401},
        {"get no server", P_Client_GetDeviceConfig(1, "bus-01", 0, buffer, 64, &length), -402},
        {"open baud 14400", P_Client_OpenTransport("bus-01", 0, 14400, 8, 1, 0), -52},
        {"open unknown", P_Client_OpenTransport("ghost", 0, 9600, 8, 1, 0), -52},
        {"open mode 2", P_Client_OpenTransport("bus-01", 2, 9600, 8, 1, 0), -52},
        {"open bits 9", P_Client_OpenTransport("bus-01", 0, 9600, 9, 1, 0), -52},
        {"open stop 3", P_Client_OpenTransport("bus-01", 0, 9600, 8, 3, 0), -52},
        {"open parity 5", P_Client_OpenTransport("bus-01", 0, 9600, 8, 1, 5), -52},
        {"open no server", P_Client_OpenTransport("bus-01", 0, 9600, 8, 1, 0), -402},
        {"write 256", P_Client_WriteTransportData("bus-01", 0, buffer, 256), -52},
        {"write -1", P_Client_WriteTransportData("bus-01", 0, buffer, -1), -52},
        {"write no server", P_Client_WriteTransportData("bus-01", 0, buffer, 255), -402},
        {"close no server", P_Client_CloseTransport("bus-01", 0), -402},
        {"upload flag 2", P_Client_SetDeviceUploadData("bus-01", 2), -52},
        {"upload unknown", P_Client_SetDeviceUploadData("ghost", 1), -52},
        {"upload no server", P_Client_SetDeviceUploadData("bus-01", 1), -402},
        {"data type 7", P_Client_GetDataInfo(7, buffer, 64), -52},
        {"save type 0", P_Client_SaveDataInfo(0, "x", 1), -52},
        {"save E-map", P_Client_SaveDataInfo(2, "<map/>", 6), -52},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.what;
    }
    // The E-map block stays local and reads back.
    EXPECT_EQ(P_Client_GetDataInfo(2, nullptr, 0), 6);
    // A buffer of 5 bytes is too small for the 6-byte block, and the answer is 0, not a shortened
    // copy. The call before it, with a null buffer, asks for the size needed.
    EXPECT_EQ(P_Client_GetDataInfo(2, buffer, 5), 0);
    EXPECT_EQ(P_Client_GetDataInfo(2, buffer, 64), 6);
    // The length is given explicitly because the returned count covers the text alone, without
    // promising a terminator.
    EXPECT_EQ(std::string(buffer, 6), "<map/>");
}

}  // namespace
