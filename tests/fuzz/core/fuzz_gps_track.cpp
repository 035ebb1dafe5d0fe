// GPS track blocks of any shape as a device server returns them: counted, then decoded into
// exactly as many points as counted, and into fewer. The counts must agree, every point must lie
// within what its 16-bit degrees and thousandths allow, and a shorter decode must be the start of
// the full one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sdk/api/DeviceConfig.h"

namespace {

// 65535 degrees and 65.535 more: the most a header and a point record can spell.
constexpr double kMostDegrees = 65535.0 + 65.535;

bool SamePoint(const P_Client_GpsPoint& a, const P_Client_GpsPoint& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int count = CountGpsTrackPoints(data, size);
    if (count < 0 || static_cast<size_t>(count) > size / kGpsPointRecord) {
        __builtin_trap();
    }
    // One more slot than counted, which must stay untouched.
    std::vector<P_Client_GpsPoint> all(static_cast<size_t>(count) + 1, P_Client_GpsPoint{7.0, 7.0});
    if (DecodeGpsTrack(data, size, all.data(), count + 1) != count ||
        !SamePoint(all[static_cast<size_t>(count)], P_Client_GpsPoint{7.0, 7.0})) {
        __builtin_trap();
    }
    for (int i = 0; i < count; ++i) {
        const P_Client_GpsPoint& p = all[static_cast<size_t>(i)];
        if (!(std::fabs(p.latitude) <= kMostDegrees) || !(std::fabs(p.longitude) <= kMostDegrees)) {
            __builtin_trap();
        }
    }
    const int fewer = count / 2;
    std::vector<P_Client_GpsPoint> part(static_cast<size_t>(fewer) + 1);
    if (DecodeGpsTrack(data, size, part.data(), fewer) != fewer) {
        __builtin_trap();
    }
    for (int i = 0; i < fewer; ++i) {
        if (!SamePoint(part[static_cast<size_t>(i)], all[static_cast<size_t>(i)])) {
            __builtin_trap();
        }
    }
    if (DecodeGpsTrack(data, size, nullptr, count) != 0 ||
        DecodeGpsTrack(data, size, part.data(), 0) != 0) {
        __builtin_trap();
    }
    return 0;
}
