// Registering window sinks and delivering frames; a sink leaves only once no delivery runs.

#include "platform/render/FrameRegistry.h"

namespace sendral::render {

// Deliver finds an entry and counts itself in under the lock, then calls the sink with the lock
// free. Register and Unregister first take the old entry out of the map, so no new delivery can
// find it, then wait for its count to reach zero. Their shared pointer keeps the entry alive
// meanwhile.
FrameRegistry& FrameRegistry::Instance() {
    static FrameRegistry registry;
    return registry;
}

bool FrameRegistry::Register(WindowHandle window, IFrameSink* sink) {
    if (window == nullptr || sink == nullptr) {
        return false;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    auto entry = std::make_shared<Entry>();
    entry->sink = sink;
    auto it = m_entries.find(window);
    if (it != m_entries.end()) {
        std::shared_ptr<Entry> old = it->second;
        it->second = entry;
        WaitIdle(lock, old);
    } else {
        m_entries.emplace(window, std::move(entry));
    }
    return true;
}

void FrameRegistry::Unregister(WindowHandle window) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_entries.find(window);
    if (it == m_entries.end()) {
        return;
    }
    std::shared_ptr<Entry> old = it->second;
    m_entries.erase(it);
    WaitIdle(lock, old);
}

bool FrameRegistry::IsRegistered(WindowHandle window) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.count(window) != 0;
}

bool FrameRegistry::Deliver(WindowHandle window, const VideoFrame& frame) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_entries.find(window);
        if (it == m_entries.end()) {
            return false;
        }
        entry = it->second;
        // Counted under the same lock as the lookup; with a gap between them, Unregister could see
        // zero and return before OnFrame runs.
        ++entry->deliveries;
    }
    entry->sink->OnFrame(frame);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --entry->deliveries;
    }
    // Waiters share one condition variable but may watch different entries, so waking just one
    // could wake the wrong one.
    m_idle.notify_all();
    return true;
}

void FrameRegistry::WaitIdle(std::unique_lock<std::mutex>& lock,
                             const std::shared_ptr<Entry>& entry) {
    // The wait gives up the mutex, which Deliver needs to count down.
    m_idle.wait(lock, [&] { return entry->deliveries == 0; });
}

}  // namespace sendral::render
