// A decoder output's configuration block: its layout against hand-placed bytes, a byte-exact
// round trip through the real SDK and the simulated device server, and the single-source form
// a dropped camera makes of it.

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/controller/Client.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/tour/DecoderChannelConfig.h"
#include "common/xml/OrganizationTree.h"
#include "tests/client/controller/ClientE2eFixture.h"
#include "tests/client/controller/OrgTextTestSupport.h"
#include "tools/platform-sim/cms/SimSampleOrg.h"

namespace {

std::string bytesOf(const DecoderChannelConfig& block) {
    return std::string(reinterpret_cast<const char*>(&block), sizeof block);
}
DecoderChannelConfig blockOf(const std::string& bytes) {
    DecoderChannelConfig block;
    EXPECT_EQ(bytes.size(), sizeof block);
    std::memcpy(&block, bytes.data(), sizeof block);
    return block;
}
void putInt(std::string& bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xff);
    }
}

// Fields placed by hand at the offsets the decoder uses read back by name.
TEST(DecoderChannelConfig, FieldsSitWhereTheDecoderPutsThem) {
    std::string bytes(19352, '\0');
    bytes[0] = 1;
    putInt(bytes, 4, 1);
    putInt(bytes, 8, 30);
    putInt(bytes, 12, 3);
    bytes[16] = 1;
    const size_t third = 20 + 2 * 604;
    bytes[third] = 1;
    std::memcpy(&bytes[third + 1], "op", 2);
    std::memcpy(&bytes[third + 65], "pw", 2);
    std::memcpy(&bytes[third + 129], "10.1.2.3", 8);
    putInt(bytes, third + 260, 1);
    putInt(bytes, third + 264, 34567);
    putInt(bytes, third + 268, 7);
    std::memcpy(&bytes[third + 276], "gate", 4);
    putInt(bytes, third + 340, 2);
    putInt(bytes, third + 344, 1);
    putInt(bytes, 19348, 3);

    const DecoderChannelConfig block = blockOf(bytes);
    EXPECT_EQ(block.enable, 1);
    EXPECT_EQ(block.linkMode, 1);
    EXPECT_EQ(block.tourTime, 30);
    EXPECT_EQ(block.singleCfgNum, 3);
    EXPECT_EQ(block.timeSync, 1);
    EXPECT_EQ(block.configCount, 3);
    const RemoteChannelConfig& source = block.configs[2];
    EXPECT_EQ(source.enable, 1);
    EXPECT_STREQ(source.userName, "op");
    EXPECT_STREQ(source.password, "pw");
    EXPECT_STREQ(source.ip, "10.1.2.3");
    EXPECT_EQ(source.protocol, 1);
    EXPECT_EQ(source.port, 34567);
    EXPECT_EQ(source.remoteChannel, 7);
    EXPECT_STREQ(source.configName, "gate");
    EXPECT_EQ(source.deviceType, 2);
    EXPECT_EQ(source.streamType, 1);
    EXPECT_EQ(block.configs[1].enable, 0);
}

class DecoderChannelConfigE2eTest : public cliente2e::ClientE2eTest {};

// Read with index 5, one field changed, written back with index 5: the device server gets every
// other byte as it sent them, the reserved ranges included.
TEST_F(DecoderChannelConfigE2eTest, ReadAndWrittenBackBlockKeepsEveryByte) {
    CClient* client = loggedIn();
    const std::string sent = SimDecoderBlock("car-1", 5);
    m_platform->Dms().SetConfig("car-1", kSimDecoderBlockType, 5, sent);

    DecoderChannelConfig block;
    std::memset(&block, 0, sizeof block);
    ASSERT_GE(client->getDecoderConfig(QStringLiteral("car-1"), 5, &block, int(sizeof block)), 0);
    EXPECT_EQ(bytesOf(block), sent);
    ASSERT_GE(client->setDecoderConfig(QStringLiteral("car-1"), 5, &block, int(sizeof block)), 0);
    EXPECT_EQ(m_platform->Dms().Config("car-1", kSimDecoderBlockType, 5), sent);

    block.singleCfgNum = 2;
    ASSERT_GE(client->setDecoderConfig(QStringLiteral("car-1"), 5, &block, int(sizeof block)), 0);
    std::string expected = sent;
    putInt(expected, 12, 2);
    EXPECT_EQ(m_platform->Dms().Config("car-1", kSimDecoderBlockType, 5), expected);
    // Other outputs were not touched.
    EXPECT_EQ(m_platform->Dms().Config("car-1", kSimDecoderBlockType, 4), std::string());
}

// The device model of a recorder and an auto-register device, both with a camera.
class SingleSourceConfigTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        m_devices = std::make_unique<CDeviceManager>();
    }
    void TearDown() override {
        m_devices.reset();
        ControllerFixture::TearDown();
    }
    // Builds the model with one device of that type text and title (GB18030 bytes), and with
    // each of `attributes` (name, value) in place of the sample device's.
    CDevice* deviceWith(const std::string& type, const std::string& title,
                        const std::vector<std::pair<std::string, std::string>>& attributes = {}) {
        std::string text = orgtext::organization(orgtext::department(
            1, "North", orgtext::device("reg-1", "x", 2, "9001:1,2", {{1, "a"}, {2, "b"}})));
        text.replace(text.find("title=\"x\""), 9, "title=\"" + title + "\"");
        text.replace(text.find("device.type.Bus"), 15, type);
        for (const auto& [name, value] : attributes) {
            const size_t at = text.find(" " + name + "=\"");
            EXPECT_NE(at, std::string::npos) << name;
            if (at == std::string::npos) {
                continue;
            }
            const size_t from = at + name.size() + 3;
            text.replace(from, text.find('"', from) - from, value);
        }
        CYQOrganization org;
        EXPECT_EQ(org.Parse(text.c_str()), 0);
        m_devices->build(&org);
        return findDevice(QStringLiteral("reg-1"));
    }

    std::unique_ptr<CDeviceManager> m_devices;
};

TEST_F(SingleSourceConfigTest, FillsSourceOneAndLeavesTheRestAsRead) {
    const std::string ascii70(70, 'T');
    // 35 two-byte characters: the 63rd byte would split the 32nd.
    std::string chinese70;
    for (int i = 0; i < 35; ++i) {
        chinese70 += "\xB6\xAB";
    }
    struct Row {
        const char* what;
        std::string type;
        std::string title;
        std::string userName;
    } rows[] = {
        {"recorder logs in with its user", "device.type.Bus", "Bus 7", "admin"},
        {"auto-register, Latin title", "device.type.AutoRegister.Car", ascii70,
         ascii70.substr(0, 63)},
        {"auto-register, title cut between characters", "device.type.AutoRegister.Car", chinese70,
         chinese70.substr(0, 62)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CDevice* device = deviceWith(row.type, row.title);
        ASSERT_NE(device, nullptr);
        CChannel* camera = findChannel(QStringLiteral("reg-1-2"));
        ASSERT_NE(camera, nullptr);

        std::string sent = SimDecoderBlock("dec1-1", 0);
        putInt(sent, 19348, 5);
        DecoderChannelConfig block = blockOf(sent);
        makeSingleSourceConfig(&block, *device, *camera);

        EXPECT_EQ(block.enable, 1);
        EXPECT_EQ(block.linkMode, 0);
        EXPECT_EQ(block.singleCfgNum, 1);
        EXPECT_EQ(block.configCount, 1);
        const RemoteChannelConfig& source = block.configs[0];
        EXPECT_EQ(source.enable, 1);
        EXPECT_EQ(std::string(source.userName, sizeof source.userName),
                  row.userName + std::string(64 - row.userName.size(), '\0'));
        EXPECT_EQ(std::string(source.password, sizeof source.password),
                  "devsecret" + std::string(55, '\0'));
        EXPECT_STREQ(source.ip, "10.0.0.7");
        EXPECT_EQ(source.port, 34567);
        EXPECT_EQ(source.remoteChannel, 1);
        EXPECT_EQ(source.deviceType, 0);
        EXPECT_EQ(source.streamType, 0);

        // Everything the camera does not set is as the decoder sent it: the block's tour time
        // and time sync, source 1's protocol, name and reserved ranges, and sources 2 to 32.
        std::string expected = sent;
        std::string made = bytesOf(block);
        const DecoderChannelConfig original = blockOf(sent);
        EXPECT_EQ(block.tourTime, original.tourTime);
        EXPECT_EQ(block.timeSync, original.timeSync);
        EXPECT_EQ(std::memcmp(block.gap1, original.gap1, 3), 0);
        EXPECT_EQ(std::memcmp(block.gap2, original.gap2, 3), 0);
        EXPECT_EQ(source.protocol, original.configs[0].protocol);
        EXPECT_EQ(std::memcmp(source.reserved1, original.configs[0].reserved1, 67), 0);
        EXPECT_EQ(std::memcmp(source.reserved2, original.configs[0].reserved2, 4), 0);
        EXPECT_EQ(std::memcmp(source.configName, original.configs[0].configName, 64), 0);
        EXPECT_EQ(std::memcmp(source.reserved3, original.configs[0].reserved3, 256), 0);
        EXPECT_EQ(made.substr(20 + 604, 31 * 604), expected.substr(20 + 604, 31 * 604));
    }
}

// A device whose ip or password fills its 64 bytes: the block gets at most 63 bytes of whole
// characters and a zero byte, as the user name does; both as the organisation gives them (the
// device model keeps 63 bytes of them) and from a device record filled to its last byte.
TEST_F(SingleSourceConfigTest, IpAndPasswordOf64BytesAreCutTo63AndANul) {
    std::string chinese64;  // 32 two-byte characters
    for (int i = 0; i < 32; ++i) {
        chinese64 += "\xB6\xAB";
    }
    const std::string digits64(64, '7');
    const std::string latin64(64, 'p');
    struct Row {
        const char* what;
        std::string attribute;
        std::string text;
        bool recordFull;  // written into the device record, all 64 bytes, after the model's build
        std::string expected;
    } rows[] = {
        {"ip of 64 bytes", "ip", digits64, false, digits64.substr(0, 63)},
        {"password of 64 bytes", "password", latin64, false, latin64.substr(0, 63)},
        {"password of 32 two-byte characters", "password", chinese64, false,
         chinese64.substr(0, 62)},
        {"ip record full", "ip", digits64, true, digits64.substr(0, 63)},
        {"password record full", "password", latin64, true, latin64.substr(0, 63)},
        {"password record of 32 two-byte characters", "password", chinese64, true,
         chinese64.substr(0, 62)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CDevice* device = row.recordFull
                              ? deviceWith("device.type.Bus", "Bus 7")
                              : deviceWith("device.type.Bus", "Bus 7", {{row.attribute, row.text}});
        ASSERT_NE(device, nullptr);
        char* record = row.attribute == "ip" ? device->ip : device->password;
        if (row.recordFull) {
            std::memcpy(record, row.text.data(), 64);
        }
        CChannel* camera = findChannel(QStringLiteral("reg-1-2"));
        ASSERT_NE(camera, nullptr);
        DecoderChannelConfig block = blockOf(SimDecoderBlock("dec1-1", 0));
        makeSingleSourceConfig(&block, *device, *camera);
        const RemoteChannelConfig& source = block.configs[0];
        const char* field = row.attribute == "ip" ? source.ip : source.password;
        EXPECT_EQ(std::string(field, 64),
                  row.expected + std::string(64 - row.expected.size(), '\0'));
        // The neighbour fields are whole: the user name and, after the ip, the port.
        EXPECT_EQ(std::string(source.userName), "admin");
        EXPECT_EQ(source.port, 34567);
    }
}

}  // namespace
