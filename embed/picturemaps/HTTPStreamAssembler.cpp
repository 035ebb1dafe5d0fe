// Reassembling HTTP responses from received bytes: heads from the buffer, bodies passed through.

#include "embed/picturemaps/HTTPStreamAssembler.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "sdk/protocol/base/TextHelpers.h"
#include "sdk/protocol/http/CreateHTTPPacket.h"
#include "sdk/protocol/http/HTTPResponse.h"

namespace {

// What CreateHTTPPacket leaves in its consumed count for a head the parser rejects.
constexpr int kRejectedHead = -1;
constexpr int kStatusOk = 200;

// Whether the head holds a header line of that name (case-insensitive).
bool HasHeader(const char* head, int length, const char* name) {
    // The length check comes first, so line[nameLength] lies inside the line. For
    // "Content-Length", 14 characters, a line needs at least 15. The colon must follow the name
    // directly, so a longer name that merely starts the same does not match.
    const size_t nameLength = std::strlen(name);
    const char* end = head + length;
    for (const char* line = head; line < end;) {
        const auto* next =
            static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        const char* lineEnd = next != nullptr ? next : end;
        if (static_cast<size_t>(lineEnd - line) > nameLength &&
            strncasecmp(line, name, nameLength) == 0 && line[nameLength] == ':') {
            return true;
        }
        // A last line without a newline ends the search here after it has been compared too.
        line = next != nullptr ? next + 1 : end;
    }
    return false;
}

}  // namespace

HTTPStreamAssembler::HTTPStreamAssembler(int listenerId, IHTTPStreamListener* listener)
    : m_listenerId(listenerId), m_listener(listener) {
    m_buffer[0] = '\0';
}

HTTPStreamAssembler::~HTTPStreamAssembler() {
    Reset();
}

void HTTPStreamAssembler::Reset() {
    // The assembler holds one reference on the pending response, so forgetting it means releasing
    // it.
    if (m_pending != nullptr) {
        m_pending->Release();
        m_pending = nullptr;
    }
    m_delivered = 0;
    m_buffered = 0;
    m_buffer[0] = '\0';
}

int HTTPStreamAssembler::OnData(const char* data, int length) {
    // A piece longer than the buffer's room is fed in parts that fit, so that bytes after a
    // head go to its response and the buffer never overflows.
    while (data != nullptr && length > 0) {
        int taken;
        if (m_pending != nullptr) {
            taken = TakeBody(data, length);
        } else {
            // One byte stays free for the terminating zero that Feed writes, so an empty buffer
            // takes 65535 bytes. With 65000 bytes waiting, a piece of 1000 is fed as 535, and the
            // other 465 go through the next turn of the loop.
            int room = kBufferSize - 1 - m_buffered;
            if (room == 0) {
                m_buffered = 0;  // a full buffer without a whole head: start again
                room = kBufferSize - 1;
            }
            taken = std::min(length, room);
            if (Feed(data, taken) == kStreamBroken) {
                return kStreamBroken;
            }
        }
        data += taken;
        length -= taken;
    }
    return 0;
}

int HTTPStreamAssembler::TakeBody(const char* data, int length) {
    const int contentLength = m_pending->contentLength;
    const int requestId = RequestId(*m_pending);
    // Bytes past the body belong to the next response. With a Content-Length of 1000, 900 handed
    // on and 300 arriving, n is 100, and OnData goes on with the other 200 as the start of a head.
    const int n = std::min(length, contentLength - m_delivered);
    Deliver(requestId, data, n, contentLength);
    m_delivered += n;
    if (m_delivered >= contentLength) {
        // The status must be read before Release, which may free the message. The pending state is
        // cleared before the listener is told, so the callback finds the response already closed.
        const int status = Status(*m_pending);
        m_pending->Release();
        m_pending = nullptr;
        m_delivered = 0;
        EndResponse(requestId, status);
    }
    return n;
}

int HTTPStreamAssembler::Feed(const char* data, int length) {
    std::memcpy(m_buffer + m_buffered, data, static_cast<size_t>(length));
    m_buffered += length;
    m_buffer[m_buffered] = '\0';
    int at = 0;
    // One buffer may hold several responses, so parsing goes on until the bytes run out or no
    // whole head is left.
    while (at < m_buffered) {
        int consumed = 0;
        HTTPCommon* message = CreateHTTPPacket(m_buffer + at, m_buffered - at, &consumed,
                                               HTTPPacketMode::AllowPartialBody);
        if (message == nullptr) {
            if (consumed == kRejectedHead) {
                // Without a message there is no CSeq to read, so the response ends under request
                // id 0.
                return Broken(0);
            }
            break;  // no whole head yet (or no message at all): wait for more bytes
        }
        // This reference goes to Accept, or is released below when the response is refused.
        message->AddRef();
        // The consumed count covers the head and the body bytes that came with it: 500 consumed
        // with 380 of body leaves a head of 120.
        const int headLength = consumed - message->GetBodyLength();
        if (headLength > kMaxHeadLength || !HasUsableLength(*message, m_buffer + at, headLength)) {
            const int requestId = RequestId(*message);
            message->Release();
            return Broken(requestId);
        }
        // The position must pass the parsed message before Accept is given the bytes after it.
        at += consumed;
        at += Accept(message, m_buffer + at, m_buffered - at);
    }
    m_buffered -= at;
    // The unparsed tail moves to the front; the two ranges may overlap, hence memmove.
    std::memmove(m_buffer, m_buffer + at, static_cast<size_t>(m_buffered));
    m_buffer[m_buffered] = '\0';
    return 0;
}

int HTTPStreamAssembler::Accept(HTTPCommon* message, const char* rest, int restLength) {
    int bodyLength = 0;
    const char* body = message->GetBody(&bodyLength);
    const int contentLength = message->contentLength;
    const int requestId = RequestId(*message);
    if (bodyLength < contentLength) {
        // The reference passes to m_pending, and TakeBody or Reset releases it later.
        m_pending = message;
        m_delivered = bodyLength;
        Deliver(requestId, body, bodyLength, contentLength);
        return TakeBody(rest, restLength);
    }
    // The parser never takes more body bytes than the Content-Length.
    Deliver(requestId, body, bodyLength, contentLength);
    const int status = Status(*message);
    message->Release();
    EndResponse(requestId, status);
    return 0;
}

int HTTPStreamAssembler::Broken(int requestId) {
    // Resetting first means the listener is called with no response pending and an empty buffer.
    Reset();
    m_listener->OnStreamBroken(m_listenerId);
    EndResponse(requestId, kStreamMalformedStatus);
    return kStreamBroken;
}

void HTTPStreamAssembler::EndResponse(int requestId, int status) {
    m_listener->OnStreamComplete(m_listenerId, requestId, status);
}

void HTTPStreamAssembler::Deliver(int requestId, const char* data, int length, int contentLength) {
    // An empty body causes no data call, only the completion.
    if (length > 0) {
        m_listener->OnStreamData(m_listenerId, requestId, data, length, contentLength);
    }
}

bool HTTPStreamAssembler::HasUsableLength(const HTTPCommon& message, const char* head,
                                          int headLength) {
    const int status = Status(message);
    // Responses outside 200..299 skip the header check and are followed by the parsed
    // contentLength alone.
    if (status < kFirstOkStatus || status > kLastOkStatus) {
        return true;
    }
    return HasHeader(head, headLength, "Content-Length") &&
           !HasHeader(head, headLength, "Transfer-Encoding");
}

int HTTPStreamAssembler::RequestId(const HTTPCommon& message) {
    return ParseDecimal(message.cseq);
}

int HTTPStreamAssembler::Status(const HTTPCommon& message) {
    // The kind is checked before the cast, since statusCode is read from HTTPResponse.
    if (message.GetMessageKind() != kMessageResponse) {
        return kStatusOk;
    }
    return static_cast<const HTTPResponse&>(message).statusCode;
}
