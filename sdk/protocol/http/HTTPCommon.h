#pragma once
// One HTTP/1.1, RTSP/1.0 or SIP/2.0 message held in fixed-size fields, parsed from received
// bytes and serialised into one contiguous packet.

#include "sdk/protocol/base/SyncPrimitives.h"
#include "sdk/protocol/base/TextHelpers.h"

// Request method codes (HTTPCommon::methodCode).
enum HTTPMethodCode {
    kMethodNone = -1,
    kMethodGet = 0,
    kMethodPut = 1,
    kMethodPost = 2,
    kMethodOptions = 5,
    kMethodUnknown = 7,      // parsing failed
    kMethodUnprintable = 9,  // DELETE, CONNECT or TRACE: parsed, never printed
    kMethodInvite = 11,
    kMethodAck = 12,
    kMethodBye = 13,
    kMethodInfo = 14,
    kMethodRegister = 15,
    kMethodDescribe = 22,
    kMethodAnnounce = 23,
    kMethodSetup = 24,
    kMethodPlay = 25,
    kMethodPause = 26,
    kMethodTeardown = 27,
    kMethodGetParameter = 28,
    kMethodSetParameter = 29,
    kMethodRedirect = 30,
    kMethodRecord = 31,
    kMethodMessage = 33,
};

// Content type codes (HTTPCommon::contentTypeCode). 6 is printed but never recognised.
enum HTTPContentTypeCode {
    kContentTypeNone = -1,
    kContentTypeTextXml = 1,
    kContentTypeSdp = 2,
    kContentTypeHttp = 3,
    kContentTypeHtml = 4,
    kContentTypeOctetStream = 5,
    kContentTypeJson = 6,
};

enum HTTPMessageKind { kMessageRequest = 1, kMessageResponse = 2 };
enum HTTPProtocol { kProtocolHttp = 1, kProtocolSip = 2, kProtocolRtsp = 3 };

// The start-line data and known headers. Text fields are NUL-terminated and hold one character
// less than their width; a text header is present when non-empty.
struct HTTPHeaderFields {
    int methodCode;
    char from[64];
    char to[64];
    char cseq[64];
    char callId[64];
    int maxForwards;
    char contact[64];
    int contentTypeCode;
    int contentLength;
    char url[256];
    char via[128];
    char contentType[64];
    char accept[128];
    char userAgent[64];
    char host[64];
    char xClientAddress[64];
    char xTransactionId[64];
    char setCookie[64];
    char date[64];
    char server[64];
    char cookie[64];
    char acceptEncoding[64];
    char acceptLanguage[64];
    char allow[64];
    int bandwidth;
    int blocksize;
    char scale[64];
    char speed[64];
    char conference[64];
    char connection[64];
    char contentBase[64];
    char contentEncoding[64];
    char contentLanguage[64];
    char range[64];
    char rtpInfo[64];
    char session[64];
    char timestamp[64];
    char transport[128];
    char wwwAuthenticate[64];
    char authorization[256];
    char unsupported[64];
    char vary[64];
    char expires[64];
    char lastModified[64];
    char cacheControl[32];
    char xAcceptRetransmit[32];
    char xAcceptDynamicRate[4];
    char xDynamicRate[16];
    char publicMethods[64];  // the "Public" header
    int token;
};

// Base of HTTPRequest and HTTPResponse. Reference counted (virtually, so that a message class
// that also derives from another reference-counted base shares one count).
//
// Serialised packet: start line, header lines in table order, the subclass's own lines
// (AddExtHeaders), the blank line and, for a Content-Length below kMaxBodyLength, the body.
// A longer body is not placed in the packet: GetPacketLength() still counts it, and the sender
// sends the head and then the body from its own buffer.
class HTTPCommon : public virtual PQ_IAddRefAble, public HTTPHeaderFields {
public:
    static constexpr int kMaxBodyLength = 8192;
    static constexpr int kPacketSize = kPacketBufferSize;
    static constexpr int kHeadWorkSize = 2048;
    // A received Content-Length above this is malformed: no platform message comes near it,
    // and head + body lengths stay within int.
    static constexpr int kMaxContentLength = 1 << 30;

    HTTPCommon();
    ~HTTPCommon() override = default;

    // Resets every field to its initial value (the protocol back to HTTP).
    void Init();

    // -2 for null data, -1 when length is above kMaxBodyLength; else copies the bytes and
    // returns 0. Content-Length is not changed.
    int SetBody(const char* data, int length);
    // Empties the body: no bytes, and an empty text for a Content-Length taken from it.
    void ClearBody();
    // The body is written only through SetBody, ClearBody and Parse, which keep track of how
    // much of the buffer holds this message's bytes.
    const char* GetBodyBuffer() const { return m_body; }
    int GetBodyLength() const { return m_bodyLength; }
    const char* GetBody(int* length) const;

    const char* GetPacket() const { return m_packet; }
    int GetPacketLength() const { return m_packetLength; }
    // Overwrites the body and packet buffers with zeros (a message that carried a secret, before
    // its memory is given back).
    void WipeBuffers();

    int GetMessageKind() const { return m_messageKind; }
    int GetProtocol() const { return m_protocol; }
    void SetRTSP() { m_protocol = kProtocolRtsp; }

    // Parses one message from the front of data (need not be NUL-terminated). Returns the bytes
    // consumed (head and the body bytes present, at most kMaxBodyLength of them), -100 when the
    // head is not complete, or -1 when the start line or a header is rejected. A body that has
    // not fully arrived is taken in part: compare GetBodyLength() with contentLength.
    int Parse(const char* data, int length);
    // Builds the packet. Returns it, or null (packet length 0) when the message does not fit
    // the packet or its Content-Length is negative.
    char* Serialize();

    // The header table in both directions. ParseHeaders returns -1 for a malformed
    // Content-Length, else 0.
    int ParseHeaders(const char* head);
    int BuildHeaders();

    // Start line: 0 = accepted.
    virtual int ParseHead(const char* head) = 0;
    virtual int BuildHead() = 0;
    // Each trimmed header line whose name is not in the table (also lines without a colon).
    virtual int OnExtHeader(const char* line) { return 0; }
    // Appends the subclass's own header lines to the packet (with AppendString), after the
    // table's lines and before the blank line.
    virtual int AddExtHeaders() { return 0; }

protected:
    // Appends text to the packet being built.
    void AppendToPacket(const char* text) { AppendString(m_packet, text); }
    char* PacketBuffer() { return m_packet; }

    int m_messageKind = kMessageRequest;
    int m_protocol = kProtocolHttp;

private:
    // Records that the first length bytes of the body buffer were written.
    void NoteBodyWritten(int length);

    char m_body[kMaxBodyLength];
    char m_packet[kPacketSize];
    int m_bodyLength = 0;
    int m_packetLength = 0;
    // Bytes of the body buffer that hold what a cleared buffer would hold (written bytes and a
    // terminator after the longest write): reads as text end inside them.
    int m_bodyUsed = 1;
};

// Reads the first line of data (up to the first CR, LF or NUL, at most size-1 characters and
// never past length bytes) into destination and trims it.
void CopyFirstLine(const char* data, int length, char* destination, int size);
