// Finding message starts in a connection's bytes, measuring them, and delivering large bodies.

#include "sdk/protocol/messages/CmdStreamParser.h"

#include <cstring>
#include <new>

#include "sdk/protocol/http/CreateHTTPPacket.h"
#include "sdk/protocol/messages/CYQCodings.h"
#include "sdk/protocol/messages/CYQOperationTable.h"

namespace {

// How a message of this stream begins: a status line ("HTTP/1.1 200 OK") or a request line
// ("POST http://host:port/op HTTP/1.1"). A refused head is followed by bytes of unknown length,
// so the next message is looked for anywhere in them (at "HTTP/1.", "POST " or "GET "), not
// only at the start of a line; a candidate counts once its first line has the form of a start
// line (a method, its target and the version), so that such words inside a body do not
// swallow what follows.
const char* const kStartWords[] = {"HTTP/1.", "POST ", "GET "};
// Longest start word with its target character: the tail kept while a start may be arriving.
constexpr size_t kStartTail = 7;
// Longest method word of a request line (requests of other methods are skipped whole).
constexpr size_t kMaxMethodLength = 16;
// A first line longer than this is no start line.
constexpr size_t kMaxStartLine = 1024;

enum class Match { No, Partial, Yes };

bool IsUpper(char c) {
    return (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Bytes of a start line: printable text.
bool IsLineChar(char c) {
    return c >= ' ' && c < 0x7f;
}

// "HTTP/1.<digit>" at p (n bytes of it present).
bool IsVersion(const char* p, size_t n) {
    return n == 8 && memcmp(p, "HTTP/1.", 7) == 0 && IsDigit(p[7]);
}

// A complete first line (without its line end) of a response or a request.
bool IsStartLine(const char* p, size_t n) {
    if (n >= 12 && IsVersion(p, 8) && p[8] == ' ' && IsDigit(p[9]) && IsDigit(p[10]) &&
        IsDigit(p[11])) {
        return true;
    }
    size_t i = 0;
    while (i < n && i < kMaxMethodLength && IsUpper(p[i])) {
        ++i;
    }
    if (i == 0 || i >= n || p[i] != ' ') {
        return false;
    }
    // The target may be empty ("POST  HTTP/1.1": requests whose body is sent apart).
    const char* version = static_cast<const char*>(memrchr(p + i, ' ', n - i));
    return IsVersion(version + 1, static_cast<size_t>(p + n - version - 1));
}

// Whether the bytes at p could still grow into a start line (a line not ended yet).
bool CouldGrowIntoStartLine(const char* p, size_t n) {
    for (const char* w : kStartWords) {
        const size_t k = strlen(w);
        if (memcmp(p, w, n < k ? n : k) == 0) {
            return true;
        }
    }
    size_t i = 0;
    while (i < n && i < kMaxMethodLength && IsUpper(p[i])) {
        ++i;
    }
    return i == n || (i > 0 && p[i] == ' ');
}

// Whether p begins with a start line (Partial: its first line has not ended yet and may still
// become one).
Match MatchStartLine(const char* p, size_t len) {
    const size_t limit = len < kMaxStartLine ? len : kMaxStartLine;
    size_t n = 0;
    while (n < limit && p[n] != '\r' && p[n] != '\n') {
        if (!IsLineChar(p[n])) {
            return Match::No;
        }
        ++n;
    }
    if (n == limit) {
        return len < kMaxStartLine && CouldGrowIntoStartLine(p, n) ? Match::Partial : Match::No;
    }
    return IsStartLine(p, n) ? Match::Yes : Match::No;
}

// Index of the earliest start word anywhere in p that begins a start line (or may still begin
// one when more bytes arrive), or len.
size_t FindStart(const char* p, size_t len) {
    size_t best = len;
    for (const char* w : kStartWords) {
        const size_t k = strlen(w);
        for (const char* from = p; from < p + best;) {
            const void* hit = memmem(from, static_cast<size_t>(p + len - from), w, k);
            const char* at = static_cast<const char*>(hit);
            if (at == nullptr || at >= p + best) {
                break;
            }
            if (MatchStartLine(at, static_cast<size_t>(p + len - at)) != Match::No) {
                best = static_cast<size_t>(at - p);
                break;
            }
            from = at + 1;
        }
    }
    return best;
}

enum class Frame { Incomplete, Complete };

// The extent of a message that CreateCYQPacket did not decode: its head and, for a well-formed
// head whose body is not above maxBody, its Content-Length. *bytes may exceed len for a body of
// 8192 bytes or more; for an incomplete message it is the size needed (0 while the head is
// incomplete). A refused head, or a body above maxBody, is not waited for: only the head counts,
// and the bytes after it are searched for the next message.
Frame MeasureFrame(const char* p, size_t len, size_t maxBody, size_t* bytes) {
    *bytes = 0;
    const void* end = len > 1 ? memmem(p + 1, len - 1, "\r\n\r\n", 4) : nullptr;
    if (end == nullptr) {
        return Frame::Incomplete;
    }
    const size_t head = static_cast<const char*>(end) - p + 4;
    *bytes = head;
    int consumed = 0;
    HTTPCommon* http =
        CreateHTTPPacket(p, static_cast<int>(len), &consumed, HTTPPacketMode::AllowPartialBody);
    if (http == nullptr) {
        return Frame::Complete;  // a head that does not parse: skip the head
    }
    const size_t body = http->contentLength > 0 ? static_cast<size_t>(http->contentLength) : 0;
    delete http;
    if (body > maxBody) {
        return Frame::Complete;
    }
    *bytes = head + body;
    return body < static_cast<size_t>(kCYQLargeBody) && head + body > len ? Frame::Incomplete
                                                                          : Frame::Complete;
}

}  // namespace

CCmdStreamParser::CCmdStreamParser(ICmdListener* owner, int engineId, int socket, int maxLargeBody)
    : m_engineId(engineId),
      m_socket(socket),
      m_owner(owner),
      m_buffer(new char[kBufferSize]),
      m_capacity(maxLargeBody < kInitialLargeCapacity ? maxLargeBody : kInitialLargeCapacity),
      m_maxLargeBody(maxLargeBody) {
    m_buffer[0] = '\0';
}

CCmdStreamParser::~CCmdStreamParser() {
    Reset();
}

void CCmdStreamParser::Reset() {
    m_pending = 0;
    m_need = 0;
    m_collected = 0;
    m_discard = 0;
    m_skipping = false;
    if (m_largeMsg != nullptr) {
        m_largeMsg->Release();
        m_largeMsg = nullptr;
    }
}

void CCmdStreamParser::Report(int status) {
    m_owner->OnCmdError(m_engineId, m_socket, status);
}

void CCmdStreamParser::ReportSkipped() {
    if (!m_skipping) {
        Report(ICmdListener::kSkipped);
        m_skipping = true;
    }
}

int CCmdStreamParser::OnData(const char* data, int len) {
    while (data != nullptr && len > 0) {
        if (m_discard > 0) {
            const int n = m_discard < static_cast<size_t>(len) ? static_cast<int>(m_discard) : len;
            m_discard -= static_cast<size_t>(n);
            data += n;
            len -= n;
        } else if (m_largeMsg != nullptr) {
            const int n = TakeLargeBody(data, len);
            data += n;
            len -= n;
        } else {
            // The buffer takes at most kBufferSize - 1 bytes, the part of a message still
            // held included: a step fills only the room left, so that a long chunk never
            // overflows a buffer holding the start of a message. A buffer already full holds a
            // head too long to finish; the step then reports the overflow.
            const int room = kBufferSize - 1 - m_pending;
            const int step = room > 0 ? room : kBufferSize - 1;
            const int n = len < step ? len : step;
            Parse(n, data);
            data += n;
            len -= n;
        }
    }
    return 0;
}

int CCmdStreamParser::TakeLargeBody(const char* data, int len) {
    const int L = m_largeMsg->Http().contentLength;
    const int n = L - m_collected < len ? L - m_collected : len;
    memcpy(m_large.get() + m_collected, data, static_cast<size_t>(n));
    m_collected += n;
    if (m_collected == L) {
        FinishLarge();
    }
    return n;
}

void CCmdStreamParser::FinishLarge() {
    CYQMessage* msg = m_largeMsg;
    m_largeMsg = nullptr;
    m_collected = 0;
    const int L = msg->Http().contentLength;
    m_large[static_cast<size_t>(L)] = '\0';
    // A refusal is handed on with its status whether or not its body reads.
    if (msg->DecodeLargeBody(m_large.get(), L) == 0 || CYQIsRefusal(*msg)) {
        m_owner->OnLargeCmd(m_engineId, m_socket, msg, m_large.get());
    } else {
        Report(ICmdListener::kSkipped);
    }
    msg->Release();
}

void CCmdStreamParser::BeginLarge(CYQMessage* msg) {
    const int L = msg->Http().contentLength;
    int held = 0;
    const char* body = msg->Http().GetBody(&held);
    if (m_capacity < L || !m_large) {
        if (m_capacity < L) {
            m_capacity = L;
        }
        // One byte more than the capacity, for the zero that ends a finished body.
        m_large.reset(new (std::nothrow) char[static_cast<size_t>(m_capacity) + 1]);
    }
    if (!m_large) {  // no memory for it: skip the body
        Report(ICmdListener::kSkipped);
        m_discard = static_cast<size_t>(L - held);
        msg->Release();
        return;
    }
    memcpy(m_large.get(), body, static_cast<size_t>(held));
    m_collected = held;
    m_largeMsg = msg;
    if (m_collected == L) {
        FinishLarge();
    }
}

size_t CCmdStreamParser::SkipToMessage(const char* p, size_t len, bool* ready) {
    size_t i = 0;
    while (i < len && CYQIsBlank(p[i])) {
        ++i;
    }
    *ready = i < len && MatchStartLine(p + i, len - i) != Match::No;
    if (*ready || i == len) {
        return i;
    }
    // Not a message: resynchronise on the next start word wherever it lies; without one, keep
    // only the tail that may hold the beginning of one.
    const size_t at = FindStart(p + i, len - i);
    *ready = at < len - i;
    const size_t drop = *ready ? i + at : (len - i > kStartTail ? len - kStartTail : i);
    if (drop > i) {
        ReportSkipped();
    }
    return drop;
}

bool CCmdStreamParser::TakeMessage(char* at, size_t avail, size_t* used) {
    *used = 0;
    int consumed = 0;
    CYQMessage* msg = CreateCYQPacket(at, static_cast<int>(avail), &consumed);
    if (msg == nullptr) {
        size_t frame = 0;
        if (MeasureFrame(at, avail, static_cast<size_t>(m_maxLargeBody), &frame) ==
            Frame::Incomplete) {
            m_need = frame;
            Report(ICmdListener::kIncomplete);
            return false;
        }
        ReportSkipped();  // complete, but not decodable
        const size_t n = frame < avail ? frame : avail;
        m_discard = frame - n;
        *used = n;
        return true;
    }
    msg->AddRef();
    if (msg->Http().contentLength > m_maxLargeBody) {
        // Not waited for: the bytes after the head are searched for the next message.
        int held = 0;
        msg->Http().GetBody(&held);
        ReportSkipped();
        msg->Release();
        *used = static_cast<size_t>(consumed - held);
        return true;
    }
    *used = static_cast<size_t>(consumed);
    m_skipping = false;
    if (msg->Http().contentLength < kCYQLargeBody) {
        m_owner->OnCmd(m_engineId, m_socket, msg);
        msg->Release();
    } else {
        BeginLarge(msg);
    }
    return true;
}

int CCmdStreamParser::Parse(int len, const char* data) {
    if (data == nullptr || len <= 0) {
        return 0;
    }
    if (m_pending + len >= kBufferSize) {
        Report(ICmdListener::kOverflow);
        m_pending = 0;
        m_need = 0;
    }
    memcpy(m_buffer.get() + m_pending, data, static_cast<size_t>(len));
    m_pending += len;
    m_buffer[m_pending] = '\0';

    char* buf = m_buffer.get();
    size_t pos = 0;
    const size_t end = static_cast<size_t>(m_pending);
    while (pos < end) {
        if (m_discard > 0) {
            const size_t n = m_discard < end - pos ? m_discard : end - pos;
            m_discard -= n;
            pos += n;
            continue;
        }
        if (m_largeMsg != nullptr) {
            pos += static_cast<size_t>(TakeLargeBody(buf + pos, static_cast<int>(end - pos)));
            continue;
        }
        if (end - pos < m_need) {
            Report(ICmdListener::kIncomplete);  // the body at the head has not all arrived
            break;
        }
        m_need = 0;
        bool ready = false;
        const size_t skip = SkipToMessage(buf + pos, end - pos, &ready);
        pos += skip;
        if (!ready) {
            break;
        }
        size_t used = 0;
        const bool more = TakeMessage(buf + pos, end - pos, &used);
        pos += used;
        if (!more) {
            break;
        }
    }
    // Keep the unconsumed tail at the start of the buffer.
    m_pending = static_cast<int>(end - pos);
    memmove(buf, buf + pos, static_cast<size_t>(m_pending));
    buf[m_pending] = '\0';
    return 0;
}
