#pragma once
// Generated correction files of the grid's full size, for the correction's tests and bench.

#include <charconv>
#include <cmath>
#include <string>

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
    constexpr int kNodes = CCoordinateFixGrid::kNodes;
    const long long shift = std::llround(f.shiftDegrees * 100000);
    const size_t count = static_cast<size_t>(2 * kNodes + f.extraNumbers - f.missingNumbers);
    // Number i of the file, written straight into the text (the sanitized build spent most of
    // a case making a string for each of the 600,000 numbers first).
    std::string text;
    text.reserve(count * 10);
    const auto append = [&](size_t i) {
        char digits[24];
        long long value;
        const char* fraction = "";
        if (i < 2 * static_cast<size_t>(kNodes)) {
            const int node = static_cast<int>(i / 2);
            const int x = node % kColumns;
            const int y = node / kColumns;
            const bool lon = i % 2 == 0;
            value = lon ? 7200000 + 10000LL * x + shift : 1000000 + 10000LL * y + shift;
            fraction = !f.decimals ? "" : lon ? ".50" : ".25";
        } else {
            value = static_cast<long long>(i - 2 * static_cast<size_t>(kNodes)) + 1;
        }
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
        text.append(digits, written.ptr);
        text += fraction;
    };
    const char* end = f.crLineEnds ? "\r\n" : "\n";
    for (size_t i = 0; i < count; i += 2) {
        const int line = static_cast<int>(i / 2);
        append(i);
        if (i + 1 < count) {
            text += ' ';
            append(i + 1);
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
