// The tables from PTZ command numbers to internal and bus codes, and the cruise edit bounds.

#include "sdk/core/bus/PtzCommands.h"

#include "sdk/include/Sendral.h"

namespace {

struct CommandRow {
    int firstCommand;
    int lastCommand;
    int32_t firstInternal;  // the internal code of firstCommand; a range maps one to one
};

// clang-format off
constexpr CommandRow kCommandRows[] = {
    {0, 7, kPtzMoveFirst},      // pan and tilt
    {8, 13, kPtzLensFirst},     // zoom, focus, iris
    {14, 14, kPtzGotoPreset},
    {15, 15, kPtzSetPreset},
    {16, 16, kPtzClearPreset},
    {17, 17, kPtzCruiseRun},    // start
    {18, 18, kPtzCruiseRun},    // stop
    {19, 19, kPtzAddPoint},
    {20, 20, kPtzRemovePoint},
    {21, 21, kPtzDeleteCruise},
    {22, 22, kPtzServerCruise},
};

// Bounds of the cruise edits; an unsigned maximum refuses negative values too.
struct EditRow {
    int32_t internal;
    uint32_t p1Max;
    int p2Min;
    uint32_t p2Max;
    int p3Min;
    int p3Max;
};
constexpr int kAny = -1;  // as p2Min / p3Min: not checked
constexpr uint32_t kAnyMax = 0xffffffffu;
constexpr EditRow kEditRows[] = {
    {kPtzAddPoint, 128, kAny, P_CLIENT_CRUISE_PRESET_MAX, 5, 600},
    {kPtzRemovePoint, 128, 1, 128, kAny, 0},
    {kPtzDeleteCruise, 128, kAny, kAnyMax, kAny, 0},
};
// clang-format on

}  // namespace

int32_t PtzInternalCode(int command) {
    for (const CommandRow& row : kCommandRows) {
        if (command >= row.firstCommand && command <= row.lastCommand) {
            return row.firstInternal + (command - row.firstCommand);
        }
    }
    return -1;
}

bool IsPtzHeldCode(int32_t internal) {
    return internal >= kPtzMoveFirst && internal <= kPtzLensLast;
}

int32_t PtzHeldBusCode(int32_t internal) {
    if (internal >= kPtzMoveFirst && internal <= kPtzMoveLast) {
        return kCodePtzMove;
    }
    if (internal >= kPtzLensFirst && internal <= kPtzLensLast) {
        return kCodePtzLens;
    }
    return 0;
}

bool PtzCruiseArgumentsValid(int32_t internal, int p1, int p2, int p3) {
    for (const EditRow& row : kEditRows) {
        if (row.internal != internal) {
            continue;
        }
        if (static_cast<uint32_t>(p1) > row.p1Max || static_cast<uint32_t>(p2) > row.p2Max) {
            return false;
        }
        if (row.p2Min != kAny && p2 < row.p2Min) {
            return false;
        }
        if (row.p3Min != kAny && (p3 < row.p3Min || p3 > row.p3Max)) {
            return false;
        }
        return true;
    }
    return true;
}
