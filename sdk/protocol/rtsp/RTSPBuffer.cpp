// The RTSP receive buffer: append, consume and clear within its one block.

#include "sdk/protocol/rtsp/RTSPBuffer.h"
#include "sdk/protocol/base/SdkLog.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
constexpr int kLastUsable = CRTSPBuffer::kSize - 1;  // one byte stays for the NUL
}

CRTSPBuffer::CRTSPBuffer() : m_data(new char[kSize]) {
    m_data[0] = '\0';
}

int CRTSPBuffer::Append(int length, const char* data) {
    std::lock_guard<CSectionLock> guard(m_lock);
    if (length < 0 || (data == nullptr && length > 0)) {
        return -1;
    }
    const int unread = m_write - m_read;
    if (m_write + length > kLastUsable) {
        if (unread + length > kLastUsable) {
            sdklog::Line("warning: drop rtsp data, due to length-exceed. \n");
            m_read = m_write = 0;
            m_data[0] = '\0';
            return -1;
        }
        std::memmove(m_data.get(), m_data.get() + m_read, static_cast<size_t>(unread));
        m_read = 0;
        m_write = unread;
    }
    if (length > 0) {
        std::memcpy(m_data.get() + m_write, data, static_cast<size_t>(length));
    }
    m_write += length;
    m_data[m_write] = '\0';
    return 0;
}

int CRTSPBuffer::Consume(int n) {
    std::lock_guard<CSectionLock> guard(m_lock);
    if (n < 0 || m_read + n >= kSize) {
        return -1;
    }
    m_read += n;
    if (m_read >= m_write) {
        // Everything was read: the next bytes go to the front, where the block is still cached.
        m_read = m_write = 0;
        m_data[0] = '\0';
    }
    return 0;
}

const char* CRTSPBuffer::GetData() {
    std::lock_guard<CSectionLock> guard(m_lock);
    return m_data.get() + m_read;
}

int CRTSPBuffer::GetLength() {
    std::lock_guard<CSectionLock> guard(m_lock);
    return m_write - m_read;
}

void CRTSPBuffer::Clear() {
    std::lock_guard<CSectionLock> guard(m_lock);
    m_read = 0;
    m_write = 0;
    m_data[0] = '\0';
}
