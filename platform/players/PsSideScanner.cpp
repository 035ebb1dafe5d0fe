// Scans program-stream packs for the stream map's audio types and our info packets.

#include "platform/players/PsSideScanner.h"

#include <cstring>

namespace sendral::players {
namespace {
// Picks stream maps and tagged info packets out of a byte stream that arrives in pieces of any
// size. Feed is a state machine: it searches for a start code, reads a two-byte length, collects
// the payload and calls Dispatch. Its state lives in members, so a packet may span several calls.
// Dispatch records stream types or passes the info on, then returns to searching.
constexpr int kStreamMap = 0xBC;
constexpr int kPrivateStream2 = 0xBF;
constexpr char kInfoTag[4] = {'I', 'N', 'F', 'O'};
}  // namespace

void PsSideScanner::Feed(const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t b = data[i];
        if (m_code == 0) {
            m_window = (m_window << 8) | b;
            // The bytes 00 00 01 BC make the window 0x000001BC, which matches.
            if ((m_window >> 8) == 0x000001 && (b == kStreamMap || b == kPrivateStream2)) {
                m_code = b;
                m_lengthBytes = 0;
                m_length = 0;
                m_payload.clear();
            }
        } else if (m_lengthBytes < 2) {
            m_length = (m_length << 8) | b;
            // An empty packet must end here, because the payload branch relies on at least one
            // missing byte.
            if (++m_lengthBytes == 2 && m_length == 0) {
                Dispatch();
            }
        } else {
            size_t take = std::min(m_length - m_payload.size(), length - i);
            m_payload.insert(m_payload.end(), data + i, data + i + take);
            // The loop's own increment accounts for the last byte taken.
            i += take - 1;
            if (m_payload.size() == m_length) {
                Dispatch();
            }
        }
    }
}

void PsSideScanner::Dispatch() {
    if (m_code == kStreamMap) {
        ParseStreamMap();
    } else if (m_payload.size() >= sizeof kInfoTag &&
               std::memcmp(m_payload.data(), kInfoTag, sizeof kInfoTag) == 0 && m_onInfo) {
        m_onInfo(m_payload.data() + sizeof kInfoTag, m_payload.size() - sizeof kInfoTag);
    }
    m_code = 0;
    // Clears old bytes so that they cannot form part of the next start code.
    m_window = 0xFFFFFFFF;
}

// Stream map: 2 flag bytes, info length + info, map length, then entries of
// (stream type, stream id, info length + info); a CRC follows.
void PsSideScanner::ParseStreamMap() {
    const uint8_t* p = m_payload.data();
    size_t n = m_payload.size();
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
    // An entry 90 C0 00 00 sets type 0x90 for id 0xC0; ids not listed keep their earlier type.
    while (pos + 4 <= end) {
        int type = p[pos];
        int id = p[pos + 1];
        size_t esInfo = (p[pos + 2] << 8) | p[pos + 3];
        m_streamTypes[id] = type;
        pos += 4 + esInfo;
    }
}

}  // namespace sendral::players
