// The device-server exports: configuration blocks and GPS tracks, the transparent serial
// channel and the upload-data switch of a device. Each request goes to the DMS module that
// serves the device.

#include <algorithm>
#include <cstring>
#include <memory>

#include "sdk/api/ApiFrame.h"
#include "sdk/api/DeviceConfig.h"
#include "sdk/api/DeviceRequests.h"
#include "sdk/core/bus/BusPayload.h"
#include "sdk/core/bus/DeviceRequestView.h"
#include "sdk/core/bus/DmsCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/include/Sendral.h"
#include "sdk/protocol/base/SyncPrimitives.h"

namespace {

// Turns a caller's arguments into a request body, sends it under the DMS key of the device and
// turns the answer into a return code. AcquireDevice finds the core and the key before a body is
// built; AskDevice then waits and maps a missing answer to a time-out code. A configuration read
// has a second step: the block is taken from the store by the answer's sequence number, and
// DeliverConfig shapes it for the caller's buffer. Closing the serial channel is posted without
// waiting, so it reports no device result.
constexpr int kMaxConfigType = 15;
constexpr int kMaxSerialBytes = 255;
constexpr int kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Shared by the configuration read and write. Channel -1 stands for the whole block where there
// are channel records, and 32 passes here although those records end at 31, so the read has to
// narrow the range itself.
bool ConfigArgumentsValid(int configType, const char* deviceId, const void* data, int channel) {
    return configType >= 0 && configType <= kMaxConfigType && deviceId && data && channel >= -1 &&
           channel <= 32;
}

bool IsBaudRate(int baud) {
    return std::find(std::begin(kBaudRates), std::end(kBaudRates), baud) != std::end(kBaudRates);
}

// The core and the device's DMS key for an export of the device-server family.
int AcquireDevice(ApiNeeds needs, bool valid, int invalidCode, const char* deviceId,
                  std::shared_ptr<CLogicMdl>* core, int64_t* key) {
    // The state of the core is reported ahead of a bad argument. The device is looked up only once
    // valid holds, and each caller puts its null check of deviceId into valid, so the lookup never
    // gets a null id.
    if (int r = AcquireCore(needs, core)) {
        return r;
    }
    if (!valid) {
        return invalidCode;
    }
    return DeviceServerKey((*core)->Store(), deviceId, key) ? 0 : P_CLIENT_ERR_NO_DEVICE_SERVER;
}

// Waits for a device server's answer: its result, or the time-out code.
int AskDevice(CLogicMdl* core, const LogicMsgBody& body, int64_t key, int timeoutCode,
              DeviceAnswer* out = nullptr) {
    DeviceAnswer answer = AskBus(core, body, Timeouts().deviceMs, key);
    // Filled before the arrival check, because the configuration read needs the sequence number
    // after a time-out too.
    if (out) {
        *out = answer;
    }
    return answer.arrived ? DeviceResult(answer.body) : timeoutCode;
}

// Hands the configuration block an answer brought to the caller's buffer.
int DeliverConfig(int configType, int channel, const ConfigAnswer& block, void* buffer, int size,
                  unsigned int* outLength) {
    const int length = static_cast<int>(block.bytes.size());
    if (configType == kConfigChannels) {
        // The read asks for channel records with channel -1, so a block of another size than 32 *
        // 88 = 2816 bytes cannot be indexed by channel and is refused.
        if (length != kConfigChannelBlock) {
            return P_CLIENT_ERR_CONFIG_SIZE;
        }
        // Channel 3 copies 88 bytes from offset 264; channel -1 copies all 2816 from offset 0. The
        // read has already turned channel 32 away, so offset plus count stays inside the block.
        const int offset = channel < 0 ? 0 : channel * kConfigChannelRecord;
        const int count = channel < 0 ? kConfigChannelBlock : kConfigChannelRecord;
        if (size < count) {
            return P_CLIENT_ERR_CONFIG_SIZE;
        }
        std::memcpy(buffer, block.bytes.data() + offset, static_cast<size_t>(count));
        // The length reported is that of the whole block, even when a single record was copied.
        if (outLength) {
            *outLength = kConfigChannelBlock;
        }
        return 1;
    }
    // The size alone tells the two uses of a GPS read apart: exactly the size of the query
    // structure means decoded points, another size means the raw bytes handled below.
    if (configType == kConfigGpsTrack && size == static_cast<int>(sizeof(P_Client_GpsTrackQuery))) {
        auto* query = static_cast<P_Client_GpsTrackQuery*>(buffer);
        const auto* data = reinterpret_cast<const uint8_t*>(block.bytes.data());
        // Meant for two calls: with null points the caller learns the count, then it supplies an
        // array and passes its capacity in count.
        if (!query->points) {
            query->count = CountGpsTrackPoints(data, block.bytes.size());
        } else {
            // The track may have changed since it was counted: the caller learns how many of
            // its points were written.
            query->count = DecodeGpsTrack(data, block.bytes.size(), query->points, query->count);
        }
        return 1;
    }
    // A buffer that is too small is left untouched, and outLength is not set either.
    if (size < length) {
        return P_CLIENT_ERR_CONFIG_SIZE;
    }
    // An empty block may have no storage, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (length > 0) {
        std::memcpy(buffer, block.bytes.data(), static_cast<size_t>(length));
    }
    if (outLength) {
        *outLength = static_cast<unsigned int>(length);
    }
    return 1;
}

}  // namespace

int P_Client_SetDeviceConfig(int configType, const char* deviceId, int channel, const void* data,
                             int length) {
    std::shared_ptr<CLogicMdl> core;
    int64_t key = 0;
    // A type-13 block must hold at least its two 32-bit words, since both are read from the
    // payload and written back below.
    const bool valid = ConfigArgumentsValid(configType, deviceId, data, channel) && length >= 0 &&
                       (configType != kConfigControl || length >= 8);
    if (int r = AcquireDevice(ApiNeeds::kInitialised, valid, P_CLIENT_ERR_CONFIG_ARGUMENT, deviceId,
                              &core, &key)) {
        return r;
    }
    // The bytes travel in a copy of our own; a type-13 block is rewritten there.
    auto* payload = new CBusPayload(data, static_cast<size_t>(length));
    if (configType == kConfigControl) {
        uint32_t words[2];
        std::memcpy(words, payload->Data(), sizeof words);
        if (int r = RewriteControlConfig(words)) {
            // The payload is not attached to a request yet, so this early return has to free it.
            delete payload;
            return r;
        }
        std::memcpy(payload->Data(), words, sizeof words);
    }
    LogicMsgBody body;
    body.code = kDmsConfigSet;
    DeviceRequestView config(body);
    config.SetConfig(configType, channel);
    config.SetConfigLength(length);
    config.SetDeviceId(deviceId);
    AttachPayload(&body, payload);
    return AskDevice(core.get(), body, key, P_CLIENT_ERR_DEVICE_TIMEOUT);
}

int P_Client_GetDeviceConfig(int configType, const char* deviceId, int channel, void* buffer,
                             int size, unsigned int* outLength) {
    std::shared_ptr<CLogicMdl> core;
    int64_t key = 0;
    // With channel 32 the copy would start at 32 * 88 = 2816, the very end of the channel block.
    const bool valid = ConfigArgumentsValid(configType, deviceId, buffer, channel) &&
                       !(configType == kConfigChannels && channel >= 32);
    if (int r = AcquireDevice(ApiNeeds::kInitialised, valid, P_CLIENT_ERR_CONFIG_ARGUMENT, deviceId,
                              &core, &key)) {
        return r;
    }
    LogicMsgBody body;
    body.code = kDmsConfigGet;
    DeviceRequestView config(body);
    // Channel records are fetched as one block, from which DeliverConfig picks the record wanted.
    config.SetConfig(configType, configType == kConfigChannels ? -1 : channel);
    config.SetDeviceId(deviceId);
    // The buffer is input as well as output here: its two times go into the request before the
    // answer changes count.
    if (configType == kConfigGpsTrack && size == static_cast<int>(sizeof(P_Client_GpsTrackQuery))) {
        const auto* query = static_cast<const P_Client_GpsTrackQuery*>(buffer);
        config.SetSpan(LocalTimeToSeconds(query->begin), LocalTimeToSeconds(query->end));
    }
    DeviceAnswer answer;
    const int result = AskDevice(core.get(), body, key, P_CLIENT_ERR_DEVICE_TIMEOUT, &answer);
    ConfigAnswer block;
    // Taken whatever the result, so that a block kept for a request that failed does not stay
    // behind in the store.
    const bool kept = core->Store().TakeConfigAnswer(answer.seq, &block) == 0;
    if (result != 0) {
        return result;
    }
    // An accepted request with no kept block goes on as an empty one: a raw read then returns 1
    // with length 0, while channel records fail their size check.
    return DeliverConfig(configType, channel, kept ? block : ConfigAnswer{}, buffer, size,
                         outLength);
}

int P_Client_OpenTransport(const char* deviceId, int mode, int baud, int dataBits, int stopBits,
                           int parity) {
    std::shared_ptr<CLogicMdl> core;
    // The core is needed ahead of AcquireDevice, because checking that the id belongs to a device
    // takes the store. AcquireDevice then acquires it again and finds the key.
    if (int r = AcquireCore(ApiNeeds::kLoggedIn, &core)) {
        return r;
    }
    const bool valid = deviceId && core->Store().IsDevice(deviceId) && (mode == 0 || mode == 1) &&
                       IsBaudRate(baud) && dataBits >= 5 && dataBits <= 8 && stopBits >= 1 &&
                       stopBits <= 2 && parity >= 0 && parity <= 4;
    int64_t key = 0;
    if (int r = AcquireDevice(ApiNeeds::kLoggedIn, valid, P_CLIENT_ERR_BAD_ARGUMENT, deviceId,
                              &core, &key)) {
        return r;
    }
    LogicMsgBody body;
    body.code = kDmsSerialOpen;
    DeviceRequestView serial(body);
    serial.SetSerialLine(mode, baud, dataBits, stopBits, parity);
    serial.SetDeviceId(deviceId);
    return AskDevice(core.get(), body, key, P_CLIENT_ERR_DEVICE_TIMEOUT);
}

int P_Client_CloseTransport(const char* deviceId, int mode) {
    std::shared_ptr<CLogicMdl> core;
    int64_t key = 0;
    if (int r = AcquireDevice(ApiNeeds::kLoggedIn, deviceId != nullptr, P_CLIENT_ERR_BAD_ARGUMENT,
                              deviceId, &core, &key)) {
        return r;
    }
    LogicMsgBody body;
    body.code = kDmsSerialClose;
    DeviceRequestView serial(body);
    serial.SetSerialMode(mode);
    serial.SetDeviceId(deviceId);
    // No answer is awaited: 0 means that the request was handed over, not that the device closed
    // the channel.
    PostUnwaited(core.get(), body, key);
    return 0;
}

int P_Client_WriteTransportData(const char* deviceId, int mode, const char* data, int length) {
    std::shared_ptr<CLogicMdl> core;
    int64_t key = 0;
    // Null data is accepted only with length 0. One call takes at most 255 bytes, so a caller has
    // to split a longer write.
    const bool valid =
        deviceId && length >= 0 && length <= kMaxSerialBytes && (data || length == 0);
    if (int r = AcquireDevice(ApiNeeds::kLoggedIn, valid, P_CLIENT_ERR_BAD_ARGUMENT, deviceId,
                              &core, &key)) {
        return r;
    }
    LogicMsgBody body;
    body.code = kDmsSerialWrite;
    DeviceRequestView serial(body);
    serial.SetSerialWrite(mode, data, static_cast<size_t>(length));
    serial.SetDeviceId(deviceId);
    return AskDevice(core.get(), body, key, P_CLIENT_ERR_DEVICE_TIMEOUT);
}

int P_Client_SetDeviceUploadData(const char* deviceId, int flag) {
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(ApiNeeds::kLoggedIn, &core)) {
        return r;
    }
    const bool valid = deviceId && core->Store().IsDevice(deviceId) && (flag == 0 || flag == 1);
    int64_t key = 0;
    if (int r = AcquireDevice(ApiNeeds::kLoggedIn, valid, P_CLIENT_ERR_BAD_ARGUMENT, deviceId,
                              &core, &key)) {
        return r;
    }
    LogicMsgBody body;
    body.code = kDmsUploadSwitch;
    DeviceRequestView upload(body);
    upload.SetUploadFlag(flag);
    upload.SetDeviceId(deviceId);
    // The answer is read directly because the flag decides what counts as success: switching off
    // returns 0 for an answer of failure too, switching on needs kBusOk. No answer is a time-out
    // for both.
    DeviceAnswer answer = AskBus(core.get(), body, Timeouts().deviceMs, key);
    if (!answer.arrived) {
        return P_CLIENT_ERR_DEVICE_TIMEOUT;
    }
    // The store records the switch when the answer arrives (on the bus thread).
    return flag == 0 || answer.body.result == kBusOk ? 0 : P_CLIENT_ERR_GENERAL;
}
