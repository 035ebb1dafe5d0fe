#pragma once
// The controller's paged record search by file and the model of its results.

#include <QDateTime>
#include <QStack>
#include <QStandardItemModel>
#include <QString>
#include <QVector>

#include <vector>

#include "client/controller/SdkMetaTypes.h"

// The controller's record search by file: the entries of the page shown, the result model the
// playback page shows, and where the pages before and after it begin. GUI thread.
struct RecordSearchState {
    std::vector<P_Client_RecordFileInfo> page;  // entries of the page shown, in SDK order
    QStandardItemModel model;                   // "Playback.NO.", "time", "length(MB)"
    QString channelId;                          // channel being paged; empty: no search
    int source = 0;
    int recordType = 0;
    QDateTime searchEnd;
    QDateTime pageBegin;  // begin of the page shown
    QDateTime nextBegin;  // null: no further page
    QStack<QDateTime> previousBegins;
    // (begin, end) of every record the last query read: the page listed, or every pass of a
    // time-axis loading.
    QVector<QPair<QDateTime, QDateTime>> queriedRanges;

    // No channel is being paged: a new search, or a failed one, leaves nothing for Next and
    // Previous to list under another channel's name.
    void clearPaging() {
        channelId.clear();
        source = 0;
        recordType = 0;
        searchEnd = QDateTime();
        pageBegin = QDateTime();
        nextBegin = QDateTime();
        previousBegins.clear();
    }
};

namespace recordsearch {

// Model roles of a result row's column 0 (the channel id sits under itemrole::NodeId, as in
// the device trees).
constexpr int kBeginRole = Qt::UserRole + 8;
constexpr int kEndRole = Qt::UserRole + 9;
// The third "#"-separated part of the record's file text, when it has more than two.
constexpr int kTagRole = Qt::UserRole + 20;

// Records per page: 64 from device storage (source 1), 500 from the platform's storage.
int pageSize(int source);
// Where the page after one of `count` entries whose last ends at lastEnd begins: lastEnd for
// a full page that ends before the search end, else null.
QDateTime nextPageBegin(int count, int source, const QDateTime& lastEnd,
                        const QDateTime& searchEnd);
// Size in megabytes with two decimals ("1.50" for 1536 KB).
QString sizeText(int sizeKb);
// The file text of an entry, read within its field up to the first zero byte.
QByteArray fileText(const P_Client_RecordFileInfo& entry);

}  // namespace recordsearch

// Local calendar times of the SDK and back.
inline P_Client_TIME toSdkTime(const QDateTime& time) {
    const QDate date = time.date();
    const QTime clock = time.time();
    return P_Client_TIME{date.year(),  date.month(),   date.day(),
                         clock.hour(), clock.minute(), clock.second()};
}

inline QDateTime fromSdkTime(const P_Client_TIME& t) {
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}
