#pragma once
// Cuts the byte stream of a CMS or DMS connection into CYQ messages and hands each complete one
// to its owner. Bodies of 8192 bytes or more are collected in a separate buffer and delivered
// together with their message.

#include <cstddef>
#include <memory>

class CYQMessage;

// Receiver of the parser's messages. Every call runs on the thread that feeds the parser, inside
// CCmdStreamParser::OnData; results are ignored. A message passed in is valid for the call; a
// receiver that keeps it calls AddRef.
class ICmdListener {
public:
    // Status of OnCmdError.
    enum {
        kIncomplete = 1,  // no complete message at the head of the buffer (yet)
        kOverflow = 2,    // the buffer overflowed and its contents were dropped
        kSkipped = 3,     // bytes that are no message, or a message that could not be decoded
                          // or held (body above the ceiling), were skipped
    };

    virtual ~ICmdListener() = default;
    // A complete message whose body (under 8192 bytes) is inside it.
    virtual int OnCmd(int engineId, int socket, CYQMessage* msg) = 0;
    // A complete message whose body of Content-Length bytes (8192 or more) lies in body
    // (followed by a zero byte, owned by the parser, valid during the call). The message has
    // read its fields from it.
    virtual int OnLargeCmd(int engineId, int socket, CYQMessage* msg, const char* body) = 0;
    virtual int OnCmdError(int engineId, int socket, int status) { return 0; }
};

// One per connection, used only from the connection's thread (no lock).
class CCmdStreamParser {
public:
    static constexpr int kBufferSize = 0x20000;
    static constexpr int kInitialLargeCapacity = 2097152;
    // A body above this is not waited for: the bytes after its head are searched for the next
    // message, as after a refused head.
    static constexpr int kDefaultMaxLargeBody = 64 * 1024 * 1024;

    explicit CCmdStreamParser(ICmdListener* owner, int engineId = 0, int socket = 0,
                              int maxLargeBody = kDefaultMaxLargeBody);
    ~CCmdStreamParser();
    CCmdStreamParser(const CCmdStreamParser&) = delete;
    CCmdStreamParser& operator=(const CCmdStreamParser&) = delete;

    // Feeds received bytes; returns 0.
    int OnData(const char* data, int len);
    // For a closed connection: drops buffered bytes and any message being collected, without a
    // callback. The buffers stay.
    void Reset();

    int GetPending() const { return m_pending; }
    int GetLargeCapacity() const { return m_capacity; }

private:
    // The buffering and cutting step of OnData (bytes outside a large body): len is at most
    // kBufferSize - 1, the most the buffer takes in one step.
    int Parse(int len, const char* data);
    // Copies body bytes of the large message; calls OnLargeCmd when it is complete. Returns the
    // bytes taken.
    int TakeLargeBody(const char* data, int len);
    void FinishLarge();
    // Starts collecting the body of a decoded message of Content-Length 8192 or more.
    void BeginLarge(CYQMessage* msg);
    // Bytes at the front that are no message start (the next start word is looked for anywhere
    // in them); *ready is false when more bytes are needed.
    size_t SkipToMessage(const char* p, size_t len, bool* ready);
    // The message at the head of the avail bytes at `at`: delivered, begun as a large body, or
    // skipped (undecodable, or a body too large to wait for); *used is the bytes taken. False
    // when the message has not all arrived (nothing is taken).
    bool TakeMessage(char* at, size_t avail, size_t* used);
    void Report(int status);
    // Reports skipped bytes once for each run of them (until the next message).
    void ReportSkipped();

    int m_engineId;
    int m_socket;
    ICmdListener* m_owner;
    std::unique_ptr<char[]> m_buffer;
    int m_pending = 0;
    std::unique_ptr<char[]> m_large;
    int m_capacity;  // size of the large buffer, and the size it will be allocated with
    int m_collected = 0;
    CYQMessage* m_largeMsg = nullptr;  // holds one reference
    int m_maxLargeBody;
    size_t m_discard = 0;     // bytes still to skip of a message that is not kept
    size_t m_need = 0;        // bytes the message at the head needs before it is tried again
    bool m_skipping = false;  // skipped bytes were reported and no message came since
};
