#pragma once
// The configuration block of one decoder output channel and its network sources, as the SDK
// carries them (device configuration type 12), and the single-source form a dropped camera
// makes of it.

#include <cstddef>
#include <cstdint>

class CChannel;
class CDevice;

// One network source of a decoder output: a camera or recorder channel reached by address,
// port, login and channel number. Texts are zero-terminated GB18030 inside their arrays. The
// reserved ranges are the decoder's own and travel back as they were read.
struct RemoteChannelConfig {
    uint8_t enable;  // 1 when the source takes part in multiple mode
    char userName[64];
    char password[64];
    char ip[64];
    uint8_t reserved1[67];
    int32_t protocol;       // 0 "NETIP", 1 "ONVIF"
    int32_t port;           // the source's port
    int32_t remoteChannel;  // channel number at the source, 0-based
    uint8_t reserved2[4];
    char configName[64];
    int32_t deviceType;  // 0 "IPC", 1 "DVR", 2 "HVR"
    int32_t streamType;  // 0 main stream, 1 sub stream
    uint8_t reserved3[256];
};

// The block of one decoder output channel (index 0..31 of the type-12 configuration); the
// all-outputs form (index -1) is 32 of them back to back. Little-endian, no padding besides the
// two named gaps.
struct DecoderChannelConfig {
    uint8_t enable;  // 1 when the output uses the configuration below
    uint8_t gap1[3];
    int32_t linkMode;      // 0 single: source singleCfgNum; 1 multiple: cycles the enabled ones
    int32_t tourTime;      // multiple mode: seconds per source
    int32_t singleCfgNum;  // single mode: 1-based number of the source in use; 0 none
    uint8_t timeSync;      // 1 when time synchronisation is on
    uint8_t gap2[3];
    RemoteChannelConfig configs[32];  // only the first configCount are meaningful
    int32_t configCount;              // the client's writers keep it at most 31
};

// Sizes and offsets the decoder expects, checked as one table.
#define SENDRAL_FIELD_AT(record, field, offset) \
    static_assert(offsetof(record, field) == (offset), #record "::" #field " moved")
static_assert(sizeof(RemoteChannelConfig) == 604, "RemoteChannelConfig size");
SENDRAL_FIELD_AT(RemoteChannelConfig, enable, 0);
SENDRAL_FIELD_AT(RemoteChannelConfig, userName, 1);
SENDRAL_FIELD_AT(RemoteChannelConfig, password, 65);
SENDRAL_FIELD_AT(RemoteChannelConfig, ip, 129);
SENDRAL_FIELD_AT(RemoteChannelConfig, reserved1, 193);
SENDRAL_FIELD_AT(RemoteChannelConfig, protocol, 260);
SENDRAL_FIELD_AT(RemoteChannelConfig, port, 264);
SENDRAL_FIELD_AT(RemoteChannelConfig, remoteChannel, 268);
SENDRAL_FIELD_AT(RemoteChannelConfig, reserved2, 272);
SENDRAL_FIELD_AT(RemoteChannelConfig, configName, 276);
SENDRAL_FIELD_AT(RemoteChannelConfig, deviceType, 340);
SENDRAL_FIELD_AT(RemoteChannelConfig, streamType, 344);
SENDRAL_FIELD_AT(RemoteChannelConfig, reserved3, 348);
static_assert(sizeof(DecoderChannelConfig) == 19352, "DecoderChannelConfig size");
SENDRAL_FIELD_AT(DecoderChannelConfig, enable, 0);
SENDRAL_FIELD_AT(DecoderChannelConfig, gap1, 1);
SENDRAL_FIELD_AT(DecoderChannelConfig, linkMode, 4);
SENDRAL_FIELD_AT(DecoderChannelConfig, tourTime, 8);
SENDRAL_FIELD_AT(DecoderChannelConfig, singleCfgNum, 12);
SENDRAL_FIELD_AT(DecoderChannelConfig, timeSync, 16);
SENDRAL_FIELD_AT(DecoderChannelConfig, gap2, 17);
SENDRAL_FIELD_AT(DecoderChannelConfig, configs, 20);
SENDRAL_FIELD_AT(DecoderChannelConfig, configCount, 19348);
static_assert(32 * sizeof(DecoderChannelConfig) == 619264, "all outputs");
#undef SENDRAL_FIELD_AT

// What a camera's source is made of: the fields makeSingleSourceConfig writes, taken from the
// device model (GUI thread) so that the block can be made where it is read (a worker). ip,
// userName and password hold at most 63 bytes and a terminating zero, cut between characters;
// an auto-register device logs in with its title.
struct SingleSource {
    char ip[64] = {};
    char userName[64] = {};
    char password[64] = {};
    int32_t port = 0;
    int32_t remoteChannel = 0;
};
SingleSource singleSourceOf(const CDevice& device, const CChannel& channel);

// Makes the block a single-source configuration of the camera: the block enabled in single
// mode with one source, source 1 enabled with the device's address, port, login and the
// channel's number, type IPC, main stream. Every other byte (the other sources included) keeps
// what the decoder sent.
void makeSingleSourceConfig(DecoderChannelConfig* block, const SingleSource& source);
// The same for the camera `channel` of `device`.
void makeSingleSourceConfig(DecoderChannelConfig* block, const CDevice& device,
                            const CChannel& channel);
