#include "sdk/core/bus/ProcessorManager.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "sdk/core/bus/ProcessorBase.h"

CProcessorManager::~CProcessorManager() {
    Stop();
}

void CProcessorManager::Register(CProcessorBase* participant) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (std::find(m_participants.begin(), m_participants.end(), participant) ==
        m_participants.end()) {  // a restarted core registers its processors again
        m_participants.push_back(participant);
    }
}

bool CProcessorManager::RunOnce() {
    std::lock_guard<std::mutex> lock(m_lock);
    bool allIdle = true;
    for (CProcessorBase* participant : m_participants) {
        if (participant->ProcessOne() == 0) {
            allIdle = false;
        }
    }
    return allIdle;
}

int CProcessorManager::Run() {
    if (RunOnce()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}
