#pragma once
// The coordinate correction grid: the shift from satellite coordinates to the web map's
// coordinates, looked up in a grid of 0.1-degree cells read from a text file. Qt-free: the
// sanitized build tests it beside the GPS sentence parser.
//
// The file holds, for each grid node n = x + 660 y (x = 0..659 for longitude 72.0 + 0.1 x,
// y = 0..449 for latitude 10.0 + 0.1 y), a pair of numbers: the node's longitude and latitude
// in the map's system, times 100000. Numbers are counted over the whole file: lines end with a
// line feed, empty lines are skipped, numbers within a line are separated by spaces (an empty
// piece before a space is skipped, the piece after a line's last space always counts, an empty
// one as 0), and each is read in the "C" locale whatever the process's locale.

#include <string>
#include <vector>

// A position in signed decimal degrees.
struct CoordinatePair {
    double latitude = 0;
    double longitude = 0;
};

// What loading a correction file found.
enum class CoordinateFixLoad {
    Loaded,         // every node has its pair
    NotOpened,      // the file does not open
    TooFewNumbers,  // fewer numbers than the grid needs; the grid corrects nothing
};

// One grid with its two tables. A grid that is not loaded, or whose file was missing or short,
// corrects nothing. Not thread-safe for load; correct() of a loaded grid is read-only.
class CCoordinateFixGrid {
public:
    static constexpr int kColumns = 660;
    static constexpr int kRows = 450;
    static constexpr int kNodes = kColumns * kRows;
    static constexpr int kNumbers = 2 * kNodes;  // numbers beyond these are ignored
    static constexpr int kIterations = 10;

    // Reads the file at `path` (bytes as the file system takes them), replacing both tables.
    CoordinateFixLoad load(const std::string& path);
    bool usable() const { return m_usable; }

    // The corrected position: bilinear interpolation in the grid, refined in up to kIterations
    // steps; a point outside the grid (longitude 72 to 137.9, latitude 10 to 54.9, bounds
    // inside), or any point when the grid is not usable, comes back unchanged.
    CoordinatePair correct(double latitude, double longitude) const;

private:
    std::vector<double> m_longitude;  // kNodes entries once loaded
    std::vector<double> m_latitude;
    bool m_usable = false;
};
