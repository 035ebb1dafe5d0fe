#pragma once
// An ordered map that owns its nodes, with one enumeration cursor. Keys are ordered by `Compare`
// (byte order for texts, numeric order for numbers). The cursor remembers the key it stands on,
// so adding or removing other members never invalidates it.

#include <map>
#include <memory>
#include <optional>

template <class Key, class Node, class Compare = std::less<>>
class OwningMap {
public:
    using Items = std::map<Key, std::unique_ptr<Node>, Compare>;

    // Takes `node` and returns 0; -1 when `node` is null or `key` is present (the node then
    // stays the caller's).
    template <class K>
    int Add(const K& key, Node* node) {
        if (!node)
            return -1;
        auto [it, inserted] = m_items.try_emplace(Key(key));
        if (!inserted)
            return -1;
        it->second.reset(node);
        return 0;
    }

    // Destroys and erases the member under `key`; -1 when absent.
    template <class K>
    int Remove(const K& key) {
        auto it = m_items.find(key);
        if (it == m_items.end())
            return -1;
        m_items.erase(it);
        return 0;
    }

    template <class K>
    Node* Find(const K& key) const {
        auto it = m_items.find(key);
        return it == m_items.end() ? nullptr : it->second.get();
    }

    int Count() const { return static_cast<int>(m_items.size()); }

    // Moves the cursor to the first member in key order; null when empty.
    Node* First() {
        if (m_items.empty()) {
            m_cursor.reset();
            return nullptr;
        }
        m_cursor = m_items.begin()->first;
        return m_items.begin()->second.get();
    }

    // Null when the cursor already stands at the end; otherwise advances it and returns the
    // member there, or null when it has reached the end.
    Node* Next() {
        if (!m_cursor)
            return nullptr;
        auto it = m_items.upper_bound(*m_cursor);
        if (it == m_items.end()) {
            m_cursor.reset();
            return nullptr;
        }
        m_cursor = it->first;
        return it->second.get();
    }

    void Clear() {
        m_items.clear();
        m_cursor.reset();
    }

    bool Empty() const { return m_items.empty(); }
    const Items& items() const { return m_items; }

private:
    Items m_items;
    std::optional<Key> m_cursor;
};
