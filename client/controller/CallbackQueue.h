#pragma once
// CCallbackQueue: the work the SDK's callbacks hand the GUI thread, in the order they gave it,
// with a device's upload texts held for a tick and only the last of them kept.

#include <QByteArray>
#include <QHash>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

// The SDK's callbacks put work here on their threads; the GUI thread takes it in the order it
// was put, one item at a time, so that a nested event loop inside one item goes on with the
// next in order. Work put in order (a status message, an alarm) asks for a turn of the GUI
// thread at once. A device's upload text waits for the tick (one turn for every text of the
// tick instead of one a text) and replaces the text of the same key still waiting, unless work
// in order came between them: what came before an alarm or a status message is taken before it,
// and what came after it, after. Any thread for put*, the GUI thread for the rest.
class CCallbackQueue {
public:
    using Work = std::function<void()>;
    // What the putting thread must ask of the GUI thread after a put.
    enum class Wake {
        None,  // a turn or a tick is already asked for
        Now,   // one turn of the GUI thread to take what is held
        Tick,  // the tick's timer started
    };

    // Work that keeps its place.
    Wake putInOrder(Work work);
    // Work that replaces the one of the same key still held since the last work in order.
    Wake putLatest(const QByteArray& key, Work work);

    // The turn asked for by Now begins: a put from now on asks for another.
    void beginTurn();
    // The tick asked for by Tick ends: a put from now on starts another.
    void endTick();
    // The oldest work held, or an empty function when none is held.
    Work takeFirst();
    // Works held.
    size_t size() const;

private:
    struct Item {
        uint64_t sequence;
        Work work;
    };

    mutable std::mutex m_lock;
    std::deque<Item> m_items;
    uint64_t m_nextSequence = 0;
    // The item of each key that a later put of the key replaces (by sequence).
    QHash<QByteArray, uint64_t> m_latest;
    bool m_turnAsked = false;
    bool m_tickRunning = false;
};
