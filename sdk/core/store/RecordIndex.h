#pragma once
// A table of fixed-size records (with a `char id[N]` field) looked up by id: the records lie in
// one array in the order they were added and an array of their positions in id order answers the
// lookups, so that indexing a large organisation asks the heap for two arrays instead of one node
// per record. Not locked: the data store uses it under its device-table lock.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

template <typename Record>
class CRecordIndex {
public:
    // Room for `more` records beyond those held.
    void Reserve(size_t more) { m_records.reserve(m_records.size() + more); }
    // A new record after the others, zeroed; valid until the next Add or Order. Lookups do not see
    // it before Order.
    Record& Add() { return m_records.emplace_back(); }
    // Puts every record added into id order. Of records with the same id the one added last
    // answers; the others are dropped (their room is given back when the table held records
    // before this round of adds).
    void Order(size_t heldBefore) {
        std::vector<uint32_t> order(m_records.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
        std::stable_sort(order.begin(), order.end(),
                         [this](uint32_t a, uint32_t b) { return Id(a) < Id(b); });
        // Of each run of one id, keep the last (stable: the last added).
        size_t kept = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i + 1 < order.size() && Id(order[i]) == Id(order[i + 1]))
                continue;
            order[kept++] = order[i];
        }
        order.resize(kept);
        if (heldBefore != 0 && kept != m_records.size()) {
            std::vector<Record> records;
            records.reserve(kept);
            for (uint32_t& at : order) {
                records.push_back(m_records[at]);
                at = static_cast<uint32_t>(records.size() - 1);
            }
            m_records.swap(records);
        }
        m_byId.swap(order);
    }
    const Record* Find(std::string_view id) const {
        auto it =
            std::lower_bound(m_byId.begin(), m_byId.end(), id,
                             [this](uint32_t at, std::string_view key) { return Id(at) < key; });
        return it != m_byId.end() && Id(*it) == id ? &m_records[*it] : nullptr;
    }
    Record* Find(std::string_view id) {
        return const_cast<Record*>(static_cast<const CRecordIndex&>(*this).Find(id));
    }
    size_t Size() const { return m_byId.size(); }
    size_t Held() const { return m_records.size(); }
    // Calls fn(record) in id order while it returns true.
    template <typename Fn>
    void ForEach(Fn fn) const {
        for (uint32_t at : m_byId) {
            if (!fn(m_records[at]))
                break;
        }
    }
    // Empties the table and gives its memory back.
    void Clear() {
        std::vector<Record>().swap(m_records);
        std::vector<uint32_t>().swap(m_byId);
    }

private:
    std::string_view Id(uint32_t at) const {
        const auto& id = m_records[at].id;
        return std::string_view(id, strnlen(id, sizeof id));
    }

    std::vector<Record> m_records;
    std::vector<uint32_t> m_byId;
};
