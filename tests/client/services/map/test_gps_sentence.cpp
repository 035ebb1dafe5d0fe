// The upload-text parser on hand-typed texts: the RMC fix, the time carry, the other sections,
// the section rules and the limits; then every fuzz seed through the fuzz driver's checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/services/map/GPSRMCParse.h"
#include "tests/support/FuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The outputs of one parse, zeroed as the controller prepares them.
struct Parsed {
    int result = 0;
    GpsPosition position{};
    GSensorVector vector{};
    char info[CGPSRMCParse::kInfoBytes] = {};
    GpsStatus status{};

    // Field by field: the bytes between the fields are never written, so comparing the whole
    // struct's bytes compares them too.
    bool positionUntouched() const {
        const GpsPosition& p = position;
        return p.latitude == 0 && p.longitude == 0 && p.latitudeDegrees == 0 &&
               p.latitudeMinutes == 0 && p.longitudeDegrees == 0 && p.longitudeMinutes == 0 &&
               p.speed == 0 && p.course == 0 && p.latitudeLetter == 0 && p.longitudeLetter == 0 &&
               p.second == 0 && p.minute == 0 && p.hour == 0 && p.day == 0 && p.month == 0 &&
               p.year == 0;
    }
};

Parsed Parse(const std::string& text, int length = -2) {
    Parsed out;
    out.result = CGPSRMCParse().parse(text.data(), length == -2 ? int(text.size()) : length,
                                      &out.position, &out.vector, out.info, &out.status);
    return out;
}

std::string Rmc(const char* time, const char* status, const char* latitude, const char* ns,
                const char* longitude, const char* ew, const char* knots, const char* date) {
    return std::string("GPS:$GPRMC,") + time + "," + status + "," + latitude + "," + ns + "," +
           longitude + "," + ew + "," + knots + ",360.0," + date + ",011.3,E;";
}

TEST(GpsSentence, SouthEastFixDecodesEveryField) {
    const Parsed p = Parse("GPS:$GPRMC,081836,A,3751.65,S,14507.36,E,000.0,360.0,130924,011.3,E;");
    ASSERT_EQ(p.result, 0);
    EXPECT_NEAR(p.position.latitude, -37.860833, 1e-6);
    EXPECT_EQ(p.position.latitudeDegrees, 37);
    EXPECT_EQ(p.position.latitudeMinutes, 51650);
    EXPECT_EQ(p.position.latitudeLetter, 'S');
    EXPECT_NEAR(p.position.longitude, 145.122667, 1e-6);
    EXPECT_EQ(p.position.longitudeDegrees, 145);
    EXPECT_EQ(p.position.longitudeMinutes, 7360);
    EXPECT_EQ(p.position.longitudeLetter, 'E');
    EXPECT_EQ(p.position.speed, 0.0f);
    EXPECT_EQ(p.position.course, 360.0f);
    EXPECT_EQ((std::vector<int>{p.position.hour, p.position.minute, p.position.second,
                                p.position.day, p.position.month, p.position.year}),
              (std::vector<int>{8, 18, 36, 13, 9, 2024}));
}

// Speed, hemispheres and the carry of a leap second through the calendar.
TEST(GpsSentence, SpeedHemispheresAndTimeCarry) {
    struct Row {
        const char* what;
        const char* time;
        const char* date;
        const char* ns;
        const char* ew;
        const char* knots;
        double latitude, longitude;
        float speed;
        int hour, minute, second, day, month, year;
    } rows[] = {
        {"ten knots", "120000", "010124", "N", "W", "10.0", 37.860833, -145.122667, 18.52f, 12, 0,
         0, 1, 1, 2024},
        {"year digits 98", "120000", "010198", "S", "W", "0", -37.860833, -145.122667, 0.0f, 12, 0,
         0, 1, 1, 2098},
        {"new year by a leap second", "235960", "311299", "N", "E", "0", 37.860833, 145.122667,
         0.0f, 0, 0, 0, 1, 1, 2100},
        {"end of February", "235960", "280223", "N", "E", "0", 37.860833, 145.122667, 0.0f, 0, 0, 0,
         1, 3, 2023},
        {"leap February", "235960", "280224", "N", "E", "0", 37.860833, 145.122667, 0.0f, 0, 0, 0,
         29, 2, 2024},
        {"end of April", "235960", "300424", "N", "E", "0", 37.860833, 145.122667, 0.0f, 0, 0, 0, 1,
         5, 2024},
        {"minute carry only", "105960", "300424", "N", "E", "0", 37.860833, 145.122667, 0.0f, 11, 0,
         0, 30, 4, 2024},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const Parsed p =
            Parse(Rmc(r.time, "A", "3751.65", r.ns, "14507.36", r.ew, r.knots, r.date));
        ASSERT_EQ(p.result, 0);
        EXPECT_NEAR(p.position.latitude, r.latitude, 1e-6);
        EXPECT_NEAR(p.position.longitude, r.longitude, 1e-6);
        EXPECT_FLOAT_EQ(p.position.speed, r.speed);
        EXPECT_EQ((std::vector<int>{p.position.hour, p.position.minute, p.position.second,
                                    p.position.day, p.position.month, p.position.year}),
                  (std::vector<int>{r.hour, r.minute, r.second, r.day, r.month, r.year}));
    }
}

TEST(GpsSentence, OtherSectionsInAnyOrder) {
    const Parsed p = Parse(
        "STATUS:01100000;junk;INFO:car 7;G-SENSOR:+1.5,+2.25,-0.5;"
        "GPS:$GPRMC,081836,A,3751.65,N,14507.36,E,1,2,130924;");
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(std::vector<int>(p.status.place, p.status.place + 8),
              (std::vector<int>{0, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_STREQ(p.info, "car 7");
    // The components start after comma 1, after comma 2 and at the start.
    EXPECT_FLOAT_EQ(p.vector.x, 2.25f);
    EXPECT_FLOAT_EQ(p.vector.y, -0.5f);
    EXPECT_FLOAT_EQ(p.vector.z, 1.5f);
    EXPECT_NEAR(p.position.latitude, 37.860833, 1e-6);
    EXPECT_FLOAT_EQ(p.position.course, 2.0f);
}

// Which sections count: tag at the start, ";" at the end, the last one of a tag.
TEST(GpsSentence, SectionRules) {
    const std::string valid = "GPS:$GPRMC,081836,A,3751.65,N,14507.36,E,0,0,130924;";
    struct Row {
        const char* what;
        std::string text;
        bool position;
        const char* info;
    } rows[] = {
        {"other talker", "GPS:$GNRMC,081836,A,3751.65,N,14507.36,E,0,0,130924;", false, ""},
        {"void fix", "GPS:$GPRMC,081836,V,3751.65,N,14507.36,E,0,0,130924;", false, ""},
        {"tag inside another section", valid + "INFO:lost GPS: signal;", true, "lost GPS: signal"},
        {"tag not at the start", " GPS:$GPRMC,081836,A,3751.65,N,14507.36,E,0,0,130924;", false,
         ""},
        {"last section without its ;", valid + "INFO:abc", true, ""},
        {"later section replaces", "INFO:first;INFO:second;", false, "second"},
        {"later empty section replaces", "INFO:first;INFO:;", false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const Parsed p = Parse(r.text);
        ASSERT_EQ(p.result, 0);
        EXPECT_EQ(!p.positionUntouched(), r.position);
        EXPECT_STREQ(p.info, r.info);
    }
}

TEST(GpsSentence, LengthLimits) {
    std::string text = "INFO:x;";
    text.resize(256, 'y');
    Parsed p = Parse(text);
    EXPECT_EQ(p.result, 0);
    EXPECT_STREQ(p.info, "x");
    text.push_back(';');
    p = Parse(text);
    EXPECT_EQ(p.result, -1);
    EXPECT_STREQ(p.info, "");
    EXPECT_EQ(Parse("INFO:x;", -1).result, -1);
    EXPECT_EQ(Parse("INFO:x;", -100000).result, -1);
    EXPECT_EQ(Parse("GPS:$GPRMC,081836,A").result, -2);
    EXPECT_EQ(Parse("").result, -2);
    // The text ends at a given length shorter than it, and at a zero byte.
    p = Parse("INFO:x;INFO:y;", 7);
    EXPECT_STREQ(p.info, "x");
    p = Parse(std::string("INFO:x;\0INFO:y;", 15));
    EXPECT_STREQ(p.info, "x");
}

// Inputs the sentence format leaves open: a cut sentence, short fields, long numbers, a short
// status and a long information text.
TEST(GpsSentence, CutAndOverlongFieldsStayInBounds) {
    Parsed p = Parse("GPS:$GPRMC,08,A,3751.6;STATUS:011;");
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ((std::vector<int>{p.position.hour, p.position.minute, p.position.second,
                                p.position.day, p.position.month, p.position.year}),
              (std::vector<int>{8, 0, 0, 0, 0, 2000}));
    EXPECT_NEAR(p.position.latitude, 37.86, 1e-6);
    EXPECT_EQ(p.position.latitudeLetter, '\0');
    EXPECT_EQ(p.position.longitude, 0.0);
    EXPECT_EQ(std::vector<int>(p.status.place, p.status.place + 8),
              (std::vector<int>{0, 1, 1, 0, 0, 0, 0, 0}));

    // Numbers are read for 23 characters and end at a sign, space or second point.
    p = Parse("GPS:$GPRMC,081836,A,99999999999999999999999999999,N,1.2.3,E,-5,1 2,130924;");
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.position.latitudeDegrees, 2147483647 / 100);
    EXPECT_GT(p.position.latitude, 1e20);
    EXPECT_NEAR(p.position.longitude, 1.2 / 60, 1e-6);
    EXPECT_EQ(p.position.speed, 0.0f);
    EXPECT_EQ(p.position.course, 1.0f);

    // An information text past 91 bytes is cut at 91, or before a character that would cross.
    p = Parse("INFO:" + std::string(120, 'a') + ";");
    EXPECT_EQ(std::string(p.info), std::string(91, 'a'));
    std::string wide;
    for (int i = 0; i < 50; ++i) {
        wide += "\xe8\xbd\xa6";  // one character, two bytes in the code page
    }
    p = Parse("INFO:" + wide + ";");
    std::string expected;
    for (int i = 0; i < 45; ++i) {
        expected += "\xb3\xb5";
    }
    EXPECT_EQ(std::string(p.info), expected);
}

// UTF-8 becomes the client's code page: two bytes for a character of the two-byte range, four
// for one outside it; bytes that start nothing are skipped, and an over-long ";" is no ";".
TEST(GpsSentence, TextIsConvertedToTheCodePage) {
    const Parsed p = Parse(
        "INFO:\xe8\xbd\xa6\xe8\xbe\x86\xe5\x9c\xa8\xe7\xba\xbf \xd0\x96\x80\xff\xf0\x9f\x9a\x97"
        "\xc3\xa9\xe0\x80\xbbGPS:;");
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(std::string(p.info),
              "\xb3\xb5\xc1\xbe\xd4\xda\xcf\xdf \xa7\xa8\x95\x30\x8d\x37"
              "\xa8\xa6?GPS:");
}

// Every fuzz seed through the fuzz driver, whose checks stop the program on a fault.
TEST(GpsSentence, FuzzSeedsPassTheDriverChecks) {
    EXPECT_GE(sendral::test::RunFuzzSeeds(GPS_SENTENCE_SEEDS, LLVMFuzzerTestOneInput), 5);
}

}  // namespace
