#pragma once
// The header values of the media servers' RTSP dialect, each a small value with a bounded
// Format and a Parse, shared by the media-control module (which formats) and the simulated
// media server (which parses).
//
// What the dialect does that plain RTSP does not:
// - No DESCRIBE: the client sends SETUP straight away on the URL it was given.
// - Every request URL carries "?token=N", N printed as an unsigned 32-bit number. A PLAY with a
//   Speed header prints its speed step as that token too (a step of -1 travels as 4294967295).
// - Interleaved transport is asked for as "RTP_OVER_RTSP;unicast"; the frames on the
//   connection carry the media bytes themselves, not RTP packets.
// - Clock ranges print local time followed by "Z" ("clock=20240102T030405Z-..."); the "Z"
//   does not mean UTC.
// - Byte ranges ("byte=N-") count kilobytes of the recording, not bytes.
//
// Format functions write at most size-1 characters plus a terminator (longer values are cut)
// and return the characters written. Parse functions return true when the text has the form.

#include <cstddef>
#include <cstdint>

// The request URL: "<base>?token=<token>".
struct RTSPTokenUrl {
    static constexpr size_t kMaxUrl = 255;  // characters of a formatted URL

    const char* base = "";  // Format only
    uint32_t token = 0;

    size_t Format(char* out, size_t size) const;
    // Splits text at its last "?token=": the part before goes to base (baseSize bytes), the
    // digits after it to token. False without "?token=" or with no digits after it.
    static bool Parse(const char* text, char* base, size_t baseSize, uint32_t* token);
};

// The Transport header of SETUP.
struct RTSPTransport {
    enum Kind {
        kInterleaved,  // "RTP_OVER_RTSP;unicast": media frames inside the RTSP connection
        kUdp,          // "RTP/AVP/UDP;unicast;client_port=P-P+1"
        kOther,
    };
    Kind kind = kInterleaved;
    int clientPort = 0;  // kUdp: the first client port

    // clientPort 0 asks for interleaved transport, any other value for UDP to that port pair.
    static RTSPTransport ForClientPort(int clientPort);
    size_t Format(char* out, size_t size) const;
    // Any text parses: what is neither form is kOther.
    static RTSPTransport Parse(const char* text);
};

// The Range header of PLAY: a clock range or a byte offset.
struct RTSPRange {
    enum Kind { kClock, kByte, kOther };
    Kind kind = kOther;
    int64_t startSeconds = 0;  // kClock: calendar seconds, read and printed as local time
    int64_t endSeconds = 0;
    uint64_t position = 0;  // kByte: in kilobytes of the recording

    static RTSPRange Clock(int64_t startSeconds, int64_t endSeconds);
    static RTSPRange Byte(uint64_t position);
    size_t Format(char* out, size_t size) const;
    // Any text parses: what is neither form (or a malformed time) is kOther.
    static RTSPRange Parse(const char* text);
};

// One local time in the dialect's form "%04d%02d%02dT%02d%02d%02dZ" (15 characters and "Z");
// an empty text for a time whose local year has no four digits.
size_t FormatRTSPClock(int64_t seconds, char* out, size_t size);
bool ParseRTSPClock(const char* text, size_t length, int64_t* seconds);

// The Speed header of PLAY: the playback speed step (0 normal, +n faster, -n slower).
struct RTSPSpeed {
    int32_t step = 0;
    size_t Format(char* out, size_t size) const;
    static bool Parse(const char* text, int32_t* step);
};

// The Session header: the session id, without parameters such as ";timeout=".
struct RTSPSession {
    // Copies the id (the text up to the first ';', trimmed) into id (idSize bytes). False for
    // an empty id.
    static bool Parse(const char* text, char* id, size_t idSize);
};
