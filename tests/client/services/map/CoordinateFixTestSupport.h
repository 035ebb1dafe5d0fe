#pragma once
// Generated correction files of the grid's full size, for the correction's tests and bench.

#include <cmath>
#include <string>
#include <vector>

#include "client/services/map/CoordinateFixGrid.h"

namespace coordinatefixtest {

// How a generated correction file is written: one pair a line, node n = x + 660 y on line n.
struct GridFile {
    double shiftDegrees = 0;   // added to both values of every node
    int extraNumbers = 0;      // numbers after the last pair
    int missingNumbers = 0;    // numbers left off the end
    int spaceAfterLine = -1;   // this line ends with a space
    int crLineAfterLine = -1;  // a line holding only a CR follows this line
    int zeroAfterLine = -1;    // a third number, 0, ends this line
    bool crLineEnds = false;   // every line ends with CR LF
    bool decimals = false;     // the values written with a decimal point and fraction
};

inline GridFile Shifted(double s) {
    GridFile file;
    file.shiftDegrees = s;
    return file;
}

// The file's text: one pair a line, (72 + 0.1 x + shift) x 100000 and (10 + 0.1 y + shift) x
// 100000 for node (x, y), with the changes `f` asks for.
inline std::string Text(const GridFile& f) {
    constexpr int kColumns = CCoordinateFixGrid::kColumns;
    constexpr int kRows = CCoordinateFixGrid::kRows;
    constexpr int kNodes = CCoordinateFixGrid::kNodes;
    std::vector<std::string> numbers;
    numbers.reserve(2 * kNodes + static_cast<size_t>(f.extraNumbers));
    const long long shift = std::llround(f.shiftDegrees * 100000);
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kColumns; ++x) {
            const long long lon = 7200000 + 10000LL * x + shift;
            const long long lat = 1000000 + 10000LL * y + shift;
            numbers.push_back(std::to_string(lon) + (f.decimals ? ".50" : ""));
            numbers.push_back(std::to_string(lat) + (f.decimals ? ".25" : ""));
        }
    }
    for (int i = 0; i < f.extraNumbers; ++i) {
        numbers.push_back(std::to_string(i + 1));
    }
    numbers.resize(numbers.size() - static_cast<size_t>(f.missingNumbers));
    std::string text;
    text.reserve(numbers.size() * 9);
    const char* end = f.crLineEnds ? "\r\n" : "\n";
    for (size_t i = 0; i < numbers.size(); i += 2) {
        const int line = static_cast<int>(i / 2);
        text += numbers[i];
        if (i + 1 < numbers.size()) {
            text += " " + numbers[i + 1];
        }
        if (line == f.zeroAfterLine) {
            text += " 0";
        }
        if (line == f.spaceAfterLine) {
            text += " ";
        }
        text += end;
        if (line == f.crLineAfterLine) {
            text += "\r\n";
        }
    }
    return text;
}

}  // namespace coordinatefixtest
