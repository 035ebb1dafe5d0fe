#pragma once
// Records the SDK data store keeps: device index, device servers, plays, talks, record queries.

#include <cstdint>
#include <vector>

#include "sdk/include/Sendral.h"

class CYQDevice;
class CYQChannel;

// One device of the organisation index.
struct DeviceRecord {
    char id[32] = {};
    int32_t vendor = 0;      // VendorCodeFromText of the manufacturer text
    int32_t deviceType = 0;  // DeviceTypeFromText of the type text
    int32_t channelCount = 0;
    // Inside the merged organisation, not owned; its channels are read under the tree's lock.
    const CYQDevice* node = nullptr;
};

// One camera channel of the organisation index.
struct ChannelRecord {
    char id[32] = {};
    uint8_t cameraKind = 0;  // 1 for camera text "2", 2 for "3", else 0
    int32_t index = 0;       // 0-based within its device
    char deviceId[32] = {};
    const CYQChannel* node = nullptr;  // not owned
};

// The device server (DMS) that serves a device.
struct DeviceServerRecord {
    uint32_t dmsId = 0;
    uint32_t word2 = 0;
    char address[64] = {};
    char address2[64] = {};  // alternate address
    uint16_t port = 0;
    uint16_t port2 = 0;
    int64_t moduleKey = 0;  // key of the DMS module serving the device
};

// A voice talk started by the caller: the target and the callback of the audio it sends back.
struct TalkRecord {
    char deviceId[48] = {};
    P_Client_TalkAudioCallBack callback = nullptr;
    void* user = nullptr;
};

// One recorded file as the servers deliver it (the wire layout of a record-query answer).
#pragma pack(push, 1)
struct RecordFileEntry {
    uint8_t source;  // 2 device storage, 3 centre storage
    uint8_t kind2;
    uint16_t word2;
    uint32_t start;  // seconds since 1970
    uint32_t end;
    char fileName[256];
    uint32_t sizeKb;
    int32_t pass1;
    int32_t pass2;
    char passText1[32];
    int32_t pass3;
    char passText2[32];
    int32_t pass4;
};
#pragma pack(pop)
static_assert(sizeof(RecordFileEntry) == 352, "record-file entry is a wire record");

// A record query as the caller asked it.
struct RecordQueryRecord {
    int32_t queryId = 0;
    char channelId[32] = {};
    int32_t source = 0;  // 2 device storage, 3 centre storage
    int32_t recordType = 0;
    char extra[32] = {};
    int64_t start = 0;  // seconds since 1970
    int64_t end = 0;
    int32_t direct = 0;
};

// The files a record query found and the cursor of the next one handed out.
struct RecordQueryResult {
    int32_t total = 0;
    int32_t partCount = 0;
    std::vector<RecordFileEntry> entries;
    uint8_t range[16] = {};
    int32_t cursor = 0;
};

// A playback or download of a list of files.
struct FilePlaybackRecord {
    int32_t playNumber = 0;
    char channelId[32] = {};
    HWND window = nullptr;
    int32_t direct = 0;
    int32_t currentFile = 0;
    int64_t start = 0;
    int64_t end = 0;
    int64_t position = 0;  // non-zero: seek there once the play runs
    int32_t decodeIndex = -1;
    P_Client_StreamDataCallBack streamCallback = nullptr;
    P_Client_DecodedFrameCallBack frameCallback = nullptr;
    void* streamUser = nullptr;
    P_Client_PlayProgressCallBack callback = nullptr;
    void* user = nullptr;
    std::vector<RecordFileEntry> files;
    int32_t processorWord = 0;
    int32_t download = 0;
    int32_t flag = 1;
};

// A playback or download of a time range from device storage.
struct TimePlaybackRecord {
    char channelId[32] = {};
    int32_t source = 2;
    int32_t recordType = 0;
    int64_t start = 0;
    int64_t end = 0;
    int64_t base = 0;
    int32_t total = 0;  // downloads: estimated size in kilobytes
    int32_t direct = 0;
    HWND window = nullptr;
    int32_t decodeIndex = -1;
    P_Client_StreamDataCallBack streamCallback = nullptr;
    P_Client_DecodedFrameCallBack frameCallback = nullptr;
    void* streamUser = nullptr;
    P_Client_PlayProgressCallBack callback = nullptr;
    void* user = nullptr;
    int32_t download = 0;
    int32_t flag = 1;
};

// An alarm search kept for the CMS module.
struct AlarmQueryRecord {
    char deviceId[32] = {};
    int32_t channel = 0;
    int64_t start = 0;
    int64_t end = 0;
    int32_t word = 0;
    uint8_t alarmType = 0;
};

// A record search by alarm.
struct RecordByAlarmRequest {
    int32_t alarmTime = 0;
    int32_t word1 = 0;
    int32_t planId = 0;
    int32_t word3 = 0;
};

// One preset of a channel as the caller reads it.
struct PresetRecord {
    int32_t number = 0;
    char name[32] = {};
};
static_assert(sizeof(PresetRecord) == 36, "preset record is an interface record");

// The assignment record of one geofence, as the fence functions hand it over and back: id,
// type, name, the number of devices and their ids.
#pragma pack(push, 1)
struct FenceInfoRecord {
    static constexpr uint32_t kDeviceSlots = 200;
    uint32_t fenceid;
    int32_t fencetype;
    char fencename[128];
    uint32_t devicecount;  // at most kDeviceSlots
    char devicelist[kDeviceSlots][32];
};
#pragma pack(pop)
static_assert(sizeof(FenceInfoRecord) == 6540, "fence-info record is an interface record");

// A device-server answer kept for the call that asked for it.
struct ConfigAnswer {
    int32_t words[3] = {};
    std::vector<char> bytes;
};
