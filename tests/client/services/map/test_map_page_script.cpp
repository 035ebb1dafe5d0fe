// The map page's script texts: each call of the bridge as the page receives it, the quoting of
// hostile texts read back by a reader of the test's own, the outline walk on hand-typed texts,
// and every fuzz seed of the walk and the quoting through the fuzz drivers' checks.
#include <gtest/gtest.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/services/map/script/MapPageScript.h"
#include "client/services/map/script/OutlineWalk.h"
#include "tests/client/services/map/ScriptLiteralTestSupport.h"
#include "tests/support/FuzzSeeds.h"
#include "tests/support/TempFolder.h"

// The two drivers, renamed when built into this test (they each define the libFuzzer entry).
extern "C" int FuzzOutlineWalk(const uint8_t* data, size_t size);
extern "C" int FuzzScriptLiteral(const uint8_t* data, size_t size);

namespace {

namespace ms = mappagescript;
using outlinewalk::OutlinePoint;

// Two track points, latitude and longitude in turn.
constexpr double kPairs[] = {39.9123456, 116.4, 40.0, -0.1};

// The script text is built while the table in the test is being filled, so every bridge call has
// already run before the first comparison.
struct CallCase {
    const char* what;
    std::string script;
    std::string expected;
};

// Pins two ways of writing coordinates. The marker calls and getAddress print fifteen decimals, so
// 39.6 appears as 39.600000000000001, the nearest double. The center and path calls print the
// short form without an exponent, so 40.0 becomes 40 and 0.0000123 stays as it is. Icon headings
// 0, 2 and 7 turn into file names, while 8, 90 and -1 pass through as plain numbers.
TEST(MapPageScript, EachCallGivesThePagesText) {
    const std::vector<CallCase> cases = {
        {"setMarker", ms::setMarker(39.5, 116.25, 3, true),
         R"(setMarker("39.500000000000000","116.250000000000000","3","1"))"},
        {"setMarker without path", ms::setMarker(-0.5, -179.125, 0, false),
         R"(setMarker("-0.500000000000000","-179.125000000000000","0","0"))"},
        {"moveMarker", ms::moveMarker(39.6, 116.3, 3),
         R"(moveMarker("39.600000000000001","116.299999999999997","3"))"},
        {"reSetMarker", ms::reSetMarker(12), R"(reSetMarker("12"))"},
        {"showMarker", ms::showMarker(12), R"(showMarker("12"))"},
        {"setCenterObj none", ms::setCenterObj(-1), R"(setCenterObj("-1"))"},
        {"setCenter", ms::setCenter(39.908722, 116.397128),
         R"(setCenter("39.908722","116.397128"))"},
        {"setCenter whole and tiny", ms::setCenter(40.0, 0.0000123),
         R"(setCenter("40","0.0000123"))"},
        {"setCenterOnEnable", ms::setCenterOnEnable(1), R"(setCenterOnEnable("1"))"},
        {"icon north", ms::setMarkerIcon(5, 0), R"(setMarkerIcon("5","n.png"))"},
        {"icon east", ms::setMarkerIcon(5, 2), R"(setMarkerIcon("5","e.png"))"},
        {"icon north-west", ms::setMarkerIcon(5, 7), R"(setMarkerIcon("5","nw.png"))"},
        {"icon degrees", ms::setMarkerIcon(5, 8), R"(setMarkerIcon("5","8"))"},
        {"icon 90 degrees", ms::setMarkerIcon(5, 90), R"(setMarkerIcon("5","90"))"},
        {"icon offline", ms::setMarkerIcon(5, -1), R"(setMarkerIcon("5","-1"))"},
        {"pushPathPoint", ms::pushPathPoint(0, 39.908722, 116.397128),
         R"(pushPathPoint("0","39.908722","116.397128"))"},
        // A street-level track keeps every decimal its points have.
        {"pushPathPoint seven decimals", ms::pushPathPoint(0, 39.9123456, 116.3987654),
         R"(pushPathPoint("0","39.9123456","116.3987654"))"},
        {"pushPathPoint a corrected point", ms::pushPathPoint(0, 39.91234567890123, -0.1),
         R"(pushPathPoint("0","39.91234567890123","-0.1"))"},
        {"pushPathPoints", ms::pushPathPoints(3, kPairs, 2),
         R"(pushPathPoints("3","39.9123456 116.4 40 -0.1"))"},
        {"pushPathPoints none", ms::pushPathPoints(3, kPairs, 0), R"(pushPathPoints("3",""))"},
        {"moveMarkers", ms::moveMarkers({{3, 39.6, 116.3}, {12, -0.5, 2}}),
         R"(moveMarkers("3 39.600000000000001 116.299999999999997 12 -0.500000000000000 )"
         R"(2.000000000000000"))"},
        {"moveMarkers none", ms::moveMarkers({}), R"(moveMarkers(""))"},
        {"resetPath", ms::resetPath(0), R"(resetPath("0"))"},
        {"getAddress", ms::getAddress(2, 39.5, 116.25),
         R"(getAddress("2","39.500000000000000","116.250000000000000"))"},
        {"getBoundary", ms::getBoundary(7, "\xe7\xa4\xba\xe4\xbe\x8b\xe5\x8c\xba"),
         "getBoundary(\"7\",\"\xe7\xa4\xba\xe4\xbe\x8b\xe5\x8c\xba\")"},
        {"removePolygon", ms::removePolygon(7), R"(removePolygon("7"))"},
        {"getPath", ms::getPath("route 1"), R"(getPath("route 1"))"},
        {"drawPolygon", ms::drawPolygon(7, 0, "39.9", "116.1"),
         R"(drawPolygon("7","0","39.9","116.1"))"},
    };
    for (const CallCase& c : cases) {
        EXPECT_EQ(c.script, c.expected) << c.what;
    }
}

// Switches LC_NUMERIC to a locale whose decimal sign is a comma, as a Qt application on a
// German or French desktop runs, and back on destruction. Takes an installed one, or makes a
// small one of its own (only the number category) with localedef in a private folder.
class CommaLocale {
public:
    // The previous locale name is taken in the initializer list, before the body changes anything.
    // The || chain stops at the first locale that can be set, so MakeOwn runs only when neither
    // installed one is available.
    CommaLocale() : m_previous(Current()) {
        m_active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr ||
                   std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr || MakeOwn();
    }
    // m_folder is destroyed after this body, so the process has left the homemade locale before
    // its folder object goes. LOCPATH is removed only if MakeOwn set it, and MakeOwn refuses to
    // run when it already had a value, so removing it restores the earlier state.
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, m_previous.c_str());
        if (m_setPath) {
            unsetenv("LOCPATH");
        }
    }
    // When false, the number locale is still the previous one, because a failed setlocale changes
    // nothing; a test has to check this before relying on the comma.
    bool active() const { return m_active; }

private:
    // A null locale argument only asks for the current name. The result is copied into a string
    // because later setlocale calls may overwrite the buffer it points to.
    static std::string Current() {
        const char* name = std::setlocale(LC_NUMERIC, nullptr);
        return name ? name : "C";
    }
    bool MakeOwn() {
        // An existing LOCPATH is left alone, since its value is not saved anywhere and the
        // destructor could not put it back.
        if (!m_folder.Made() || std::getenv("LOCPATH") != nullptr) {
            return false;
        }
        const std::string source = m_folder.Path() + "/comma";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before localedef reads the file. <U002C> is the comma.
        std::ofstream(source) << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\n"
                                 "grouping -1\nEND LC_NUMERIC\n";
        // With -c localedef writes its output despite warnings, which matters because the source
        // defines only one category. The output name comma.UTF-8 must match the name given to
        // setlocale below.
        const std::string command = "localedef -c -i '" + source + "' -f UTF-8 '" +
                                    m_folder.Path() + "/comma.UTF-8' >/dev/null 2>&1";
        // The exit status is not looked at; whether setlocale accepts the new locale decides the
        // outcome.
        std::system(command.c_str());
        // The C library searches LOCPATH when a locale is loaded, so it has to be set before
        // setlocale. The flag is raised before that call too, so the destructor cleans up even
        // when the locale is refused.
        setenv("LOCPATH", m_folder.Path().c_str(), 1);
        m_setPath = true;
        return std::setlocale(LC_NUMERIC, "comma.UTF-8") != nullptr;
    }

    sendral::test::TempFolder m_folder{"map-locale"};
    std::string m_previous;
    bool m_setPath = false;
    bool m_active = false;
};

// The page reads every number with a point, so the calls keep it in any locale.
TEST(MapPageScript, NumbersKeepTheirPointInACommaLocale) {
    // The results are kept outside the block so that they are compared after the comma locale has
    // been switched back.
    std::string setMarker;
    std::string setCenter;
    std::string path;
    {
        CommaLocale comma;
        if (!comma.active()) {
            // The skip returns from the test, which still runs the destructor of comma.
            GTEST_SKIP() << "no locale with a decimal comma can be had here";
        }
        // Shows that printf-style formatting really writes a comma now; without this the checks
        // below could pass with no comma locale in force.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        ASSERT_STREQ(probe, "1,5") << "the locale is in force";
        setMarker = ms::setMarker(39.5, 116.25, 3, true);
        setCenter = ms::setCenter(39.908722, 116.397128);
        path = ms::pushPathPoint(0, 0.0000123, -116.5);
    }
    EXPECT_EQ(setMarker, R"(setMarker("39.500000000000000","116.250000000000000","3","1"))");
    EXPECT_EQ(setCenter, R"(setCenter("39.908722","116.397128"))");
    EXPECT_EQ(path, R"(pushPathPoint("0","0.0000123","-116.5"))");
}

// The text serves twice: as input to the quoting and as the value expected when the literal is
// read back.
struct LiteralCase {
    const char* what;
    std::string text;
    std::string literal;
};

TEST(MapPageScript, HostileTextsBecomeOneLiteral) {
    // The control-character row gives its length, 5, because the text holds a zero byte that would
    // otherwise end it. The bytes e2 80 a8 and e2 80 a9 are U+2028 and U+2029 and get escaped; e2
    // 80 a7 differs only in its last byte and stays, as does a text that ends after e2 80.
    const std::vector<LiteralCase> cases = {
        {"empty", "", R"("")"},
        {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
        {"script end", "</script><b>", R"("<\/script><b>")"},
        {"a slash alone stays", "a/b", R"("a/b")"},
        {"line breaks and tab", "a\nb\rc\td", R"("a\nb\rc\td")"},
        {"other controls", std::string("\x01\x1f\x7f\0z", 5), R"("\u0001\u001f\u007f\u0000z")"},
        {"line and paragraph separators", "a\xe2\x80\xa8z\xe2\x80\xa9", R"("a\u2028z\u2029")"},
        {"other wide characters stay", "\xe7\xa4\xba\xe2\x80\xa7", "\"\xe7\xa4\xba\xe2\x80\xa7\""},
        {"a cut separator stays", "z\xe2\x80", "\"z\xe2\x80\""},
        {"closing the call", R"(x"),qt.Preview(1),(")", R"("x\"),qt.Preview(1),(\"")"},
    };
    for (const LiteralCase& c : cases) {
        const std::string quoted = ms::literal(c.text);
        EXPECT_EQ(quoted, c.literal) << c.what;
        // An unreadable literal gives an empty optional, which never equals the text, so it fails
        // here just like a wrong value.
        EXPECT_EQ(sendral::test::ReadWholeJsonString(quoted), c.text) << c.what;
    }
}

// The numbers are given in the order they stand in the outline text, first the one before the
// comma.
OutlinePoint Point(int polygon, const char* first, const char* second) {
    return OutlinePoint{polygon, first, second};
}

struct WalkCase {
    const char* what;
    std::string text;
    std::vector<OutlinePoint> points;
};

TEST(OutlineWalk, PointsComeWithTheirPolygonIndices) {
    // The }{ between two polygons raises the index once, from 0 to 1. In the nested row the inner
    // { and the } after it each raise it, giving 0, 1, 2. A } that cuts off a point drops that
    // point but still raises the index, so (5,6) there gets 1.
    const std::vector<WalkCase> cases = {
        {"two polygons",
         "{(116.1,39.9)(116.2,39.9)(116.2,40.0)}{(117.0,40.1)(117.1,40.2)}",
         {Point(0, "116.1", "39.9"), Point(0, "116.2", "39.9"), Point(0, "116.2", "40.0"),
          Point(1, "117.0", "40.1"), Point(1, "117.1", "40.2")}},
        {"a nested brace raises the index",
         "{(1,2){(3,4)}(5,6)",
         {Point(0, "1", "2"), Point(1, "3", "4"), Point(2, "5", "6")}},
        {"unfinished at a closing brace",
         "{(1,2)(3,4}(5,6)",
         {Point(0, "1", "2"), Point(1, "5", "6")}},
        {"a second comma drops the point", "(1,2,3)(4,5)", {Point(0, "4", "5")}},
        {"a point without a second number", "(1)(2,3)", {Point(0, "2", "3")}},
        {"a new point restarts", "(1,(2,3)", {Point(0, "2", "3")}},
        {"characters kept as written", "x( 116.1 ,a39.9\n)y", {Point(0, " 116.1 ", "a39.9\n")}},
        {"route without braces",
         "(116.30,39.90)(116.40,39.95)",
         {Point(0, "116.30", "39.90"), Point(0, "116.40", "39.95")}},
        {"empty numbers", "(,)", {Point(0, "", "")}},
        {"empty text", "", {}},
    };
    for (const WalkCase& c : cases) {
        EXPECT_EQ(outlinewalk::walk(c.text), c.points) << c.what;
    }
}

TEST(OutlineWalk, FirstPointIsDrawnSecondNumberFirst) {
    const auto points = outlinewalk::walk("{(116.1,39.9)(116.2,39.9)}");
    // Stops the test on an empty result, where front() would be undefined.
    ASSERT_FALSE(points.empty());
    const OutlinePoint& p = points.front();
    EXPECT_EQ(ms::drawPolygon(7, p.polygon, p.second, p.first),
              R"(drawPolygon("7","0","39.9","116.1"))");
}

TEST(MapPageScript, FuzzSeedsPassTheDriversChecks) {
    // The macro is turned into a path first so that / can join the folder names. The minimum
    // counts below keep a seed folder that yields too little from passing unnoticed.
    const std::filesystem::path seeds = MAP_SCRIPT_SEEDS;
    EXPECT_GE(sendral::test::RunFuzzSeeds(seeds / "outline_walk", FuzzOutlineWalk), 4);
    EXPECT_GE(sendral::test::RunFuzzSeeds(seeds / "script_literal", FuzzScriptLiteral), 4);
}

}  // namespace
