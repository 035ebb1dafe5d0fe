// Finding where a recording may start in fed bytes, and writing the recording file from there.

#include "platform/players/StreamRecorder.h"

#include <algorithm>

namespace sendral::players {

namespace {

// Bytes kept from the last pack header while a recording waits for the parameter sets.
constexpr size_t kMaxPending = 512 * 1024;

bool StartCode(const uint8_t* d, size_t i) {
    return d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1;
}

// Offset of the last pack header, or -1.
long LastPackStart(const uint8_t* d, size_t n) {
    if (n < 4) {
        return -1;
    }
    for (size_t i = n - 3; i-- > 0;) {
        if (StartCode(d, i) && d[i + 3] == 0xBA) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

}  // namespace

long FindRecordStart(const uint8_t* d, size_t n) {
    long pack = -1;
    for (size_t i = 0; i + 3 < n; ++i) {
        if (!StartCode(d, i)) {
            continue;
        }
        const uint8_t b = d[i + 3];
        if (b == 0xBA) {
            pack = static_cast<long>(i);
            continue;
        }
        if (b == 0xFA) {
            return static_cast<long>(i);  // a talk frame stands alone
        }
        const bool sps = (b & 0x80) == 0 && (b & 0x1F) == 7;
        const bool vps = b == 0x40 && i + 4 < n && d[i + 4] == 0x01;
        if (sps || vps) {
            // A picture can be decoded from here: in a program stream from the pack that
            // carries the parameter sets.
            return pack >= 0 ? pack : static_cast<long>(i);
        }
    }
    return -1;
}

bool StreamRecorder::Start(const std::string& path) {
    Stop();
    m_file = std::fopen(path.c_str(), "wb");
    m_synced = false;
    m_tail.clear();
    return m_file != nullptr;
}

bool StreamRecorder::Stop() {
    if (m_file == nullptr) {
        return false;
    }
    bool ok = std::fclose(m_file) == 0;
    m_file = nullptr;
    return ok;
}

void StreamRecorder::Write(const uint8_t* data, size_t length) {
    if (m_file == nullptr) {
        return;
    }
    if (!m_synced) {
        std::vector<uint8_t> joined(m_tail);
        joined.insert(joined.end(), data, data + length);
        long at = FindRecordStart(joined.data(), joined.size());
        if (at < 0) {
            // Keep the pack that may carry the parameter sets in the next block, or enough
            // bytes for a start code split across blocks.
            const long pack = LastPackStart(joined.data(), joined.size());
            size_t keep = std::min<size_t>(joined.size(), 4);
            if (pack >= 0 && joined.size() - static_cast<size_t>(pack) <= kMaxPending) {
                keep = joined.size() - static_cast<size_t>(pack);
            }
            m_tail.assign(joined.end() - static_cast<long>(keep), joined.end());
            return;
        }
        m_synced = true;
        std::fwrite(joined.data() + at, 1, joined.size() - static_cast<size_t>(at), m_file);
        m_tail.clear();
        return;
    }
    std::fwrite(data, 1, length, m_file);
}

}  // namespace sendral::players
