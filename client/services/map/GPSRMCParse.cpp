// Decodes the upload text's sections: the RMC fix, sensor vector, status digits and info text.

#include "client/services/map/GPSRMCParse.h"

#include <iconv.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

using Text = std::string_view;

// The converted text: every character of the upload text in the client's 8-bit code page,
// which needs at most two bytes for a character of two or more UTF-8 bytes (four for the
// few characters outside its two-byte range), so 512 bytes hold any accepted text.
constexpr size_t kConvertedBytes = 2 * CGPSRMCParse::kMaxText;
// Numeric fields are read for at most this many characters.
constexpr size_t kNumberChars = 23;

// Converts the code points of multi-byte characters to the client's 8-bit code page; opened on
// the first character that needs it. A character the code page cannot hold becomes "?".
class CodePage {
public:
    ~CodePage() {
        if (m_open) {
            iconv_close(m_cd);
        }
    }

    // Appends the character to out (room for four bytes); the number of bytes written.
    size_t Put(uint32_t codePoint, char* out) {
        if (!m_open) {
            m_cd = iconv_open("GB18030", "UTF-32LE");
            m_open = m_cd != reinterpret_cast<iconv_t>(-1);
            if (!m_open) {
                return Unknown(out);
            }
        }
        // An over-long form of a one-byte character (a hidden ";" or zero byte among them),
        // a surrogate and anything past the last code point are no characters.
        if (codePoint < 0x80 || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return Unknown(out);
        }
        char in[4] = {static_cast<char>(codePoint & 0xFF),
                      static_cast<char>((codePoint >> 8) & 0xFF),
                      static_cast<char>((codePoint >> 16) & 0xFF), 0};
        char* inPtr = in;
        size_t inLeft = sizeof in;
        char* outPtr = out;
        size_t outLeft = 4;
        if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            return Unknown(out);
        }
        return 4 - outLeft;
    }

private:
    static size_t Unknown(char* out) {
        *out = '?';
        return 1;
    }

    iconv_t m_cd{};
    bool m_open = false;
};

// The number of bytes a UTF-8 lead byte starts and the bits it contributes; 0 for a byte that
// starts nothing (it is skipped).
int SequenceLength(unsigned char lead, uint32_t* bits) {
    struct Lead {
        unsigned char first;
        unsigned char last;
        int length;
        unsigned char mask;
    };
    static constexpr Lead kLeads[] = {
        {0x00, 0x7F, 1, 0x7F}, {0xC0, 0xDF, 2, 0x1F}, {0xE0, 0xEF, 3, 0x0F},
        {0xF0, 0xF7, 4, 0x07}, {0xF8, 0xFB, 5, 0x03}, {0xFC, 0xFD, 6, 0x01},
    };
    for (const Lead& l : kLeads) {
        if (lead >= l.first && lead <= l.last) {
            *bits = lead & l.mask;
            return l.length;
        }
    }
    return 0;
}

// Converts the UTF-8 text up to its first zero byte into the code page; a sequence cut by the
// end of the text is dropped. Returns the converted length.
size_t ConvertText(const char* text, size_t length, char* out) {
    CodePage codePage;
    size_t written = 0;
    size_t i = 0;
    while (i < length && text[i] != '\0') {
        uint32_t codePoint = 0;
        const int n = SequenceLength(static_cast<unsigned char>(text[i]), &codePoint);
        if (n == 0) {
            ++i;
            continue;
        }
        if (n == 1) {
            out[written++] = text[i++];
            continue;
        }
        if (i + static_cast<size_t>(n) > length) {
            break;
        }
        // Following bytes are taken as they come.
        for (int k = 1; k < n; ++k) {
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += static_cast<size_t>(n);
        written += codePage.Put(codePoint, out + written);
    }
    return written;
}

// The length of the code-page character that starts at text[0] (1, 2 or 4 bytes), never past
// the end of the text.
size_t CharLength(Text text) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    size_t n = 1;
    if (lead >= 0x81 && lead <= 0xFE && text.size() >= 2) {
        const unsigned char next = static_cast<unsigned char>(text[1]);
        n = next >= 0x30 && next <= 0x39 ? 4 : 2;
    }
    return n <= text.size() ? n : text.size();
}

// Field n of a comma-separated text (field 0 is the text before the first comma); empty when
// the text has fewer commas.
Text Field(Text text, int n) {
    size_t start = 0;
    for (int k = 0; k < n; ++k) {
        const size_t comma = text.find(',', start);
        if (comma == Text::npos) {
            return Text();
        }
        start = comma + 1;
    }
    const size_t end = text.find(',', start);
    return text.substr(start, end == Text::npos ? Text::npos : end - start);
}

// A number read digit by digit from the start of the field (at most kNumberChars characters):
// digits before the point give the integer part, the k-th digit after it adds digit / 10^k. It
// ends at the first character that is neither a digit nor the first point.
template <typename Real>
Real ReadNumber(Text field) {
    Real value = 0;
    Real scale = 1;
    bool fraction = false;
    const size_t end = field.size() < kNumberChars ? field.size() : kNumberChars;
    for (size_t i = 0; i < end; ++i) {
        const char c = field[i];
        if (c == '.' && !fraction) {
            fraction = true;
        } else if (c >= '0' && c <= '9') {
            if (fraction) {
                scale /= 10;
                value += static_cast<Real>(c - '0') * scale;
            } else {
                value = value * 10 + static_cast<Real>(c - '0');
            }
        } else {
            break;
        }
    }
    return value;
}

// The value truncated towards zero, held to the range of int.
int Truncate(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

// The two-digit number at position `at` of the field; a character the field does not reach
// counts as "0".
int TwoDigits(Text field, size_t at) {
    auto digit = [&](size_t i) { return i < field.size() ? field[i] - '0' : 0; };
    return digit(at) * 10 + digit(at + 1);
}

// Whole degrees, minutes times 1000 and decimal degrees of a ddmm.mmmm / dddmm.mmmm value.
void SplitDegrees(double value, int* degrees, int* minutesTimes1000, double* decimal) {
    *degrees = Truncate(value) / 100;
    const float minutes = static_cast<float>(value - static_cast<double>(*degrees) * 100);
    *minutesTimes1000 = Truncate(static_cast<double>(minutes * 1000.0f));
    *decimal = *degrees + minutes / 60.0;
}

// A leap second (or any second or hour beyond its range) carried into the next minute, hour,
// day, month and year.
void CarryTime(GpsPosition* p) {
    if (p->second > 59) {
        p->second = 0;
        ++p->minute;
        if (p->minute > 59) {
            p->minute = 0;
            ++p->hour;
        }
    }
    if (p->hour <= 23) {
        return;
    }
    p->hour -= 24;
    ++p->day;
    const bool shortMonth =
        p->month == 2 || p->month == 4 || p->month == 6 || p->month == 9 || p->month == 11;
    if (p->day > (shortMonth ? 30 : 31)) {
        p->day = 1;
        ++p->month;
    } else if (p->month == 2 && p->day > (p->year % 4 == 0 ? 29 : 28)) {
        p->day = 1;
        p->month = 3;
    }
    if (p->month > 12) {
        p->month = 1;
        ++p->year;
    }
}

// An RMC sentence with status "A" into the position; any other sentence leaves it untouched.
void DecodeRmc(Text sentence, GpsPosition* position) {
    const Text status = Field(sentence, 2);
    if (Field(sentence, 0) != "$GPRMC" || status.empty() || status[0] != 'A') {
        return;
    }
    GpsPosition p = *position;
    const Text latHemisphere = Field(sentence, 4);
    const Text lonHemisphere = Field(sentence, 6);
    p.latitudeLetter = latHemisphere.empty() ? '\0' : latHemisphere[0];
    p.longitudeLetter = lonHemisphere.empty() ? '\0' : lonHemisphere[0];
    SplitDegrees(ReadNumber<double>(Field(sentence, 3)), &p.latitudeDegrees, &p.latitudeMinutes,
                 &p.latitude);
    SplitDegrees(ReadNumber<double>(Field(sentence, 5)), &p.longitudeDegrees, &p.longitudeMinutes,
                 &p.longitude);
    p.speed = ReadNumber<float>(Field(sentence, 7)) * 1.852f;
    p.course = ReadNumber<float>(Field(sentence, 8));
    const Text time = Field(sentence, 1);
    const Text date = Field(sentence, 9);
    p.hour = TwoDigits(time, 0);
    p.minute = TwoDigits(time, 2);
    p.second = TwoDigits(time, 4);
    p.day = TwoDigits(date, 0);
    p.month = TwoDigits(date, 2);
    p.year = 2000 + TwoDigits(date, 4);
    CarryTime(&p);
    if (p.longitudeLetter == 'W') {
        p.longitude = -p.longitude;
    }
    if (p.latitudeLetter == 'S') {
        p.latitude = -p.latitude;
    }
    *position = p;
}

// Each component starts at the character after its comma (the text's start for comma 0): "+"
// makes it positive, any other character negative, and the number follows. A component whose
// comma the text does not reach keeps its value.
void DecodeSensor(Text text, const int (&commas)[3], GSensorVector* vector) {
    float* components[3] = {&vector->x, &vector->y, &vector->z};
    for (int c = 0; c < 3; ++c) {
        size_t start = 0;
        bool reached = true;
        for (int k = 0; k < commas[c] && reached; ++k) {
            const size_t comma = text.find(',', start);
            reached = comma != Text::npos;
            start = reached ? comma + 1 : start;
        }
        if (!reached || start >= text.size()) {
            continue;
        }
        const float value = ReadNumber<float>(text.substr(start + 1));
        *components[c] = text[start] == '+' ? value : -value;
    }
}

// Place i is the code of character i minus the code of "0"; places the text does not reach
// keep their value.
void DecodeStatus(Text text, GpsStatus* status) {
    for (size_t i = 0; i < 8 && i < text.size(); ++i) {
        status->place[i] = text[i] - '0';
    }
}

// At most kInfoBytes - 1 bytes, cut on a character boundary, and a terminating zero.
void CopyInfo(Text text, char* info) {
    size_t length = 0;
    while (length < text.size()) {
        const size_t n = CharLength(text.substr(length));
        if (length + n > static_cast<size_t>(CGPSRMCParse::kInfoBytes - 1)) {
            break;
        }
        length += n;
    }
    std::memcpy(info, text.data(), length);
    info[length] = '\0';
}

}  // namespace

CGPSRMCParse::CGPSRMCParse() : m_sensorComma{1, 2, 0} {}

CGPSRMCParse::~CGPSRMCParse() = default;

int CGPSRMCParse::parse(const char* text, int length, GpsPosition* position, GSensorVector* vector,
                        char* info, GpsStatus* status) const {
    if (length < 0 || length > kMaxText || (!text && length > 0)) {
        return -1;
    }
    char raw[kMaxText + 1] = {};
    if (length > 0) {
        std::memcpy(raw, text, static_cast<size_t>(length));
    }
    char converted[kConvertedBytes + 1] = {};
    const Text all(converted, ConvertText(raw, static_cast<size_t>(length), converted));
    if (all.find(';') == Text::npos) {
        return -2;
    }

    // A section is recognised by its tag at its start; a later one replaces an earlier one.
    static constexpr Text kTags[] = {"GPS:", "G-SENSOR:", "INFO:", "STATUS:"};
    Text found[4];
    for (size_t start = 0, end; (end = all.find(';', start)) != Text::npos; start = end + 1) {
        const Text section = all.substr(start, end - start);
        for (int t = 0; t < 4; ++t) {
            if (section.substr(0, kTags[t].size()) == kTags[t]) {
                found[t] = section.substr(kTags[t].size());
                break;
            }
        }
    }

    if (!found[0].empty() && position) {
        DecodeRmc(found[0], position);
    }
    if (!found[1].empty() && vector) {
        DecodeSensor(found[1], m_sensorComma, vector);
    }
    if (!found[2].empty() && info) {
        CopyInfo(found[2], info);
    }
    if (!found[3].empty() && status) {
        DecodeStatus(found[3], status);
    }
    return 0;
}
