#include "platform/players/PsSideScanner.h"

#include <cstring>

namespace sendral::players {
namespace {
constexpr int kStreamMap = 0xBC;
constexpr int kPrivateStream2 = 0xBF;
constexpr char kInfoTag[4] = {'I', 'N', 'F', 'O'};
}  // namespace

void PsSideScanner::Feed(const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t b = data[i];
        if (code_ == 0) {
            window_ = (window_ << 8) | b;
            if ((window_ >> 8) == 0x000001 && (b == kStreamMap || b == kPrivateStream2)) {
                code_ = b;
                lengthBytes_ = 0;
                length_ = 0;
                payload_.clear();
            }
        } else if (lengthBytes_ < 2) {
            length_ = (length_ << 8) | b;
            if (++lengthBytes_ == 2 && length_ == 0) {
                Dispatch();
            }
        } else {
            size_t take = std::min(length_ - payload_.size(), length - i);
            payload_.insert(payload_.end(), data + i, data + i + take);
            i += take - 1;
            if (payload_.size() == length_) {
                Dispatch();
            }
        }
    }
}

void PsSideScanner::Dispatch() {
    if (code_ == kStreamMap) {
        ParseStreamMap();
    } else if (payload_.size() >= sizeof kInfoTag &&
               std::memcmp(payload_.data(), kInfoTag, sizeof kInfoTag) == 0 && onInfo_) {
        onInfo_(payload_.data() + sizeof kInfoTag, payload_.size() - sizeof kInfoTag);
    }
    code_ = 0;
    window_ = 0xFFFFFFFF;
}

// Stream map: 2 flag bytes, info length + info, map length, then entries of
// (stream type, stream id, info length + info); a CRC follows.
void PsSideScanner::ParseStreamMap() {
    const uint8_t* p = payload_.data();
    size_t n = payload_.size();
    if (n < 6) {
        return;
    }
    size_t pos = 2;
    size_t infoLength = (p[pos] << 8) | p[pos + 1];
    pos += 2 + infoLength;
    if (pos + 2 > n) {
        return;
    }
    size_t mapLength = (p[pos] << 8) | p[pos + 1];
    pos += 2;
    size_t end = std::min(n, pos + mapLength);
    while (pos + 4 <= end) {
        int type = p[pos];
        int id = p[pos + 1];
        size_t esInfo = (p[pos + 2] << 8) | p[pos + 3];
        streamTypes_[id] = type;
        pos += 4 + esInfo;
    }
}

}  // namespace sendral::players
