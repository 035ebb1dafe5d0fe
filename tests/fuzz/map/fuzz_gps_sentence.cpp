// Upload texts of any shape as a recorder sends them, through the GPS sentence parser: it must
// stay within the text and its outputs (each allocated at its exact size), answer only 0, -1 or
// -2, touch nothing when it refuses a text, terminate the information text within its 92 bytes
// and leave every number finite. The seeds also run as an ordinary test (test_gps_sentence).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "client/services/map/GPSRMCParse.h"

namespace {

constexpr unsigned char kMark = 0xA5;

bool AllMarked(const void* data, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != kMark) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The text and every output at exactly its size, so that any step past them is caught.
    std::unique_ptr<char[]> text(new char[size ? size : 1]);
    if (size) {
        std::memcpy(text.get(), data, size);
    }
    auto position = std::make_unique<GpsPosition>();
    auto vector = std::make_unique<GSensorVector>();
    auto status = std::make_unique<GpsStatus>();
    std::unique_ptr<char[]> info(new char[CGPSRMCParse::kInfoBytes]);
    std::memset(position.get(), kMark, sizeof(GpsPosition));
    std::memset(vector.get(), kMark, sizeof(GSensorVector));
    std::memset(status.get(), kMark, sizeof(GpsStatus));
    std::memset(info.get(), kMark, CGPSRMCParse::kInfoBytes);

    const int length = size > 1000 ? 1000 : static_cast<int>(size);
    const int result = CGPSRMCParse().parse(text.get(), length, position.get(), vector.get(),
                                            info.get(), status.get());
    const bool hasSemicolon = std::memchr(data, ';', static_cast<size_t>(length)) != nullptr;
    if (result != 0 && result != -1 && result != -2) {
        __builtin_trap();
    }
    if ((length > CGPSRMCParse::kMaxText) != (result == -1) ||
        (result != -1 && !hasSemicolon && result != -2)) {
        __builtin_trap();
    }
    if (result != 0 && !(AllMarked(position.get(), sizeof(GpsPosition)) &&
                         AllMarked(vector.get(), sizeof(GSensorVector)) &&
                         AllMarked(status.get(), sizeof(GpsStatus)) &&
                         AllMarked(info.get(), CGPSRMCParse::kInfoBytes))) {
        __builtin_trap();
    }
    if (!AllMarked(info.get(), CGPSRMCParse::kInfoBytes) &&
        std::memchr(info.get(), '\0', CGPSRMCParse::kInfoBytes) == nullptr) {
        __builtin_trap();
    }
    if (!AllMarked(position.get(), sizeof(GpsPosition))) {
        const GpsPosition& p = *position;
        if (!std::isfinite(p.latitude) || !std::isfinite(p.longitude) || !std::isfinite(p.speed) ||
            !std::isfinite(p.course) || p.latitudeDegrees < 0 || p.longitudeDegrees < 0) {
            __builtin_trap();
        }
    }
    // The same text refused with a negative length.
    if (CGPSRMCParse().parse(text.get(), -length - 1, position.get(), vector.get(), info.get(),
                             status.get()) != -1) {
        __builtin_trap();
    }
    return 0;
}
