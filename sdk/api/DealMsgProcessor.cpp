// The queue and thread that hand the CMS's data-changed notices to the device-data handler.

#include "sdk/api/DealMsgProcessor.h"

#include <chrono>

#include "sdk/api/DeviceDataHandler.h"
#include "sdk/core/bus/NoticeCodes.h"

// Queues notices from other threads and handles them one by one on its own thread. Each Run first
// calls AskStatusAgain, then takes at most one body, waiting up to 10 ms when there is none. The
// body is handled after the lock is released, so Push is not held up by a slow reaction.
DealMsgProcessor& DealMsgProcessor::Instance() {
    static DealMsgProcessor processor;
    return processor;
}

DealMsgProcessor::~DealMsgProcessor() {
    Stop();
}

void DealMsgProcessor::Push(const LogicMsgBody& body) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bodies.push_back(body);
        // The queued copy can outlive the caller's message, so it keeps no pointer to it.
        m_bodies.back().message = nullptr;
    }
    m_cond.notify_one();
}

bool DealMsgProcessor::Stop() {
    m_cond.notify_all();
    const bool stopped = ThreadBase::Stop();
    std::lock_guard<std::mutex> lock(m_lock);
    m_bodies.clear();
    return stopped;
}

int DealMsgProcessor::Run() {
    CDeviceDataHandler::Instance().AskStatusAgain();
    LogicMsgBody body;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_bodies.empty()) {
            m_cond.wait_for(lock, std::chrono::milliseconds(10));
            return 0;
        }
        body = m_bodies.front();
        m_bodies.pop_front();
    }
    if (body.kind == kLogicNotify && body.code == kNoticeDataChanged) {
        CDeviceDataHandler::Instance().OnNotify(body);
    }
    return 0;
}
