// The data store's PTZ tables: cruise lists per channel, running cruises, PTZ channels, presets.

#include "sdk/core/store/DataStore.h"

#include <climits>
#include <string>
#include <vector>

namespace {

// The list's print; empty when it cannot be printed.
std::string PrintOf(const XMLCruiseConfigParser& list) {
    int length = 0;
    // INT_MAX is refused because length + 1, used below for the terminator, would overflow an int.
    if (list.PrintLength(&length) != 0 || length == INT_MAX) {
        return std::string();
    }
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    int printed = 0;
    if (list.Print(buffer.data(), length + 1, &printed) != 0) {
        return std::string();
    }
    return std::string(buffer.data(), static_cast<size_t>(printed));
}

// The cruises as an operator sees them (ids, names, points with their ids, presets and stays),
// without the point counters, which every read moves on: two lists of one content compare equal.
std::string ContentOf(XMLCruiseConfigParser& list) {
    std::string text;
    for (CruiseInfo* cruise = list.GetFirstCruise(); cruise; cruise = list.GetNextCruise()) {
        // Cruise 1 named A with points 1 and 2 on presets 5 and 6, each with a stay of 10, gives
        // "1 A: 1/5/10 2/6/10;". The order counts: the same points in another sequence make a
        // different text.
        text += std::to_string(cruise->GetId()) + ' ' + cruise->GetName() + ':';
        for (CruisePoint* point = cruise->GetFirstPoint(); point; point = cruise->GetNextPoint()) {
            text += ' ' + std::to_string(point->GetId()) + '/' + std::to_string(point->GetCode()) +
                    '/' + std::to_string(point->GetStay());
        }
        text += ';';
    }
    return text;
}

}  // namespace

// fn runs while the cruise-list lock is held, and that mutex is not recursive, so fn must not call
// any method here that takes it. Changes belong in EditCruiseList: one made here would not move
// the list's stamp, and a pending load could overwrite it.
int CDataStore::ReadCruiseList(const std::string& channelId,
                               const std::function<int(XMLCruiseConfigParser*)>& fn) {
    std::lock_guard<std::mutex> lock(m_cruiseListLock);
    auto it = m_cruiseLists.find(channelId);
    return fn(it == m_cruiseLists.end() ? nullptr : it->second.list.get());
}

int CDataStore::EditCruiseList(const std::string& channelId, AbsentList absent,
                               const std::function<int(XMLCruiseConfigParser*)>& fn) {
    std::lock_guard<std::mutex> lock(m_cruiseListLock);
    auto it = m_cruiseLists.find(channelId);
    if (it == m_cruiseLists.end()) {
        if (absent == AbsentList::kSkip) {
            return fn(nullptr);
        }
        it = m_cruiseLists.emplace(channelId, CruiseListEntry{}).first;
        it->second.list = std::make_unique<XMLCruiseConfigParser>();
    }
    // Stamped before fn runs and whatever fn returns, so even an edit that fails makes loads asked
    // for earlier count as outdated.
    it->second.changed = ++m_cruiseChanges;
    return fn(it->second.list.get());
}

bool CDataStore::HasCruiseList(const std::string& channelId) {
    return ReadCruiseList(channelId, [](XMLCruiseConfigParser* list) { return list ? 1 : 0; }) != 0;
}

int32_t CDataStore::CruiseLoadTicket() {
    std::lock_guard<std::mutex> lock(m_cruiseListLock);
    // One counter serves all channels. With ticket 7, an edit of this channel stamps its list 8
    // and the load is refused; an edit of another channel stamps only that one, and this load
    // still goes in.
    return m_cruiseChanges;
}

bool CDataStore::CruiseLoadNeeded(const std::string& channelId, int32_t* ticket) {
    // The ticket and the presence test come from one hold of the lock, so a list created right
    // afterwards gets a higher stamp and is not overwritten by the load.
    std::lock_guard<std::mutex> lock(m_cruiseListLock);
    *ticket = m_cruiseChanges;
    return m_cruiseLists.count(channelId) == 0;
}

bool CDataStore::PutLoadedCruiseList(const std::string& channelId, int32_t ticket,
                                     std::unique_ptr<XMLCruiseConfigParser> list) {
    std::lock_guard<std::mutex> lock(m_cruiseListLock);
    auto it = m_cruiseLists.find(channelId);
    // Of two loads holding the same ticket only the first to change the list wins, since
    // installing it raises the stamp above that ticket.
    if (it != m_cruiseLists.end() && it->second.changed > ticket) {
        return false;  // created, edited or loaded after this load was asked for
    }
    // Keeping the present list also keeps its stamp and its cruise objects, so pointers in the
    // running table stay valid. The loaded copy is freed on return.
    if (it != m_cruiseLists.end() && it->second.list && list &&
        ContentOf(*it->second.list) == ContentOf(*list)) {
        return true;  // the server holds what the channel holds: nothing changes
    }
    InstallCruiseList(channelId, m_cruiseLists[channelId], std::move(list));
    return true;
}

int CDataStore::SetCruiseList(const std::string& channelId,
                              std::unique_ptr<XMLCruiseConfigParser> list) {
    std::lock_guard<std::mutex> lock(m_cruiseListLock);
    // No ticket is checked, so this replaces the list in any case, and the new stamp turns away
    // loads of this channel asked for before.
    InstallCruiseList(channelId, m_cruiseLists[channelId], std::move(list));
    return 0;
}

int32_t CDataStore::CruiseListVersion(const std::string& channelId) {
    std::lock_guard<std::mutex> lock(m_cruiseListLock);
    auto it = m_cruiseLists.find(channelId);
    // Stamps come from the counter shared by all channels, so one edit may raise this value by
    // more than 1. It tells whether the list changed, not how often.
    return it == m_cruiseLists.end() ? -1 : it->second.changed;
}

bool CDataStore::PrintCruiseList(const std::string& channelId, std::string* text) {
    std::lock_guard<std::mutex> lock(m_cruiseListLock);
    auto it = m_cruiseLists.find(channelId);
    if (it == m_cruiseLists.end() || !it->second.list) {
        return false;
    }
    *text = PrintOf(*it->second.list);
    return !text->empty();
}

void CDataStore::InstallCruiseList(const std::string& channelId, CruiseListEntry& slot,
                                   std::unique_ptr<XMLCruiseConfigParser> list) {
    // Needs the cruise-list lock held by the caller. The old list stays alive in this local until
    // the function returns, after the loop below has removed running entries that point into it.
    std::unique_ptr<XMLCruiseConfigParser> older = std::move(slot.list);
    slot.list = std::move(list);
    slot.changed = ++m_cruiseChanges;
    if (!older) {
        return;
    }
    // A running cruise of the old list must not outlive it.
    for (CruiseRunInfo* cruise = older->GetFirstCruise(); cruise; cruise = older->GetNextCruise()) {
        // This waits for the lock that ForEachRunningCruise holds during its pass, so a cruise is
        // not freed while that pass is using it.
        StopRunningCruise(channelId, cruise);
    }
}

CruiseRunInfo* CDataStore::GetRunningCruise(const std::string& channelId) {
    std::lock_guard<std::mutex> lock(m_runningCruiseLock);
    auto it = m_runningCruises.find(channelId);
    return it == m_runningCruises.end() ? nullptr : it->second;
}

int CDataStore::SetRunningCruise(const std::string& channelId, CruiseRunInfo* cruise) {
    std::lock_guard<std::mutex> lock(m_runningCruiseLock);
    // The table only borrows the pointer: the cruise belongs to its list, and replacing or erasing
    // an entry frees nothing.
    m_runningCruises[channelId] = cruise;
    return 0;
}

// Removes whichever cruise is running on the channel, and does nothing when there is none.
// StopRunningCruise is the one that spares a different cruise.
int CDataStore::RemoveRunningCruise(const std::string& channelId) {
    std::lock_guard<std::mutex> lock(m_runningCruiseLock);
    m_runningCruises.erase(channelId);
    return 0;
}

void CDataStore::StopRunningCruise(const std::string& channelId, const CruiseRunInfo* cruise) {
    std::lock_guard<std::mutex> lock(m_runningCruiseLock);
    auto it = m_runningCruises.find(channelId);
    // Compares addresses, not ids, so a cruise of another list with the same id keeps running.
    if (it != m_runningCruises.end() && it->second == cruise) {
        m_runningCruises.erase(it);
    }
}

void CDataStore::ForEachRunningCruise(
    const std::function<void(const std::string&, CruiseRunInfo*)>& fn) {
    // fn runs under this lock, so it must not call the running-cruise methods, which would lock it
    // again, nor the cruise-list methods, whose lock has to be taken first.
    std::lock_guard<std::mutex> lock(m_runningCruiseLock);
    for (auto& entry : m_runningCruises) {
        fn(entry.first, entry.second);
    }
}

void CDataStore::ClearCruises() {
    std::lock_guard<std::mutex> lock(m_cruiseListLock);
    {
        std::lock_guard<std::mutex> running(m_runningCruiseLock);
        // Running entries go before the lists, because clearing the lists frees the cruises they
        // point to. m_cruiseChanges is not reset, so later stamps stay above the earlier ones.
        m_runningCruises.clear();
    }
    m_cruiseLists.clear();
}

void CDataStore::SetPresets(const std::string& channelId,
                            const std::vector<PresetRecord>& presets) {
    std::map<int32_t, PresetRecord> table;
    for (const PresetRecord& preset : presets) {
        // When a number occurs twice, the later record wins. The table is built before locking, so
        // readers wait only for the final move.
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
        // The channel's table stays even when its last preset goes, so CopyPresets then returns
        // true with an empty list, not false.
        it->second.erase(number);
    }
}

bool CDataStore::CopyPresets(const std::string& channelId, size_t limit,
                             std::vector<PresetRecord>* out) const {
    std::lock_guard<std::mutex> lock(m_presetLock);
    auto it = m_presets.find(channelId);
    if (it == m_presets.end()) {
        return false;
    }
    // Earlier contents of out are replaced. With presets 1, 3 and 7 and a limit of 2 the result is
    // 1 and 3; a limit of 0 gives an empty list and still true.
    out->clear();
    for (const auto& entry : it->second) {
        if (out->size() >= limit) {
            break;
        }
        out->push_back(entry.second);
    }
    return true;
}
