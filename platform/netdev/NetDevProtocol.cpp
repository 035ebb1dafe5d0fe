// Frame headers, message names, and the writer and reader of frame bodies.

#include "platform/netdev/NetDevProtocol.h"

namespace sendral::netdev {

namespace {

// Turns messages into frames and back. A frame is a header of body length, type, flags and tag,
// followed by the body; numbers go high byte first, whatever the byte order of the machine. The
// writer appends fields to a body and Frame puts the header in front. The reader takes the fields
// in the same order, and its first failure sticks: later reads do nothing, so one check after the
// last field covers them all.
void PutU32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

uint32_t GetU32(const unsigned char* p) {
    // Each byte is widened before the shift, as a byte of 0x80 or more shifted by 24 would not fit
    // a signed int.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

struct NameRow {
    uint16_t type;
    const char* name;
};

constexpr NameRow kNames[] = {
    {kLogin, "Login"},           {kLogout, "Logout"},           {kFindFile, "FindFile"},
    {kOpenFile, "OpenFile"},     {kOpenTime, "OpenTime"},       {kControl, "Control"},
    {kStopStream, "StopStream"}, {kStartLive, "StartLive"},     {kPauseLive, "PauseLive"},
    {kStartVoice, "StartVoice"}, {kVoiceData, "VoiceData"},     {kPtz, "Ptz"},
    {kSerialOpen, "SerialOpen"}, {kSerialClose, "SerialClose"}, {kSerialWrite, "SerialWrite"},
    {kStreamData, "StreamData"}, {kStreamPos, "StreamPos"},     {kStreamEnd, "StreamEnd"},
    {kSerialData, "SerialData"},
};

}  // namespace

const char* MsgName(uint16_t type) {
    // The table lists types without kAnswerBit, so an answer's type must have that bit cleared to
    // be found.
    for (const NameRow& row : kNames) {
        if (row.type == type)
            return row.name;
    }
    return "Unknown";
}

void EncodeHeader(const FrameHeader& header, unsigned char out[kHeaderSize]) {
    PutU32(out, header.bodyLength);
    out[4] = static_cast<unsigned char>(header.type >> 8);
    out[5] = static_cast<unsigned char>(header.type);
    out[6] = static_cast<unsigned char>(header.flags >> 8);
    out[7] = static_cast<unsigned char>(header.flags);
    PutU32(out + 8, header.tag);
}

FrameHeader DecodeHeader(const unsigned char in[kHeaderSize]) {
    FrameHeader h;
    h.bodyLength = GetU32(in);
    h.type = static_cast<uint16_t>((in[4] << 8) | in[5]);
    h.flags = static_cast<uint16_t>((in[6] << 8) | in[7]);
    h.tag = GetU32(in + 8);
    return h;
}

void CWireWriter::Put(int32_t v) {
    unsigned char b[4];
    // Negative values travel as two's complement: -1 becomes FF FF FF FF, and Get casts it back.
    PutU32(b, static_cast<uint32_t>(v));
    m_body.append(reinterpret_cast<const char*>(b), 4);
}

void CWireWriter::Put(const WireTime& t) {
    // Six numbers, 24 bytes; the order must match Get(WireTime&).
    for (int32_t v : {t.year, t.month, t.day, t.hour, t.minute, t.second}) Put(v);
}

void CWireWriter::PutText(const std::string& s, size_t max) {
    // Writers cut what is too long: a text field never exceeds its maximum on the wire.
    const size_t n = s.size() < max ? s.size() : max;
    // The length takes two bytes, 300 being 01 2C, so max must not exceed 65535.
    const unsigned char b[2] = {static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
    m_body.append(reinterpret_cast<const char*>(b), 2);
    m_body.append(s.data(), n);
}

std::string CWireWriter::Frame(uint16_t type, uint32_t tag) const {
    FrameHeader h;
    // Counts the body alone, without the header.
    h.bodyLength = static_cast<uint32_t>(m_body.size());
    h.type = type;
    h.tag = tag;
    std::string frame(kHeaderSize, '\0');
    EncodeHeader(h, reinterpret_cast<unsigned char*>(frame.data()));
    frame += m_body;
    return frame;
}

void CWireReader::Get(int32_t& v) {
    // On failure the target keeps its old value and the position does not move.
    if (!m_ok || Left() < 4) {
        m_ok = false;
        return;
    }
    v = static_cast<int32_t>(GetU32(reinterpret_cast<const unsigned char*>(m_body.data()) + m_pos));
    m_pos += 4;
}

void CWireReader::Get(WireTime& t) {
    for (int32_t* v : {&t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second}) Get(*v);
}

void CWireReader::Get(Rest& r) {
    if (!m_ok)
        return;
    // Takes all that is left, which may be nothing, so it must be the last field read.
    r.bytes = m_body.substr(m_pos);
    m_pos = m_body.size();
}

void CWireReader::GetText(std::string& s, size_t max) {
    if (!m_ok || Left() < 2) {
        m_ok = false;
        return;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(m_body.data()) + m_pos;
    const size_t n = (size_t{p[0]} << 8) | p[1];
    // Too long a text is refused here, not cut as in PutText. Left() is at least 2 by now, so the
    // subtraction cannot wrap: with 5 bytes left, a length of 3 fits and 4 fails.
    if (n > max || Left() - 2 < n) {
        m_ok = false;
        return;
    }
    s.assign(m_body.data() + m_pos + 2, n);
    m_pos += 2 + n;
}

}  // namespace sendral::netdev
