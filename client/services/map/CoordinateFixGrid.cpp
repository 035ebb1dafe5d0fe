// Reading the correction file and correcting a position through the grid.

#include "client/services/map/CoordinateFixGrid.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <string_view>

namespace {

constexpr double kWest = 72.0;
constexpr double kSouth = 10.0;
constexpr double kEast = 137.9;
constexpr double kNorth = 54.9;
constexpr double kCellDegrees = 0.1;
constexpr double kCellsPerDegree = 10.0;
constexpr double kFileScale = 100000.0;

// A number of the file as the C library reads it in the "C" locale: leading blanks and one sign
// allowed, the longest number at the front taken, 0 when none is there.
double ReadNumber(std::string_view piece) {
    size_t at = piece.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string_view::npos) {
        return 0;
    }
    piece.remove_prefix(at);
    if (!piece.empty() && piece.front() == '+') {
        piece.remove_prefix(1);
        if (!piece.empty() && piece.front() == '-') {
            return 0;
        }
    }
    double value = 0;
    const std::from_chars_result read =
        std::from_chars(piece.data(), piece.data() + piece.size(), value);
    return read.ec == std::errc() ? value : 0;
}

// Hands the numbers of one line, in order, to `take`.
template <typename Take>
void SplitLine(std::string_view line, Take&& take) {
    for (size_t space = line.find(' '); space != std::string_view::npos; space = line.find(' ')) {
        if (space > 0) {
            take(ReadNumber(line.substr(0, space)));
        }
        line.remove_prefix(space + 1);
    }
    take(ReadNumber(line));
}

bool Inside(double latitude, double longitude) {
    // Written so that NaN lies outside.
    return longitude >= kWest && longitude <= kEast && latitude >= kSouth && latitude <= kNorth;
}

// The nearest node's index along one axis, kept where the stencil's next node exists, and the
// offset of the point from it in cells.
void Locate(double fromOrigin, int lastIndex, int* index, double* offset) {
    int nearest = static_cast<int>(std::floor(fromOrigin * kCellsPerDegree + 0.5));
    if (nearest > lastIndex - 1) {
        nearest = lastIndex - 1;
    }
    *index = nearest;
    *offset = (fromOrigin - kCellDegrees * nearest) * kCellsPerDegree;
}

}  // namespace

CoordinateFixLoad CCoordinateFixGrid::load(const std::string& path) {
    m_usable = false;
    m_longitude.assign(kNodes, 0.0);
    m_latitude.assign(kNodes, 0.0);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return CoordinateFixLoad::NotOpened;
    }
    long long count = 0;
    const auto take = [&](double value) {
        if (count < kNumbers) {
            std::vector<double>& table = count % 2 == 0 ? m_longitude : m_latitude;
            table[static_cast<size_t>(count / 2)] = value / kFileScale;
        }
        ++count;
    };
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            SplitLine(line, take);
        }
    }
    if (count < kNumbers) {
        return CoordinateFixLoad::TooFewNumbers;
    }
    m_usable = true;
    return CoordinateFixLoad::Loaded;
}

CoordinatePair CCoordinateFixGrid::correct(double latitude, double longitude) const {
    CoordinatePair point{latitude, longitude};
    if (!m_usable) {
        return point;
    }
    for (int i = 0; i < kIterations && Inside(point.latitude, point.longitude); ++i) {
        int x = 0;
        int y = 0;
        double fx = 0;
        double fy = 0;
        Locate(point.longitude - kWest, kColumns - 1, &x, &fx);
        Locate(point.latitude - kSouth, kRows - 1, &y, &fy);
        const size_t n00 = static_cast<size_t>(x + kColumns * y);
        const size_t n10 = n00 + 1;
        const size_t n11 = n00 + 1 + kColumns;
        const size_t n01 = n00 + kColumns;
        const double w00 = (1 - fx) * (1 - fy);
        const double w10 = fx * (1 - fy);
        const double w11 = fx * fy;
        const double w01 = (1 - fx) * fy;
        const double lonSum = w00 * m_longitude[n00] + w10 * m_longitude[n10] +
                              w11 * m_longitude[n11] + w01 * m_longitude[n01];
        const double latSum = w00 * m_latitude[n00] + w10 * m_latitude[n10] +
                              w11 * m_latitude[n11] + w01 * m_latitude[n01];
        const double dLon = lonSum - point.longitude;
        const double dLat = latSum - point.latitude;
        point.longitude = (point.longitude + longitude + dLon) / 2;
        point.latitude = (point.latitude + latitude + dLat) / 2;
    }
    return point;
}
