#pragma once
// The callback interface of the HTTP stream assembler: body pieces, response ends and a
// stream that cannot be read on.

// Receives the responses that an HTTPStreamAssembler puts together from received bytes.
//
// Threads: called on the thread that feeds the assembler, from inside HTTPStreamAssembler::OnData.
// A data pointer is valid during the call only. The results are not looked at.
class IHTTPStreamListener {
public:
    virtual ~IHTTPStreamListener() = default;

    // A piece of the body of the response to requestId (its CSeq read as a number, 0 without
    // one); the pieces of one response never add up to more than contentLength.
    virtual int OnStreamData(int listenerId, int requestId, const char* data, int length,
                             int contentLength) = 0;
    // The response to requestId has ended with this status (200 for a request that came instead
    // of a response; kStreamMalformedStatus for a response that could not be read).
    virtual int OnStreamComplete(int listenerId, int requestId, int status) = 0;
    // A response could not be read, so the byte stream cannot be followed past it: the owner
    // drops the connection here. Called before that response's end is reported.
    virtual int OnStreamBroken(int listenerId) = 0;
};

// The statuses of a response that succeeded.
inline constexpr int kFirstOkStatus = 200;
inline constexpr int kLastOkStatus = 299;

// The status a response that could not be read ends with.
inline constexpr int kStreamMalformedStatus = 400;
