// The shared thread: a pass over its participants, then a wait for a post or the next duty.

#include "sdk/core/bus/ProcessorManager.h"

#include <algorithm>
#include <chrono>

CProcessorManager::~CProcessorManager() {
    Stop();
}

void CProcessorManager::Register(CProcessorBase* participant) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (std::find(m_participants.begin(), m_participants.end(), participant) !=
            m_participants.end()) {
            return;  // a restarted core registers its processors again
        }
        m_participants.push_back(participant);
        participant->SetPostWaker(this);
    }
    OnPosted();  // what was posted to it before is handled without waiting for another post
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

int CProcessorManager::NextDutyInMs() {
    std::lock_guard<std::mutex> lock(m_lock);
    int earliest = -1;
    for (CProcessorBase* participant : m_participants) {
        const int due = participant->NextDutyInMs();
        if (due >= 0 && (earliest < 0 || due < earliest)) {
            earliest = due;
        }
    }
    return earliest;
}

int CProcessorManager::Run() {
    {
        // Cleared before the pass: a message posted during it ends the wait that follows.
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_posted = false;
    }
    if (!RunOnce()) {
        return 0;
    }
    const int dutyMs = NextDutyInMs();
    std::unique_lock<std::mutex> lock(m_wakeLock);
    const auto woken = [this] { return m_posted || IsStopped(); };
    if (dutyMs < 0) {
        m_wake.wait(lock, woken);
    } else {
        m_wake.wait_for(lock, std::chrono::milliseconds(dutyMs), woken);
    }
    return 0;
}

bool CProcessorManager::Stop() {
    Kill();
    return ThreadBase::Stop();
}

bool CProcessorManager::Kill(int unused) {
    ThreadBase::Kill(unused);
    { std::lock_guard<std::mutex> lock(m_wakeLock); }
    m_wake.notify_all();
    return true;
}

void CProcessorManager::OnPosted() {
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_posted = true;
    }
    m_wake.notify_one();
}
