#pragma once
// The script texts that the map page bridge evaluates in the map page, one pure function a
// call. Qt-free: the fuzzing build reaches the quoting without Qt.
//
// Every argument reaches the page as a JavaScript string literal built by literal(): a plain
// number or name gives exactly the text between two double quotes ("39.9087"), and any other
// text (a quote, a backslash, a line break, "</script>", U+2028) arrives as one intact string,
// never as script. Texts are UTF-8 bytes; bytes that are not valid UTF-8 pass unchanged.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mappagescript {

// The text as a double-quoted JavaScript string literal: "\" and "\\" escaped, control
// characters (below 0x20 and 0x7F) as \n, \r, \t or \u00XX, "</" written "<\/", U+2028 and
// U+2029 written \u2028 and \u2029 (a script engine takes them raw as line ends).
std::string literal(std::string_view text);

// Number texts of the calls, with a decimal point whatever the process's locale: "%.15f" (fixed,
// 15 decimals), "%d", and a coordinate with every digit it has: the shortest fixed text that
// reads back as the same double (39.9123456, 116.4, 0.0000123).
std::string fixed15(double value);
std::string decimal(int value);
std::string coordinate(double value);

// The icon name of a heading index 0 to 7 ("n.png" ... "nw.png"); any other value gives the
// value as a decimal number (degrees, or -1 for an offline device).
std::string markerIconName(int direction);

// One call: name(literal, literal, ...).
std::string call(std::string_view function, std::initializer_list<std::string_view> arguments);

// The calls of the bridge, one function each, with the arguments the program passes. The centre
// and the track points carry their coordinates whole (coordinate()): the page is this program's
// own, and six significant digits would put a street-level track up to 40 m off its road.
std::string setMarker(double latitude, double longitude, int marker, bool showPath);
std::string moveMarker(double latitude, double longitude, int marker);
// One marker's move in a moveMarkers call.
struct MarkerMove {
    int marker;
    double latitude;
    double longitude;
};
// Many markers' moves in one call: moveMarkers("marker lat lon marker lat lon ..."), each number
// as moveMarker gives it; the page takes them as that many moveMarker calls, in order. A fleet's
// batch is one short call, not a script of a thousand calls for the page to read.
std::string moveMarkers(const std::vector<MarkerMove>& moves);
std::string reSetMarker(int marker);
std::string showMarker(int marker);
std::string setCenterObj(int marker);
std::string setCenter(double latitude, double longitude);
std::string setCenterOnEnable(int enable);
std::string setMarkerIcon(int marker, int direction);
std::string pushPathPoint(int track, double latitude, double longitude);
// Many points of one track in one call: pushPathPoints("track", "lat lon lat lon ..."), each
// number as pushPathPoint gives it; the page takes them as that many pushPathPoint calls. Of
// this program's own making: a day's track is one short call per few thousand points, not a
// script of as many calls.
std::string pushPathPoints(int track, const double* latitudeLongitudePairs, size_t pairs);
std::string resetPath(int track);
std::string getAddress(int marker, double latitude, double longitude);
// name: UTF-8.
std::string getBoundary(int fence, std::string_view name);
std::string removePolygon(int fence);
// name: UTF-8.
std::string getPath(std::string_view name);
// second, first: the point's two number texts as the outline gave them (second first).
std::string drawPolygon(int fence, int polygon, std::string_view second, std::string_view first);

}  // namespace mappagescript
