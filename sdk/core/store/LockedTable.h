#pragma once
// One table of the data store: a map of one record kind with the lock that guards it.

#include <map>
#include <mutex>
#include <utility>

// Every call takes the table's own lock for its whole run, so a Put, Get, Remove or ForEach
// never sees half of another. Functions handed to With, ForEach and WithMap run under that lock:
// they must not call back into the same table. Safe from any thread.
template <typename Key, typename Value>
class CLockedTable {
public:
    using Map = std::map<Key, Value>;

    // Adds the value under key, or replaces the one there (in place: an address Find gave
    // stays valid).
    void Put(const Key& key, Value value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_map[key] = std::move(value);
    }

    // Copies the value under key into *out when out is not null; false when key is absent.
    bool Get(const Key& key, Value* out) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_map.find(key);
        if (it == m_map.end()) {
            return false;
        }
        if (out) {
            *out = it->second;
        }
        return true;
    }

    bool Has(const Key& key) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_map.count(key) != 0;
    }

    // The value under key, or absent when there is none.
    Value GetOr(const Key& key, const Value& absent) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_map.find(key);
        return it == m_map.end() ? absent : it->second;
    }

    // Moves the value under key into *out (when out is not null) and removes it; false when
    // key is absent.
    bool Take(const Key& key, Value* out) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_map.find(key);
        if (it == m_map.end()) {
            return false;
        }
        if (out) {
            *out = std::move(it->second);
        }
        m_map.erase(it);
        return true;
    }

    // Removes the value under key; false when key is absent.
    bool Remove(const Key& key) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_map.erase(key) != 0;
    }

    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_map.clear();
    }

    // The address of the value under key, null when absent. It stays valid until the entry is
    // removed or the table cleared; reading through it races with a Put of the same key.
    Value* Find(const Key& key) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_map.find(key);
        return it == m_map.end() ? nullptr : &it->second;
    }

    // Runs fn(value) on the value under key to read or change it in place; false (fn not run)
    // when key is absent.
    template <typename Fn>
    bool With(const Key& key, Fn&& fn) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_map.find(key);
        if (it == m_map.end()) {
            return false;
        }
        fn(it->second);
        return true;
    }

    // Runs fn(key, value) on every entry in ascending key order.
    template <typename Fn>
    void ForEach(Fn&& fn) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_map) {
            fn(entry.first, entry.second);
        }
    }

    // Runs fn(map) on the whole map, for a change that looks at several entries at once; fn's
    // result.
    template <typename Fn>
    auto WithMap(Fn&& fn) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return fn(m_map);
    }
    template <typename Fn>
    auto WithMap(Fn&& fn) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return fn(static_cast<const Map&>(m_map));
    }

private:
    mutable std::mutex m_mutex;
    Map m_map;
};
