#pragma once
// GPS track data as the simulated device server hands it out for a track query.

#include <initializer_list>
#include <string>
#include <utility>

namespace gpstrack {

// A track block as a device server returns it: a header with the degrees and hemispheres, then
// points with 16-bit thousandths (little-endian).
inline std::string trackBlock(unsigned char latitudeDegrees,
                              std::initializer_list<int> thousandths) {
    std::string block = {'\x84', '\x80', 'E', static_cast<char>(latitudeDegrees), 0, 'N', 114, 0};
    for (int t : thousandths) {
        std::string point(14, '\0');
        point[0] = '\x83';
        point[1] = '\x80';
        point[3] = point[5] = static_cast<char>(t & 0xFF);
        point[4] = point[6] = static_cast<char>(t >> 8);
        block += point;
    }
    return block;
}

// A track block of points in the north-eastern quarter, each point as (latitude thousandths,
// longitude thousandths) beyond the whole degrees of the header.
inline std::string trackBlockOf(unsigned char latitudeDegrees, unsigned char longitudeDegrees,
                                std::initializer_list<std::pair<int, int>> thousandths) {
    std::string block = {'\x84',
                         '\x80',
                         'E',
                         static_cast<char>(latitudeDegrees),
                         0,
                         'N',
                         static_cast<char>(longitudeDegrees),
                         0};
    for (const std::pair<int, int>& t : thousandths) {
        std::string point(14, '\0');
        point[0] = '\x83';
        point[1] = '\x80';
        point[3] = static_cast<char>(t.first & 0xFF);
        point[4] = static_cast<char>(t.first >> 8);
        point[5] = static_cast<char>(t.second & 0xFF);
        point[6] = static_cast<char>(t.second >> 8);
        block += point;
    }
    return block;
}

}  // namespace gpstrack
