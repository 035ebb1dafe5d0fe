#pragma once
// The record search's talks with the server: whole loops of record queries, run on any thread
// from values alone, with results that the GUI thread then lists.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "client/controller/SdkMetaTypes.h"

// Every function here calls the SDK's blocking record queries and reads only the values handed
// to it: it may run on a worker thread (through CServerCalls) or, where a caller wants the
// answer at once, on the caller's. It touches no model, widget, setting or device list.
namespace recordqueries {

using Entries = std::vector<P_Client_RecordFileInfo>;
// Reads the next entry of an open query: 1 with the entry, 0 at the end, or a negative code.
using NextRecord = std::function<int(int handle, P_Client_RecordFileInfo* entry)>;

// A channel's records over a span as asked of the server.
struct Span {
    QString channelId;  // as searched (a single-node device's channel 0)
    int source = 0;
    int recordType = 0;
    bool visitor = false;  // asked as a visitor (direct to the device)
    QDateTime begin;
    QDateTime end;
    NextRecord next;  // reads an answer's entries
};

// A page of the search by file: from `span.begin` (the page's begin) to the search end.
struct PageQuery {
    Span span;
    // Records listed on earlier pages that reach this page's begin: left out of it.
    QHash<QByteArray, QDateTime> listed;
};

// What a page's queries read: the records to list, by start, at most a page of them, and where
// the page after it begins (null: none). `code` is 0, or the negative code of a query that
// failed (then nothing else holds).
struct PageRead {
    int code = 0;
    Entries page;
    QDateTime nextBegin;
};

// A search by file over several channels: the first channel's first page, the others only
// asked. `failedChannel` is the index of the channel whose query failed with `code` (-1: none).
struct ChannelsRead {
    int failedChannel = -1;
    int code = 0;
    PageRead first;
};

// The records of a time axis, in the order they are shown; `result` is their number minus
// one, or the code of the first query that failed when none was read.
struct RangesRead {
    Entries records;
    int result = -1;
};

// Query handle of the span (0 or more) or the SDK's negative code.
int sendQuery(const Span& span);
// Asks for the page and reads it.
PageRead queryPage(const PageQuery& query);
// Reads the page from the open query of it (closed here), narrowing the span while answers
// come full in the platform's storage order (a page of up to 256 queries).
PageRead readPage(const PageQuery& query, int handle);
// Asks each channel's query in turn (`first.span` with each id of `channelIds`), lists the
// first channel's first page and closes the others; stops at the first that fails.
ChannelsRead queryChannels(const QStringList& channelIds, const PageQuery& first);
// Whether the span can be searched: 0, or its query's negative code.
int checkSpan(const Span& span);
// Every record of the span for a time axis, read in passes (up to 1024 of them).
RangesRead queryRanges(const Span& span);

}  // namespace recordqueries
