#pragma once
// What the HTTP client's listeners heard, in order, for the picture-map client's tests (one
// record per body piece and per response end, kept under a lock so that tests read it while
// the worker thread adds to it), and the responses they are fed.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "embed/picturemaps/IHTTPFileListener.h"
#include "embed/picturemaps/IHTTPStreamListener.h"
#include "tests/support/WaitUntil.h"

namespace sendral::test {

// One call of a listener. For a body piece: the bytes and the content length; for an end: the
// status (assembler) or the failure reason (file listener, 0 for onFinished).
struct StreamEvent {
    enum Kind { kData, kEnd, kBroken } kind;
    int listenerId;
    int requestId;
    std::string bytes;
    int contentLength;
    int status;

    bool operator==(const StreamEvent& other) const {
        return kind == other.kind && listenerId == other.listenerId &&
               requestId == other.requestId && bytes == other.bytes &&
               contentLength == other.contentLength && status == other.status;
    }
};

inline StreamEvent DataEvent(int listenerId, int requestId, std::string bytes, int contentLength) {
    return {StreamEvent::kData, listenerId, requestId, std::move(bytes), contentLength, 0};
}
inline StreamEvent EndEvent(int listenerId, int requestId, int status) {
    return {StreamEvent::kEnd, listenerId, requestId, std::string(), 0, status};
}

inline StreamEvent BrokenEvent(int listenerId) {
    return {StreamEvent::kBroken, listenerId, 0, std::string(), 0, 0};
}

inline std::ostream& operator<<(std::ostream& out, const StreamEvent& e) {
    if (e.kind == StreamEvent::kData) {
        return out << "data(" << e.listenerId << ", " << e.requestId << ", " << e.bytes.size()
                   << " bytes, of " << e.contentLength << ")";
    }
    if (e.kind == StreamEvent::kBroken) {
        return out << "broken(" << e.listenerId << ")";
    }
    return out << "end(" << e.listenerId << ", " << e.requestId << ", " << e.status << ")";
}

// Thread-safe record of listener calls; a listener of either kind writes into it.
class StreamEventLog {
public:
    void Add(StreamEvent event) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(std::move(event));
        m_changed.notify_all();
    }
    std::vector<StreamEvent> Events() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }
    // Waits until at least count ends were recorded.
    bool WaitForEnds(size_t count) const {
        std::unique_lock<std::mutex> lock(m_lock);
        return WaitOn(m_changed, lock, [&] { return EndsLocked() >= count; });
    }
    size_t Ends() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return EndsLocked();
    }
    // The data events' bytes joined, in order.
    std::string Bytes() const {
        std::lock_guard<std::mutex> lock(m_lock);
        std::string all;
        for (const StreamEvent& e : m_events) {
            all += e.bytes;
        }
        return all;
    }

private:
    size_t EndsLocked() const {
        size_t n = 0;
        for (const StreamEvent& e : m_events) {
            n += e.kind == StreamEvent::kEnd ? 1 : 0;
        }
        return n;
    }

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<StreamEvent> m_events;
};

// The assembler's listener: statuses as they come.
class RecordingStreamListener : public IHTTPStreamListener {
public:
    explicit RecordingStreamListener(StreamEventLog& log) : m_log(log) {}
    int OnStreamData(int listenerId, int requestId, const char* data, int length,
                     int contentLength) override {
        m_log.Add(DataEvent(listenerId, requestId, std::string(data, length), contentLength));
        return 0;
    }
    int OnStreamComplete(int listenerId, int requestId, int status) override {
        m_log.Add(EndEvent(listenerId, requestId, status));
        return 0;
    }
    int OnStreamBroken(int listenerId) override {
        m_log.Add(BrokenEvent(listenerId));
        return 0;
    }

private:
    StreamEventLog& m_log;
};

// The file client's listener: an end's status is 0 for onFinished, else the failure reason.
class RecordingFileListener : public IHTTPFileListener {
public:
    explicit RecordingFileListener(StreamEventLog& log) : m_log(log) {}
    int onData(int listenerId, int requestId, const char* data, int length,
               int contentLength) override {
        m_log.Add(DataEvent(listenerId, requestId, std::string(data, length), contentLength));
        return 0;
    }
    int onFinished(int listenerId, int requestId) override {
        m_log.Add(EndEvent(listenerId, requestId, 0));
        return 0;
    }
    int onFailed(int listenerId, int requestId, int reason) override {
        m_log.Add(EndEvent(listenerId, requestId, reason));
        return 0;
    }

private:
    StreamEventLog& m_log;
};

// A response with the status line, the header lines (each ending in CR LF) and the body.
inline std::string Response(const std::string& statusLine, const std::string& headers,
                            const std::string& body) {
    return statusLine + "\r\n" + headers + "\r\n" + body;
}

// A 200 response with its Content-Length and CSeq.
inline std::string Ok(int cseq, const std::string& body) {
    return Response("HTTP/1.1 200 OK",
                    "Content-Length: " + std::to_string(body.size()) +
                        "\r\nCSeq: " + std::to_string(cseq) + "\r\n",
                    body);
}

// n bytes that differ from their neighbours (so that a misplaced byte shows).
inline std::string Pattern(size_t n, unsigned seed = 1) {
    std::string bytes(n, '\0');
    unsigned state = seed;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

}  // namespace sendral::test
