// The data store's PTZ tables: cruise lists per channel, running cruises, PTZ channels, presets.

#include "sdk/core/DataStore.h"

// Keeps PTZ state per channel, with separate locks for cruise lists, running cruises, PTZ channels
// and presets. The store owns the cruise lists, while the running table holds bare pointers to
// cruises, so replacing or clearing lists also drops the running entries that lead into them.
// Where both cruise locks are needed, the list lock is taken first. Presets and PTZ channels are
// handed out as copies, but a cruise pointer is good only until its list is replaced or cleared.
XMLCruiseConfigParser* CDataStore::GetCruiseList(const std::string& channelId) {
    std::lock_guard<std::mutex> lock(m_cruiseListLock);
    auto it = m_cruiseLists.find(channelId);
    return it == m_cruiseLists.end() ? nullptr : it->second.get();
}

int CDataStore::SetCruiseList(const std::string& channelId,
                              std::unique_ptr<XMLCruiseConfigParser> list) {
    // Declared before the lock, so it is destroyed after the lock is released and the old list is
    // freed outside it.
    std::unique_ptr<XMLCruiseConfigParser> older;
    std::lock_guard<std::mutex> lock(m_cruiseListLock);
    std::unique_ptr<XMLCruiseConfigParser>& slot = m_cruiseLists[channelId];
    older = std::move(slot);
    slot = std::move(list);
    if (older) {
        // A running cruise of the old list must not outlive it.
        std::lock_guard<std::mutex> running(m_runningCruiseLock);
        auto it = m_runningCruises.find(channelId);
        // Addresses are compared, not just ids, so a running cruise that is not from the old list
        // stays.
        if (it != m_runningCruises.end() && older->FindCruise(it->second->GetId()) == it->second) {
            m_runningCruises.erase(it);
        }
    }
    return 0;
}

CruiseRunInfo* CDataStore::GetRunningCruise(const std::string& channelId) {
    std::lock_guard<std::mutex> lock(m_runningCruiseLock);
    auto it = m_runningCruises.find(channelId);
    return it == m_runningCruises.end() ? nullptr : it->second;
}

int CDataStore::SetRunningCruise(const std::string& channelId, CruiseRunInfo* cruise) {
    std::lock_guard<std::mutex> lock(m_runningCruiseLock);
    m_runningCruises[channelId] = cruise;
    return 0;
}

int CDataStore::RemoveRunningCruise(const std::string& channelId) {
    std::lock_guard<std::mutex> lock(m_runningCruiseLock);
    m_runningCruises.erase(channelId);
    return 0;
}

// Calls fn with the running lock held, so fn must not call a method that takes that lock, such as
// RemoveRunningCruise.
void CDataStore::ForEachRunningCruise(
    const std::function<void(const std::string&, CruiseRunInfo*)>& fn) {
    std::lock_guard<std::mutex> lock(m_runningCruiseLock);
    for (auto& entry : m_runningCruises) {
        fn(entry.first, entry.second);
    }
}

void CDataStore::ClearCruises() {
    std::lock_guard<std::mutex> lock(m_cruiseListLock);
    {
        // Emptied before the lists, because its pointers lead into them.
        std::lock_guard<std::mutex> running(m_runningCruiseLock);
        m_runningCruises.clear();
    }
    m_cruiseLists.clear();
}

int CDataStore::AddPtzChannel(const std::string& channelId) {
    std::lock_guard<std::mutex> lock(m_ptzChannelLock);
    m_ptzChannels.push_back(channelId);
    return 0;
}

std::vector<std::string> CDataStore::PtzChannels() const {
    std::lock_guard<std::mutex> lock(m_ptzChannelLock);
    return m_ptzChannels;
}

void CDataStore::SetPresets(const std::string& channelId, const std::vector<PresetRecord>& presets) {
    std::map<int32_t, PresetRecord> table;
    for (const PresetRecord& preset : presets) {
        // A repeated number keeps its last record: numbers 3, 1, 3 leave two entries, 1 and the
        // second 3.
        table[preset.number] = preset;
    }
    std::lock_guard<std::mutex> lock(m_presetLock);
    m_presets[channelId] = std::move(table);
}

void CDataStore::PutPreset(const std::string& channelId, const PresetRecord& preset) {
    std::lock_guard<std::mutex> lock(m_presetLock);
    m_presets[channelId][preset.number] = preset;
}

void CDataStore::RemovePreset(const std::string& channelId, int32_t number) {
    std::lock_guard<std::mutex> lock(m_presetLock);
    auto it = m_presets.find(channelId);
    if (it != m_presets.end()) {
        it->second.erase(number);
    }
}

// Copies up to limit records in ascending number order. An unknown channel gives false and leaves
// out untouched; a known channel with an empty table gives true and an empty out.
bool CDataStore::CopyPresets(const std::string& channelId, size_t limit,
                             std::vector<PresetRecord>* out) const {
    std::lock_guard<std::mutex> lock(m_presetLock);
    auto it = m_presets.find(channelId);
    if (it == m_presets.end()) {
        return false;
    }
    out->clear();
    for (const auto& entry : it->second) {
        if (out->size() >= limit) {
            break;
        }
        out->push_back(entry.second);
    }
    return true;
}
