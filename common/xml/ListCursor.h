#pragma once
// Enumeration of an owning list with a "next index" cursor, as the documents' GetFirst.../
// GetNext... pairs walk their lists: First returns the first member (null when empty), Next the
// one after the last returned, null at the end and on every further call.

#include <cstddef>
#include <memory>
#include <vector>

namespace listcursor {

constexpr std::size_t kEnd = static_cast<std::size_t>(-1);

template <class T>
T* FirstOf(const std::vector<std::unique_ptr<T>>& items, std::size_t* next) {
    if (items.empty()) {
        *next = kEnd;
        return nullptr;
    }
    *next = 1;
    return items.front().get();
}

template <class T>
T* NextOf(const std::vector<std::unique_ptr<T>>& items, std::size_t* next) {
    if (*next == kEnd || *next >= items.size()) {
        *next = kEnd;
        return nullptr;
    }
    return items[(*next)++].get();
}

// Moves a "next index" cursor after the member at `removed` was erased from its list.
inline void AfterRemoval(std::size_t* next, std::size_t removed) {
    if (*next != kEnd && removed < *next)
        --*next;
}

// Takes `item` and appends it: 0, or -1 for null.
template <class T>
int AppendOwned(std::vector<std::unique_ptr<T>>& items, T* item) {
    if (!item)
        return -1;
    items.emplace_back(item);
    return 0;
}

// Destroys the first member that `match` accepts and moves the cursor; the index it had, or
// kEnd when none matched.
template <class T, class Match>
std::size_t EraseFirst(std::vector<std::unique_ptr<T>>& items, std::size_t* next, Match match) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (match(*items[i])) {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            AfterRemoval(next, i);
            return i;
        }
    }
    return kEnd;
}

// An owning list with its First/Next cursor: the member list of a document record.
template <class T>
class CursorList {
public:
    using Items = std::vector<std::unique_ptr<T>>;

    T* First() { return FirstOf(m_items, &m_next); }
    T* Next() { return NextOf(m_items, &m_next); }
    void Clear() {
        m_items.clear();
        m_next = kEnd;
    }
    // Takes `item`: 0, or -1 for null.
    int Append(T* item) { return AppendOwned(m_items, item); }
    T* Append(std::unique_ptr<T> item) {
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }
    // The first member that `match` accepts, or null.
    template <class Match>
    T* FindFirst(Match match) const {
        for (const auto& item : m_items) {
            if (match(*item))
                return item.get();
        }
        return nullptr;
    }
    // Destroys the first member that `match` accepts; its index, or kEnd when none did.
    template <class Match>
    std::size_t EraseFirst(Match match) {
        return listcursor::EraseFirst(m_items, &m_next, match);
    }
    std::size_t Size() const { return m_items.size(); }
    bool Empty() const { return m_items.empty(); }
    T* At(std::size_t i) const { return m_items[i].get(); }
    const Items& items() const { return m_items; }

private:
    Items m_items;
    std::size_t m_next = kEnd;
};

}  // namespace listcursor
