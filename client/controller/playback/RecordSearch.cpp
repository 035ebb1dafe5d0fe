// The record search of the playback page: a channel's records listed page by page, the check
// of a span before its download, the record ranges of the time axis, and the texts of a failed
// search. GUI thread.
#include "client/controller/playback/RecordSearch.h"
#include "client/controller/ClientCodes.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <limits>

#include "client/controller/ResultTexts.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/ErrorMessager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/WireText.h"

namespace recordsearch {

namespace {
constexpr int kDevicePageSize = 64;
constexpr int kPlatformPageSize = 500;
}  // namespace

int pageSize(int source) {
    return source == codeOf(RecordSource::Device) ? kDevicePageSize : kPlatformPageSize;
}

QDateTime nextPageBegin(int count, int source, const QDateTime& lastEnd,
                        const QDateTime& searchEnd) {
    if (count == pageSize(source) && lastEnd < searchEnd) {
        return lastEnd;
    }
    return QDateTime();
}

QDateTime overlapResume(const std::vector<P_Client_RecordFileInfo>& answer, int size,
                        const QDateTime& begin) {
    if (answer.empty() || static_cast<int>(answer.size()) < size || !inStartOrder(answer)) {
        return QDateTime();
    }
    bool overlap = false;
    QDateTime reach = fromSdkTime(answer.front().end);
    for (size_t i = 1; i < answer.size() && !overlap; ++i) {
        overlap = reach > fromSdkTime(answer[i].start);
        reach = qMax(reach, fromSdkTime(answer[i].end));
    }
    const QDateTime lastStart = fromSdkTime(answer.back().start);
    return overlap && lastStart > begin ? lastStart : QDateTime();
}

QString sizeText(int sizeKb) {
    return QString::asprintf("%.2f", sizeKb / 1024.0);
}

QByteArray fileText(const P_Client_RecordFileInfo& entry) {
    return QByteArray(entry.fileName,
                      static_cast<int>(strnlen(entry.fileName, sizeof entry.fileName)));
}

void sortByStart(std::vector<P_Client_RecordFileInfo>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const P_Client_RecordFileInfo& a, const P_Client_RecordFileInfo& b) {
                         return fromSdkTime(a.start) < fromSdkTime(b.start);
                     });
}

bool inStartOrder(const std::vector<P_Client_RecordFileInfo>& entries) {
    return std::is_sorted(entries.begin(), entries.end(),
                          [](const P_Client_RecordFileInfo& a, const P_Client_RecordFileInfo& b) {
                              return fromSdkTime(a.start) < fromSdkTime(b.start);
                          });
}

QByteArray recordKey(const P_Client_RecordFileInfo& entry) {
    const QString span = fromSdkTime(entry.start).toString(Qt::ISODate) + QLatin1Char('/') +
                         fromSdkTime(entry.end).toString(Qt::ISODate) + QLatin1Char('/');
    return span.toLatin1() + fileText(entry);
}

}  // namespace recordsearch

namespace {

using Entries = std::vector<P_Client_RecordFileInfo>;

// Queries asked for one page at most (a span is halved while its answer is full).
constexpr int kMaxPageQueries = 256;

// The entries of an open query, which it closes. The reading ends at the first answer that is
// no entry: 0 at the end, or a negative code (a query the SDK no longer holds).
Entries readAnswer(int handle, const CRecordSearch::NextRecord& next) {
    Entries entries;
    P_Client_RecordFileInfo entry{};
    while (next(handle, &entry) > 0) {
        entries.push_back(entry);
    }
    P_Client_CloseQueryRecord(handle);
    return entries;
}

// Records of one pass of the time-axis loading; a pass that fills it asks for more.
constexpr int kRecordTimesPass = 64;
// Passes of one loading at most (a server that keeps answering full passes is cut off).
constexpr int kMaxRecordTimesPasses = 1024;

void showModelError() {
    showModalBox(ModalBoxKind::Critical, uiText("System.Prompt"),
                 uiText("Tip.playback model error!"));
}

QStandardItem* centred(const QString& text) {
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// Query handle of the span (0 or more) or the SDK's negative code.
int sendQuery(const QString& channelId, int source, int recordType, const QDateTime& begin,
              const QDateTime& end, bool visitor) {
    P_Client_QueryRecordParam request{};
    const QByteArray id = toGb18030(channelId);
    std::strncpy(request.channelId, id.constData(), sizeof request.channelId - 1);
    request.source = source;
    request.recordType = recordType;
    request.start = toSdkTime(begin);
    request.end = toSdkTime(end);
    request.direct = visitor ? 1 : 0;
    return P_Client_QueryRecord(&request);
}

// A span of a channel's records as asked, and what is known of it already.
struct RecordSpan {
    QString channelId;
    int source = 0;
    int recordType = 0;
    bool visitor = false;
    QDateTime begin;
    QDateTime end;
    int answerSize = 0;  // records an answer holds at most (a full one may be cut)
    const QHash<QByteArray, QDateTime>* known = nullptr;  // records to leave out
    const CRecordSearch::NextRecord* next = nullptr;      // reads an answer's entries
};

// The records of the span, complete up to *completeTo: an answer in storage order that is full
// is cut anywhere, so narrower spans are asked until each answer is whole, and further spans
// until more than `wanted` records are known. `first` is the answer of the whole span. Appends
// to `found` (each record once, none of span.known); 0, or a query's negative code.
int gatherRecords(const RecordSpan& span, int wanted, Entries first, Entries& found,
                  QDateTime* completeTo) {
    QSet<QByteArray> taken;
    const auto take = [&](const Entries& answer) {
        for (const P_Client_RecordFileInfo& entry : answer) {
            const QByteArray key = recordsearch::recordKey(entry);
            if (!taken.contains(key) && !(span.known && span.known->contains(key))) {
                taken.insert(key);
                found.push_back(entry);
            }
        }
    };
    QDateTime from = span.begin;
    qint64 seconds = from.secsTo(span.end);
    Entries answer = std::move(first);
    bool asked = true;  // `answer` is the answer of [from, from + seconds]
    int queries = 0;
    while (from < span.end && static_cast<int>(found.size()) <= wanted) {
        if (!asked) {
            if (++queries > kMaxPageQueries) {
                break;
            }
            const int handle = sendQuery(span.channelId, span.source, span.recordType, from,
                                         from.addSecs(seconds), span.visitor);
            if (handle < 0 && handle != P_CLIENT_ERR_NOTHING_FOUND) {
                return handle;
            }
            answer = handle < 0 ? Entries() : readAnswer(handle, *span.next);
        }
        asked = false;
        if (static_cast<int>(answer.size()) >= span.answerSize && seconds > 1) {
            seconds /= 2;  // cut somewhere: ask for the first half
            continue;
        }
        take(answer);
        from = from.addSecs(seconds);
        seconds = std::min(seconds * 2, from.secsTo(span.end));
    }
    *completeTo = std::min(from, span.end);
    return 0;
}

}  // namespace

CRecordSearch::CRecordSearch(const LocalSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_nextRecord(&P_Client_GetNextRecord) {
    m_state.model.setHorizontalHeaderLabels(
        {uiText("Playback.NO."), uiText("time"), uiText("length(MB)")});
    if (QStandardItem* header = m_state.model.horizontalHeaderItem(0)) {
        header->setCheckable(true);
        header->setCheckState(Qt::Unchecked);
    }
}

QString CRecordSearch::searchChannelId(const QString& id) const {
    const CDevice* device = findDevice(id);
    return device && device->singleNode ? getChannelId(id, 0) : id;
}

void CRecordSearch::reset() {
    m_state.page.clear();
    m_state.queriedRanges.clear();
    m_state.model.removeRows(0, m_state.model.rowCount());
}

void CRecordSearch::clearQueriedRanges() {
    m_state.queriedRanges.clear();
}

int CRecordSearch::listRecordPage(int handle) {
    RecordSearchState& s = m_state;
    const int size = recordsearch::pageSize(s.source);
    Entries answer = readAnswer(handle, m_nextRecord);
    const int answered = static_cast<int>(answer.size());
    Entries found;
    QDateTime completeTo = s.searchEnd;
    // Overlapping records in a full answer by start: a short one cut off may end under a long
    // one listed, so the next page begins at the last start, not after the latest end.
    const QDateTime resume = recordsearch::overlapResume(answer, size, s.pageBegin);
    if (answered >= size && !recordsearch::inStartOrder(answer)) {
        // A full answer in the platform's storage order: what it left out may lie anywhere in
        // the span, also before the latest end listed.
        const RecordSpan span{s.channelId, s.source, s.recordType,  m_settings.visitor, s.pageBegin,
                              s.searchEnd, size,     &s.pageListed, &m_nextRecord};
        if (const int code = gatherRecords(span, size, std::move(answer), found, &completeTo)) {
            return code;
        }
    } else {
        found = std::move(answer);
    }
    // Records listed on the pages before, answered again because they reach into this one.
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](const P_Client_RecordFileInfo& entry) {
                                   return s.pageListed.contains(recordsearch::recordKey(entry));
                               }),
                found.end());
    // A platform answers in its storage order: the page is listed by time.
    recordsearch::sortByStart(found);
    // More than a page known: the next begins at the first left out.
    const bool more = static_cast<int>(found.size()) > size;
    if (more) {
        s.nextBegin = fromSdkTime(found[static_cast<size_t>(size)].start);
        found.resize(static_cast<size_t>(size));
    }
    s.page = found;
    QDateTime lastEnd;
    int count = 0;
    for (const P_Client_RecordFileInfo& listed : s.page) {
        addRecordRow(s.channelId, &listed, count++);
        const QDateTime end = fromSdkTime(listed.end);
        lastEnd = qMax(lastEnd, end);
        s.queriedRanges.append({fromSdkTime(listed.start), end});
    }
    if (!more) {
        // Queries of the page that ran out before the search end leave the rest to the next;
        // a full answer (records listed before left out) may have more after its last end.
        s.nextBegin =
            completeTo < s.searchEnd
                ? completeTo
                : recordsearch::nextPageBegin(std::max(count, answered), s.source,
                                              resume.isNull() ? lastEnd : resume, s.searchEnd);
    }
    rememberListed();
    return count;
}

void CRecordSearch::rememberListed() {
    RecordSearchState& s = m_state;
    s.nextListed.clear();
    if (s.nextBegin.isNull()) {
        return;
    }
    // Only a record that reaches the next begin can be answered again from there; its key
    // stays while it reaches the begins of later pages too.
    for (auto listed = s.pageListed.cbegin(); listed != s.pageListed.cend(); ++listed) {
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

bool CRecordSearch::addRecordRow(const QString& channelId, const P_Client_RecordFileInfo* entry,
                                 int row) {
    if (channelId.isEmpty() || !entry) {
        return false;
    }
    const QDateTime begin = fromSdkTime(entry->start);
    const QDateTime end = fromSdkTime(entry->end);
    QStandardItem* number = centred(QString());
    number->setData(row + 1, Qt::EditRole);
    number->setCheckable(true);
    number->setCheckState(Qt::Unchecked);
    number->setData(begin, recordsearch::kBeginRole);
    number->setData(end, recordsearch::kEndRole);
    number->setData(channelId, itemrole::NodeId);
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

int CRecordSearch::failSearch() {
    reset();
    m_state.clearPaging();
    return -1;
}

int CRecordSearch::queryRecordByFile(const QList<QModelIndex>& channels, const QDateTime& begin,
                                     const QDateTime& end, int source, int recordType) {
    RecordSearchState& s = m_state;
    reset();
    s.clearPaging();
    int listed = 0;
    // Every failure, also one of a channel after the first, ends the search whole: no rows and
    // no pages of the first channel are left for Next, Play or Download to act on.
    for (int i = 0; i < channels.size(); ++i) {
        const QModelIndex& index = channels.at(i);
        if (!index.isValid()) {
            showModelError();
            return failSearch();
        }
        const QString treeId = index.data(itemrole::NodeId).toString();
        const QString id = treeId.isEmpty() ? QString() : searchChannelId(treeId);
        if (id.isEmpty()) {
            return failSearch();
        }
        const int handle = sendQuery(id, source, recordType, begin, end, m_settings.visitor);
        if (handle < 0) {
            showQueryError(handle, getDeviceChannelName(id));
            return failSearch();
        }
        if (i > 0) {
            P_Client_CloseQueryRecord(handle);
            continue;
        }
        s.channelId = id;
        s.source = source;
        s.recordType = recordType;
        s.pageBegin = begin;
        s.searchEnd = end;
        listed = listRecordPage(handle);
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

int CRecordSearch::queryNextPage() {
    RecordSearchState& s = m_state;
    if (s.channelId.isEmpty() || s.nextBegin.isNull()) {
        return -1;
    }
    reset();
    // A page whose query failed is asked for again: its begin is stacked once, so that
    // Previous then goes back to the page before it, not to it.
    if (!s.retryPage) {
        s.previousBegins.push(s.pageBegin);
        s.previousListed.push(s.pageListed);
    }
    s.pageBegin = s.nextBegin;
    s.pageListed = s.nextListed;
    const int listed = listPageShown();
    s.retryPage = listed < 0;
    return listed;
}

int CRecordSearch::queryPrevPage() {
    RecordSearchState& s = m_state;
    if (s.channelId.isEmpty() || s.previousBegins.isEmpty()) {
        return 0;
    }
    const QDateTime begin = s.previousBegins.pop();
    const QHash<QByteArray, QDateTime> listed =
        s.previousListed.isEmpty() ? QHash<QByteArray, QDateTime>() : s.previousListed.pop();
    if (begin.isNull()) {
        return 0;
    }
    const QDateTime left = s.pageBegin;
    const QHash<QByteArray, QDateTime> leftListed = s.pageListed;
    s.pageBegin = begin;
    s.pageListed = listed;
    s.retryPage = false;
    reset();
    const int count = listPageShown();
    if (count < 0) {
        // The page it came from stays the next one: Next goes back to it, not past it.
        s.nextBegin = left;
        s.nextListed = leftListed;
    }
    return count;
}

int CRecordSearch::listPageShown() {
    RecordSearchState& s = m_state;
    const int handle = sendQuery(s.channelId, s.source, s.recordType, s.pageBegin, s.searchEnd,
                                 m_settings.visitor);
    return handle < 0 ? handle : listRecordPage(handle);
}

int CRecordSearch::checkRecordByTime(const QModelIndex& channel, const QDateTime& begin,
                                     const QDateTime& end, int source, int recordType) {
    // The table is emptied: the search shown before has no pages left.
    reset();
    m_state.clearPaging();
    if (!channel.isValid()) {
        showModelError();
        return -1;
    }
    const QString treeId = channel.data(itemrole::NodeId).toString();
    const QString id = treeId.isEmpty() ? QString() : searchChannelId(treeId);
    if (id.isEmpty()) {
        return -1;
    }
    m_state.channelId = id;
    const int handle = sendQuery(id, source, recordType, begin, end, m_settings.visitor);
    if (handle < 0) {
        showQueryError(handle, getDeviceChannelName(id));
        return failSearch();
    }
    P_Client_CloseQueryRecord(handle);
    return 0;
}

int CRecordSearch::loadRecordTimes(const QString& channelId, const QDateTime& begin,
                                   const QDateTime& end, int source, int recordType,
                                   int windowIndex) {
    // The result list and its pages stay as they are: only the ranges read are new.
    m_state.queriedRanges.clear();
    const QString id = channelId.isEmpty() ? QString() : searchChannelId(channelId);
    if (id.isEmpty()) {
        return -1;
    }
    int total = 0;
    QHash<QByteArray, QDateTime> emitted;
    const auto show = [&](const P_Client_RecordFileInfo& entry) {
        const QDateTime entryBegin = fromSdkTime(entry.start);
        const QDateTime entryEnd = fromSdkTime(entry.end);
        emitted.insert(recordsearch::recordKey(entry), entryEnd);
        m_state.queriedRanges.append({entryBegin, entryEnd});
        emit recordTimes(entryBegin, entryEnd, windowIndex);
        ++total;
    };
    QDateTime passBegin = begin;
    for (int pass = 0; pass < kMaxRecordTimesPasses; ++pass) {
        const int handle = sendQuery(id, source, recordType, passBegin, end, m_settings.visitor);
        if (handle < 0) {
            return total == 0 ? handle : total - 1;
        }
        Entries answer = readAnswer(handle, m_nextRecord);
        if (static_cast<int>(answer.size()) >= kRecordTimesPass &&
            !recordsearch::inStartOrder(answer)) {
            // A full pass in the platform's storage order may leave out records anywhere in
            // its span: the rest of the span is read in spans whose answers are whole.
            const RecordSpan span{id,  source,           recordType, m_settings.visitor, passBegin,
                                  end, kRecordTimesPass, &emitted,   &m_nextRecord};
            Entries found;
            QDateTime completeTo;
            const int code = gatherRecords(span, std::numeric_limits<int>::max(), std::move(answer),
                                           found, &completeTo);
            std::for_each(found.begin(), found.end(), show);
            return code != 0 && total == 0 ? code : total - 1;
        }
        // Overlapping records: the next pass begins at the last start, else after the latest end.
        const QDateTime resume = recordsearch::overlapResume(answer, kRecordTimesPass, passBegin);
        QDateTime next = resume;
        const int before = total;
        const QHash<QByteArray, QDateTime> shownBefore = emitted;  // answered again: shown once
        for (const P_Client_RecordFileInfo& entry : answer) {
            next = resume.isNull() ? qMax(next, fromSdkTime(entry.end)) : resume;
            if (!shownBefore.contains(recordsearch::recordKey(entry))) {
                show(entry);
            }
        }
        // A further pass only after a full one, and only when it moves forward: a server that
        // answers records ending at the pass's begin would otherwise be asked forever.
        if (total == before || static_cast<int>(answer.size()) < kRecordTimesPass ||
            !(next > passBegin)) {
            break;
        }
        passBegin = next;
    }
    return total - 1;
}

void CRecordSearch::emitRecordTimes(int windowIndex) {
    for (const P_Client_RecordFileInfo& entry : m_state.page) {
        emit recordTimes(fromSdkTime(entry.start), fromSdkTime(entry.end), windowIndex);
    }
}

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
        text = QStringLiteral("%1:%2 %3")
                   .arg(uiText("Channel"), channelName,
                        resulttext::text(ResultTextUse::RecordSearch, code));
    } else {
        text = resulttext::text(ResultTextUse::RecordSearch, code);
    }
    CErrorMessager::instance()->showMessageBox(uiText("System.Prompt"), text, 0);
}

#include "moc_RecordSearch.cpp"
