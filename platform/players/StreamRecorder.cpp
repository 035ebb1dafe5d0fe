#include "platform/players/StreamRecorder.h"

namespace sendral::players {

long FindRecordStart(const uint8_t* d, size_t n) {
    for (size_t i = 0; i + 3 < n; ++i) {
        if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1) {
            continue;
        }
        uint8_t b = d[i + 3];
        bool pack = b == 0xBA || b == 0xFA;
        bool sps = (b & 0x80) == 0 && (b & 0x1F) == 7;
        bool vps = b == 0x40 && i + 4 < n && d[i + 4] == 0x01;
        if (pack || sps || vps) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

bool StreamRecorder::Start(const std::string& path) {
    Stop();
    file_ = std::fopen(path.c_str(), "wb");
    synced_ = false;
    tail_.clear();
    return file_ != nullptr;
}

bool StreamRecorder::Stop() {
    if (file_ == nullptr) {
        return false;
    }
    bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

void StreamRecorder::Write(const uint8_t* data, size_t length) {
    if (file_ == nullptr) {
        return;
    }
    if (!synced_) {
        std::vector<uint8_t> joined(tail_);
        joined.insert(joined.end(), data, data + length);
        long at = FindRecordStart(joined.data(), joined.size());
        if (at < 0) {
            size_t keep = std::min<size_t>(joined.size(), 4);
            tail_.assign(joined.end() - static_cast<long>(keep), joined.end());
            return;
        }
        synced_ = true;
        std::fwrite(joined.data() + at, 1, joined.size() - static_cast<size_t>(at), file_);
        tail_.clear();
        return;
    }
    std::fwrite(data, 1, length, file_);
}

}  // namespace sendral::players
