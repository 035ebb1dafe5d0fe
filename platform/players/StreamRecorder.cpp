// Finding where a recording may start in fed bytes, and writing the recording file from there
// in whole pictures.

#include "platform/players/StreamRecorder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace sendral::players {

namespace {

// Bytes kept from the last pack header while a recording waits for the parameter sets.
constexpr size_t kMaxPending = 512 * 1024;
// Bytes held for one picture at most; a stream that holds more is written as fed.
constexpr size_t kMaxHeld = 8 * 1024 * 1024;

constexpr uint8_t kPackCode = 0xBA;
constexpr uint8_t kEndCode = 0xB9;
constexpr uint8_t kFirstPacketCode = 0xBB;  // system header and every stream id above it
constexpr uint8_t kFirstVideoId = 0xE0;
constexpr uint8_t kLastVideoId = 0xEF;
constexpr uint8_t kTalkCode = 0xFA;

bool StartCode(const uint8_t* d, size_t i) {
    return d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1;
}

// Offset of the last pack header, or -1.
long LastPackStart(const uint8_t* d, size_t n) {
    if (n < 4) {
        return -1;
    }
    for (size_t i = n - 3; i-- > 0;) {
        if (StartCode(d, i) && d[i + 3] == kPackCode) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// A stretch of stream this long without a pack header or packet start code is an elementary
// stream (a program stream's packet holds at most 64 KB).
constexpr size_t kElementaryProof = 66 * 1024;

// Whether the bytes hold a start code of a program stream's pack header, system header or
// packet; an elementary H.264 or H.265 stream never does (its unit headers are below 0x80).
bool HasProgramCode(const std::vector<uint8_t>& d) {
    for (size_t i = 0; i + 3 < d.size(); ++i) {
        if (StartCode(d.data(), i) && d[i + 3] >= kEndCode && d[i + 3] != kTalkCode) {
            return true;
        }
    }
    return false;
}

bool IsH264Sps(const uint8_t* nal) {
    return (nal[0] & 0x80) == 0 && (nal[0] & 0x1F) == 7;
}

bool IsH265Vps(const uint8_t* nal) {
    return nal[0] == 0x40 && nal[1] == 0x01;
}

// Length of the program-stream unit at p (pack header, system header, packet or end code):
// 0 when more bytes are needed to tell, -1 when p holds no unit.
long UnitLength(const uint8_t* p, size_t avail) {
    if (avail < 6) {
        return avail >= 4 && StartCode(p, 0) && p[3] == kEndCode ? 4 : 0;
    }
    if (!StartCode(p, 0)) {
        return -1;
    }
    if (p[3] == kEndCode) {
        return 4;
    }
    if (p[3] == kPackCode) {
        if ((p[4] & 0xC0) == 0x40) {  // MPEG-2: 14 bytes and stuffing
            return avail < 14 ? 0 : 14 + (p[13] & 7);
        }
        return (p[4] & 0xF0) == 0x20 ? 12 : -1;  // MPEG-1
    }
    if (p[3] < kFirstPacketCode) {
        return -1;
    }
    const long length = p[4] << 8 | p[5];
    return length == 0 ? -1 : 6 + length;
}

// Offset of a packet's payload from its start, or -1 when its header is not one.
long PayloadOffset(const uint8_t* p, size_t length) {
    if (length < 9) {
        return -1;
    }
    if ((p[6] & 0xC0) == 0x80) {  // MPEG-2 header
        const size_t offset = 9 + p[8];
        return offset <= length ? static_cast<long>(offset) : -1;
    }
    size_t j = 6;  // MPEG-1 header: stuffing, buffer size, time stamps
    while (j < length && j < 6 + 16 && p[j] == 0xFF) {
        ++j;
    }
    if (j < length && (p[j] & 0xC0) == 0x40) {
        j += 2;
    }
    if (j >= length) {
        return -1;
    }
    if ((p[j] & 0xF0) == 0x20) {
        j += 5;
    } else if ((p[j] & 0xF0) == 0x30) {
        j += 10;
    } else if (p[j] == 0x0F) {
        j += 1;
    } else {
        return -1;
    }
    return j <= length ? static_cast<long>(j) : -1;
}

void SetPacketLength(uint8_t* p, size_t length) {
    const size_t field = length - 6;
    p[4] = static_cast<uint8_t>(field >> 8);
    p[5] = static_cast<uint8_t>(field & 0xFF);
}

// What a NAL unit does for the picture boundaries.
enum class NalRole { Other, ParameterSet, Prefix, FirstSlice, Slice };

// nal: the bytes after the start code; avail of them at hand (at least 3 for a role).
NalRole RoleOf(bool h265, const uint8_t* nal, size_t avail) {
    if (avail < 3) {
        return NalRole::Other;
    }
    if (h265) {
        const int type = (nal[0] >> 1) & 0x3F;
        if (type < 32) {
            return (nal[2] & 0x80) != 0 ? NalRole::FirstSlice : NalRole::Slice;
        }
        if (type >= 32 && type <= 34) {
            return NalRole::ParameterSet;
        }
        return type == 35 || type == 39 ? NalRole::Prefix : NalRole::Other;
    }
    const int type = nal[0] & 0x1F;
    if (type >= 1 && type <= 5) {
        // first_mb_in_slice is 0 exactly when its code starts with a one bit
        return (nal[1] & 0x80) != 0 ? NalRole::FirstSlice : NalRole::Slice;
    }
    if (type == 7 || type == 8) {
        return NalRole::ParameterSet;
    }
    return type == 6 || type == 9 ? NalRole::Prefix : NalRole::Other;
}

}  // namespace

long FindRecordStart(const uint8_t* d, size_t n) {
    long pack = -1;
    for (size_t i = 0; i + 3 < n; ++i) {
        if (!StartCode(d, i)) {
            continue;
        }
        const uint8_t b = d[i + 3];
        if (b == kPackCode) {
            pack = static_cast<long>(i);
            continue;
        }
        if (b == kTalkCode) {
            return static_cast<long>(i);  // a talk frame stands alone
        }
        const bool vps = i + 4 < n && IsH265Vps(d + i + 3);
        if (IsH264Sps(d + i + 3) || vps) {
            // A picture can be decoded from here: in a program stream from the pack that
            // carries the parameter sets.
            return pack >= 0 ? pack : static_cast<long>(i);
        }
    }
    return -1;
}

bool StreamRecorder::Start(const std::string& path) {
    Finish();
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file != nullptr) {
        m_path = path;
    }
    return m_file != nullptr;
}

StreamRecorder::End StreamRecorder::Finish() {
    if (m_file == nullptr) {
        return End::NotRecording;
    }
    if (m_awaitingLayout) {
        // No program stream showed around the parameter sets held: an elementary stream.
        m_synced = true;
        Begin(std::move(m_tail));
    }
    // The picture being fed when the recording stops is left out: its end never came.
    if (m_picture && m_layout == Layout::Program) {
        const Place end = *m_picture;
        uint8_t* packet = m_held.data() + end.unit;
        const long payload = PayloadOffset(packet, m_held.size() - end.unit);
        if (payload < 0 || end.at <= end.unit + static_cast<size_t>(payload)) {
            Flush(end.unit);
        } else {
            SetPacketLength(packet, end.at - end.unit);
            Flush(end.at);
        }
    } else if (m_picture && m_layout == Layout::Elementary) {
        Flush(m_picture->at);
    } else if (m_layout == Layout::AsFed) {
        Flush(m_held.size());
    }
    // A write that failed earlier leaves the file short even when the last flush succeeds.
    const bool written = !m_writeFailed && std::ferror(m_file) == 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    const bool content = m_holdsContent;
    Reset();
    if (!content) {
        // Nothing a player could show: no file is left under the name (a device named as the
        // target is left alone).
        struct stat info {};
        if (::stat(m_path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            std::remove(m_path.c_str());
        }
        return End::NothingRecorded;
    }
    return written && closed ? End::Saved : End::WriteFailed;
}

void StreamRecorder::Reset() {
    m_synced = m_awaitingLayout = m_holdsContent = m_writeFailed = false;
    m_tail.clear();
    m_layout = Layout::AsFed;
    m_codec = Codec::Unknown;
    m_held.clear();
    m_parsed = 0;
    m_started = m_seenSlice = false;
    m_prefix.reset();
    m_picture.reset();
}

bool StreamRecorder::Write(const uint8_t* data, size_t length) {
    if (m_file == nullptr || m_writeFailed) {
        return false;
    }
    if (m_synced) {
        if (m_layout == Layout::AsFed) {
            WriteOut(data, length);
            m_holdsContent = m_holdsContent || length > 0;
        } else {
            m_held.insert(m_held.end(), data, data + length);
            Follow();
        }
        return m_writeFailed;
    }
    std::vector<uint8_t> joined(m_tail);
    joined.insert(joined.end(), data, data + length);
    const long at = FindSyncPoint(joined);
    m_awaitingLayout = at == kWaitForMore;
    if (m_awaitingLayout) {
        return false;
    }
    if (at < 0) {
        // Keep the pack that may carry the parameter sets in the next block, or enough
        // bytes for a start code split across blocks.
        const long pack = LastPackStart(joined.data(), joined.size());
        size_t keep = std::min<size_t>(joined.size(), 4);
        if (pack >= 0 && joined.size() - static_cast<size_t>(pack) <= kMaxPending) {
            keep = joined.size() - static_cast<size_t>(pack);
        }
        m_tail.assign(joined.end() - static_cast<long>(keep), joined.end());
        return false;
    }
    m_synced = true;
    m_tail.clear();
    joined.erase(joined.begin(), joined.begin() + at);
    Begin(std::move(joined));
    return m_writeFailed;
}

long StreamRecorder::FindSyncPoint(const std::vector<uint8_t>& joined) {
    for (size_t from = 0; from < joined.size();) {
        const long found = FindRecordStart(joined.data() + from, joined.size() - from);
        if (found < 0) {
            return -1;
        }
        const size_t at = from + static_cast<size_t>(found);
        const uint8_t code = joined[at + 3];
        if (code == kPackCode || code == kTalkCode) {
            return static_cast<long>(at);
        }
        // Parameter sets without a pack header before them: an elementary stream, or the
        // middle of a program stream's packet whose pack header was fed before the start.
        if (HasProgramCode(joined)) {
            from = at + 4;  // the next pack that carries them
            continue;
        }
        if (joined.size() - at < kElementaryProof) {
            m_tail.assign(joined.begin() + static_cast<long>(at), joined.end());
            return kWaitForMore;
        }
        return static_cast<long>(at);
    }
    return -1;
}

void StreamRecorder::Begin(std::vector<uint8_t> bytes) {
    const uint8_t code = bytes[3];
    m_layout = code == kPackCode   ? Layout::Program
               : code == kTalkCode ? Layout::AsFed
                                   : Layout::Elementary;
    m_held = std::move(bytes);
    if (m_layout == Layout::AsFed) {
        WriteAsFed();
        return;
    }
    Follow();
}

void StreamRecorder::Follow() {
    if (m_layout == Layout::Program) {
        ParseProgram();
    } else {
        ScanElementary();
    }
    if (m_layout != Layout::AsFed && m_held.size() > kMaxHeld) {
        WriteAsFed();
    }
}

void StreamRecorder::WriteAsFed() {
    m_holdsContent = m_holdsContent || !m_held.empty();
    Flush(m_held.size());
    m_layout = Layout::AsFed;
    m_picture.reset();
    m_prefix.reset();
}

void StreamRecorder::WriteOut(const uint8_t* data, size_t length) {
    if (!m_writeFailed && std::fwrite(data, 1, length, m_file) != length) {
        m_writeFailed = true;
    }
}

void StreamRecorder::Flush(size_t upTo) {
    if (upTo == 0) {
        return;
    }
    WriteOut(m_held.data(), upTo);
    m_held.erase(m_held.begin(), m_held.begin() + static_cast<long>(upTo));
    m_parsed -= std::min(m_parsed, upTo);
    for (std::optional<Place>* place : {&m_picture, &m_prefix}) {
        if (*place) {
            (*place)->unit -= std::min((*place)->unit, upTo);
            (*place)->at -= std::min((*place)->at, upTo);
        }
    }
}

void StreamRecorder::ParseProgram() {
    while (m_parsed < m_held.size()) {
        const size_t unit = m_parsed;
        const long length = UnitLength(m_held.data() + unit, m_held.size() - unit);
        if (length < 0) {
            WriteAsFed();
            return;
        }
        if (length == 0 || unit + static_cast<size_t>(length) > m_held.size()) {
            break;
        }
        const uint8_t id = m_held[unit + 3];
        if (id >= kFirstVideoId && id <= kLastVideoId &&
            !ScanVideoPacket(unit, static_cast<size_t>(length))) {
            continue;
        }
        m_parsed = unit + static_cast<size_t>(length);
    }
    // Every picture before the packet where the latest one starts is whole.
    if (m_picture) {
        Flush(m_picture->unit);
    }
}

bool StreamRecorder::ScanVideoPacket(size_t unit, size_t length) {
    const long offset = PayloadOffset(m_held.data() + unit, length);
    if (offset < 0) {
        return true;
    }
    const size_t payload = unit + static_cast<size_t>(offset);
    const size_t end = unit + length;
    for (size_t i = payload; i + 4 <= end; ++i) {
        if (!StartCode(m_held.data(), i)) {
            continue;
        }
        const size_t at = i > payload && m_held[i - 1] == 0 ? i - 1 : i;
        if (!m_started) {
            const bool sps =
                IsH264Sps(&m_held[i + 3]) || (i + 5 <= end && IsH265Vps(&m_held[i + 3]));
            if (!sps) {
                continue;
            }
            if (at > payload) {
                // The packet opens with the end of an earlier picture: it now opens with
                // the parameter sets.
                m_held.erase(m_held.begin() + static_cast<long>(payload),
                             m_held.begin() + static_cast<long>(at));
                SetPacketLength(&m_held[unit], length - (at - payload));
                return false;
            }
            m_started = true;
            m_codec = IsH264Sps(&m_held[i + 3]) ? Codec::H264 : Codec::H265;
            m_picture = Place{unit, at};
        }
        OnNal(unit, i, end - i);
        i += 2;
    }
    if (!m_started) {
        // Video before the parameter sets belongs to pictures the file cannot show.
        m_held.erase(m_held.begin() + static_cast<long>(unit),
                     m_held.begin() + static_cast<long>(end));
        return false;
    }
    return true;
}

void StreamRecorder::ScanElementary() {
    size_t i = m_parsed;
    for (; i + 6 <= m_held.size(); ++i) {
        if (!StartCode(m_held.data(), i)) {
            continue;
        }
        if (!m_started) {
            m_started = true;  // the held bytes begin at the parameter sets
            m_codec = IsH264Sps(&m_held[i + 3]) ? Codec::H264 : Codec::H265;
            m_picture = Place{0, 0};
        }
        OnNal(i, i, m_held.size() - i);
        i += 2;
    }
    m_parsed = i;
    if (m_picture) {
        Flush(m_picture->at);
    }
}

void StreamRecorder::OnNal(size_t unit, size_t startCode, size_t avail) {
    const size_t at = startCode > 0 && m_held[startCode - 1] == 0 &&
                              (m_layout == Layout::Elementary || startCode > unit)
                          ? startCode - 1
                          : startCode;
    switch (RoleOf(m_codec == Codec::H265, &m_held[startCode + 3], avail - 3)) {
        case NalRole::ParameterSet:
        case NalRole::Prefix:
            if (m_seenSlice && !m_prefix) {
                m_prefix = Place{unit, at};
            }
            break;
        case NalRole::FirstSlice:
            if (m_seenSlice) {
                // The picture before this one is whole: it is written by the stop at latest.
                m_picture = m_prefix ? *m_prefix : Place{unit, at};
                m_holdsContent = true;
            }
            m_prefix.reset();
            m_seenSlice = true;
            break;
        case NalRole::Slice:
            m_prefix.reset();
            m_seenSlice = true;
            break;
        case NalRole::Other:
            break;
    }
}

}  // namespace sendral::players
