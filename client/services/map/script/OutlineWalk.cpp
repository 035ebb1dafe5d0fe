// The outline walk: points and their polygon indices from an outline or route text.
#include "client/services/map/script/OutlineWalk.h"

namespace outlinewalk {

namespace {

// Reads the text once, character by character; the state says which number text is being filled,
// or neither. A point is stored only on a ")" reached from the second number, with the polygon
// index of that moment.
enum class PointState { Outside, First, Second };

}  // namespace

std::vector<OutlinePoint> walk(std::string_view text) {
    std::vector<OutlinePoint> points;
    PointState state = PointState::Outside;
    int polygon = 0;
    bool braceOpen = false;
    std::string first;
    std::string second;
    for (const char c : text) {
        switch (c) {
            case '(':
                first.clear();
                state = PointState::First;
                break;
            case ',':
                if (state == PointState::First) {
                    second.clear();
                    state = PointState::Second;
                } else {
                    // So "(1,2,3)" yields no point: its ")" arrives in Outside. Commas between
                    // points change nothing.
                    state = PointState::Outside;
                }
                break;
            case ')':
                if (state == PointState::Second) {
                    points.push_back(OutlinePoint{polygon, first, second});
                }
                state = PointState::Outside;
                break;
            case '{':
                // "{(1,2){(3,4)}" gives polygons 0 and 1, although the first brace is never
                // closed.
                if (braceOpen) {
                    ++polygon;
                }
                braceOpen = true;
                state = PointState::Outside;
                break;
            case '}':
                braceOpen = false;
                // Empty groups count too, so indices may have gaps: "{}{(1,2)}" puts its point in
                // polygon 1.
                ++polygon;
                state = PointState::Outside;
                break;
            default:
                if (state == PointState::First) {
                    first += c;
                } else if (state == PointState::Second) {
                    second += c;
                }
                break;
        }
    }
    return points;
}

}  // namespace outlinewalk
