// The GUI thread's queue of the SDK's callbacks: work in order and upload texts held for a tick.
#include "client/controller/CallbackQueue.h"

#include <utility>

CCallbackQueue::Wake CCallbackQueue::putInOrder(Work work) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_items.push_back({m_nextSequence++, std::move(work)});
    // Nothing after this work replaces what came before it.
    m_latest.clear();
    if (m_turnAsked) {
        return Wake::None;
    }
    m_turnAsked = true;
    return Wake::Now;
}

CCallbackQueue::Wake CCallbackQueue::putLatest(const QByteArray& key, Work work) {
    const std::lock_guard<std::mutex> hold(m_lock);
    const auto latest = m_latest.constFind(key);
    if (latest != m_latest.cend() && !m_items.empty() && *latest >= m_items.front().sequence) {
        // Sequences are consecutive from the front: the held item is found by its distance.
        Item& held = m_items[size_t(*latest - m_items.front().sequence)];
        held.work = std::move(work);
    } else {
        m_latest.insert(key, m_nextSequence);
        m_items.push_back({m_nextSequence++, std::move(work)});
    }
    if (m_tickRunning) {
        return Wake::None;
    }
    m_tickRunning = true;
    return Wake::Tick;
}

void CCallbackQueue::beginTurn() {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_turnAsked = false;
}

void CCallbackQueue::endTick() {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_tickRunning = false;
}

CCallbackQueue::Work CCallbackQueue::takeFirst() {
    const std::lock_guard<std::mutex> hold(m_lock);
    if (m_items.empty()) {
        return {};
    }
    Work work = std::move(m_items.front().work);
    m_items.pop_front();
    return work;
}

size_t CCallbackQueue::size() const {
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_items.size();
}
