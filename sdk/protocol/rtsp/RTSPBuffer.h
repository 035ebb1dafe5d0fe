#pragma once
// The receive buffer of an RTSP connection: one fixed block in which unread bytes wait until a
// whole message or interleaved frame has arrived.

#include <memory>

#include "sdk/protocol/base/SyncPrimitives.h"

// Threads: every operation takes the buffer's own lock.
class CRTSPBuffer {
public:
    static constexpr int kSize = 512000;

    CRTSPBuffer();
    virtual ~CRTSPBuffer() = default;
    CRTSPBuffer(const CRTSPBuffer&) = delete;
    CRTSPBuffer& operator=(const CRTSPBuffer&) = delete;

    // Appends length bytes, moving the unread bytes to the front first when needed. When even
    // that leaves no room, every unread byte is dropped along with the new ones and -1 is
    // returned (after "warning: drop rtsp data, due to length-exceed. \n"). A NUL always
    // follows the unread bytes.
    int Append(int length, const char* data);
    // Marks n bytes read; -1 when n is negative or would pass the end of the block. Callers
    // consume only bytes they have looked at. Once every byte is read, the next Append writes
    // at the front of the block again.
    int Consume(int n);
    // The first unread byte (valid until the next Append or Consume).
    const char* GetData();
    int GetLength();
    // Drops every unread byte.
    void Clear();

private:
    CSectionLock m_lock;
    std::unique_ptr<char[]> m_data;
    int m_read = 0;
    int m_write = 0;
};
