#pragma once
// CRecordSearch: the controller's paged record search by file and the model of its results.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QStack>
#include <QStandardItemModel>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "client/controller/SdkMetaTypes.h"
#include "client/controller/playback/RecordQueries.h"
#include "client/foundation/ItemRoles.h"

struct LocalSettings;

// The state of the record search by file: the entries of the page shown, the result model the
// playback page shows, and where the pages before and after it begin. GUI thread.
struct RecordSearchState {
    std::vector<P_Client_RecordFileInfo> page;  // entries of the page shown, by start time
    QStandardItemModel model;                   // "Playback.NO.", "time", "length(MB)"
    QString channelId;                          // channel being paged; empty: no search
    int source = 0;
    int recordType = 0;
    QDateTime searchEnd;
    QDateTime pageBegin;  // begin of the page shown
    QDateTime nextBegin;  // null: no further page
    QStack<QDateTime> previousBegins;
    // Records listed on earlier pages that a page's query answers again (they reach its
    // begin), by recordsearch::recordKey, with their ends: left out of that page. Stacked with
    // the begins.
    QHash<QByteArray, QDateTime> pageListed;
    QHash<QByteArray, QDateTime> nextListed;
    QStack<QHash<QByteArray, QDateTime>> previousListed;
    // The query of the page shown failed (a Next): the next Next asks for it again.
    bool retryPage = false;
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
        pageListed.clear();
        nextListed.clear();
        previousListed.clear();
        retryPage = false;
    }
};

namespace recordsearch {

// Model roles of a result row's column 0 (the channel id sits under itemrole::NodeId, as in
// the device trees).
constexpr int kBeginRole = itemrole::RecordBegin;
constexpr int kEndRole = itemrole::RecordEnd;
// The third "#"-separated part of the record's file text, when it has more than two.
constexpr int kTagRole = itemrole::RecordTag;

// Records per page: 64 from device storage (source 1), 500 from the platform's storage.
int pageSize(int source);
// Where the page after one of `count` entries whose last ends at lastEnd begins: lastEnd for
// a full page that ends before the search end, else null.
QDateTime nextPageBegin(int count, int source, const QDateTime& lastEnd,
                        const QDateTime& searchEnd);
// Where the records after a full answer of `size` in start order are asked for when its records
// overlap: the start of its last record, since those cut off start there or later and may end
// before the latest end answered. Null when the answer is not full, not in start order, holds
// no overlapping records, or its last start is not after `begin`.
QDateTime overlapResume(const std::vector<P_Client_RecordFileInfo>& answer, int size,
                        const QDateTime& begin);
// Size in megabytes with two decimals ("1.50" for 1536 KB).
QString sizeText(int sizeKb);
// The file text of an entry, read within its field up to the first zero byte.
QByteArray fileText(const P_Client_RecordFileInfo& entry);
// Orders entries by their start time, entries of one start in the order given.
void sortByStart(std::vector<P_Client_RecordFileInfo>& entries);
// Whether the entries come in start order (a platform that sorts its answers).
bool inStartOrder(const std::vector<P_Client_RecordFileInfo>& entries);
// What tells one record from another in answers: its start, end and file text.
QByteArray recordKey(const P_Client_RecordFileInfo& entry);

}  // namespace recordsearch

// The record search of the playback page: a channel's records listed page by page into the
// result model, the check of a span before its download, the record ranges of a time axis, and
// the texts of a failed search. Owned by CPlayback (its parent); CClient forwards its
// record-search methods here through CPlayback::search(). GUI thread.
//
// The queries wait for the server. The pages start them with the start… methods: the whole
// loop of queries runs off the GUI thread (CServerCalls, this part the receiver), one search
// call at a time (searchRunning()); searchStarted() and searchAnswered() tell the pages, which
// show that the search works meanwhile. The methods that return a result run the same queries
// on the calling thread and return when they are answered.
class CRecordSearch : public QObject {
    Q_OBJECT

public:
    enum class SearchCall { ByFile, NextPage, PreviousPage, Check };
    Q_ENUM(SearchCall)
    enum class SearchStart {
        Started,       // searchAnswered() brings the result
        Running,       // a search call runs already: nothing was started
        NothingAsked,  // nothing for the server: the search failed at once (told), or no page
    };

    // The settings say whether queries go as a visitor (direct to the device).
    explicit CRecordSearch(const LocalSettings& settings, QObject* parent = nullptr);

    // Lists the first page of the first channel's records (the others are only checked);
    // the number listed minus one, -1 on failure or when none.
    int queryRecordByFile(const QList<QModelIndex>& channels, const QDateTime& begin,
                          const QDateTime& end, int source, int recordType);
    // The page after / before the one shown: the number listed; -1 / 0 without one, or the
    // query's negative code.
    int queryNextPage();
    int queryPrevPage();
    // 0 when the span of the channel can be searched, else -1 (with its text shown).
    int checkRecordByTime(const QModelIndex& channel, const QDateTime& begin, const QDateTime& end,
                          int source, int recordType);
    // The same off the GUI thread: searchAnswered() brings what the call above returns.
    SearchStart startQueryRecordByFile(const QList<QModelIndex>& channels, const QDateTime& begin,
                                       const QDateTime& end, int source, int recordType);
    SearchStart startNextPage();
    SearchStart startPrevPage();
    SearchStart startCheckRecordByTime(const QModelIndex& channel, const QDateTime& begin,
                                       const QDateTime& end, int source, int recordType);
    // A search call started above waits for the server.
    bool searchRunning() const;

    // Emits recordTimes for every record of the span; their number minus one, or the code of
    // the first failing query.
    int loadRecordTimes(const QString& channelId, const QDateTime& begin, const QDateTime& end,
                        int source, int recordType, int windowIndex);
    // loadRecordTimes in two halves, for a caller that runs the queries elsewhere: the span
    // asked (the ranges read before are forgotten; none for an unknown channel), and the
    // answer shown (recordTimes emitted, the ranges kept), returning loadRecordTimes' result.
    std::optional<recordqueries::Span> rangesSpan(const QString& channelId, const QDateTime& begin,
                                                  const QDateTime& end, int source, int recordType);
    int showRanges(const recordqueries::RangesRead& read, const QDateTime& begin,
                   const QDateTime& end, int windowIndex);
    void emitRecordTimes(int windowIndex);
    // Emits playTimes for every record range the last record query read (the page listed, or
    // the ranges loaded for a time axis), in the order read.
    void emitPlayTimes(int windowIndex);
    // Empties the page, the ranges read and the result model (the paging stays).
    void reset();
    // Forgets the ranges the last query read (a playback that did not start shows none).
    void clearQueriedRanges();
    // The parts inside the span of each record the last ranges read for a time axis found, in
    // the order read.
    const QVector<QPair<QDateTime, QDateTime>>& queriedRanges() const {
        return m_state.queriedRanges;
    }
    void showQueryError(int code, const QString& channelName);
    // Reads the next entry of an open query: 1 with the entry, 0 at the end, or a negative
    // code. P_Client_GetNextRecord unless a test gives another; the queries started off the
    // GUI thread call it on their worker.
    using NextRecord = recordqueries::NextRecord;
    void setNextRecord(NextRecord next) { m_nextRecord = std::move(next); }
    bool addRecordRow(const QString& channelId, const P_Client_RecordFileInfo* entry, int row);
    QStandardItemModel* model() { return &m_state.model; }

signals:
    // A record range of the window with that index, for its time axis.
    void recordTimes(QDateTime begin, QDateTime end, int windowIndex);
    void playTimes(QDateTime begin, QDateTime end, int windowIndex);
    // A search call went to the server / came back with its result (the model and the paging
    // show it already).
    void searchStarted(CRecordSearch::SearchCall call);
    void searchAnswered(CRecordSearch::SearchCall call, int result);

private:
    // A search by file as asked: the channels' ids as searched, and the first one's page.
    struct ByFileAsk {
        QStringList ids;
        recordqueries::PageQuery first;
    };

    // A tree id as searched: a single-node device gives its channel 0.
    QString searchChannelId(const QString& id) const;
    recordqueries::Span span(const QString& channelId, int source, int recordType,
                             const QDateTime& begin, const QDateTime& end) const;
    // The halves of each search: what to ask (none: nothing for the server, the result -1 /
    // the page turn's), on the GUI thread, and its answer taken in, returning the result.
    std::optional<ByFileAsk> askByFile(const QList<QModelIndex>& channels, const QDateTime& begin,
                                       const QDateTime& end, int source, int recordType);
    int answerByFile(const ByFileAsk& ask, const recordqueries::ChannelsRead& read);
    std::optional<recordqueries::PageQuery> askNextPage() const;
    int answerNextPage(const recordqueries::PageRead& read);
    std::optional<recordqueries::PageQuery> askPrevPage();
    int answerPrevPage(const recordqueries::PageRead& read);
    std::optional<recordqueries::Span> askCheck(const QModelIndex& channel, const QDateTime& begin,
                                                const QDateTime& end, int source, int recordType);
    int answerCheck(const recordqueries::Span& asked, int code);
    template <typename Job, typename Answer>
    SearchStart startSearch(SearchCall call, Job job, Answer answer);
    // Lists the page read (its first row the state's page begin): the number listed, or the
    // read's negative code.
    int listPage(const recordqueries::PageRead& read);
    // Keeps the keys of the records listed so far that the next page's query answers again.
    void rememberListed();
    // A search that failed: nothing listed, nothing to page; -1.
    int failSearch();

    const LocalSettings& m_settings;
    RecordSearchState m_state;
    NextRecord m_nextRecord;
};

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
