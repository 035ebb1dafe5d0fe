// The script texts of the map page bridge and the quoting that keeps every text a literal.
#include "client/services/map/script/MapPageScript.h"

#include <charconv>
#include <system_error>

namespace mappagescript {

namespace {

// Builds the text of one page call and returns it; nothing here runs a script or keeps state. The
// wrappers turn their numbers into text with fixed15(), decimal() or coordinate() and hand the
// texts to call(), which quotes each through literal() and joins them with commas. The batch calls
// first join their numbers with spaces into one argument.
constexpr const char* kIcons[] = {"n.png", "ne.png", "e.png", "se.png",
                                  "s.png", "sw.png", "w.png", "nw.png"};

// The number in the C library's notation for the format, always with a point: the process's
// locale (which a Qt application takes from the system) never turns it into a comma.
std::string printed(double value, std::chars_format format, int precision) {
    // Room for the longest fixed text: the largest negative double with 15 decimals takes a sign,
    // 309 digits, a point and 15 decimals, 326 characters.
    char text[512];
    const std::to_chars_result written =
        precision < 0 ? std::to_chars(text, text + sizeof text, value, format)
                      : std::to_chars(text, text + sizeof text, value, format, precision);
    if (written.ec != std::errc()) {
        return std::string();
    }
    return std::string(text, written.ptr);
}

void appendUnicodeEscape(std::string& out, unsigned code) {
    static const char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHex[(code >> shift) & 0xF];
    }
}

}  // namespace

std::string literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        // Without the cast, where char is signed, bytes from 0x80 up would be negative, pass the <
        // 0x20 test as control characters and never equal 0xE2, which would break UTF-8 text.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            appendUnicodeEscape(out, c);
        } else if (c == '/' && i > 0 && text[i - 1] == '<') {
            // The look back is at the input, whose '<' is already copied. Script reads "\/" as a
            // plain slash, so the value stays the same.
            out += "\\/";
        } else if (c == 0xE2 && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            // U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR.
            appendUnicodeEscape(out, 0x2028u + (static_cast<unsigned char>(text[i + 2]) - 0xA8u));
            // Skips the last two bytes of the escaped sequence. One cut short at the end of the
            // text is copied as it is.
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

// 116.4 gives "116.400000000000006", where coordinate() gives "116.4".
std::string fixed15(double value) {
    return printed(value, std::chars_format::fixed, 15);
}

std::string decimal(int value) {
    return std::to_string(value);
}

std::string coordinate(double value) {
    return printed(value, std::chars_format::fixed, -1);
}

std::string markerIconName(int direction) {
    // The test keeps the index inside the eight-entry table: 2 gives "e.png", while 90 comes back
    // as "90".
    if (direction >= 0 && direction < 8) {
        return kIcons[direction];
    }
    return decimal(direction);
}

// The function name goes out unquoted, so it must be a plain identifier; only the arguments pass
// through literal().
std::string call(std::string_view function, std::initializer_list<std::string_view> arguments) {
    std::string out(function);
    out += '(';
    bool first = true;
    for (std::string_view argument : arguments) {
        if (!first) {
            out += ',';
        }
        first = false;
        out += literal(argument);
    }
    out += ')';
    return out;
}

std::string setMarker(double latitude, double longitude, int marker, bool showPath) {
    // The views point into temporary strings that live until this full expression ends, so call()
    // must copy them into its result, as it does.
    return call("setMarker",
                {fixed15(latitude), fixed15(longitude), decimal(marker), showPath ? "1" : "0"});
}

std::string moveMarker(double latitude, double longitude, int marker) {
    return call("moveMarker", {fixed15(latitude), fixed15(longitude), decimal(marker)});
}

std::string moveMarkers(const std::vector<MarkerMove>& moves) {
    std::string list;
    list.reserve(moves.size() * 44);
    for (const MarkerMove& move : moves) {
        // decimal() never gives an empty text, so an empty list means the first move. Marker 7 at
        // 1.5, 2 adds "7 1.500000000000000 2.000000000000000"; no moves give moveMarkers("").
        if (!list.empty()) {
            list += ' ';
        }
        list += decimal(move.marker);
        list += ' ';
        list += fixed15(move.latitude);
        list += ' ';
        list += fixed15(move.longitude);
    }
    return call("moveMarkers", {list});
}

std::string reSetMarker(int marker) {
    return call("reSetMarker", {decimal(marker)});
}

std::string showMarker(int marker) {
    return call("showMarker", {decimal(marker)});
}

std::string setCenterObj(int marker) {
    return call("setCenterObj", {decimal(marker)});
}

std::string setCenter(double latitude, double longitude) {
    return call("setCenter", {coordinate(latitude), coordinate(longitude)});
}

std::string setCenterOnEnable(int enable) {
    return call("setCenterOnEnable", {decimal(enable)});
}

std::string setMarkerIcon(int marker, int direction) {
    return call("setMarkerIcon", {decimal(marker), markerIconName(direction)});
}

std::string pushPathPoint(int track, double latitude, double longitude) {
    return call("pushPathPoint", {decimal(track), coordinate(latitude), coordinate(longitude)});
}

std::string pushPathPoints(int track, const double* latitudeLongitudePairs, size_t pairs) {
    std::string points;
    points.reserve(pairs * 36);
    // Reads the flat array value by value, so the caller must supply 2 * pairs doubles, latitude
    // before longitude. With zero pairs the pointer is not read.
    for (size_t i = 0; i < 2 * pairs; ++i) {
        if (i > 0) {
            points += ' ';
        }
        points += coordinate(latitudeLongitudePairs[i]);
    }
    return call("pushPathPoints", {decimal(track), points});
}

std::string resetPath(int track) {
    return call("resetPath", {decimal(track)});
}

std::string getAddress(int marker, double latitude, double longitude) {
    return call("getAddress", {decimal(marker), fixed15(latitude), fixed15(longitude)});
}

std::string getBoundary(int fence, std::string_view name) {
    return call("getBoundary", {decimal(fence), name});
}

std::string removePolygon(int fence) {
    return call("removePolygon", {decimal(fence)});
}

std::string getPath(std::string_view name) {
    return call("getPath", {name});
}

std::string drawPolygon(int fence, int polygon, std::string_view second, std::string_view first) {
    // The two texts pass on without number conversion. From "(116.3,39.9)" walk() gives first
    // 116.3 and second 39.9, so the page receives 39.9 ahead of 116.3.
    return call("drawPolygon", {decimal(fence), decimal(polygon), second, first});
}

}  // namespace mappagescript
