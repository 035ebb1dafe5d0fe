// The one calendar-to-seconds conversion: each daylight-saving rule, in a zone with and one
// without daylight saving.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sdk/protocol/base/CalendarTime.h"
#include "tests/support/TimeZoneScope.h"

namespace {

using sendral::test::TimeZoneScope;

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
        TimeZoneScope zone(c.zone);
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

// Threads converting at once (the media server reading RTSP clocks, the client a download's
// times) each get the one thread's answer; under ThreadSanitizer nothing is reported.
TEST(CalendarTime, ThreadsConvertAtOnce) {
    const int64_t alone = LocalCalendarSeconds(2024, 7, 1, 12, 0, 0, DaylightRule::kAsTheZoneSays);
    std::atomic<int> differing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (LocalCalendarSeconds(2024, 7, 1, 12, 0, 0, DaylightRule::kAsTheZoneSays) !=
                    alone) {
                    ++differing;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(differing.load(), 0);
}

}  // namespace
