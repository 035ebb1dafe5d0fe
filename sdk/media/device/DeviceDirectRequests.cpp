#include "sdk/media/device/DeviceDirectRequests.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "sdk/core/bus/DmsCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/LogicMsg.h"
#include "sdk/core/bus/ProcessorBase.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/media/device/DeviceVisitor.h"
#include "sdk/media/device/DeviceVisitorLookup.h"

namespace {

constexpr int kMaxSerialWrite = 256;  // what text B holds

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
std::map<std::pair<CLogicMdl*, int64_t>, std::unique_ptr<CSerialDataSink>> g_sinks;

CSerialDataSink* SerialSink(CLogicMdl* core, int64_t key) {
    std::lock_guard<std::mutex> lock(g_sinkLock);
    std::unique_ptr<CSerialDataSink>& sink = g_sinks[{core, key}];
    if (!sink) {
        sink = std::make_unique<CSerialDataSink>(core, key);
    }
    return sink.get();
}

int RunOnVisitor(CDeviceVisitor& visitor, CLogicMdl* core, int64_t key, const LogicMsgBody& b) {
    switch (b.code) {
        case kDmsSerialOpen:
            return visitor.OpenSerial(b.w[1], static_cast<int>(b.W64(4)),
                                      static_cast<int>(b.W64(6)), static_cast<int>(b.W64(8)),
                                      b.w[0], SerialSink(core, key));
        case kDmsSerialClose:
            return visitor.CloseSerial(b.w[0]);
        case kDmsSerialWrite: {
            const int64_t length = b.W64(4);
            if (length < 0 || length > kMaxSerialWrite) {
                return kBusFailed;
            }
            return visitor.WriteSerial(b.w[0], b.textB, static_cast<int>(length));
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
    if (int r = GetDeviceVisitor(&visitor, request.textA, core->Store())) {
        return r;
    }
    const int result = RunOnVisitor(*visitor, core, dmsKey, request);
    visitor->Release();
    return result == 0 ? 0 : (result == kBusNotHandled ? result : kBusFailed);
}

void ClearDirectSerialSinks() {
    std::lock_guard<std::mutex> lock(g_sinkLock);
    g_sinks.clear();
}
