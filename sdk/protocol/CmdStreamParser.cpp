#include "sdk/protocol/CmdStreamParser.h"

#include <cstring>
#include <new>

#include "sdk/protocol/CYQCodings.h"
#include "sdk/protocol/CYQOperationTable.h"
#include "sdk/protocol/CreateHTTPPacket.h"

namespace {

// The first words a CYQ message can begin with.
const char* const kStarts[] = {"HTTP", "POST", "GET"};
// Longest "\r\n" + start word, less one: what a chunk may end with while a start is arriving.
constexpr size_t kStartTail = 5;

// True when p could be the beginning of a message (a start word, or a prefix of one).
bool CouldStartMessage(const char* p, size_t len) {
    for (const char* w : kStarts) {
        const size_t n = strlen(w);
        if (memcmp(p, w, len < n ? len : n) == 0) {
            return true;
        }
    }
    return false;
}

// Index of the earliest "\r\n" followed by a start word, or len.
size_t FindLineStart(const char* p, size_t len) {
    size_t best = len;
    for (const char* w : kStarts) {
        char needle[8] = "\r\n";
        strcat(needle, w);
        const void* hit = memmem(p, len, needle, strlen(needle));
        if (hit != nullptr && static_cast<size_t>(static_cast<const char*>(hit) - p) < best) {
            best = static_cast<const char*>(hit) - p;
        }
    }
    return best;
}

enum class Frame { Incomplete, Complete };

// The extent of a message that CreateCYQPacket did not decode: its head and, for a well-formed
// head, its Content-Length. *bytes may exceed len for a body of 8192 bytes or more; for an
// incomplete message it is the size needed (0 while the head is incomplete).
Frame MeasureFrame(const char* p, size_t len, size_t* bytes) {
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
    if (m_largeMsg != nullptr) {
        m_largeMsg->Release();
        m_largeMsg = nullptr;
    }
}

void CCmdStreamParser::Report(int status) {
    m_owner->OnCmdError(m_engineId, m_socket, status);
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
            // The buffer takes at most kBufferSize - 1 bytes per step.
            const int n = len < kBufferSize - 1 ? len : kBufferSize - 1;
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
    if (msg->DecodeLargeBody(m_large.get(), L) == 0) {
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
    if (L > m_maxLargeBody) {
        m_large.reset();  // never collected: skip the body
    } else if (m_capacity < L || !m_large) {
        if (m_capacity < L) {
            m_capacity = L;
        }
        m_large.reset(new (std::nothrow) char[static_cast<size_t>(m_capacity)]);
    }
    if (L > m_maxLargeBody || !m_large) {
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
    *ready = i < len && CouldStartMessage(p + i, len - i);
    if (*ready || i == len) {
        return i;
    }
    // Not a message: resynchronise on the next line that begins with a start word; without one,
    // keep only the tail that may hold the beginning of such a line.
    const size_t at = FindLineStart(p + i, len - i);
    *ready = at < len - i;
    const size_t drop = *ready ? i + at + 2 : (len - i > kStartTail ? len - kStartTail : i);
    if (drop > i) {
        Report(ICmdListener::kSkipped);
    }
    return drop;
}

int CCmdStreamParser::Parse(int len, const char* data) {
    while (len > kBufferSize - 1) {  // the buffer takes at most kBufferSize - 1 bytes per step
        Parse(kBufferSize - 1, data);
        data += kBufferSize - 1;
        len -= kBufferSize - 1;
    }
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
        int consumed = 0;
        CYQMessage* msg = CreateCYQPacket(buf + pos, static_cast<int>(end - pos), &consumed);
        if (msg == nullptr) {
            size_t frame = 0;
            if (MeasureFrame(buf + pos, end - pos, &frame) == Frame::Incomplete) {
                m_need = frame;
                Report(ICmdListener::kIncomplete);
                break;
            }
            Report(ICmdListener::kSkipped);  // complete, but not decodable
            const size_t n = frame < end - pos ? frame : end - pos;
            m_discard = frame - n;
            pos += n;
            continue;
        }
        msg->AddRef();
        pos += static_cast<size_t>(consumed);
        if (msg->Http().contentLength < kCYQLargeBody) {
            m_owner->OnCmd(m_engineId, m_socket, msg);
            msg->Release();
        } else {
            BeginLarge(msg);
        }
    }
    // Keep the unconsumed tail at the start of the buffer.
    m_pending = static_cast<int>(end - pos);
    memmove(buf, buf + pos, static_cast<size_t>(m_pending));
    buf[m_pending] = '\0';
    return 0;
}
