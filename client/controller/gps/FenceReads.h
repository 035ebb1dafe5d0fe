#pragma once
// The reads of a fence refresh (the server's list, each fence's record and outline), made off
// the GUI thread, and how their result replaces the controller's fence cache.

#include <QList>
#include <QMap>

#include <cstdint>

#include "client/controller/calls/ServerWaits.h"
#include "client/controller/gps/GpsTracks.h"

namespace fenceread {

// The fence record that crosses the SDK interface.
struct FenceRecord {
    int32_t id;
    int32_t type;
    char name[128];
    int32_t deviceCount;
    char devices[FenceInfo::kMaxDevices][FenceInfo::kMaxDeviceIdBytes + 1];
};
static_assert(sizeof(FenceRecord) == 6540, "the fence record has 6540 bytes");

// What one refresh read of the server.
struct FenceRead {
    // 0; the list call's failure; or the failure of the first fence not read (no fence was asked
    // for after it).
    int result = 0;
    bool listed = false;             // the list came: `ids` is the server's whole list
    QList<unsigned> ids;             // in the server's order
    QMap<unsigned, FenceInfo> read;  // the fences read whole: record and outline
};

// How long a fence call waits for the server's answer: as long as a server document's read or
// save on the other pages, since the calls run off the GUI thread (the wait cursor shows while
// they do).
constexpr unsigned long kServerWaitMs = kServerDocumentWaitMs;
// The time-out that gives the SDK's fence functions that wait: they wait a tenth of the
// time-out they are handed.
constexpr unsigned long sdkTimeoutFor(unsigned long waitMs) {
    return waitMs * 10;
}

// Fences read at once by one refresh: a slow server costs the operator one answer's delay for
// every eight fences instead of every fence.
constexpr int kReadLanes = 8;

// The fence's record as the server holds it (type, name, devices) into `fence`, its outline
// left as it is: 0, or the SDK's negative code. SDK calls only: any thread.
int readRecord(unsigned id, FenceInfo* fence);

// Assigns the record's devices (at most the record's count, each cut to its slot) to the fence
// on the server: the SDK's result. SDK calls only: any thread.
int writeDevices(unsigned id, const FenceInfo& fence);

// Worker thread: SDK calls only, no GUI-thread state. Reads the list, then the record and the
// outline of every listed fence, `lanes` fences at a time.
FenceRead readAll(int lanes = kReadLanes);

// The cache after a refresh (GUI thread, pure). A fence read whole replaces its record. A fence
// the refresh could not read keeps the record it had, marked not refreshed; a listed fence not
// read and not known before is left out. Only what the server's whole list no longer names leaves
// the cache: without the list, every fence stays, marked not refreshed.
QMap<unsigned, FenceInfo> merge(const QMap<unsigned, FenceInfo>& cached, const FenceRead& read);

}  // namespace fenceread
