#pragma once
// The parts of the device-configuration functions that need no server: the rewrite of a
// type-13 block and the decoding of the GPS track blocks a device server returns.

#include <cstddef>
#include <cstdint>

#include "sdk/include/Sendral.h"

enum DeviceConfigType : int {
    kConfigChannels = 0,   // 32 channel records of 88 bytes
    kConfigGpsTrack = 11,  // a GPS track between two times
    kConfigControl = 13,   // a control command, rewritten before it is sent
};
constexpr int kConfigChannelRecord = 88;
constexpr int kConfigChannelBlock = 32 * kConfigChannelRecord;

// Rewrites the first two words of a type-13 block in place: the command k = words[0] (1..7)
// becomes the device's code (1: words[1] when it is 1..16, else 47; 2: 48; 3: 49; 4: 50;
// 5: 51; 6: 54; 7: 55) and words[1] becomes 0. 0, or -401 when k is outside 1..7.
int RewriteControlConfig(uint32_t words[2]);

// GPS track data: header records (0x84 0x80, 'E' or west, 16-bit latitude degrees, 'N' or
// south, 16-bit longitude degrees: 8 bytes) set the degrees and hemispheres of the point
// records after them (0x83 0x80, one byte, 16-bit latitude and longitude thousandths, then
// bytes up to 14 in all). 16-bit values are little-endian. Points before the first header are
// not points; the scan stops where fewer bytes remain than the record at hand needs.
constexpr size_t kGpsHeaderRecord = 8;
constexpr size_t kGpsPointRecord = 14;

// The number of points in the data.
int CountGpsTrackPoints(const uint8_t* data, size_t length);
// Decodes up to maxPoints points into out; returns the number decoded.
int DecodeGpsTrack(const uint8_t* data, size_t length, P_Client_GpsPoint* out, int maxPoints);

// A local calendar time (no daylight saving) as seconds since 1970.
int64_t LocalTimeToSeconds(const P_Client_TIME& time);
