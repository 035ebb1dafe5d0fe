#pragma once
// The one conversion from a local calendar time to seconds since the epoch. Every caller says
// which daylight-saving rule its calendar time follows.

#include <cstdint>

// How a local calendar time is read around daylight saving.
enum class DaylightRule {
    kAsTheZoneSays,  // the zone's rule for that date decides (an ambiguous hour: the C library's)
    kStandardTime,   // the time is standard time, whatever the zone observes that day
    kDaylightTime,   // the time is daylight-saving time
};

// The rule of a calendar flag as the C library reads it: positive daylight time, zero standard
// time, negative the zone's rule.
DaylightRule DaylightRuleOfFlag(int isDst);

// Seconds since the epoch of the local calendar time (month 1..12; out-of-range fields carry
// over as the C library normalises them), or -1 when the time cannot be represented.
int64_t LocalCalendarSeconds(int year, int month, int day, int hour, int minute, int second,
                             DaylightRule rule);
