// The record search of the playback page: a channel's records listed page by page, the check
// of a span before its download, the record ranges of the time axis, and the texts of a failed
// search; the queries themselves are RecordQueries'. GUI thread.
#include "client/controller/playback/RecordSearch.h"
#include "client/controller/ClientCodes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "client/controller/ResultTexts.h"
#include "client/controller/calls/ServerCalls.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/ErrorMessager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/WireText.h"

namespace recordsearch {

namespace {
// An answer with at least this many entries counts as full, so it may have been cut off and more
// records may follow. The same number caps the rows of a page.
constexpr int kDevicePageSize = 64;
constexpr int kPlatformPageSize = 500;
}  // namespace

// Every source other than the device gets the platform's size. The value has to match what one
// query can answer: if it were larger, a full answer would look complete and the search would end
// early.
int pageSize(int source) {
    return source == codeOf(RecordSource::Device) ? kDevicePageSize : kPlatformPageSize;
}

// Gives a begin only after a full page that ends before the search does; null means there is no
// next page. With 64 device records ending at 10:00 and a search end of 12:00 the next page begins
// at 10:00, while 63 records give null.
QDateTime nextPageBegin(int count, int source, const QDateTime& lastEnd,
                        const QDateTime& searchEnd) {
    if (count == pageSize(source) && lastEnd < searchEnd) {
        return lastEnd;
    }
    return QDateTime();
}

// Finds where to resume after a full answer in start order whose records overlap. Take a size of 2
// and the records 10:00-11:00 and 10:10-10:20: resuming at the latest end, 11:00, would miss a
// cut-off record of 10:30-10:40, so the result is 10:10. Null tells the caller to go on from the
// latest end, or to narrow the span if the answer is out of order.
QDateTime overlapResume(const std::vector<P_Client_RecordFileInfo>& answer, int size,
                        const QDateTime& begin) {
    if (answer.empty() || static_cast<int>(answer.size()) < size || !inStartOrder(answer)) {
        return QDateTime();
    }
    bool overlap = false;
    QDateTime reach = fromSdkTime(answer.front().end);
    for (size_t i = 1; i < answer.size() && !overlap; ++i) {
        // The comparison is strict, so a record that starts exactly when the one before it ends is
        // no overlap, and back-to-back recordings keep resuming at the latest end.
        overlap = reach > fromSdkTime(answer[i].start);
        reach = qMax(reach, fromSdkTime(answer[i].end));
    }
    const QDateTime lastStart = fromSdkTime(answer.back().start);
    // The resume point must lie after the begin just asked. If the last record starts at or before
    // it, resuming there would ask for the same span again without moving forward.
    return overlap && lastStart > begin ? lastStart : QDateTime();
}

// Converts kilobytes to megabytes with two decimals, so 1536 becomes "1.50". The divisor is a
// double, as an integer division would drop the fraction.
QString sizeText(int sizeKb) {
    return QString::asprintf("%.2f", sizeKb / 1024.0);
}

// The length is bounded by the field's size because a name that fills the whole array has no
// terminating zero. The bytes stay in the encoding they arrived in; callers decode them where they
// need text.
QByteArray fileText(const P_Client_RecordFileInfo& entry) {
    return QByteArray(entry.fileName,
                      static_cast<int>(strnlen(entry.fileName, sizeof entry.fileName)));
}

// The sort is stable, so records with the same start stay in the order they were answered. It
// compares as inStartOrder does, and the two have to agree on what counts as ordered.
void sortByStart(std::vector<P_Client_RecordFileInfo>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const P_Client_RecordFileInfo& a, const P_Client_RecordFileInfo& b) {
                         return fromSdkTime(a.start) < fromSdkTime(b.start);
                     });
}

// Equal starts count as ordered, and so does an answer with no entry or one. For a full answer
// this decides how the reading goes on: in order, from its last times; out of order, by halving
// the span in gatherRecords.
bool inStartOrder(const std::vector<P_Client_RecordFileInfo>& entries) {
    return std::is_sorted(entries.begin(), entries.end(),
                          [](const P_Client_RecordFileInfo& a, const P_Client_RecordFileInfo& b) {
                              return fromSdkTime(a.start) < fromSdkTime(b.start);
                          });
}

// Identifies a record across answers by its start, end and file name, joined by slashes. The
// earlier pages' hash and the narrowing loop compare these keys, so a change of format has to
// apply to both sides at once. The times contain only ASCII characters, so the Latin-1 conversion
// loses nothing, and the name is appended as raw bytes.
QByteArray recordKey(const P_Client_RecordFileInfo& entry) {
    const QString span = fromSdkTime(entry.start).toString(Qt::ISODate) + QLatin1Char('/') +
                         fromSdkTime(entry.end).toString(Qt::ISODate) + QLatin1Char('/');
    return span.toLatin1() + fileText(entry);
}

}  // namespace recordsearch

namespace {

// The kind of the search's server calls: one runs at a time.
constexpr char kSearchCall[] = "record search";

void showModelError() {
    showModalBox(ModalBoxKind::Critical, uiText("System.Prompt"),
                 uiText("Tip.playback model error!"));
}

// The item has no owner when it is returned; it has to be put into the model, which then deletes
// it.
QStandardItem* centred(const QString& text) {
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

}  // namespace

// The reader of entries starts as the SDK's own function. Each Span carries a copy of it, so the
// query loops call whatever is set here without reaching back into this object.
CRecordSearch::CRecordSearch(const LocalSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_nextRecord(&P_Client_GetNextRecord) {
    m_state.model.setHorizontalHeaderLabels(
        {uiText("Playback.NO."), uiText("time"), uiText("length(MB)")});
    if (QStandardItem* header = m_state.model.horizontalHeaderItem(0)) {
        header->setCheckable(true);
        header->setCheckState(Qt::Unchecked);
    }
}

// The tree gives a single-node device one id, but its records are searched under its channel 0, so
// that id is swapped in. An id that findDevice does not know passes through unchanged.
QString CRecordSearch::searchChannelId(const QString& id) const {
    const CDevice* device = findDevice(id);
    return device && device->singleNode ? getChannelId(id, 0) : id;
}

// Empties what is shown but leaves the paging fields alone: answerNextPage and answerPrevPage call
// it and then still read the stored begins. Removing rows, unlike clearing the model, keeps the
// header labels and the header's check box.
void CRecordSearch::reset() {
    m_state.page.clear();
    m_state.queriedRanges.clear();
    m_state.model.removeRows(0, m_state.model.rowCount());
}

void CRecordSearch::clearQueriedRanges() {
    m_state.queriedRanges.clear();
}

// Copies the visitor setting and the reader at the moment of asking, so a job on a worker thread
// needs nothing from this object.
recordqueries::Span CRecordSearch::span(const QString& channelId, int source, int recordType,
                                        const QDateTime& begin, const QDateTime& end) const {
    // The values follow the order in which Span declares its fields. The begin and end have the
    // same type, so the compiler would not notice if they were swapped.
    return recordqueries::Span{channelId, source, recordType,  m_settings.visitor,
                               begin,     end,    m_nextRecord};
}

// Returns the number of rows added, or the query's negative code with the state untouched, which
// the retry of a failed page relies on. Callers first empty the table and set the channel id and
// the page's own earlier records, because the rows and rememberListed read them.
int CRecordSearch::listPage(const recordqueries::PageRead& read) {
    RecordSearchState& s = m_state;
    if (read.code < 0) {
        return read.code;
    }
    s.page = read.page;
    s.nextBegin = read.nextBegin;
    int count = 0;
    for (const P_Client_RecordFileInfo& listed : s.page) {
        addRecordRow(s.channelId, &listed, count++);
        s.queriedRanges.append({fromSdkTime(listed.start), fromSdkTime(listed.end)});
    }
    rememberListed();
    return count;
}

// Collects the records that the next page must leave out, both from this page and from those
// carried over from pages before. If the next page begins at 11:00, a record of 10:00-11:30 is
// kept and one that ended at 10:50 is dropped.
void CRecordSearch::rememberListed() {
    RecordSearchState& s = m_state;
    s.nextListed.clear();
    if (s.nextBegin.isNull()) {
        return;
    }
    // Only a record that reaches the next begin can be answered again from there; its key
    // stays while it reaches the begins of later pages too.
    for (auto listed = s.pageListed.cbegin(); listed != s.pageListed.cend(); ++listed) {
        // A record that ends exactly at the next begin is kept too, since a server may answer it
        // again for a span starting there.
        if (listed.value() >= s.nextBegin) {
            s.nextListed.insert(listed.key(), listed.value());
        }
    }
    for (const P_Client_RecordFileInfo& entry : s.page) {
        const QDateTime end = fromSdkTime(entry.end);
        if (end >= s.nextBegin) {
            s.nextListed.insert(recordsearch::recordKey(entry), end);
        }
    }
}

// Builds one row from an entry. The first column's item carries the full begin and end, the
// channel id and the tag as data roles, because the visible texts hold only the time of day and
// the size.
bool CRecordSearch::addRecordRow(const QString& channelId, const P_Client_RecordFileInfo* entry,
                                 int row) {
    if (channelId.isEmpty() || !entry) {
        return false;
    }
    const QDateTime begin = fromSdkTime(entry->start);
    const QDateTime end = fromSdkTime(entry->end);
    QStandardItem* number = centred(QString());
    // Stored as a number, not as text, so the column can compare 10 as greater than 9. The row
    // index counts from 0 and the shown number from 1.
    number->setData(row + 1, Qt::EditRole);
    number->setCheckable(true);
    number->setCheckState(Qt::Unchecked);
    number->setData(begin, recordsearch::kBeginRole);
    number->setData(end, recordsearch::kEndRole);
    number->setData(channelId, itemrole::NodeId);
    // The tag is the third part of a name divided by '#': "a#b#c" gives "c", and a name with fewer
    // than three parts gets no tag. The raw bytes can be split before decoding because no
    // multi-byte GB18030 character contains the '#' byte.
    const QList<QByteArray> parts = recordsearch::fileText(*entry).split('#');
    if (parts.size() > 2) {
        number->setData(fromGb18030(parts.at(2)), recordsearch::kTagRole);
    }
    const QString span = QStringLiteral("%1-%2").arg(begin.toString(QStringLiteral("hh:mm:ss")),
                                                     end.toString(QStringLiteral("hh:mm:ss")));
    m_state.model.appendRow(
        {number, centred(span), centred(recordsearch::sizeText(entry->sizeKb))});
    return true;
}

// Empties the table and the paging together. The answers also call it on success, to start from a
// blank state; the fixed -1 lets a failing caller return it directly.
int CRecordSearch::failSearch() {
    reset();
    m_state.clearPaging();
    return -1;
}

bool CRecordSearch::searchRunning() const {
    return CServerCalls::isRunning(this, kSearchCall);
}

// Runs the job through CServerCalls, then passes its result to `answer` and that return value on
// to searchAnswered. The job should hold only copies, since it may run on a worker thread, while
// `answer` changes the model and state. The parameter is generic because the jobs return a
// ChannelsRead, a PageRead or a plain code.
template <typename Job, typename Answer>
CRecordSearch::SearchStart CRecordSearch::startSearch(SearchCall call, Job job, Answer answer) {
    CServerCalls::run(this, kSearchCall, std::move(job),
                      [this, call, answer = std::move(answer)](const auto& read) {
                          const int result = answer(read);
                          emit searchAnswered(call, result);
                      });
    emit searchStarted(call);
    return SearchStart::Started;
}

std::optional<CRecordSearch::ByFileAsk> CRecordSearch::askByFile(const QList<QModelIndex>& channels,
                                                                 const QDateTime& begin,
                                                                 const QDateTime& end, int source,
                                                                 int recordType) {
    // Every channel that cannot be searched ends the search before anything is asked: no rows
    // and no pages are left for Next, Play or Download to act on.
    ByFileAsk ask;
    for (const QModelIndex& index : channels) {
        if (!index.isValid()) {
            failSearch();
            showModelError();
            return std::nullopt;
        }
        const QString treeId = index.data(itemrole::NodeId).toString();
        const QString id = treeId.isEmpty() ? QString() : searchChannelId(treeId);
        if (id.isEmpty()) {
            failSearch();
            return std::nullopt;
        }
        // The ids keep the order of the selection, so the index of a failed channel in the result
        // can be looked up here again.
        ask.ids << id;
    }
    // An empty selection gives an empty channel id here. No query is then sent, as queryChannels
    // loops over the ids, and the answer reports that there are no records.
    ask.first.span = span(ask.ids.value(0), source, recordType, begin, end);
    return ask;
}

// Puts the outcome of a search by file into the table. The result is the number of rows minus one:
// three records give 2, and none gives -1, the same as a failure.
int CRecordSearch::answerByFile(const ByFileAsk& ask, const recordqueries::ChannelsRead& read) {
    RecordSearchState& s = m_state;
    // Every failure, also one of a channel after the first, ends the search whole.
    failSearch();
    if (read.failedChannel >= 0) {
        showQueryError(read.code, getDeviceChannelName(ask.ids.at(read.failedChannel)));
        return -1;
    }
    int listed = 0;
    if (!ask.ids.isEmpty()) {
        const recordqueries::Span& first = ask.first.span;
        // The paging fields are filled before the page is listed, because its rows take the
        // channel id from the state and Next and Previous rebuild their spans from these values.
        s.channelId = first.channelId;
        s.source = first.source;
        s.recordType = first.recordType;
        s.pageBegin = first.begin;
        s.searchEnd = first.end;
        listed = listPage(read.first);
        // Reached when the first page failed while it was being read, in which case failedChannel
        // is still -1. The fields set just above are cleared again, so no page can be asked from
        // them.
        if (listed < 0) {
            return failSearch();
        }
    }
    if (listed == 0) {
        CErrorMessager::instance()->showMessageBox(uiText("System.Prompt"), uiText("Tip.No Record"),
                                                   0);
    }
    return listed - 1;
}

// Blocks the caller until all channels have been asked. It shares askByFile and answerByFile with
// the started form, so both treat a selection and its result alike.
int CRecordSearch::queryRecordByFile(const QList<QModelIndex>& channels, const QDateTime& begin,
                                     const QDateTime& end, int source, int recordType) {
    const std::optional<ByFileAsk> ask = askByFile(channels, begin, end, source, recordType);
    return ask ? answerByFile(*ask, recordqueries::queryChannels(ask->ids, ask->first)) : -1;
}

CRecordSearch::SearchStart CRecordSearch::startQueryRecordByFile(const QList<QModelIndex>& channels,
                                                                 const QDateTime& begin,
                                                                 const QDateTime& end, int source,
                                                                 int recordType) {
    // Tested before askByFile, which empties the table and paging when a channel is unusable and
    // would so disturb the search still under way.
    if (searchRunning()) {
        return SearchStart::Running;
    }
    std::optional<ByFileAsk> ask = askByFile(channels, begin, end, source, recordType);
    if (!ask) {
        return SearchStart::NothingAsked;
    }
    return startSearch(
        SearchCall::ByFile,
        [ask = *ask] { return recordqueries::queryChannels(ask.ids, ask.first); },
        [this, ask = *ask](const recordqueries::ChannelsRead& read) {
            return answerByFile(ask, read);
        });
}

// A null begin means that the last page has been reached. The span runs to the end of the whole
// search, not of one page, and how much of it is listed is decided while reading.
std::optional<recordqueries::PageQuery> CRecordSearch::askNextPage() const {
    const RecordSearchState& s = m_state;
    if (s.channelId.isEmpty() || s.nextBegin.isNull()) {
        return std::nullopt;
    }
    return recordqueries::PageQuery{
        span(s.channelId, s.source, s.recordType, s.nextBegin, s.searchEnd), s.nextListed};
}

// Moves one page forward. Suppose the page at 08:00 is left for 10:00 and the query fails: 08:00
// is stacked, 10:00 becomes the current begin and also stays the next one. Next then asks for
// 10:00 again without stacking, and Previous returns to 08:00.
int CRecordSearch::answerNextPage(const recordqueries::PageRead& read) {
    RecordSearchState& s = m_state;
    reset();
    // A page whose query failed is asked for again: its begin is stacked once, so that
    // Previous then goes back to the page before it, not to it.
    if (!s.retryPage) {
        s.previousBegins.push(s.pageBegin);
        s.previousListed.push(s.pageListed);
    }
    // Both copies must be made before listPage, which on success replaces the next begin and
    // derives the next exclusions from this page's.
    s.pageBegin = s.nextBegin;
    s.pageListed = s.nextListed;
    const int listed = listPage(read);
    s.retryPage = listed < 0;
    return listed;
}

// Returns the number of rows, not that number minus one as the search by file does. It gives -1
// when there is no next page, and the query's own code when it fails.
int CRecordSearch::queryNextPage() {
    const std::optional<recordqueries::PageQuery> query = askNextPage();
    return query ? answerNextPage(recordqueries::queryPage(*query)) : -1;
}

CRecordSearch::SearchStart CRecordSearch::startNextPage() {
    if (searchRunning()) {
        return SearchStart::Running;
    }
    const std::optional<recordqueries::PageQuery> query = askNextPage();
    if (!query) {
        return SearchStart::NothingAsked;
    }
    return startSearch(
        SearchCall::NextPage, [query = *query] { return recordqueries::queryPage(query); },
        [this](const recordqueries::PageRead& read) { return answerNextPage(read); });
}

// Only looks at the top of the stacks; the entries are popped in answerPrevPage once the query has
// run. A null begin is the exception: it is dropped here and nothing is asked, so the next call
// finds the entry below it.
std::optional<recordqueries::PageQuery> CRecordSearch::askPrevPage() {
    RecordSearchState& s = m_state;
    if (s.channelId.isEmpty() || s.previousBegins.isEmpty()) {
        return std::nullopt;
    }
    if (s.previousBegins.top().isNull()) {
        s.previousBegins.pop();
        if (!s.previousListed.isEmpty()) {
            s.previousListed.pop();
        }
        return std::nullopt;
    }
    return recordqueries::PageQuery{
        span(s.channelId, s.source, s.recordType, s.previousBegins.top(), s.searchEnd),
        s.previousListed.isEmpty() ? QHash<QByteArray, QDateTime>() : s.previousListed.top()};
}

// Moves one page back by popping the begin and exclusions that askPrevPage read. It needs a
// non-empty stack of begins, so it may run only after a request was made.
int CRecordSearch::answerPrevPage(const recordqueries::PageRead& read) {
    RecordSearchState& s = m_state;
    const QDateTime begin = s.previousBegins.pop();
    const QHash<QByteArray, QDateTime> listed =
        s.previousListed.isEmpty() ? QHash<QByteArray, QDateTime>() : s.previousListed.pop();
    // Saved before the page fields are overwritten, as a failed query needs them to lead Next back
    // to the page just left.
    const QDateTime left = s.pageBegin;
    const QHash<QByteArray, QDateTime> leftListed = s.pageListed;
    s.pageBegin = begin;
    s.pageListed = listed;
    // Going back ends any retry. The next step forward must stack this page's begin again, or
    // Previous would skip the page.
    s.retryPage = false;
    reset();
    const int count = listPage(read);
    if (count < 0) {
        // The page it came from stays the next one: Next goes back to it, not past it.
        s.nextBegin = left;
        s.nextListed = leftListed;
    }
    return count;
}

// Returns 0 when there is no page to go back to, where queryNextPage returns -1.
int CRecordSearch::queryPrevPage() {
    const std::optional<recordqueries::PageQuery> query = askPrevPage();
    return query ? answerPrevPage(recordqueries::queryPage(*query)) : 0;
}

CRecordSearch::SearchStart CRecordSearch::startPrevPage() {
    if (searchRunning()) {
        return SearchStart::Running;
    }
    const std::optional<recordqueries::PageQuery> query = askPrevPage();
    if (!query) {
        return SearchStart::NothingAsked;
    }
    return startSearch(
        SearchCall::PreviousPage, [query = *query] { return recordqueries::queryPage(query); },
        [this](const recordqueries::PageRead& read) { return answerPrevPage(read); });
}

// Resolves one channel as askByFile does several, with the same outcome: an unusable channel
// empties the table and paging, and nothing is asked.
std::optional<recordqueries::Span> CRecordSearch::askCheck(const QModelIndex& channel,
                                                           const QDateTime& begin,
                                                           const QDateTime& end, int source,
                                                           int recordType) {
    if (!channel.isValid()) {
        failSearch();
        showModelError();
        return std::nullopt;
    }
    const QString treeId = channel.data(itemrole::NodeId).toString();
    const QString id = treeId.isEmpty() ? QString() : searchChannelId(treeId);
    if (id.isEmpty()) {
        failSearch();
        return std::nullopt;
    }
    return span(id, source, recordType, begin, end);
}

int CRecordSearch::answerCheck(const recordqueries::Span& asked, int code) {
    // The table is emptied: the search shown before has no pages left.
    failSearch();
    if (code < 0) {
        showQueryError(code, getDeviceChannelName(asked.channelId));
        return -1;
    }
    // Set only when the server accepted the span, so a failed check does not leave its channel
    // behind as the current one.
    m_state.channelId = asked.channelId;
    return 0;
}

int CRecordSearch::checkRecordByTime(const QModelIndex& channel, const QDateTime& begin,
                                     const QDateTime& end, int source, int recordType) {
    const std::optional<recordqueries::Span> asked =
        askCheck(channel, begin, end, source, recordType);
    return asked ? answerCheck(*asked, recordqueries::checkSpan(*asked)) : -1;
}

CRecordSearch::SearchStart CRecordSearch::startCheckRecordByTime(const QModelIndex& channel,
                                                                 const QDateTime& begin,
                                                                 const QDateTime& end, int source,
                                                                 int recordType) {
    // As with the search by file, a running search is detected before askCheck gets a chance to
    // empty the state.
    if (searchRunning()) {
        return SearchStart::Running;
    }
    const std::optional<recordqueries::Span> asked =
        askCheck(channel, begin, end, source, recordType);
    if (!asked) {
        return SearchStart::NothingAsked;
    }
    return startSearch(
        SearchCall::Check, [asked = *asked] { return recordqueries::checkSpan(asked); },
        [this, asked = *asked](int code) { return answerCheck(asked, code); });
}

// Also drops the old ranges when the channel id turns out empty, so the time axis does not keep
// those of the channel shown before.
std::optional<recordqueries::Span> CRecordSearch::rangesSpan(const QString& channelId,
                                                             const QDateTime& begin,
                                                             const QDateTime& end, int source,
                                                             int recordType) {
    // The result list and its pages stay as they are: only the ranges read are new.
    m_state.queriedRanges.clear();
    const QString id = channelId.isEmpty() ? QString() : searchChannelId(channelId);
    if (id.isEmpty()) {
        return std::nullopt;
    }
    return span(id, source, recordType, begin, end);
}

// Keeps each record twice: whole for the signal and cut to the span for the ranges. In a span of
// 10:00-12:00 a record of 09:50-10:20 is signalled as it is but stored as 10:00-10:20. The signals
// go out after all ranges are stored, so a receiver finds the list complete.
int CRecordSearch::showRanges(const recordqueries::RangesRead& read, const QDateTime& begin,
                              const QDateTime& end, int windowIndex) {
    m_state.queriedRanges.clear();
    QVector<QPair<QDateTime, QDateTime>> records;  // a copy: a receiver may start another query
    for (const P_Client_RecordFileInfo& entry : read.records) {
        const QDateTime entryBegin = fromSdkTime(entry.start);
        const QDateTime entryEnd = fromSdkTime(entry.end);
        records.append({entryBegin, entryEnd});
        // The window's bar shows each record's part inside the span, never the span itself.
        m_state.queriedRanges.append({qMax(entryBegin, begin), qMin(entryEnd, end)});
    }
    for (const auto& record : records) {
        emit recordTimes(record.first, record.second, windowIndex);
    }
    return read.result;
}

// Blocks until every pass has been read. A result of -1 can mean an empty channel id or an answer
// without records; other negative values are the code of the failed query.
int CRecordSearch::loadRecordTimes(const QString& channelId, const QDateTime& begin,
                                   const QDateTime& end, int source, int recordType,
                                   int windowIndex) {
    const std::optional<recordqueries::Span> asked =
        rangesSpan(channelId, begin, end, source, recordType);
    return asked ? showRanges(recordqueries::queryRanges(*asked), begin, end, windowIndex) : -1;
}

// Signals the listed page with its records' full times. Loading a time axis leaves that page
// alone, so it does not change what is sent here.
void CRecordSearch::emitRecordTimes(int windowIndex) {
    for (const P_Client_RecordFileInfo& entry : m_state.page) {
        emit recordTimes(fromSdkTime(entry.start), fromSdkTime(entry.end), windowIndex);
    }
}

// What is sent depends on what filled the ranges last: whole records after a page was listed,
// parts cut to the span after a time axis was loaded.
void CRecordSearch::emitPlayTimes(int windowIndex) {
    // A copy: a receiver may start another query.
    const QVector<QPair<QDateTime, QDateTime>> ranges = m_state.queriedRanges;
    for (const auto& range : ranges) {
        emit playTimes(range.first, range.second, windowIndex);
    }
}

void CRecordSearch::showQueryError(int code, const QString& channelName) {
    QString text;
    if (code == P_CLIENT_ERR_NOTHING_FOUND) {
        // Only the code for nothing found names the channel, which tells the user which of several
        // selected channels ended the search. All three texts go into one arg call, so a channel
        // name containing a marker such as "%3" is not replaced in turn.
        text = QStringLiteral("%1:%2 %3")
                   .arg(uiText("Channel"), channelName,
                        resulttext::text(ResultTextUse::RecordSearch, code));
    } else {
        text = resulttext::text(ResultTextUse::RecordSearch, code);
    }
    CErrorMessager::instance()->showMessageBox(uiText("System.Prompt"), text, 0);
}

#include "moc_RecordSearch.cpp"
