// The live device path over the recorder visitors, and the start and stop of device access.

#include "sdk/media/device/DeviceLiveVisitor.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "sdk/core/bus/LiveCodes.h"
#include "sdk/media/device/DeviceDirectRequests.h"
#include "sdk/media/device/DeviceLiveAccess.h"
#include "sdk/media/device/DeviceVisitorLookup.h"
#include "sdk/media/device/DeviceVisitorMgr.h"

namespace {

// The live device path. Each stream it starts keeps a reference to the visitor that runs it, so
// that a stream whose recorder dropped (and left the manager's table) is still stopped on the
// object that runs it, and the visitor lives until its last stream is stopped.
// Threads: the live-video processor's thread (and its destructor); the table has its own lock.
class CVisitorLiveAccess : public IDeviceLiveAccess {
public:
    int StartLive(CDataStore& store, const std::string& deviceId, int channel,
                  IDevMonitorListener* listener, int* handle) override {
        CDeviceVisitor* visitor = nullptr;
        switch (GetDeviceVisitor(&visitor, deviceId, store, VisitorLogin::kAnyMaker)) {
            case 0:
                break;
            case kVisitorUnknownDevice:
                return kLiveMissing;
            default:
                return kLiveDeviceLoginFailed;
        }
        int stream = 0;
        if (visitor->RealPlay(channel, 0, listener, &stream) != 0) {
            visitor->Release();
            return kLiveNoSession;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_streams[{deviceId, stream}] = visitor;
        *handle = stream;
        return 0;
    }

    int StopLive(const std::string& deviceId, int handle) override {
        CDeviceVisitor* visitor = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_streams.find({deviceId, handle});
            if (it == m_streams.end()) {
                return -1;
            }
            visitor = it->second;
            m_streams.erase(it);
        }
        // Outside the lock: the stop waits for the stream's running data callback.
        const int result = visitor->StopRealPlay(handle);
        visitor->Release();
        return result;
    }

private:
    std::mutex m_lock;
    std::map<std::pair<std::string, int>, CDeviceVisitor*> m_streams;
};

// Made on first use and never destroyed: the library runs nothing when it is unloaded.
CVisitorLiveAccess& LiveAccess() {
    static auto* const access = new CVisitorLiveAccess;
    return *access;
}

}  // namespace

void StartDeviceAccess() {
    SetDeviceLiveAccess(&LiveAccess());
    CDeviceVisitorMgr::Instance()->StartLibrary();
}

void StopDeviceAccess() {
    CDeviceVisitorMgr::Instance()->Cleanup();
    CDeviceVisitorMgr::DestroyInstance();
    ClearDirectSerialSinks();  // no serial callback runs any more
}
