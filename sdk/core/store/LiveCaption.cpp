// Makes the "device:channel" caption of a live channel from the organisation.

#include "sdk/core/store/LiveCaption.h"

#include <cstring>
#include <mutex>

#include "sdk/core/store/DataStore.h"

namespace {

// Appends text to the caption without ever writing past its last byte.
void Append(char (&out)[256], size_t* used, const char* text, size_t length) {
    // One byte is kept for the terminator: with 250 used, 5 remain, and a text of 9 is cut to 5.
    // Since take never exceeds room, *used stays at 255 or less and the subtraction cannot wrap.
    const size_t room = sizeof out - 1 - *used;
    const size_t take = length < room ? length : room;
    std::memcpy(out + *used, text, take);
    *used += take;
    out[*used] = '\0';
}

}  // namespace

bool MakeChannelCaption(CDataStore& store, const std::string& channelId,
                        P_CLIENT_OSD_INFO_TXT* caption) {
    P_CLIENT_OSD_INFO_TXT made{};
    {
        // Covers both lookups and the title reads, because the copied records point to nodes
        // inside the tree.
        std::lock_guard<std::recursive_mutex> org(store.OrganizationLock());
        ChannelRecord channel;
        DeviceRecord device;
        // The order matters: the channel record supplies the device id for the second lookup.
        if (store.GetChannel(channelId, &channel) != 0 || channel.node == nullptr ||
            store.GetDevice(channel.deviceId, &device) != 0 || device.node == nullptr) {
            return false;
        }
        const char(&deviceTitle)[256] = device.node->title;
        const char(&channelTitle)[256] = channel.node->title;
        size_t used = 0;
        // The length is bounded because a title may fill its array without a terminator.
        Append(made.text, &used, deviceTitle, strnlen(deviceTitle, sizeof deviceTitle));
        Append(made.text, &used, ":", 1);
        Append(made.text, &used, channelTitle, strnlen(channelTitle, sizeof channelTitle));
    }
    made.x = 10;
    made.y = 10;
    made.color = 255;
    made.fontSize = 10;
    made.visible = 1;
    *caption = made;
    return true;
}
