// The one calendar-to-seconds conversion: each daylight-saving rule, in a zone with and one
// without daylight saving.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "sdk/protocol/base/CalendarTime.h"

namespace {

// Sets the process's time zone for the life of the object (a POSIX rule: no zone files needed).
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        m_hadOld = old != nullptr;
        m_old = old ? old : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (m_hadOld) {
            setenv("TZ", m_old.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool m_hadOld = false;
    std::string m_old;
};

constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

struct Case {
    const char* zone;
    int year, month, day, hour;
    DaylightRule rule;
    int64_t seconds;
};

TEST(CalendarTime, EachRuleReadsTheCalendarAsItSays) {
    const Case cases[] = {
        {"UTC0", 1970, 1, 1, 0, DaylightRule::kAsTheZoneSays, 0},
        {"UTC0", 1970, 1, 1, 0, DaylightRule::kStandardTime, 0},
        // Summer in a zone with daylight saving: the zone's rule and daylight time agree, and
        // standard time reads the same clock an hour later.
        {kCentralEurope, 2024, 7, 1, 12, DaylightRule::kAsTheZoneSays, 1719828000},
        {kCentralEurope, 2024, 7, 1, 12, DaylightRule::kDaylightTime, 1719828000},
        {kCentralEurope, 2024, 7, 1, 12, DaylightRule::kStandardTime, 1719831600},
        // Winter: the zone's rule is standard time.
        {kCentralEurope, 2024, 1, 15, 12, DaylightRule::kAsTheZoneSays, 1705316400},
        {kCentralEurope, 2024, 1, 15, 12, DaylightRule::kStandardTime, 1705316400},
    };
    for (const Case& c : cases) {
        ZoneScope zone(c.zone);
        EXPECT_EQ(LocalCalendarSeconds(c.year, c.month, c.day, c.hour, 0, 0, c.rule), c.seconds)
            << c.zone << " " << c.year << "-" << c.month << "-" << c.day << " rule "
            << static_cast<int>(c.rule);
    }
}

TEST(CalendarTime, TheCLibraryFlagNamesItsRule) {
    EXPECT_EQ(DaylightRuleOfFlag(1), DaylightRule::kDaylightTime);
    EXPECT_EQ(DaylightRuleOfFlag(7), DaylightRule::kDaylightTime);
    EXPECT_EQ(DaylightRuleOfFlag(0), DaylightRule::kStandardTime);
    EXPECT_EQ(DaylightRuleOfFlag(-1), DaylightRule::kAsTheZoneSays);
}

}  // namespace
