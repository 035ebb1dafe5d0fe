// Picking records from the result list, and the download list's progress texts and removal.

#include "client/playback/RecordSelection.h"

#include <QStandardItemModel>

#include "client/controller/playback/RecordSearch.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"

// The values are copied out of the model, so a record stays usable after a page turn has replaced
// the rows.
RecordItem RecordItem::fromIndex(const QModelIndex& index) {
    RecordItem record;
    if (!index.isValid() || index.column() != 0) {
        return record;
    }
    record.channelId = index.data(itemrole::NodeId).toString();
    record.begin = index.data(recordsearch::kBeginRole).toDateTime();
    record.end = index.data(recordsearch::kEndRole).toDateTime();
    record.name = index.data(recordsearch::kTagRole).toString();
    return record;
}

namespace recordpick {

// Expects the view to have stored the new tick already, since the stored state alone decides
// between picking and dropping.
void onResultTableClicked(RecordSelection& selection, const QModelIndex& index) {
    if (!index.isValid()) {
        return;
    }
    const RecordItem record = RecordItem::fromIndex(index);
    if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) {
        // The accepted list survives cleanSelection, so a record picked before a page turn is not
        // picked a second time. Clicking a cell that is already ticked adds nothing either.
        if (!selection.accepted.contains(record)) {
            selection.selected.append(record);
            selection.accepted.append(record);
        }
    } else {
        selection.allSelected = false;
        selection.selected.removeOne(record);
        selection.accepted.removeOne(record);
    }
    // With three rows, the third pick sets the flag, and the next onSelectAll then unticks. A cell
    // without a tick state takes the branch above with a record that matches nothing; if all rows
    // were selected, the flag it cleared is set again here.
    if (selection.selected.size() == index.model()->rowCount()) {
        selection.allSelected = true;
    }
}

void onSelectAll(RecordSelection& selection, QAbstractItemModel* model) {
    auto* standard = qobject_cast<QStandardItemModel*>(model);
    if (!standard) {
        return;
    }
    selection.selected.clear();
    // Must be read before the flag flips: a false flag means tick all now, and the flipped flag
    // then tells the loop to collect the records.
    const int tick = selection.allSelected ? Qt::Unchecked : Qt::Checked;
    selection.allSelected = !selection.allSelected;
    for (int row = 0; row < standard->rowCount(); ++row) {
        const QModelIndex index = standard->index(row, 0);
        if (!index.isValid()) {
            continue;
        }
        standard->setData(index, tick, Qt::CheckStateRole);
        if (selection.allSelected) {
            selection.selected.append(RecordItem::fromIndex(index));
        }
    }
}

void cleanSelection(RecordSelection& selection) {
    selection.selected.clear();
}

void resetSelection(RecordSelection& selection) {
    selection = RecordSelection();
}

}  // namespace recordpick

namespace downloadlist {

QString progressText(int code) {
    const auto ui = [](const char* key) {
        return CInitLanguage::instance()->getString(QLatin1String(key));
    };
    if (code == 0) {
        return ui("Playback.Waiting");
    }
    // Codes above 100 also read as finished, so the percentage at the end is not reached with
    // them; 42 gives "42%".
    if (code >= 100) {
        return ui("Playback.Finished");
    }
    if (code == -1) {
        return ui("Playback.download failed");
    }
    if (code == -2) {
        return QStringLiteral("0%");
    }
    return QString::number(code) + QLatin1Char('%');
}

// Insertion into an already ordered list: rows 4, 1, 3 become 4, then 1 4, then 1 3 4. A row
// selection yields an index per column, and keeping column 0 alone makes each row appear once.
void selectedDownloadItemSort(const QList<QModelIndex>& indexes, QList<QModelIndex>& sorted) {
    for (const QModelIndex& index : indexes) {
        if (index.column() != 0) {
            continue;
        }
        int at = 0;
        while (at < sorted.size() && sorted[at].row() <= index.row()) {
            ++at;
        }
        sorted.insert(at, index);
    }
}

// The indexes keep their old row numbers, so the count corrects them: for rows 1, 3 and 4 the
// calls carry 0, 1 and 2, which points at rows 1, 2 and 2 of the shrinking list. A failed removal
// is not counted, because it shifts nothing. This holds only for ascending rows.
int removeDownloadItems(const QList<QModelIndex>& sorted,
                        const std::function<bool(const QModelIndex&, int)>& remove) {
    int removed = 0;
    for (const QModelIndex& index : sorted) {
        if (remove(index, removed)) {
            ++removed;
        }
    }
    return removed;
}

}  // namespace downloadlist
