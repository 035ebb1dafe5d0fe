// An HTTP-style message: its fields, body, parsing of received bytes and serialising one packet.

#include "sdk/protocol/http/HTTPCommon.h"

#include <string.h>

#include <cstring>

HTTPCommon::HTTPCommon() {
    Init();
}

void HTTPCommon::Init() {
    HTTPHeaderFields& fields = *this;
    std::memset(&fields, 0, sizeof(fields));
    methodCode = kMethodNone;
    contentTypeCode = kContentTypeNone;
    contentLength = 0;
    maxForwards = -1;
    bandwidth = -1;
    blocksize = -1;
    token = 0;
    // The body and packet buffers are not cleared: only their written parts are ever read
    // (see NoteBodyWritten; the packet is cleared when it is built).
    m_body[0] = '\0';
    m_bodyUsed = 1;
    m_packet[0] = '\0';
    m_bodyLength = 0;
    m_packetLength = 0;
    m_protocol = kProtocolHttp;
}

int HTTPCommon::SetBody(const char* data, int length) {
    if (data == nullptr) {
        return -2;
    }
    if (length < 0 || length > kMaxBodyLength) {
        return -1;
    }
    std::memcpy(m_body, data, static_cast<size_t>(length));
    NoteBodyWritten(length);
    m_bodyLength = length;
    return 0;
}

void HTTPCommon::ClearBody() {
    m_body[0] = '\0';
    m_bodyLength = 0;
}

void HTTPCommon::NoteBodyWritten(int length) {
    // A write beyond the used part ends where the buffer would have held zeros: terminate it
    // there. A shorter write leaves the terminator of the longer one in place.
    if (length >= m_bodyUsed) {
        if (length < kMaxBodyLength) {
            m_body[length] = '\0';
            m_bodyUsed = length + 1;
        } else {
            m_bodyUsed = kMaxBodyLength;
        }
    }
}

const char* HTTPCommon::GetBody(int* length) const {
    if (length != nullptr) {
        *length = m_bodyLength;
    }
    return m_body;
}

int HTTPCommon::Parse(const char* data, int length) {
    if (data == nullptr || length <= 0) {
        return -100;
    }
    // The head ends at the first CR LF CR LF after its first byte; it is searched once.
    const char* end = FindBlankLine(data, static_cast<size_t>(length));
    if (end == nullptr || end == data) {
        return -100;
    }
    const int headLength = static_cast<int>(end - data) + 4;
    char head[kHeadWorkSize];
    const int copied = headLength < kHeadWorkSize - 1 ? headLength : kHeadWorkSize - 1;
    std::memcpy(head, data, static_cast<size_t>(copied));
    head[copied] = '\0';
    if (ParseHead(head) != 0) {
        return -1;
    }
    m_bodyLength = 0;
    if (contentLength < 1) {
        return headLength;
    }
    int bodyLength = contentLength < length - headLength ? contentLength : length - headLength;
    if (bodyLength > kMaxBodyLength) {
        bodyLength = kMaxBodyLength;
    }
    std::memcpy(m_body, data + headLength, static_cast<size_t>(bodyLength));
    NoteBodyWritten(bodyLength);
    m_bodyLength = bodyLength;
    return headLength + bodyLength;
}

char* HTTPCommon::Serialize() {
    std::memset(m_packet, 0, sizeof(m_packet));
    m_packetLength = 0;
    if (contentLength == 0) {
        contentLength = static_cast<int>(strnlen(m_body, sizeof(m_body)));
    }
    if (contentLength < 0) {
        return nullptr;
    }
    BuildHead();
    BuildHeaders();
    AppendToPacket("\r\n");
    const int headLength = static_cast<int>(std::strlen(m_packet));
    // A head that filled the buffer was cut short: the blank line is missing.
    if (headLength < 4 || std::memcmp(m_packet + headLength - 4, "\r\n\r\n", 4) != 0) {
        std::memset(m_packet, 0, sizeof(m_packet));
        return nullptr;
    }
    if (contentLength < kMaxBodyLength) {
        if (headLength + contentLength > kPacketSize) {
            std::memset(m_packet, 0, sizeof(m_packet));
            return nullptr;
        }
        // Past the written part of the body a cleared buffer held zeros, and so does the
        // cleared packet: only written bytes are copied.
        const int written = contentLength < m_bodyUsed ? contentLength : m_bodyUsed;
        std::memcpy(m_packet + headLength, m_body, static_cast<size_t>(written));
    } else if (contentLength > kMaxContentLength) {
        std::memset(m_packet, 0, sizeof(m_packet));
        return nullptr;
    }
    m_packetLength = headLength + contentLength;
    return m_packet;
}

void CopyFirstLine(const char* data, int length, char* destination, int size) {
    if (destination == nullptr || size <= 0) {
        return;
    }
    int n = 0;
    while (data != nullptr && n < length && n < size - 1 && data[n] != '\r' && data[n] != '\n' &&
           data[n] != '\0') {
        destination[n] = data[n];
        ++n;
    }
    destination[n] = '\0';
    TrimString(destination);
}

void HTTPCommon::WipeBuffers() {
    explicit_bzero(m_body, sizeof m_body);
    explicit_bzero(m_packet, sizeof m_packet);
}
