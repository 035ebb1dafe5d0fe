// Serial-channel and configuration requests carried out on a directly reached recorder.

#include "sdk/media/device/DeviceDirectRequests.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "sdk/core/bus/DeviceRequestView.h"
#include "sdk/core/bus/DmsCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/LogicMsg.h"
#include "sdk/core/bus/ProcessorBase.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/media/device/DeviceVisitor.h"
#include "sdk/media/device/DeviceVisitorLookup.h"

namespace {

constexpr int kMaxSerialWrite =
    static_cast<int>(DeviceRequestView<const LogicMsgBody>::kMaxSerialBytes);

// Where a recorder's serial data goes: the DMS module is looked up by its key for every piece,
// so data arriving after a lost CMS connection removed the module is dropped, never sent
// through a freed module. Threads: Send on the recorder library's thread.
class CSerialDataSink : public CProcessorBase {
public:
    CSerialDataSink(CLogicMdl* core, int64_t key)
        : CProcessorBase(core, kParticipant), m_core(core), m_key(key) {}
    int Send(LogicMsg& msg, CProcessorBase*) override {
        if (!m_core->GetDMS(m_key)) {
            return -1;
        }
        msg.src.module = kModuleDms;
        msg.src.key = m_key;
        return m_core->Post(msg);
    }

private:
    CLogicMdl* m_core;
    int64_t m_key;
};

std::mutex g_sinkLock;
using SinkMap = std::map<std::pair<CLogicMdl*, int64_t>, std::unique_ptr<CSerialDataSink>>;

// Made on first use and never destroyed: the library runs nothing when it is unloaded.
SinkMap& Sinks() {
    static auto* const sinks = new SinkMap;
    return *sinks;
}

CSerialDataSink* SerialSink(CLogicMdl* core, int64_t key) {
    std::lock_guard<std::mutex> lock(g_sinkLock);
    std::unique_ptr<CSerialDataSink>& sink = Sinks()[{core, key}];
    if (!sink) {
        sink = std::make_unique<CSerialDataSink>(core, key);
    }
    return sink.get();
}

int RunOnVisitor(CDeviceVisitor& visitor, CLogicMdl* core, int64_t key, const LogicMsgBody& b) {
    const DeviceRequestView serial(b);
    switch (b.code) {
        case kDmsSerialOpen:
            return visitor.OpenSerial(serial.BaudRate(), static_cast<int>(serial.DataBits()),
                                      static_cast<int>(serial.StopBits()),
                                      static_cast<int>(serial.Parity()), serial.SerialMode(),
                                      SerialSink(core, key));
        case kDmsSerialClose:
            return visitor.CloseSerial(serial.SerialMode());
        case kDmsSerialWrite: {
            const int64_t length = serial.SerialLength();
            if (length < 0 || length > kMaxSerialWrite) {
                return kBusFailed;
            }
            return visitor.WriteSerial(serial.SerialMode(), serial.SerialData(),
                                       static_cast<int>(length));
        }
        case kDmsConfigSet:
            return kBusFailed;  // a recorder takes no configuration block: nothing is sent
        default:
            return kBusNotHandled;
    }
}

}  // namespace

int DirectDeviceRequest(CLogicMdl* core, int64_t dmsKey, const LogicMsgBody& request) {
    if (!core) {
        return kBusNotHandled;
    }
    CDeviceVisitor* visitor = nullptr;
    if (int r = GetDeviceVisitor(&visitor, DeviceRequestView(request).DeviceId(), core->Store())) {
        return r;
    }
    const int result = RunOnVisitor(*visitor, core, dmsKey, request);
    visitor->Release();
    return result == kBusOk ? kBusOk : (result == kBusNotHandled ? result : kBusFailed);
}

void ClearDirectSerialSinks() {
    std::lock_guard<std::mutex> lock(g_sinkLock);
    Sinks().clear();
}
