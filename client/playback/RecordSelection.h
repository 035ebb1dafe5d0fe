#pragma once
// The records the operator picked from the playback search result.

#include <QDateTime>
#include <QList>
#include <QModelIndex>
#include <QString>

#include <functional>

class QAbstractItemModel;

// One record picked from the search result (column 0 of its row), copied by value.
struct RecordItem {
    QString channelId;
    QDateTime begin;
    QDateTime end;
    QString name;

    bool operator==(const RecordItem& other) const {
        return channelId == other.channelId && begin == other.begin && end == other.end &&
               name == other.name;
    }
    bool operator!=(const RecordItem& other) const { return !(*this == other); }

    // The record of a result cell; a cell outside column 0 gives a default record.
    static RecordItem fromIndex(const QModelIndex& index);
};

// The records the operator picked from the result list, kept by the playback page: the selected
// records in picking order, the accepted ones (a record is picked only once until the next
// search) and whether every row is selected. Plain state; the functions below change it.
struct RecordSelection {
    QList<RecordItem> selected;
    QList<RecordItem> accepted;
    bool allSelected = false;
};

namespace recordpick {

// A click on a result cell, after a click on a tick box changed the tick: a ticked cell picks
// its record (unless accepted before); an unticked one drops it and clears the all flag.
void onResultTableClicked(RecordSelection& selection, const QModelIndex& index);
// Ticks every row (or unticks all when everything was selected) and picks accordingly. The
// model must be a QStandardItemModel; for any other nothing happens.
void onSelectAll(RecordSelection& selection, QAbstractItemModel* model);
// After a page turn: only the selected records go.
void cleanSelection(RecordSelection& selection);
// After a search by file: everything goes.
void resetSelection(RecordSelection& selection);

}  // namespace recordpick

namespace downloadlist {

// The text the download list shows for a progress code.
QString progressText(int code);
// Keeps the column-0 indexes and orders them by ascending row.
void selectedDownloadItemSort(const QList<QModelIndex>& indexes, QList<QModelIndex>& sorted);
// Removes the sorted rows one after the other: each call gets the number of rows removed
// before it, so it finds its row after the earlier removals. The number removed.
int removeDownloadItems(const QList<QModelIndex>& sorted,
                        const std::function<bool(const QModelIndex&, int)>& remove);

}  // namespace downloadlist
