#pragma once
// HTTPStreamAssembler: puts HTTP responses together from the bytes of one connection and hands
// their bodies on piece by piece, so that a body of any size passes through a fixed buffer.

#include "embed/picturemaps/IHTTPStreamListener.h"
#include "sdk/protocol/http/HTTPCommon.h"

// The reassembly state of one connection. A response's head is parsed from the buffer; the part
// of its body that arrived with it goes on at once, and the rest is handed on as it arrives,
// never buffered. Bytes that do not yet hold a whole head wait in the buffer; when the buffer is
// full without one, its bytes are dropped and assembly starts again with the next bytes.
//
// Threads: used by one thread at a time (the HTTP file client's worker thread); the listener is
// called from inside OnData. A response that could not be read (a Content-Length the parser
// rejects, a head longer than the parser reads) cannot be followed past: the assembler forgets
// everything, tells the listener (OnStreamBroken, where the owner drops the connection), ends
// the response with kStreamMalformedStatus and returns kStreamBroken from OnData. A 2xx response
// whose head gives no Content-Length, or gives a Transfer-Encoding (chunked), is such a
// response: its body's end cannot be found, and taking it as empty would report a picture
// written and read its body as the next head.
class HTTPStreamAssembler {
public:
    static constexpr int kBufferSize = 65536;
    // The longest head the parser reads whole.
    static constexpr int kMaxHeadLength = HTTPCommon::kHeadWorkSize - 1;
    static constexpr int kStreamBroken = -1;

    // listener: not owned; must outlive the assembler.
    HTTPStreamAssembler(int listenerId, IHTTPStreamListener* listener);
    ~HTTPStreamAssembler();
    HTTPStreamAssembler(const HTTPStreamAssembler&) = delete;
    HTTPStreamAssembler& operator=(const HTTPStreamAssembler&) = delete;

    // Received bytes of any length (valid during the call only). 0, or kStreamBroken.
    int OnData(const char* data, int length);
    // Forgets the buffered bytes and the response in progress (for a new connection).
    void Reset();

    // Bytes waiting in the buffer for a whole head.
    int Buffered() const { return m_buffered; }

private:
    // Hands on up to the rest of the pending response's body from data and ends the response
    // when its body is complete. Returns the bytes taken.
    int TakeBody(const char* data, int length);
    // Appends bytes that fit the buffer and parses what it holds. 0, or kStreamBroken.
    int Feed(const char* data, int length);
    // Handles one parsed message (one reference held, passed on); returns the buffered bytes
    // taken as its body.
    int Accept(HTTPCommon* message, const char* rest, int restLength);
    // Ends a response that could not be read.
    int Broken(int requestId);
    void EndResponse(int requestId, int status);
    void Deliver(int requestId, const char* data, int length, int contentLength);
    // False for a 2xx response whose head (its raw bytes) gives no Content-Length or gives a
    // Transfer-Encoding.
    static bool HasUsableLength(const HTTPCommon& message, const char* head, int headLength);
    static int RequestId(const HTTPCommon& message);
    static int Status(const HTTPCommon& message);

    const int m_listenerId;
    IHTTPStreamListener* const m_listener;
    char m_buffer[kBufferSize];
    int m_buffered = 0;
    // Body bytes of the pending response handed on so far.
    int m_delivered = 0;
    // The response whose body is still arriving (one reference), or null.
    HTTPCommon* m_pending = nullptr;
};
