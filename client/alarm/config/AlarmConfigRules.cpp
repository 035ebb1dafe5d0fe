// Schedule choices against the arm-schedule record, and the linkage editor's window rules.

#include "client/alarm/config/AlarmConfigRules.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/xml/AlarmEnable.h"
#include "common/xml/AlarmLink.h"

namespace alarmconfig {

// A choice is the stored period plus one, with NotDefined for anything unarmed: armed 1 with
// period 1 gives 2, while armed 1 with period 255 gives NotDefined.
int choiceOf(uint8_t armed, uint8_t period) {
    if (!armed || period > 1) {
        return NotDefined;
    }
    return period + 1;
}

// Reverses choiceOf. Any choice other than the two periods becomes armed 0 with period 255, and
// choiceOf reads that pair back as NotDefined on either field alone.
ScheduleValue valueOf(int choice) {
    if (choice == DayTime || choice == Night) {
        return {1, static_cast<uint8_t>(choice - 1)};
    }
    return {0, static_cast<uint8_t>(255)};
}

namespace {

// The armed and period fields of a video kind in a channel record; false for another kind.
bool channelFields(AlarmEnableChannel* channel, int kind, uint8_t** armed, uint8_t** period) {
    // Reading and writing share this one mapping from kind to fields, so they cannot disagree. For
    // another kind both pointers stay as the caller set them.
    switch (kind) {
        case kAlarmVideoLost:
            *armed = &channel->lost;
            *period = &channel->lostTime;
            return true;
        case kAlarmMotion:
            *armed = &channel->motion;
            *period = &channel->motionTime;
            return true;
        case kAlarmVideoCover:
            *armed = &channel->cover;
            *period = &channel->coverTime;
            return true;
        case kAlarmVideoAnalysis:
            *armed = &channel->anylize;
            *period = &channel->alizeTime;
            return true;
        default:
            return false;
    }
}

}  // namespace

// Numbers count from zero, and the limit depends on the kind: alarm inputs and video channels have
// separate ranges. The panel asks this before it adds a device record, so a choice that cannot be
// kept creates none.
bool keepsChoice(int kind, int number) {
    if (number < 0) {
        return false;
    }
    if (kind == kAlarmExternal) {
        return number < AlarmEnableDevice::kInputs;
    }
    return number < AlarmEnableDevice::kChannels &&
           std::find(std::begin(kVideoKinds), std::end(kVideoKinds), kind) != std::end(kVideoKinds);
}

int readChoice(const AlarmEnableDevice* record, int kind, int number) {
    if (!record) {
        return NotDefined;
    }
    if (kind == kAlarmExternal) {
        return choiceOf(record->GetOutside(number), record->GetExTime(number));
    }
    // The cast is there only because channelFields hands out writable pointers; this function just
    // reads through them.
    auto* channel = const_cast<AlarmEnableChannel*>(record->GetChannel(number));
    uint8_t* armed = nullptr;
    uint8_t* period = nullptr;
    if (!channel || !channelFields(channel, kind, &armed, &period)) {
        return NotDefined;
    }
    return choiceOf(*armed, *period);
}

// Every check comes before the first store, so false means the record is unchanged. The panel
// relies on that when it shows the stored choice again.
bool writeChoice(AlarmEnableDevice* record, int kind, int number, int choice) {
    if (!record || !keepsChoice(kind, number)) {
        return false;
    }
    // Armed flag and period are always written as a pair, so disarming also replaces the earlier
    // period.
    const ScheduleValue value = valueOf(choice);
    if (kind == kAlarmExternal) {
        record->SetOutside(number, value.armed);
        record->SetExTime(number, value.period);
        return true;
    }
    AlarmEnableChannel* channel = record->GetChannel(number);
    uint8_t* armed = nullptr;
    uint8_t* period = nullptr;
    if (!channel || !channelFields(channel, kind, &armed, &period)) {
        return false;
    }
    *armed = value.armed;
    *period = value.period;
    return true;
}

bool windowUsed(const AlarmLinkType* policies, int window, const char* exceptCamera) {
    if (!policies) {
        return false;
    }
    AlarmLinkPolicy policy;
    for (int r = policies->GetFirstPolicy(&policy); r == 0; r = policies->GetNextPolicy(&policy)) {
        // The excepted camera's own policy does not count, so it can keep the window it already
        // has. The comparison stops at the size of the id field, which need not end in a null.
        if (policy.window == window &&
            !(exceptCamera &&
              std::strncmp(policy.cameraId, exceptCamera, sizeof(policy.cameraId)) == 0)) {
            return true;
        }
    }
    return false;
}

// Returns the lowest unused window, so gaps are filled first: with 0, 1 and 3 taken it gives 2.
// The result is -1 once every window is in use, so callers must test it before using it as an
// index.
int firstFreeWindow(const AlarmLinkType* policies) {
    for (int window = 0; window < kLinkWindows; ++window) {
        if (!windowUsed(policies, window)) {
            return window;
        }
    }
    return -1;
}

}  // namespace alarmconfig
