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
        auto [it, inserted] = items_.try_emplace(Key(key));
        if (!inserted)
            return -1;
        it->second.reset(node);
        return 0;
    }

    // Destroys and erases the member under `key`; -1 when absent.
    template <class K>
    int Remove(const K& key) {
        auto it = items_.find(key);
        if (it == items_.end())
            return -1;
        items_.erase(it);
        return 0;
    }

    template <class K>
    Node* Find(const K& key) const {
        auto it = items_.find(key);
        return it == items_.end() ? nullptr : it->second.get();
    }

    int Count() const { return static_cast<int>(items_.size()); }

    // Moves the cursor to the first member in key order; null when empty.
    Node* First() {
        if (items_.empty()) {
            cursor_.reset();
            return nullptr;
        }
        cursor_ = items_.begin()->first;
        return items_.begin()->second.get();
    }

    // Null when the cursor already stands at the end; otherwise advances it and returns the
    // member there, or null when it has reached the end.
    Node* Next() {
        if (!cursor_)
            return nullptr;
        auto it = items_.upper_bound(*cursor_);
        if (it == items_.end()) {
            cursor_.reset();
            return nullptr;
        }
        cursor_ = it->first;
        return it->second.get();
    }

    void Clear() {
        items_.clear();
        cursor_.reset();
    }

    bool Empty() const { return items_.empty(); }
    const Items& items() const { return items_; }

private:
    Items items_;
    std::optional<Key> cursor_;
};
