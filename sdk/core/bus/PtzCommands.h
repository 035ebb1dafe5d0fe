#pragma once
// The PTZ commands of the interface: the command numbers a caller gives, the internal codes the
// SDK works with, and the argument ranges of the cruise edits.

#include <cstdint>

// Internal codes (the interface's command numbers map onto them through PtzInternalCode).
enum PtzInternal : int32_t {
    kPtzMoveFirst = 1,  // 1-8: pan and tilt in eight directions
    kPtzMoveLast = 8,
    kPtzLensFirst = 9,  // 9-14: zoom in, focus far, iris open, zoom out, focus near, iris close
    kPtzLensLast = 14,
    kPtzGotoPreset = 22,
    kPtzCruiseRun = 25,  // start (stop flag 0) or stop (stop flag 1) a cruise stepped by the SDK
    kPtzServerCruise = 30,
    kPtzAddPoint = 33,
    kPtzRemovePoint = 34,
    kPtzDeleteCruise = 35,
    kPtzSetPreset = 36,
    kPtzClearPreset = 37,
};

// Bus codes of the PTZ requests.
enum PtzCode : int32_t {
    kCodeLoadPresets = 1402,
    kCodeLoadCruises = 1403,
    kCodePresetAction = 1404,
    kCodeSaveCruises = 1405,
    kCodePtzArrange = 1406,
    kCodePtzMove = 1407,
    kCodePtzLens = 1408,
    kCodePtzSit = 1409,
    kCodeGotoPreset = 1410,
    kCodePtzStep19 = 1411,
    kCodePtzStep20 = 1412,
    kCodeServerCruise = 1413,
    kCodePtzReady = 1415,
};

// The word of a cruise load (1403) that carries the data store's load ticket.
constexpr int kCruiseLoadTicketWord = 2;

// The internal code of an interface command number, or -1 when there is none.
int32_t PtzInternalCode(int command);
// True for the movement and lens codes (1-14), which the SDK repeats while they are held.
bool IsPtzHeldCode(int32_t internal);
// The bus code of a held movement (1407 for 1-8, 1408 for 9-14), 0 for other codes.
int32_t PtzHeldBusCode(int32_t internal);
// Whether the arguments of a cruise edit (add point, remove point, delete cruise) are in range:
// cruise ids and preset numbers up to 128 (compared unsigned, so negative values are refused),
// a point id from 1, a dwell of 5 to 600 seconds. True for any other code.
bool PtzCruiseArgumentsValid(int32_t internal, int p1, int p2, int p3);
