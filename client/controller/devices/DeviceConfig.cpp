// The device-configuration pass-throughs: the decoder configuration and its split record, and
// the password change.

#include "client/controller/devices/DeviceConfig.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "client/controller/SdkMetaTypes.h"
#include "client/foundation/WireText.h"

namespace {

// Decoder configuration (device configuration type 12): one output, or all 32 at once.
constexpr int kDecoderOutputBytes = 19352;
constexpr int kDecoderAllBytes = 32 * kDecoderOutputBytes;
constexpr int kDecoderConfigType = 12;
constexpr int kDecoderSplitType = 13;

int decoderBlockBytes(int index) {
    return index == -1 ? kDecoderAllBytes : kDecoderOutputBytes;
}

}  // namespace

namespace deviceconfig {

int getDecoderConfig(const QString& deviceId, int index, void* buffer, int bufferSize) {
    const int size = decoderBlockBytes(index);
    if (!buffer || bufferSize < size) {
        return P_CLIENT_ERR_BAD_ARGUMENT;
    }
    // A short answer (the decoder holds no such block) fills only part of the buffer: what a
    // read before left there must not pass for this output's bytes.
    std::memset(buffer, 0, static_cast<size_t>(size));
    unsigned int length = 0;
    const int result = P_Client_GetDeviceConfig(kDecoderConfigType, toGb18030(deviceId).constData(),
                                                index, buffer, size, &length);
    if (result < 0) {
        return result;
    }
    return length == static_cast<unsigned int>(size) ? result : P_CLIENT_ERR_CONFIG_SIZE;
}

int setDecoderConfig(const QString& deviceId, int index, void* buffer, int bufferSize) {
    const int size = decoderBlockBytes(index);
    if (!buffer || bufferSize < size) {
        return P_CLIENT_ERR_BAD_ARGUMENT;
    }
    const int result = P_Client_SetDeviceConfig(kDecoderConfigType, toGb18030(deviceId).constData(),
                                                index, buffer, size);
    if (result != P_CLIENT_ERR_DEVICE_TIMEOUT) {
        return result;
    }
    // Unanswered, the write may still have been made: the output is read back, and holding the
    // block it counts as written.
    std::vector<char> held(static_cast<size_t>(size));
    if (getDecoderConfig(deviceId, index, held.data(), size) >= 0 &&
        std::memcmp(held.data(), buffer, static_cast<size_t>(size)) == 0) {
        return 0;
    }
    return result;
}

int splitModeOf(int windowCount) {
    if (windowCount > 25) {
        return 7;
    }
    if (windowCount >= 17) {
        return 6;
    }
    if (windowCount >= 10) {
        return 5;
    }
    if (windowCount == 9) {
        return 4;
    }
    if (windowCount >= 5) {
        return 3;
    }
    return windowCount >= 2 ? 2 : 1;
}

int setDecoderConfig13(const QString& deviceId, int windowCount, int value) {
    const int32_t record[2] = {splitModeOf(windowCount), value};
    return P_Client_SetDeviceConfig(kDecoderSplitType, toGb18030(deviceId).constData(), 0, record,
                                    sizeof record);
}

int modifyPassword(const QString& oldPassword, const QString& newPassword) {
    QByteArray oldText = toGb18030(oldPassword);
    QByteArray newText = toGb18030(newPassword);
    const int result = P_Client_ModifyPassword(oldText.constData(), newText.constData());
    oldText.fill('\0');
    newText.fill('\0');
    return result;
}

}  // namespace deviceconfig
