#pragma once
// logtrim: which entries of a log list go once the list has grown to its limit.

#include <QList>
#include <QVector>

namespace logtrim {

// A list is trimmed once it holds this many entries, by this many of its oldest.
constexpr int kTrimAt = 500;
constexpr int kTrimCount = 250;

// One entry of a log list: its record's id and whether the operator has read it.
struct Entry {
    int id = 0;
    bool read = false;
};

// Alarm lists take the strip line of a dropped unread entry with it; the system list does not.
enum class ListKind { Alarms, System };

// What a trim does: the ids whose records go back to the pool (the read ones, then the unread
// ones, each oldest first) and, among them, the ids whose strip lines must go first.
struct Result {
    QList<int> release;
    QList<int> hide;
};

// The trim of a list given oldest first: nothing below kTrimAt entries; otherwise the oldest
// read entries up to kTrimCount, and when fewer were read, the oldest unread ones until
// kTrimCount in all (hidden too for an alarm list). Pure; any thread.
Result trim(const QVector<Entry>& oldestFirst, ListKind kind);

}  // namespace logtrim
