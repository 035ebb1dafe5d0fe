// The record search's loops of record queries: a page narrowed until its answers are whole, the
// channels of a search by file, the check before a download and the passes of a time axis.
// Any thread: they read only the values handed to them.
#include "client/controller/playback/RecordQueries.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "client/controller/playback/RecordSearch.h"
#include "client/foundation/WireText.h"

namespace recordqueries {

namespace {

// Queries asked for one page at most (a span is halved while its answer is full).
constexpr int kMaxPageQueries = 256;
// Records of one pass of the time-axis loading; a pass that fills it asks for more.
constexpr int kRecordTimesPass = 64;
// Passes of one loading at most (a server that keeps answering full passes is cut off).
constexpr int kMaxRecordTimesPasses = 1024;

// The entries of an open query, which it closes. The reading ends at the first answer that is
// no entry: 0 at the end, or a negative code (a query the SDK no longer holds).
Entries readAnswer(int handle, const NextRecord& next) {
    Entries entries;
    P_Client_RecordFileInfo entry{};
    while (next(handle, &entry) > 0) {
        entries.push_back(entry);
    }
    P_Client_CloseQueryRecord(handle);
    return entries;
}

// The records of the span, complete up to *completeTo: an answer in storage order that is full
// is cut anywhere, so narrower spans are asked until each answer is whole, and further spans
// until more than `wanted` records are known. An answer holds `answerSize` records at most;
// `first` is the answer of the whole span. Appends to `found` (each record once, none of
// `known`); 0, or a query's negative code.
int gatherRecords(const Span& span, int answerSize, const QHash<QByteArray, QDateTime>& known,
                  int wanted, Entries first, Entries& found, QDateTime* completeTo) {
    QSet<QByteArray> taken;
    const auto take = [&](const Entries& answer) {
        for (const P_Client_RecordFileInfo& entry : answer) {
            const QByteArray key = recordsearch::recordKey(entry);
            if (!taken.contains(key) && !known.contains(key)) {
                taken.insert(key);
                found.push_back(entry);
            }
        }
    };
    Span part = span;
    qint64 seconds = span.begin.secsTo(span.end);
    Entries answer = std::move(first);
    bool asked = true;  // `answer` is the answer of [part.begin, part.begin + seconds]
    int queries = 0;
    while (part.begin < span.end && static_cast<int>(found.size()) <= wanted) {
        if (!asked) {
            if (++queries > kMaxPageQueries) {
                break;
            }
            part.end = part.begin.addSecs(seconds);
            const int handle = sendQuery(part);
            if (handle < 0 && handle != P_CLIENT_ERR_NOTHING_FOUND) {
                return handle;
            }
            answer = handle < 0 ? Entries() : readAnswer(handle, span.next);
        }
        asked = false;
        if (static_cast<int>(answer.size()) >= answerSize && seconds > 1) {
            seconds /= 2;  // cut somewhere: ask for the first half
            continue;
        }
        take(answer);
        part.begin = part.begin.addSecs(seconds);
        seconds = std::min(seconds * 2, part.begin.secsTo(span.end));
    }
    *completeTo = std::min(part.begin, span.end);
    return 0;
}

// Where the page after the one read begins, when what was found is no more than a page.
QDateTime nextBegin(const PageQuery& query, const Entries& page, int answered,
                    const QDateTime& resume, const QDateTime& completeTo) {
    const QDateTime& searchEnd = query.span.end;
    if (completeTo < searchEnd) {
        // Queries of the page that ran out before the search end leave the rest to the next.
        return completeTo;
    }
    QDateTime lastEnd;
    for (const P_Client_RecordFileInfo& listed : page) {
        lastEnd = qMax(lastEnd, fromSdkTime(listed.end));
    }
    // A full answer (records listed before left out) may have more after its last end.
    const int count = static_cast<int>(page.size());
    return recordsearch::nextPageBegin(std::max(count, answered), query.span.source,
                                       resume.isNull() ? lastEnd : resume, searchEnd);
}

}  // namespace

int sendQuery(const Span& span) {
    P_Client_QueryRecordParam request{};
    const QByteArray id = toGb18030(span.channelId);
    std::strncpy(request.channelId, id.constData(), sizeof request.channelId - 1);
    request.source = span.source;
    request.recordType = span.recordType;
    request.start = toSdkTime(span.begin);
    request.end = toSdkTime(span.end);
    request.direct = span.visitor ? 1 : 0;
    return P_Client_QueryRecord(&request);
}

PageRead queryPage(const PageQuery& query) {
    const int handle = sendQuery(query.span);
    if (handle < 0) {
        return PageRead{handle, {}, {}};
    }
    return readPage(query, handle);
}

PageRead readPage(const PageQuery& query, int handle) {
    const int size = recordsearch::pageSize(query.span.source);
    Entries answer = readAnswer(handle, query.span.next);
    const int answered = static_cast<int>(answer.size());
    PageRead read;
    Entries& found = read.page;
    QDateTime completeTo = query.span.end;
    // Overlapping records in a full answer by start: a short one cut off may end under a long
    // one listed, so the next page begins at the last start, not after the latest end.
    const QDateTime resume = recordsearch::overlapResume(answer, size, query.span.begin);
    if (answered >= size && !recordsearch::inStartOrder(answer)) {
        // A full answer in the platform's storage order: what it left out may lie anywhere in
        // the span, also before the latest end listed.
        read.code = gatherRecords(query.span, size, query.listed, size, std::move(answer), found,
                                  &completeTo);
        if (read.code != 0) {
            return PageRead{read.code, {}, {}};
        }
    } else {
        found = std::move(answer);
    }
    // Records listed on the pages before, answered again because they reach into this one.
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](const P_Client_RecordFileInfo& entry) {
                                   return query.listed.contains(recordsearch::recordKey(entry));
                               }),
                found.end());
    // A platform answers in its storage order: the page is listed by time.
    recordsearch::sortByStart(found);
    // More than a page known: the next begins at the first left out.
    if (static_cast<int>(found.size()) > size) {
        read.nextBegin = fromSdkTime(found[static_cast<size_t>(size)].start);
        found.resize(static_cast<size_t>(size));
    } else {
        read.nextBegin = nextBegin(query, found, answered, resume, completeTo);
    }
    return read;
}

ChannelsRead queryChannels(const QStringList& channelIds, const PageQuery& first) {
    ChannelsRead read;
    for (int i = 0; i < channelIds.size(); ++i) {
        PageQuery query = first;
        query.span.channelId = channelIds.at(i);
        const int handle = sendQuery(query.span);
        if (handle < 0) {
            read.failedChannel = i;
            read.code = handle;
            return read;
        }
        if (i > 0) {
            P_Client_CloseQueryRecord(handle);
            continue;
        }
        read.first = readPage(query, handle);
        if (read.first.code < 0) {
            return read;
        }
    }
    return read;
}

int checkSpan(const Span& span) {
    const int handle = sendQuery(span);
    if (handle < 0) {
        return handle;
    }
    P_Client_CloseQueryRecord(handle);
    return 0;
}

RangesRead queryRanges(const Span& span) {
    RangesRead read;
    Entries& shown = read.records;
    QHash<QByteArray, QDateTime> emitted;
    const auto show = [&](const P_Client_RecordFileInfo& entry) {
        emitted.insert(recordsearch::recordKey(entry), fromSdkTime(entry.end));
        shown.push_back(entry);
    };
    const auto total = [&] { return static_cast<int>(shown.size()); };
    Span pass = span;
    for (int n = 0; n < kMaxRecordTimesPasses; ++n) {
        const int handle = sendQuery(pass);
        if (handle < 0) {
            read.result = total() == 0 ? handle : total() - 1;
            return read;
        }
        Entries answer = readAnswer(handle, span.next);
        if (static_cast<int>(answer.size()) >= kRecordTimesPass &&
            !recordsearch::inStartOrder(answer)) {
            // A full pass in the platform's storage order may leave out records anywhere in
            // its span: the rest of the span is read in spans whose answers are whole.
            Entries found;
            QDateTime completeTo;
            const int code =
                gatherRecords(pass, kRecordTimesPass, emitted, std::numeric_limits<int>::max(),
                              std::move(answer), found, &completeTo);
            std::for_each(found.begin(), found.end(), show);
            read.result = code != 0 && total() == 0 ? code : total() - 1;
            return read;
        }
        // Overlapping records: the next pass begins at the last start, else after the latest end.
        const QDateTime resume = recordsearch::overlapResume(answer, kRecordTimesPass, pass.begin);
        QDateTime next = resume;
        const int before = total();
        const QHash<QByteArray, QDateTime> shownBefore = emitted;  // answered again: shown once
        for (const P_Client_RecordFileInfo& entry : answer) {
            next = resume.isNull() ? qMax(next, fromSdkTime(entry.end)) : resume;
            if (!shownBefore.contains(recordsearch::recordKey(entry))) {
                show(entry);
            }
        }
        // A further pass only after a full one, and only when it moves forward: a server that
        // answers records ending at the pass's begin would otherwise be asked forever.
        if (total() == before || static_cast<int>(answer.size()) < kRecordTimesPass ||
            !(next > pass.begin)) {
            break;
        }
        pass.begin = next;
    }
    read.result = total() - 1;
    return read;
}

}  // namespace recordqueries
