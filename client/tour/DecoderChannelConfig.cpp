// The single-source configuration a camera dropped on a decoder output makes.

#include "client/tour/DecoderChannelConfig.h"

#include <cstring>

#include "client/controller/devices/DeviceNodes.h"
#include "client/foundation/WireText.h"

namespace {

// Fills a text field of the block: at most size - 1 bytes of whole characters, the rest zero.
template <size_t N>
void putText(char (&field)[N], const char* source, int sourceBytes) {
    // The limit is one byte less than the array, so a 64-byte field takes at most 63 bytes of text
    // and its last byte stays zero.
    const QByteArray text = toGb18030Field(fromGb18030(source, sourceBytes), int(N) - 1);
    // Clearing the whole array first supplies the terminator and leaves no stale bytes, which
    // matters because makeSingleSourceConfig copies the arrays whole.
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), static_cast<size_t>(text.size()));
}

}  // namespace

SingleSource singleSourceOf(const CDevice& device, const CChannel& channel) {
    SingleSource source;
    putText(source.ip, device.ip, int(sizeof device.ip));
    source.port = device.port;
    source.remoteChannel = channel.number;
    putText(source.password, device.password, int(sizeof device.password));
    if (device.isAutoRegister()) {
        putText(source.userName, device.title, int(sizeof device.title));
    } else {
        putText(source.userName, device.user, int(sizeof device.user));
    }
    return source;
}

void makeSingleSourceConfig(DecoderChannelConfig* block, const SingleSource& from) {
    block->enable = 1;
    block->linkMode = 0;
    // The number is 1-based, so 1 selects configs[0], the entry filled below.
    block->singleCfgNum = 1;
    block->configCount = 1;
    RemoteChannelConfig& source = block->configs[0];
    source.enable = 1;
    // The full 64 bytes are copied, not just the string, so no tail of a longer previous address
    // survives in the block.
    std::memcpy(source.ip, from.ip, sizeof source.ip);
    source.port = from.port;
    source.remoteChannel = from.remoteChannel;
    source.deviceType = 0;
    // The box's assignment call reads this back and adds 1, so main stream 0 is previewed as
    // stream 1.
    source.streamType = 0;
    std::memcpy(source.password, from.password, sizeof source.password);
    std::memcpy(source.userName, from.userName, sizeof source.userName);
}

void makeSingleSourceConfig(DecoderChannelConfig* block, const CDevice& device,
                            const CChannel& channel) {
    // This form reads the device model itself, so it belongs on the GUI thread; a worker uses the
    // overload taking a ready SingleSource.
    makeSingleSourceConfig(block, singleSourceOf(device, channel));
}
