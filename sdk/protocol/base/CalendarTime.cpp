// Local calendar time to seconds through mktime, under the daylight-saving rule the caller names.

#include "sdk/protocol/base/CalendarTime.h"

#include <ctime>

// Turns a local calendar time into epoch seconds by filling a tm and leaving the normalising to
// mktime, with the daylight rule passed in tm_isdst. A C-style flag can be mapped to a rule first;
// 1, 0 and -1 then reach mktime as the same values.
DaylightRule DaylightRuleOfFlag(int isDst) {
    if (isDst > 0) {
        return DaylightRule::kDaylightTime;
    }
    return isDst == 0 ? DaylightRule::kStandardTime : DaylightRule::kAsTheZoneSays;
}

int64_t LocalCalendarSeconds(int year, int month, int day, int hour, int minute, int second,
                             DaylightRule rule) {
    std::tm local{};
    // tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    switch (rule) {
        case DaylightRule::kAsTheZoneSays:
            local.tm_isdst = -1;
            break;
        case DaylightRule::kStandardTime:
            local.tm_isdst = 0;
            break;
        case DaylightRule::kDaylightTime:
            local.tm_isdst = 1;
            break;
    }
    return static_cast<int64_t>(std::mktime(&local));
}
