// The reads of a fence refresh off the GUI thread, and the cache they leave behind.

#include "client/controller/gps/FenceReads.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "client/controller/SdkMetaTypes.h"
#include "client/foundation/WireText.h"

namespace fenceread {

namespace {
constexpr unsigned long kFenceQueryMs = sdkTimeoutFor(kServerWaitMs);
}  // namespace

int readRecord(unsigned id, FenceInfo* fence) {
    FenceRecord record{};
    const int r = P_Client_GetFenceInfo(static_cast<int>(id), reinterpret_cast<char*>(&record),
                                        nullptr, kFenceQueryMs);
    if (r < 0) {
        return r;
    }
    fence->id = id;
    fence->type = record.type;
    fence->name = fromGb18030(record.name, sizeof record.name);
    fence->devices.clear();
    const int devices = qBound(0, record.deviceCount, int(FenceInfo::kMaxDevices));
    for (int k = 0; k < devices; ++k) {
        fence->devices.append(fromGb18030(record.devices[k], sizeof record.devices[k]));
    }
    return 0;
}

int writeDevices(unsigned id, const FenceInfo& fence) {
    FenceRecord record{};
    record.id = static_cast<int32_t>(fence.id);
    const int devices = std::min(fence.devices.size(), int(FenceInfo::kMaxDevices));
    record.deviceCount = devices;
    for (int k = 0; k < devices; ++k) {
        const QByteArray bytes = toGb18030(fence.devices.at(k));
        std::memcpy(
            record.devices[k], bytes.constData(),
            std::min<size_t>(static_cast<size_t>(bytes.size()), sizeof record.devices[k] - 1));
    }
    return P_Client_SetFenceInfo(static_cast<int>(id), reinterpret_cast<const char*>(&record),
                                 sizeof record, kFenceQueryMs);
}

namespace {

constexpr int kMaxFences = 512;
// Most outlines fit: one round trip instead of asking for the length first.
constexpr int kOutlineBytes = 16 * 1024;

// The fence's outline text into `geometry`: 0, or the SDK's negative code.
int readOutline(unsigned id, QString* geometry) {
    std::vector<char> buffer(kOutlineBytes);
    int length = static_cast<int>(buffer.size());
    int r = P_Client_GetFence(static_cast<int>(id), buffer.data(), &length, kFenceQueryMs);
    if (r == P_CLIENT_ERR_BAD_ARGUMENT && length > static_cast<int>(buffer.size())) {
        buffer.resize(static_cast<size_t>(length));  // a longer outline: asked again for it whole
        r = P_Client_GetFence(static_cast<int>(id), buffer.data(), &length, kFenceQueryMs);
    }
    if (r < 0) {
        return r;
    }
    *geometry = fromGb18030(QByteArray(buffer.data(), qBound(0, length, int(buffer.size()))));
    return 0;
}

// The fence's record and outline: 0, or the SDK's negative code of the first that failed.
int readOne(unsigned id, FenceInfo* fence) {
    if (const int r = readRecord(id, fence)) {
        return r;
    }
    return readOutline(id, &fence->geometry);
}

// The server's fence ids into `read`: the list call's result.
int readList(FenceRead* read) {
    char list[kMaxFences * sizeof(int32_t)] = {};
    int count = 0;
    const int r = P_Client_GetFenceList(list, &count, kFenceQueryMs);
    if (r < 0) {
        return r;
    }
    count = qBound(0, count, kMaxFences);
    for (int i = 0; i < count; ++i) {
        int32_t id = 0;
        std::memcpy(&id, list + static_cast<size_t>(i) * sizeof id, sizeof id);
        read->ids.append(static_cast<unsigned>(id));
    }
    read->listed = true;
    return r;
}

}  // namespace

FenceRead readAll(int lanes) {
    FenceRead read;
    read.result = readList(&read);
    if (!read.listed) {
        return read;
    }
    std::mutex lock;  // guards `next`, `failure` and read's maps
    int next = 0;
    int failure = 0;  // the first read that failed
    const auto lane = [&] {
        for (;;) {
            unsigned id = 0;
            {
                std::lock_guard<std::mutex> held(lock);
                // A server that failed one fence (out of time, an error, the link gone) is not
                // asked for the next ones.
                if (failure < 0 || next >= read.ids.size()) {
                    return;
                }
                id = read.ids.at(next++);
            }
            FenceInfo fence;
            const int r = readOne(id, &fence);
            std::lock_guard<std::mutex> held(lock);
            if (r < 0) {
                // The SDK tells no deleted fence from a failed read: only the list removes one.
                failure = failure < 0 ? failure : r;
            } else {
                read.read.insert(id, fence);
            }
        }
    };
    std::vector<std::thread> others;
    for (int i = 1; i < std::min(lanes, static_cast<int>(read.ids.size())); ++i) {
        others.emplace_back(lane);
    }
    lane();
    for (std::thread& other : others) {
        other.join();
    }
    if (failure < 0) {
        read.result = failure;
    }
    return read;
}

QMap<unsigned, FenceInfo> merge(const QMap<unsigned, FenceInfo>& cached, const FenceRead& read) {
    QMap<unsigned, FenceInfo> fences;
    if (!read.listed) {
        fences = cached;
        for (FenceInfo& fence : fences) {
            fence.refreshed = false;
        }
        return fences;
    }
    for (unsigned id : read.ids) {
        if (read.read.contains(id)) {
            fences.insert(id, read.read.value(id));
        } else if (cached.contains(id)) {
            FenceInfo kept = cached.value(id);
            kept.refreshed = false;
            fences.insert(id, kept);
        }
    }
    return fences;
}

}  // namespace fenceread
