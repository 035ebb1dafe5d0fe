// The type-13 block rewrite, the GPS track decoding and the local time in seconds.

#include "sdk/api/DeviceConfig.h"

#include "sdk/protocol/base/CalendarTime.h"

namespace {

// Holds three separate conversions: a two-word control block rewritten in place, GPS track bytes
// turned into signed degrees, and a calendar time turned into seconds. Counting and decoding share
// ScanGpsTrack, so both see the same points and differ only in what their callback does. The scan
// carries the last header's whole degrees and hemispheres forward to the points that follow it.
constexpr uint8_t kMarkerSecond = 0x80;
constexpr uint8_t kHeaderFirst = 0x84;
constexpr uint8_t kPointFirst = 0x83;

// Device codes of the type-13 commands 2..7 (command 1 carries its own code).
constexpr uint32_t kControlCodes[] = {0, 47, 48, 49, 50, 51, 54, 55};
constexpr uint32_t kControlSelectMax = 16;

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool IsMarker(const uint8_t* data, size_t at, size_t length, uint8_t first) {
    return at + 1 < length && data[at] == first && data[at + 1] == kMarkerSecond;
}

// Walks the data record by record and calls onPoint for every point after a header; stops when
// onPoint returns false or a record does not fit.
template <typename OnPoint>
void ScanGpsTrack(const uint8_t* data, size_t length, OnPoint onPoint) {
    if (!data) {
        return;
    }
    bool haveHeader = false;
    bool east = false;
    bool north = false;
    uint16_t latDegrees = 0;
    uint16_t lonDegrees = 0;
    size_t at = 0;
    while (at < length) {
        if (IsMarker(data, at, length, kHeaderFirst)) {
            // A record cut off at the end stops the scan; points already handed over stay valid.
            if (length - at < kGpsHeaderRecord) {
                return;
            }
            east = data[at + 2] == 'E';
            latDegrees = Le16(data + at + 3);
            north = data[at + 5] == 'N';
            lonDegrees = Le16(data + at + 6);
            haveHeader = true;
            at += kGpsHeaderRecord;
        } else if (haveHeader && IsMarker(data, at, length, kPointFirst)) {
            if (length - at < kGpsPointRecord) {
                return;
            }
            P_Client_GpsPoint point;
            // The point adds thousandths to the header's degrees: 31 with bytes F4 01 (500) gives
            // 31.5. The sign comes afterwards, so south gives -31.5 and not -30.5.
            point.latitude = latDegrees + Le16(data + at + 3) / 1000.0;
            point.longitude = lonDegrees + Le16(data + at + 5) / 1000.0;
            if (!north) {
                point.latitude = -point.latitude;
            }
            if (!east) {
                point.longitude = -point.longitude;
            }
            if (!onPoint(point)) {
                return;
            }
            at += kGpsPointRecord;
        } else {
            // Moves on one byte to find the next marker; points before the first header are passed
            // over this way.
            ++at;
        }
    }
}

}  // namespace

int RewriteControlConfig(uint32_t words[2]) {
    const uint32_t command = words[0];
    if (command < 1 || command > 7) {
        return P_CLIENT_ERR_CONFIG_ARGUMENT;
    }
    // {1, 5} becomes {5, 0}, {1, 17} falls back to {47, 0}, and {3, 9} becomes {49, 0}. A command
    // outside 1 to 7 has already returned with both words unchanged.
    if (command == 1) {
        words[0] = (words[1] >= 1 && words[1] <= kControlSelectMax) ? words[1] : kControlCodes[1];
    } else {
        words[0] = kControlCodes[command];
    }
    words[1] = 0;
    return 0;
}

int CountGpsTrackPoints(const uint8_t* data, size_t length) {
    int count = 0;
    ScanGpsTrack(data, length, [&](const P_Client_GpsPoint&) {
        ++count;
        return true;
    });
    return count;
}

int DecodeGpsTrack(const uint8_t* data, size_t length, P_Client_GpsPoint* out, int maxPoints) {
    int count = 0;
    // Needed because the callback stores a point before it compares the count with maxPoints.
    if (!out || maxPoints <= 0) {
        return 0;
    }
    ScanGpsTrack(data, length, [&](const P_Client_GpsPoint& point) {
        out[count++] = point;
        return count < maxPoints;
    });
    return count;
}

int64_t LocalTimeToSeconds(const P_Client_TIME& time) {
    // The daylight rule is fixed to standard time, for summer dates too.
    return LocalCalendarSeconds(time.year, time.month, time.day, time.hour, time.minute,
                                time.second, DaylightRule::kStandardTime);
}
