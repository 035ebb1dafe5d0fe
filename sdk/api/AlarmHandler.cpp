// The alarm handler's queue and thread: each device push goes to its callback, alarms by right.

#include "sdk/api/AlarmHandler.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "sdk/core/bus/DevicePushView.h"
#include "sdk/core/bus/DmsCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"

namespace {

// The alarm type whose delivery depends on the user's right 9007 on the alarm's channel.
constexpr int32_t kRightCheckedAlarmType = 2;
constexpr int kAlarmRight = 9007;
constexpr int kIdleWaitMs = 5;

std::mutex g_instanceLock;
CAlarmHandler* g_instance = nullptr;

// A length word of a push as the number of bytes text B really holds.
int StoredLength(int64_t word, int limit) {
    // Clamped in 64 bits before narrowing: 4294967301 becomes the limit, where a plain cast would
    // wrap it to 5. A negative word becomes 0.
    return static_cast<int>(std::clamp<int64_t>(word, 0, limit));
}

}  // namespace

CAlarmHandler& CAlarmHandler::Instance() {
    std::lock_guard<std::mutex> lock(g_instanceLock);
    if (!g_instance) {
        g_instance = new CAlarmHandler;
    }
    return *g_instance;
}

// Takes the pointer out under the lock but deletes with the lock free, so stopping the thread does
// not hold up Instance. Does nothing when no handler exists. References from earlier Instance
// calls are dead afterwards.
void CAlarmHandler::Destroy() {
    CAlarmHandler* handler;
    {
        std::lock_guard<std::mutex> lock(g_instanceLock);
        handler = g_instance;
        g_instance = nullptr;
    }
    delete handler;  // stops the thread first
}

// The thread must stop here, while the queue, its lock and the Run override still exist.
CAlarmHandler::~CAlarmHandler() {
    Stop();
}

int CAlarmHandler::Push(const LogicMsgBody& body) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_list.push_back(body);
        m_list.back().message = nullptr;  // pushes carry no decoded message
        // Works on the queued copy, so the caller's body stays as it was.
        DevicePushView(m_list.back()).TerminateDeviceId();
    }
    m_cond.notify_one();
    return 0;
}

size_t CAlarmHandler::QueueLength() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_list.size();
}

// One pass delivers at most one body. After an idle wait it returns even if a push woke it, and
// the next pass picks that body up.
int CAlarmHandler::Run() {
    LogicMsgBody body;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_list.empty()) {
            // Needs no predicate: an early or missed wake-up only means that the queue is looked
            // at again on the next pass.
            m_cond.wait_for(lock, std::chrono::milliseconds(kIdleWaitMs));
            return 0;
        }
        body = m_list.front();
        // Taken off the queue before delivery, so the callback runs without the list lock and Push
        // is not held up by it.
        m_list.pop_front();
    }
    // The shared pointer keeps the store alive during the delivery. Without a core the store is
    // null and alarms go out unchecked.
    std::shared_ptr<CLogicMdl> core = CSDKContext::Instance().GetLogicMdl();
    Deliver(body, core ? &core->Store() : nullptr);
    return 0;
}

// Codes other than these three are dropped silently. An empty device id stops alarms and serial
// data, but upload data is passed on even then.
void CAlarmHandler::Deliver(const LogicMsgBody& body, const CDataStore* store) {
    switch (body.code) {
        case kNoticeAlarm:
            DeliverAlarm(body, store);
            break;
        case kNoticeSerialData:
            if (DevicePushView(body).DeviceId()[0] != '\0') {
                DeliverTransport(body);
            }
            break;
        case kNoticeUploadData:
            DeliverUpload(body);
            break;
        default:
            break;
    }
}

void CAlarmHandler::DeliverAlarm(const LogicMsgBody& body, const CDataStore* store) {
    const DevicePushView push(body);
    if (push.DeviceId()[0] == '\0') {
        return;
    }
    CallbackSlot<P_Client_AlarmCallBack> alarm = CSDKContext::Instance().AlarmCallback();
    if (!alarm.fn) {
        return;
    }
    const int32_t type = push.AlarmType();
    const int32_t channel = push.AlarmChannel();
    // Only an outright refusal holds an alarm back; any other answer lets it through. Type 2 with
    // the right refused is dropped, while type 3 on the same channel is delivered without asking.
    if (type == kRightCheckedAlarmType && store &&
        store->CheckDeviceChannelRight(push.DeviceId(), kAlarmRight, channel) == kRightRefused) {
        return;
    }
    alarm.fn(type, push.DeviceId(), channel, push.AlarmStatus(), 0, alarm.user);
}

void CAlarmHandler::DeliverTransport(const LogicMsgBody& body) {
    CallbackSlot<P_Client_TransPortCallBack> transport =
        CSDKContext::Instance().TransportCallback();
    if (!transport.fn) {
        return;
    }
    const DevicePushView push(body);
    transport.fn(push.DeviceId(), push.Data(),
                 StoredLength(push.TransportLength(), push.kMaxDataBytes), transport.user);
}

void CAlarmHandler::DeliverUpload(const LogicMsgBody& body) {
    CallbackSlot<P_Client_UploadDataCallBack> upload = CSDKContext::Instance().UploadDataCallback();
    if (!upload.fn) {
        return;
    }
    const DevicePushView push(body);
    upload.fn(push.DeviceId(), 0, push.Data(),
              StoredLength(push.UploadLength(), push.kMaxUploadText), upload.user);
}
