// The wire protocol between the recorder network library (NetDev.h) and a recorder.
//
// One TCP connection per login. Both sides send frames:
//
//   offset size
//   0      4    body length N, unsigned, network byte order, at most kMaxBody
//   4      2    message type (MsgType), network byte order
//   6      2    flags, 0 (a receiver ignores them)
//   8      4    tag, network byte order: the request number in a request and its answer, the
//               stream handle in stream messages, 0 otherwise
//   12     N    body
//
// Body fields follow one another without padding:
//   i32   signed 32-bit, network byte order
//   text  u16 length L (network byte order) and L bytes, no terminator; each text has a maximum
//         length and a longer one makes the whole message invalid
//   time  six i32: year, month, day, hour, minute, second (the recorder's local wall-clock time)
//   rest  every byte up to the end of the body (stream data, audio, serial bytes)
//   list  i32 count, then count items
// A body that ends early, or has bytes left over where no rest is expected, is invalid; a
// receiver drops an invalid message (and the client treats an invalid answer as a refusal).
//
// Requests (client to recorder). The recorder answers each with type | kAnswerBit, the request's
// tag, and a body that begins with i32 result (0 success, otherwise a failure code):
//   Login       i32 version (kVersion), text user (63), text password (63)
//               answer: i32 result (0 or a NetDevLoginError), i32 channel count,
//               text serial number (63), text model (63)
//   FindFile    i32 channel, i32 file type, time begin, time end, text name filter (31)
//               answer: i32 result, list of { i32 channel, i32 size KB, text name (107),
//               time begin, time end }
//   OpenFile    i32 stream, i32 mode (0 play paced, 1 download at full speed), i32 channel,
//               text name (107)
//   OpenTime    i32 stream, i32 channel, i32 file type, time begin, time end
//   Control     i32 stream, i32 code (ControlCode), i32 value, time (used by kSeekTime only)
//   StartLive   i32 stream, i32 channel, i32 stream kind
//   PauseLive   i32 stream, i32 pause flag
//   StartVoice  i32 stream
//   Ptz         i32 channel, i32 command, i32 param1, i32 param2, i32 param3, i32 stop, i32 speed
//   SerialOpen  i32 kind, i32 baud rate, i32 data bits, i32 parity, i32 stop bits
//   SerialClose i32 kind
//   SerialWrite i32 kind, rest data
// The stream handle of an opening request is chosen by the client; the recorder tags that
// stream's messages with it. The recorder answers an opening request before it sends any message
// of the stream.
//
// Messages without answer:
//   Logout      (client) empty body; the client closes the connection after it
//   StopStream  (client) i32 stream: stop a play, download, live stream or voice channel
//   VoiceData   (both ways, tag = voice stream) rest audio
//   StreamData  (recorder, tag = stream) i32 data type (NetDevDataType), rest bytes
//   StreamPos   (recorder, tag = stream) i32 total KB, i32 done KB
//   StreamEnd   (recorder, tag = stream) i32 status (0 complete, otherwise failed); the last
//               message of a play or download
//   SerialData  (recorder, tag 0) i32 kind, rest bytes
//
// The recorder reports a forced disconnect by closing the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sendral::netdev {

constexpr size_t kHeaderSize = 12;
constexpr uint32_t kMaxBody = 4u << 20;
constexpr int32_t kVersion = 1;
constexpr uint16_t kAnswerBit = 0x8000;

enum MsgType : uint16_t {
    kLogin = 0x0001,
    kLogout = 0x0002,
    kFindFile = 0x0003,
    kOpenFile = 0x0004,
    kOpenTime = 0x0005,
    kControl = 0x0006,
    kStopStream = 0x0007,
    kStartLive = 0x0008,
    kPauseLive = 0x0009,
    kStartVoice = 0x000A,
    kVoiceData = 0x000B,
    kPtz = 0x000C,
    kSerialOpen = 0x000D,
    kSerialClose = 0x000E,
    kSerialWrite = 0x000F,
    kStreamData = 0x0101,
    kStreamPos = 0x0102,
    kStreamEnd = 0x0103,
    kSerialData = 0x0104,
};

// Control codes on the wire. kPause..kSlower carry the value of NetDev_PlayControl; a seek of a
// play by time travels as kSeekTime with the time field.
enum ControlCode : int32_t {
    kPause = 0,
    kContinue = 1,
    kSeekKB = 2,
    kFaster = 3,
    kSlower = 4,
    kSeekTime = 5,
};

enum OpenMode : int32_t { kModePlay = 0, kModeDownload = 1 };

// Name of a message type for logs ("Login", "StreamData", ...); "Unknown" otherwise.
const char* MsgName(uint16_t type);

struct FrameHeader {
    uint32_t bodyLength = 0;
    uint16_t type = 0;
    uint16_t flags = 0;
    uint32_t tag = 0;
};

void EncodeHeader(const FrameHeader& header, unsigned char out[kHeaderSize]);
FrameHeader DecodeHeader(const unsigned char in[kHeaderSize]);

struct WireTime {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const WireTime& o) const {
        return year == o.year && month == o.month && day == o.day && hour == o.hour &&
               minute == o.minute && second == o.second;
    }
};

// A text field with its maximum length.
template <size_t Max>
struct Text {
    std::string value;
    static constexpr size_t kMax = Max;
};

// Every byte to the end of the body.
struct Rest {
    std::string_view bytes;
};

// Builds a body field by field.
class CWireWriter {
public:
    void Put(int32_t v);
    void Put(const WireTime& t);
    template <size_t Max>
    void Put(const Text<Max>& t) {
        PutText(t.value, Max);
    }
    void Put(const Rest& r) { m_body.append(r.bytes.data(), r.bytes.size()); }
    template <class T>
    void Put(const std::vector<T>& list) {
        Put(static_cast<int32_t>(list.size()));
        for (const T& item : list) const_cast<T&>(item).Fields(*this);
    }
    // Field visitor used by the message structs.
    template <class T>
    void operator()(T& field) {
        Put(field);
    }

    // The whole frame: header and body.
    std::string Frame(uint16_t type, uint32_t tag) const;
    const std::string& Body() const { return m_body; }

private:
    void PutText(const std::string& s, size_t max);
    std::string m_body;
};

// Reads a body field by field; any fault clears Ok() and stops further reads.
class CWireReader {
public:
    explicit CWireReader(std::string_view body) : m_body(body) {}
    void Get(int32_t& v);
    void Get(WireTime& t);
    template <size_t Max>
    void Get(Text<Max>& t) {
        GetText(t.value, Max);
    }
    void Get(Rest& r);
    template <class T>
    void Get(std::vector<T>& list) {
        int32_t count = 0;
        Get(count);
        // Each item takes at least 4 bytes: a count beyond that is a lie. Items are added as
        // they are read, so memory follows the bytes actually received.
        if (!m_ok || count < 0 || static_cast<size_t>(count) > Left() / 4) {
            m_ok = false;
            return;
        }
        list.clear();
        for (int32_t i = 0; i < count && m_ok; ++i) {
            T item;
            item.Fields(*this);
            if (m_ok)
                list.push_back(std::move(item));
        }
    }
    template <class T>
    void operator()(T& field) {
        Get(field);
    }

    bool Ok() const { return m_ok; }
    // True when every byte was read and nothing failed.
    bool Done() const { return m_ok && m_pos == m_body.size(); }

private:
    size_t Left() const { return m_body.size() - m_pos; }
    void GetText(std::string& s, size_t max);
    std::string_view m_body;
    size_t m_pos = 0;
    bool m_ok = true;
};

// ---- messages: each lists its fields once, in wire order --------------------------------------

struct LoginRequest {
    int32_t version = kVersion;
    Text<63> user, password;
    template <class F>
    void Fields(F& f) {
        f(version), f(user), f(password);
    }
};
struct LoginAnswer {
    int32_t result = 0, channels = 0;
    Text<63> serial, model;
    template <class F>
    void Fields(F& f) {
        f(result), f(channels), f(serial), f(model);
    }
};
struct FindRequest {
    int32_t channel = 0, fileType = 0;
    WireTime begin, end;
    Text<31> nameFilter;
    template <class F>
    void Fields(F& f) {
        f(channel), f(fileType), f(begin), f(end), f(nameFilter);
    }
};
struct WireFile {
    int32_t channel = 0, sizeKB = 0;
    Text<107> name;
    WireTime begin, end;
    template <class F>
    void Fields(F& f) {
        f(channel), f(sizeKB), f(name), f(begin), f(end);
    }
};
struct FindAnswer {
    int32_t result = 0;
    std::vector<WireFile> files;
    template <class F>
    void Fields(F& f) {
        f(result), f(files);
    }
};
struct OpenFileRequest {
    int32_t stream = 0, mode = kModePlay, channel = 0;
    Text<107> name;
    template <class F>
    void Fields(F& f) {
        f(stream), f(mode), f(channel), f(name);
    }
};
struct OpenTimeRequest {
    int32_t stream = 0, channel = 0, fileType = 0;
    WireTime begin, end;
    template <class F>
    void Fields(F& f) {
        f(stream), f(channel), f(fileType), f(begin), f(end);
    }
};
struct ControlRequest {
    int32_t stream = 0, code = 0, value = 0;
    WireTime time;
    template <class F>
    void Fields(F& f) {
        f(stream), f(code), f(value), f(time);
    }
};
struct StreamRequest {  // StopStream, StartVoice
    int32_t stream = 0;
    template <class F>
    void Fields(F& f) {
        f(stream);
    }
};
struct LiveRequest {
    int32_t stream = 0, channel = 0, streamKind = 0;
    template <class F>
    void Fields(F& f) {
        f(stream), f(channel), f(streamKind);
    }
};
struct PauseLiveRequest {
    int32_t stream = 0, pause = 0;
    template <class F>
    void Fields(F& f) {
        f(stream), f(pause);
    }
};
struct PtzRequest {
    int32_t channel = 0, command = 0, param1 = 0, param2 = 0, param3 = 0, stop = 0, speed = 0;
    template <class F>
    void Fields(F& f) {
        f(channel), f(command), f(param1), f(param2), f(param3), f(stop), f(speed);
    }
};
struct SerialOpenRequest {
    int32_t kind = 0, baudRate = 0, dataBits = 0, parity = 0, stopBits = 0;
    template <class F>
    void Fields(F& f) {
        f(kind), f(baudRate), f(dataBits), f(parity), f(stopBits);
    }
};
struct SerialKindRequest {  // SerialClose
    int32_t kind = 0;
    template <class F>
    void Fields(F& f) {
        f(kind);
    }
};
struct SerialBytes {  // SerialWrite, SerialData
    int32_t kind = 0;
    Rest data;
    template <class F>
    void Fields(F& f) {
        f(kind), f(data);
    }
};
struct ResultAnswer {
    int32_t result = 0;
    template <class F>
    void Fields(F& f) {
        f(result);
    }
};
struct StreamDataMsg {
    int32_t type = 0;
    Rest data;
    template <class F>
    void Fields(F& f) {
        f(type), f(data);
    }
};
struct StreamPosMsg {
    int32_t totalKB = 0, doneKB = 0;
    template <class F>
    void Fields(F& f) {
        f(totalKB), f(doneKB);
    }
};
struct StreamEndMsg {
    int32_t status = 0;
    template <class F>
    void Fields(F& f) {
        f(status);
    }
};
struct VoiceDataMsg {
    Rest data;
    template <class F>
    void Fields(F& f) {
        f(data);
    }
};

// Encodes a message as one frame.
template <class M>
std::string EncodeFrame(uint16_t type, uint32_t tag, const M& message) {
    CWireWriter w;
    const_cast<M&>(message).Fields(w);
    return w.Frame(type, tag);
}

// Decodes a body; false when it is invalid. Rest fields point into `body`.
template <class M>
bool DecodeBody(std::string_view body, M& message) {
    CWireReader r(body);
    message.Fields(r);
    return r.Done();
}

}  // namespace sendral::netdev
