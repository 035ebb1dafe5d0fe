#pragma once
// Scripted bus participants and helpers for the bus and frame tests.

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "sdk/api/MediaLayer.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/MediaParts.h"
#include "sdk/core/bus/ProcessorBase.h"
#include "tests/support/WaitUntil.h"

namespace bustest {

// A participant whose reactions a test scripts; it records everything it handles.
class ScriptedProcessor : public CProcessorBase {
public:
    using RequestScript = std::function<int(ScriptedProcessor&, const LogicMsg&)>;
    using ResponseScript =
        std::function<void(ScriptedProcessor&, const LogicMsg&, const LogicMsg&)>;

    explicit ScriptedProcessor(CProcessorBase* parent) : CProcessorBase(parent, kParticipant) {}
    ~ScriptedProcessor() override { Stop(); }

    int OnRequest(const LogicMsg& msg) override {
        RequestScript script;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_requests.push_back(msg);
            script = m_onRequest;
        }
        return script ? script(*this, msg) : 0;
    }
    int OnResponse(const LogicMsg& response, const LogicMsg& request) override {
        ResponseScript script;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_responses.push_back({response, request});
            script = m_onResponse;
        }
        if (script) {
            script(*this, response, request);
        }
        return 0;
    }
    int OnNotify(const LogicMsg& msg) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_notifications.push_back(msg);
        return 0;
    }

    void SetOnRequest(RequestScript script) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_onRequest = std::move(script);
    }
    void SetOnResponse(ResponseScript script) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_onResponse = std::move(script);
    }
    std::vector<LogicMsg> Requests() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_requests;
    }
    std::vector<std::pair<LogicMsg, LogicMsg>> Responses() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_responses;
    }
    std::vector<LogicMsg> Notifications() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_notifications;
    }
    // Answers a received request through the parent, as a module does when its work is done.
    void Answer(const LogicMsg& request, int32_t result, int32_t w0) {
        LogicMsg response;
        MakeResponseMsg(&response, request, result);
        response.body.w[0] = w0;
        Send(response);
    }

private:
    std::mutex m_lock;
    RequestScript m_onRequest;
    ResponseScript m_onResponse;
    std::vector<LogicMsg> m_requests;
    std::vector<std::pair<LogicMsg, LogicMsg>> m_responses;
    std::vector<LogicMsg> m_notifications;
};

// Scripted processors in place of the media layer: every core given these parts (directly, or
// by P_Client_Init while they live) gets a scripted processor for each media module (1, 2, 3,
// 8); Get(module) is the one of the latest core. Directly reached devices are all unknown.
class ScriptedParts : public IMediaParts {
public:
    ScriptedParts() { medialayer::UseStandIns(this); }
    ~ScriptedParts() override { medialayer::UseStandIns(nullptr); }
    ScriptedProcessor* Get(int module) const { return m_slots[module]; }

    std::unique_ptr<CProcessorBase> CreateProcessor(int module, CLogicMdl* core) override {
        auto processor = std::make_unique<ScriptedProcessor>(core);
        m_slots[module] = processor.get();
        return processor;
    }
    int DirectDeviceRequest(CLogicMdl*, int64_t, const LogicMsgBody&) override { return 8; }

private:
    std::array<ScriptedProcessor*, 10> m_slots{};
};

// A list that callbacks on other threads add to and a test reads, every access under one lock.
template <typename T>
class LockedList {
public:
    void Add(T item) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_items.push_back(std::move(item));
    }
    // Everything added so far; the list is empty afterwards.
    std::vector<T> Take() {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<T> out;
        out.swap(m_items);
        return out;
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_items.size();
    }

private:
    std::mutex m_lock;
    std::vector<T> m_items;
};

// Collects what reaches module 7.
struct ApiCapture : LockedList<LogicMsg> {
    static void Sink(int32_t, const LogicMsg& msg, void* user) {
        static_cast<ApiCapture*>(user)->Add(msg);
    }
};

// Runs the queues of a core that was not started until all of them are idle.
inline void Pump(CLogicMdl& core) {
    for (int round = 0; round < 1000; ++round) {
        bool idle = core.ProcessOne() != 0;
        for (int module : {kModuleLiveVideo, kModulePlayback, kModulePtz, kModuleCms, kModuleTalk,
                           kModuleAlarmSearch}) {
            idle = core.Participant(module)->ProcessOne() != 0 && idle;
        }
        if (idle) {
            return;
        }
    }
}

// Tests wait by the shared rule.
using sendral::test::WaitUntil;

inline LogicMsgBody Body(int32_t code, int32_t kind = kLogicRequest, int32_t seq = 0) {
    LogicMsgBody body;
    body.code = code;
    body.kind = kind;
    body.seq = seq;
    return body;
}

}  // namespace bustest
