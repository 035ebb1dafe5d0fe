#pragma once
// The rules of the alarm configuration page without its widgets: schedule choices and the
// document fields they stand for, and the window and preset rules of the linkage editor.

#include <cstdint>

class AlarmEnableDevice;
class AlarmLinkType;

namespace alarmconfig {

// The choices of a schedule combo box, by index.
enum ScheduleChoice : int { NotDefined = 0, DayTime = 1, Night = 2 };

// The armed flag and the period (0 day, 1 night, 255 not defined) a choice stores.
struct ScheduleValue {
    uint8_t armed;
    uint8_t period;
};

// The video alarm kinds in the order of a channel row and of the linkage editor's kind list:
// motion, video lost, video cover, video analysis.
constexpr int kVideoKinds[4] = {3, 1, 4, 7};
// Windows of the alarm pop-up a policy may name (0-based in the document, shown 1 to 9).
constexpr int kLinkWindows = 9;
// The preset box's range: the rows of the preset list, below a policy's "no preset"
// (AlarmLinkPolicy::kNoPreset).
constexpr int kPresetMin = 1;
constexpr int kPresetMax = 254;
// The stay box's range in seconds.
constexpr int kStayMin = 10;
constexpr int kStayMax = 999;

// The choice a stored pair shows: not armed, or a period other than day or night, is
// NotDefined.
int choiceOf(uint8_t armed, uint8_t period);
// What a choice stores; an index outside the three choices stores NotDefined.
ScheduleValue valueOf(int choice);

// Whether a record has a place for a choice of that kind: a video kind for channels 0 to 31, the
// external alarm (kind 2) for inputs 0 to 31. Channels and inputs above keep no choice.
bool keepsChoice(int kind, int number);
// The choice shown for one alarm kind of one channel (video kinds) or alarm input (kind 2) of
// a record; a null record, a number above the record's slots or another kind is NotDefined.
int readChoice(const AlarmEnableDevice* record, int kind, int number);
// Stores a choice into the record; false when nothing was stored (null record, a number above
// the record's slots, another kind).
bool writeChoice(AlarmEnableDevice* record, int kind, int number, int choice);

// Whether a listed policy other than `exceptCamera`'s (null: none excepted) uses the window.
bool windowUsed(const AlarmLinkType* policies, int window, const char* exceptCamera = nullptr);
// The lowest window 0 to 8 that no listed policy uses (0 without a list); -1 when all are used.
int firstFreeWindow(const AlarmLinkType* policies);

}  // namespace alarmconfig
