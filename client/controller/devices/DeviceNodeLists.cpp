// The device model's lists of nodes: its channels by id, a node's children by id and a device's
// channels by number.

#include "client/controller/devices/DeviceNodes.h"

#include <algorithm>
#include <cstring>

// Filled to at most three quarters before the table doubles: a slot is one pointer, so the table
// costs 11 to 21 bytes a channel, and a lookup, which runs to the end of its probe run to find
// the last registered, stays a few slots long.
quint32 ChannelsById::hashOf(QStringView id) {
    // The id's UTF-16 bytes eight at a time, each word mixed in by a multiplication, so that ids
    // differing in their last characters spread over the table; its top bits index it.
    constexpr quint64 kMultiplier = 0x9E3779B97F4A7C15ull;
    const char* bytes = reinterpret_cast<const char*>(id.data());
    size_t left = static_cast<size_t>(id.size()) * sizeof(QChar);
    quint64 h = left * kMultiplier;
    for (; left >= 8; bytes += 8, left -= 8) {
        quint64 word;
        std::memcpy(&word, bytes, 8);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
    }
    quint64 tail = 0;
    if (left > 0) {
        std::memcpy(&tail, bytes, left);  // a null id's view has no bytes at all
    }
    h = (h ^ tail) * kMultiplier;
    return static_cast<quint32>(h >> 32);
}

void ChannelsById::place(CChannel* channel) {
    quint32 at = home(channel->idHash);
    while (m_slots[at]) {
        at = (at + 1) & m_mask;
    }
    m_slots[at] = channel;
}

void ChannelsById::grow(quint32 newSize) {
    const quint32 oldSize = m_slots ? m_mask + 1 : 0;
    newSize = qMax(newSize, oldSize ? oldSize * 2 : 16);
    std::unique_ptr<CChannel*[]> old = std::move(m_slots);
    m_slots.reset(new CChannel*[newSize]());
    m_mask = newSize - 1;
    m_shift = 32;
    for (quint32 n = newSize; n > 1; n >>= 1) {
        --m_shift;
    }
    if (!old) {
        return;
    }
    // Re-placed from an empty slot onwards, so every probe run is walked in its order and the
    // slots of one id keep their registration order in the new table.
    quint32 start = 0;
    while (old[start]) {
        ++start;
    }
    for (quint32 n = 0; n < oldSize; ++n) {
        if (CChannel* channel = old[(start + n) & (oldSize - 1)]) {
            place(channel);
        }
    }
}

void ChannelsById::insert(CChannel* channel) {
    insert(channel, hashOf(channel->id));
}

void ChannelsById::insert(CChannel* channel, quint32 hash) {
    if (!m_slots || static_cast<quint64>(m_count + 1) * 4 > static_cast<quint64>(m_mask + 1) * 3) {
        grow();
    }
    channel->idHash = hash;
    place(channel);
    ++m_count;
}

void ChannelsById::reserve(int count) {
    quint32 size = m_slots ? m_mask + 1 : 0;
    if (m_slots && static_cast<quint64>(count) * 4 <= static_cast<quint64>(size) * 3) {
        return;
    }
    size = 16;
    while (static_cast<quint64>(count) * 4 > static_cast<quint64>(size) * 3) {
        size *= 2;
    }
    grow(size);
}

void ChannelsById::remove(CChannel* channel) {
    if (!m_slots) {
        return;
    }
    quint32 hole = home(channel->idHash);
    while (m_slots[hole] != channel) {
        if (!m_slots[hole]) {
            return;
        }
        hole = (hole + 1) & m_mask;
    }
    m_slots[hole] = nullptr;
    --m_count;
    // Backward shift: a later slot of the run moves into the hole when the hole lies on its
    // probe path (between its home and it), so every run stays unbroken. Slots are taken in run
    // order, so the slots of one id keep their order.
    for (quint32 at = (hole + 1) & m_mask; m_slots[at]; at = (at + 1) & m_mask) {
        const quint32 from = home(m_slots[at]->idHash);
        if (((at - from) & m_mask) >= ((at - hole) & m_mask)) {
            m_slots[hole] = m_slots[at];
            m_slots[at] = nullptr;
            hole = at;
        }
    }
}

CChannel* ChannelsById::value(const QString& id) const {
    if (!m_slots) {
        return nullptr;
    }
    CChannel* found = nullptr;
    const quint32 hash = hashOf(id);
    for (quint32 at = home(hash); m_slots[at]; at = (at + 1) & m_mask) {
        if (m_slots[at]->idHash == hash && m_slots[at]->id == id) {
            found = m_slots[at];
        }
    }
    return found;
}

namespace {

// QString's order (UTF-16 code units compared as numbers, a prefix first), inline: the ids a
// node's children are sorted by are short, and most share their first units (a device's channel
// ids its id), so they are compared four units at a time.
bool idLess(QStringView a, QStringView b) {
    const QChar* x = a.data();
    const QChar* y = b.data();
    const int n = static_cast<int>(qMin(a.size(), b.size()));
    int i = 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    for (; i + 4 <= n; i += 4) {
        quint64 wx;
        quint64 wy;
        std::memcpy(&wx, x + i, sizeof wx);
        std::memcpy(&wy, y + i, sizeof wy);
        if (wx != wy) {
            // The first unit that differs is the lowest one of the word.
            const int shift = (__builtin_ctzll(wx ^ wy) / 16) * 16;
            return ((wx >> shift) & 0xFFFF) < ((wy >> shift) & 0xFFFF);
        }
    }
#endif
    for (; i < n; ++i) {
        if (x[i] != y[i]) {
            return x[i].unicode() < y[i].unicode();
        }
    }
    return a.size() < b.size();
}

}  // namespace

int NodesById::lowerBound(QStringView id) const {
    // Children mostly arrive in id order: one past the last is checked first.
    if (m_entries.isEmpty() || idLess(m_entries.constLast().id, id)) {
        return m_entries.size();
    }
    const auto at =
        std::lower_bound(m_entries.cbegin(), m_entries.cend(), id,
                         [](const Entry& entry, QStringView key) { return idLess(entry.id, key); });
    return static_cast<int>(at - m_entries.cbegin());
}

CNode* NodesById::value(const QString& id) const {
    const int at = lowerBound(id);
    return at < m_entries.size() && m_entries[at].id == id ? m_entries[at].node : nullptr;
}

void NodesById::insert(const QString& id, CNode* node) {
    const int at = lowerBound(id);
    if (at < m_entries.size() && m_entries[at].id == id) {
        m_entries[at].node = node;
    } else {
        m_entries.insert(at, Entry{id, node});
    }
}

CNode* NodesById::find(QStringView id, int* place) const {
    const int at = lowerBound(id);
    *place = at;
    if (at == m_entries.size()) {
        return nullptr;
    }
    const QString& found = m_entries[at].id;
    return found.size() == id.size() &&
                   std::memcmp(found.constData(), id.data(),
                               static_cast<size_t>(id.size()) * sizeof(QChar)) == 0
               ? m_entries[at].node
               : nullptr;
}

void NodesById::insertAt(int place, const QString& id, CNode* node) {
    m_entries.insert(place, Entry{id, node});
}

bool NodesById::insertNew(const QString& id, CNode* node) {
    const int at = lowerBound(id);
    if (at < m_entries.size() && m_entries[at].id == id) {
        return false;
    }
    m_entries.insert(at, Entry{id, node});
    return true;
}

CNode* NodesById::take(const QString& id) {
    const int at = lowerBound(id);
    if (at >= m_entries.size() || m_entries[at].id != id) {
        return nullptr;
    }
    CNode* node = m_entries[at].node;
    m_entries.remove(at);
    return node;
}

QStringList NodesById::keys() const {
    QStringList ids;
    ids.reserve(m_entries.size());
    for (const Entry& entry : m_entries) {
        ids.append(entry.id);
    }
    return ids;
}

int ChannelsByNumber::lowerBound(int number) const {
    // Channels mostly arrive in number order: one past the last is checked first.
    if (m_channels.isEmpty() || m_channels.constLast()->number < number) {
        return m_channels.size();
    }
    const auto at =
        std::lower_bound(m_channels.cbegin(), m_channels.cend(), number,
                         [](const CChannel* channel, int key) { return channel->number < key; });
    return static_cast<int>(at - m_channels.cbegin());
}

CChannel* ChannelsByNumber::value(int number) const {
    const int at = lowerBound(number);
    return at < m_channels.size() && m_channels[at]->number == number ? m_channels[at] : nullptr;
}

void ChannelsByNumber::insert(CChannel* channel) {
    const int at = lowerBound(channel->number);
    if (at < m_channels.size() && m_channels[at]->number == channel->number) {
        m_channels[at] = channel;
    } else {
        m_channels.insert(at, channel);
    }
}

void ChannelsByNumber::remove(int number) {
    const int at = lowerBound(number);
    if (at < m_channels.size() && m_channels[at]->number == number) {
        m_channels.remove(at);
    }
}
