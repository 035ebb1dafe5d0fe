// The coordinate correction grid on generated files of 660 x 450 pairs: identity and shifted
// grids, points outside, the last column and row, files too long or too short, and the rules
// by which the file's numbers are counted.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "client/services/map/CoordinateFixGrid.h"
#include "tests/client/services/map/CoordinateFixTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using coordinatefixtest::GridFile;
using coordinatefixtest::Shifted;
using coordinatefixtest::Text;
using sendral::test::TempFolder;

class CoordinateFixGridTest : public ::testing::Test {
protected:
    // A grid loaded from a file written as `f` describes.
    CCoordinateFixGrid Load(const GridFile& f,
                            CoordinateFixLoad expected = CoordinateFixLoad::Loaded) {
        const std::string path = m_folder.File("grid" + std::to_string(m_files++) + ".txt");
        EXPECT_TRUE(sendral::test::WriteFile(path, Text(f)));
        CCoordinateFixGrid grid;
        EXPECT_EQ(grid.load(path), expected);
        return grid;
    }

    TempFolder m_folder{"coordinate-fix"};
    int m_files = 0;
};

// Points spread over the grid, the bounds among them.
const CoordinatePair kInside[] = {
    {39.9, 116.4},   {10.0, 72.0},    {54.9, 137.9},   {22.54, 114.05},
    {31.23, 121.47}, {45.75, 126.63}, {10.04, 100.06}, {54.86, 72.01},
};

TEST_F(CoordinateFixGridTest, IdentityGridLeavesInsidePointsAlone) {
    const CCoordinateFixGrid grid = Load(GridFile{});
    ASSERT_TRUE(grid.usable());
    for (const CoordinatePair& p : kInside) {
        const CoordinatePair c = grid.correct(p.latitude, p.longitude);
        EXPECT_NEAR(c.latitude, p.latitude, 1e-9) << p.latitude << ", " << p.longitude;
        EXPECT_NEAR(c.longitude, p.longitude, 1e-9) << p.latitude << ", " << p.longitude;
    }
}

// Every iteration halves what is left of the shift: ten leave 2^-10 of it.
TEST_F(CoordinateFixGridTest, ShiftedGridConvergesInTenHalvingSteps) {
    const double s = 0.01;
    const CCoordinateFixGrid grid = Load(Shifted(s));
    const double moved = s * (1 - std::pow(2.0, -10));
    const CoordinatePair c = grid.correct(39.9, 116.4);
    EXPECT_NEAR(c.latitude, 39.9 + moved, 1e-9);
    EXPECT_NEAR(c.longitude, 116.4 + moved, 1e-9);
    // The last column and row have no node beyond them: the last cell serves, unchanged shift.
    const CoordinatePair corner = grid.correct(54.88, 137.88);
    EXPECT_NEAR(corner.latitude, 54.88 + moved, 1e-9);
    EXPECT_NEAR(corner.longitude, 137.88 + moved, 1e-9);
    const CoordinatePair edge = grid.correct(54.9, 137.9);
    EXPECT_NEAR(edge.latitude, 54.9 + s / 2, 1e-9);  // outside after the first step
    EXPECT_NEAR(edge.longitude, 137.9 + s / 2, 1e-9);
}

TEST_F(CoordinateFixGridTest, PointsOutsideTheGridComeBackUnchanged) {
    const CCoordinateFixGrid grid = Load(Shifted(0.01));
    const CoordinatePair outside[] = {
        {0, 0},         {39.9, 71.99},  {54.91, 116.4}, {9.99, 116.4},
        {39.9, 137.91}, {-33.9, 151.2}, {NAN, 116.4},   {39.9, INFINITY},
    };
    for (const CoordinatePair& p : outside) {
        const CoordinatePair c = grid.correct(p.latitude, p.longitude);
        EXPECT_TRUE(c.latitude == p.latitude || (std::isnan(c.latitude) && std::isnan(p.latitude)))
            << p.latitude << ", " << p.longitude;
        EXPECT_EQ(c.longitude, p.longitude) << p.latitude << ", " << p.longitude;
    }
}

// Numbers beyond the grid are ignored; a missing file or one short of the grid's numbers
// corrects nothing (zero tables would move every point to about half its coordinates).
TEST_F(CoordinateFixGridTest, FileSizeDecidesWhetherTheGridCorrects) {
    const CCoordinateFixGrid exact = Load(Shifted(0.01));
    GridFile longer = Shifted(0.01);
    longer.extraNumbers = 100;
    const CCoordinateFixGrid extra = Load(longer);
    GridFile shorter = Shifted(0.01);
    shorter.missingNumbers = 2;
    const CCoordinateFixGrid small = Load(shorter, CoordinateFixLoad::TooFewNumbers);
    CCoordinateFixGrid missing;
    EXPECT_EQ(missing.load(m_folder.File("none.txt")), CoordinateFixLoad::NotOpened);
    EXPECT_FALSE(small.usable());
    EXPECT_FALSE(missing.usable());
    for (const CoordinatePair& p : kInside) {
        const CoordinatePair a = exact.correct(p.latitude, p.longitude);
        const CoordinatePair b = extra.correct(p.latitude, p.longitude);
        EXPECT_EQ(a.latitude, b.latitude);
        EXPECT_EQ(a.longitude, b.longitude);
        for (const CCoordinateFixGrid* g :
             {&small, static_cast<const CCoordinateFixGrid*>(&missing)}) {
            const CoordinatePair c = g->correct(p.latitude, p.longitude);
            EXPECT_EQ(c.latitude, p.latitude);
            EXPECT_EQ(c.longitude, p.longitude);
        }
    }
}

// Two grids that correct every probe point alike.
void ExpectSameCorrections(const CCoordinateFixGrid& a, const CCoordinateFixGrid& b) {
    for (const CoordinatePair& p : kInside) {
        const CoordinatePair ca = a.correct(p.latitude, p.longitude);
        const CoordinatePair cb = b.correct(p.latitude, p.longitude);
        EXPECT_EQ(ca.latitude, cb.latitude) << p.latitude << ", " << p.longitude;
        EXPECT_EQ(ca.longitude, cb.longitude) << p.latitude << ", " << p.longitude;
    }
}

// A line ending in a space, or a line holding only a CR, adds a 0 that shifts every later
// pair by one number; a CR after a line's last number changes nothing.
TEST_F(CoordinateFixGridTest, LineEndsCountAsTheFileRulesSay) {
    const double s = 0.01;
    const CCoordinateFixGrid plain = Load(Shifted(s));
    GridFile withZero = Shifted(s);
    withZero.zeroAfterLine = 1000;
    const CCoordinateFixGrid zero = Load(withZero);

    GridFile space = Shifted(s);
    space.spaceAfterLine = 1000;
    const CCoordinateFixGrid spaced = Load(space);
    ExpectSameCorrections(spaced, zero);
    GridFile crLine = Shifted(s);
    crLine.crLineAfterLine = 1000;
    const CCoordinateFixGrid crLined = Load(crLine);
    ExpectSameCorrections(crLined, zero);
    // The shifted pairing swaps the tables' roles from node 1001 on.
    const CoordinatePair moved = spaced.correct(39.9, 116.4);
    EXPECT_GT(std::fabs(moved.latitude - plain.correct(39.9, 116.4).latitude), 1.0);

    GridFile crEnds = Shifted(s);
    crEnds.crLineEnds = true;
    ExpectSameCorrections(Load(crEnds), plain);
}

// Numbers with a fraction are read with a point, whatever the process's locale.
TEST_F(CoordinateFixGridTest, NumbersAreReadWithAPointInAnyLocale) {
    GridFile fractions;
    fractions.decimals = true;
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string restore = previous ? previous : "C";
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr ||
                       std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr;
    const CCoordinateFixGrid grid = Load(fractions);
    std::setlocale(LC_NUMERIC, restore.c_str());
    if (!comma) {
        std::printf("no locale with a decimal comma here; read in the C locale only\n");
    }
    // Every node is 0.000005 east and 0.0000025 north of where it stands.
    const CoordinatePair c = grid.correct(39.9, 116.4);
    const double steps = 1 - std::pow(2.0, -10);
    EXPECT_NEAR(c.longitude, 116.4 + 0.000005 * steps, 1e-9);
    EXPECT_NEAR(c.latitude, 39.9 + 0.0000025 * steps, 1e-9);
}

}  // namespace
