#pragma once
// The walk over an outline or route text that the map page returns for a place: points in
// parentheses grouped into polygons by braces. Qt-free: the fuzzing build reaches it without Qt.
//
// "(" starts a point and its first number; "," switches to the second number (a second comma
// drops the point); ")" after the second number ends the point (anywhere else it drops it);
// "{" raises the polygon index when a "{" is already open, "}" closes the polygon and raises the
// index, and both drop an unfinished point; every other character belongs to the number being
// read, or is ignored outside a point. A number's text is the run of bytes as it stands in the
// text, without trimming.

#include <string>
#include <string_view>
#include <vector>

namespace outlinewalk {

// One finished point: its polygon index and its two number texts as written.
struct OutlinePoint {
    int polygon = 0;
    std::string first;
    std::string second;

    bool operator==(const OutlinePoint& other) const {
        return polygon == other.polygon && first == other.first && second == other.second;
    }
};

// Every finished point of the text, in order.
std::vector<OutlinePoint> walk(std::string_view text);

}  // namespace outlinewalk
