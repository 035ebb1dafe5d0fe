#pragma once
// The parser of the vehicle recorders' upload text. Qt-free: the sanitized and fuzzing builds
// build it without Qt.
//
// The text is made of sections that each end with ";" and start with a tag: "GPS:" (one RMC
// sentence, "$GPRMC,hhmmss,A,ddmm.mmmm,N,dddmm.mmmm,E,knots,course,ddmmyy,..."), "G-SENSOR:"
// (three signed numbers), "INFO:" (free text) and "STATUS:" (eight digits). Text after the last
// ";" belongs to no section; sections without one of the tags are ignored.

// A satellite fix decoded from an RMC sentence.
struct GpsPosition {
    double latitude;      // decimal degrees, negative in the southern hemisphere
    double longitude;     // decimal degrees, negative in the western hemisphere
    int latitudeDegrees;  // whole degrees, never negative
    int latitudeMinutes;  // minutes times 1000, truncated
    int longitudeDegrees;
    int longitudeMinutes;
    float speed;           // km/h
    float course;          // degrees, as sent
    char latitudeLetter;   // "N" or "S", as sent
    char longitudeLetter;  // "E" or "W", as sent
    int second;            // UTC
    int minute;
    int hour;
    int day;
    int month;
    int year;  // four digits
};

// The acceleration vector of the "G-SENSOR:" section.
struct GSensorVector {
    float x;
    float y;
    float z;
};

// The eight status places of the "STATUS:" section.
struct GpsStatus {
    int place[8];
};

// Decodes one upload text. Holds no state but its settings, so one object may serve any number
// of texts; it touches nothing outside the caller's buffers.
class CGPSRMCParse {
public:
    // The longest text accepted, in bytes.
    static constexpr int kMaxText = 256;
    // The information text holds at most this many bytes plus a terminating zero.
    static constexpr int kInfoBytes = 92;

    CGPSRMCParse();
    virtual ~CGPSRMCParse();

    // 0 after decoding whatever sections are present; -1 when `length` is negative or above
    // kMaxText (nothing touched); -2 when the text has no ";". The caller zeroes the outputs: an
    // output whose section is absent or invalid keeps what it held. `info` has kInfoBytes bytes;
    // any output may be null. The text is read for `length` bytes or up to a zero byte.
    int parse(const char* text, int length, GpsPosition* position, GSensorVector* vector,
              char* info, GpsStatus* status) const;

private:
    // The comma counts at which the x, y and z components start in the "G-SENSOR:" text.
    int m_sensorComma[3];
};
