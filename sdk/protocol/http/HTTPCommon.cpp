#include "sdk/protocol/http/HTTPCommon.h"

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
    std::memset(m_body, 0, sizeof(m_body));
    std::memset(m_packet, 0, sizeof(m_packet));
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
    m_bodyLength = length;
    return 0;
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
    char head[kHeadWorkSize];
    if (CopyHead(data, head, sizeof(head), length) != 0) {
        return -100;
    }
    if (ParseHead(head) != 0) {
        return -1;
    }
    const char* end = static_cast<const char*>(memmem(data, static_cast<size_t>(length),
                                                      "\r\n\r\n", 4));
    const int headLength = static_cast<int>(end - data) + 4;
    m_bodyLength = 0;
    if (contentLength < 1) {
        return headLength;
    }
    int bodyLength = contentLength < length - headLength ? contentLength : length - headLength;
    if (bodyLength > kMaxBodyLength) {
        bodyLength = kMaxBodyLength;
    }
    std::memcpy(m_body, data + headLength, static_cast<size_t>(bodyLength));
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
        std::memcpy(m_packet + headLength, m_body, static_cast<size_t>(contentLength));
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
