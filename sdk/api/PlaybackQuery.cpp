// Record queries through the playback handler, the record-type mapping, the download estimate
// and the download by time that rests on a query.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "sdk/api/ApiFrame.h"
#include "sdk/api/PlaybackHandler.h"
#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/PlaybackCodes.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/protocol/base/CalendarTime.h"
#include "sdk/protocol/base/FieldText.h"
#include "sdk/protocol/base/SdkLog.h"

namespace {

// Answers record queries and builds the download by time on top of them. A query is stored under a
// fresh number and posted to the bus, and the caller waits; OnQueryRecordResponse settles the
// result and drops a query that failed or found nothing. A download by time runs the same query,
// empties its results into a list, picks the file to start from, estimates the size and posts a
// start request without waiting for its answer. Numbers inside the store are bare; callers see
// them with P_CLIENT_PLAY_ID_BASE added.
constexpr int kNoType = -1;

// API record type -> server type for device storage and for centre storage.
struct TypeRow {
    int apiType;
    int device;
    int centre;
};
// API types 5 to 9 have no centre type, so asking for them from the centre is refused, while types
// 0 and 10 map alike. For example, type 3 gives 13 on the device and 35 in the centre.
constexpr TypeRow kTypeRows[] = {
    {0, 10, 30},      {10, 10, 30},     {1, 11, 31},      {2, 12, 32},
    {3, 13, 35},      {4, 14, 36},      {5, 20, kNoType}, {6, 21, kNoType},
    {7, 22, kNoType}, {8, 23, kNoType}, {9, 24, kNoType},
};

// Internal source values, not the API's: a request's source 0 becomes 3 (centre) and its source 1
// becomes 2 (device).
constexpr int kInternalDevice = 2;
constexpr int kInternalCentre = 3;

// The share of a file's size that [from, to) covers, in 64 bits with an unsigned 32-bit
// division.
uint32_t Share(uint32_t sizeKb, int64_t from, int64_t to, const EstimateFile& f) {
    // The product needs 64 bits: 3000000 KB times 3600 s is 10.8 billion, beyond 32 bits. The
    // divisor is the file's length, so a caller must rule out a file whose start equals its end.
    const uint64_t product = static_cast<uint64_t>(sizeKb) * static_cast<uint32_t>(to - from);
    return static_cast<uint32_t>(product / static_cast<uint32_t>(f.end - f.start));
}

// Every file a finished query found, in order; the query and its results are removed.
std::vector<P_Client_RecordFileInfo> TakeQueryFiles(CDataStore& store, int32_t query) {
    std::vector<P_Client_RecordFileInfo> found;
    P_Client_RecordFileInfo file;
    // NextRecordFile answers 1 for each file it hands out; another answer ends the list. The query
    // number is of no use after the removals below.
    while (store.NextRecordFile(query, &file) == 1) {
        found.push_back(file);
    }
    store.RemoveRecordQuery(query);
    store.RemoveRecordQueryResult(query);
    return found;
}

// The found files in start order, whatever order the platform listed them in.
std::vector<EstimateFile> EstimateFilesOf(const std::vector<P_Client_RecordFileInfo>& found) {
    std::vector<EstimateFile> files;
    for (const P_Client_RecordFileInfo& f : found) {
        files.push_back(
            {LocalSeconds(f.start), LocalSeconds(f.end), static_cast<uint32_t>(f.sizeKb)});
    }
    // EstimateDownloadKb stops at the first file that starts too late and treats the first and
    // last entries as the partial ones, so an unsorted list would give a wrong total.
    std::stable_sort(files.begin(), files.end(), [](const EstimateFile& a, const EstimateFile& b) {
        return a.start < b.start;
    });
    return files;
}

// The record of a download by time from the recorder's own storage, over [start, end).
TimePlaybackRecord TimeDownloadRecord(const P_Client_DownloadTimeParam& request, int64_t start,
                                      int64_t end, uint32_t estimateKb) {
    TimePlaybackRecord record;
    fieldtext::CutToFit(record.channelId, request.channelId, 31);
    record.recordType = request.recordType;
    record.start = start;
    record.end = end;
    // The time base starts out equal to the asked start; PlayChannel hands it out as the calendar
    // time of the stream.
    record.base = start;
    record.total = static_cast<int32_t>(estimateKb);
    record.direct = request.direct;
    record.callback = request.callback;
    record.user = request.user;
    record.download = 1;
    return record;
}

}  // namespace

int ServerRecordType(int apiType, int internalSource) {
    for (const TypeRow& row : kTypeRows) {
        if (row.apiType == apiType) {
            // A source other than device reads the centre column, so callers have to pass one of
            // the two internal values.
            return internalSource == kInternalDevice ? row.device : row.centre;
        }
    }
    return kNoType;
}

// Query spans, found files and the estimate are compared as these seconds, so they all need the
// same daylight rule.
int64_t LocalSeconds(const P_Client_TIME& time) {
    return LocalCalendarSeconds(time.year, time.month, time.day, time.hour, time.minute,
                                time.second, DaylightRule::kAsTheZoneSays);
}

const P_Client_RecordFileInfo* StartRecord(const std::vector<P_Client_RecordFileInfo>& files,
                                           int64_t start) {
    const P_Client_RecordFileInfo* covering = nullptr;
    const P_Client_RecordFileInfo* earliest = nullptr;
    for (const P_Client_RecordFileInfo& file : files) {
        const int64_t from = LocalSeconds(file.start);
        if (!earliest || from < LocalSeconds(earliest->start)) {
            earliest = &file;
        }
        // The end is exclusive: a file from 1000 to 2000 covers 1999 but not 2000. With files
        // 1000-2000 and 1500-2500, a start of 1600 picks the first, 2200 the second, and 3000
        // falls back to the first as the earliest. The returned pointer points into the caller's
        // vector and lasts no longer than its elements.
        const bool covers = from <= start && start < LocalSeconds(file.end);
        if (covers && (!covering || from < LocalSeconds(covering->start))) {
            covering = &file;
        }
    }
    return covering ? covering : earliest;
}

uint32_t EstimateDownloadKb(const std::vector<EstimateFile>& files, int64_t start, int64_t end) {
    uint32_t total = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const EstimateFile& f = files[i];
        if (f.start >= end - 1) {
            break;
        }
        // A file of zero length counts in full, which also keeps Share from dividing by zero.
        const bool whole = f.start == f.end;
        if (i == 0) {
            // When the download starts inside the first file, just the rest of it counts: 1000 KB
            // over 0-3600 with start 900 gives 1000 * 2700 / 3600 = 750.
            total += whole || start <= f.start ? f.sizeKb : Share(f.sizeKb, start, f.end, f);
        } else if (i + 1 == files.size()) {
            // The last file counts up to the asked end: 800 KB over 3600-7200 with end 5400 gives
            // 800 * 1800 / 3600 = 400.
            total += whole || end >= f.end ? f.sizeKb : Share(f.sizeKb, f.start, end, f);
        } else {
            total += f.sizeKb;
        }
    }
    return total;
}

int CPlaybackHandler::RunQuery(CLogicMdl& core, const P_Client_QueryRecordParam& request,
                               int32_t* number) {
    const int64_t start = LocalSeconds(request.start);
    const int64_t end = LocalSeconds(request.end);
    sdklog::Line("query record start time = %d, end time = %d\n", static_cast<int>(start),
                 static_cast<int>(end));
    // An empty span is refused as well as a reversed one.
    if (start >= end) {
        return P_CLIENT_ERR_INVALID_TIME_SPAN;
    }
    if (request.source != 0 && request.source != 1) {
        return P_CLIENT_ERR_INVALID_SOURCE;
    }
    const int source = request.source == 0 ? kInternalCentre : kInternalDevice;
    const int type = ServerRecordType(request.recordType, source);
    if (type == kNoType) {
        return P_CLIENT_ERR_INVALID_RECORD_TYPE;
    }
    CDataStore& store = core.Store();
    // Reads at most 31 characters, so an id that fills its field without a terminator does not run
    // on into the next member.
    const std::string channelId(request.channelId, strnlen(request.channelId, 31));
    ChannelRecord channel;
    if (store.GetChannel(channelId, &channel) != 0) {
        return P_CLIENT_ERR_UNKNOWN_CHANNEL;
    }
    if (store.CheckPlaybackRight(channelId, 0) != kRightAllowed) {
        return P_CLIENT_ERR_PLAYBACK_NO_RIGHT;
    }
    const int32_t q = CSDKContext::Instance().NextSeq();
    RecordQueryRecord query;
    query.queryId = q;
    fieldtext::CutToFit(query.channelId, channelId.c_str());
    query.source = source;
    query.recordType = type;
    memcpy(query.extra, request.extra, sizeof query.extra);
    // The bytes are copied as they come, so the terminator is forced here.
    query.extra[sizeof query.extra - 1] = '\0';
    query.start = start;
    query.end = end;
    query.direct = request.direct;
    // The message below carries just the number and the source; channel, type and span stay in
    // this record, so it must be stored before the post.
    store.PutRecordQuery(q, query);

    LogicMsgBody ask;
    ask.code = kPlaybackQueryRecord;
    // This is the API's source value (0 or 1), whereas the stored query holds the internal one (3
    // or 2).
    PlaybackView(ask).SetQuery(q, request.source);
    CApiCall call(&ask, Timeouts().recordQueryMs);
    call.Post(&core);
    LogicMsgBody answer;
    if (!call.Wait(&answer)) {
        sdklog::Line("Query record timeout\n");
        // The caller gets an error instead of a number and could not close the query, so it is
        // removed here together with results that may already have come in.
        store.RemoveRecordQuery(q);
        store.RemoveRecordQueryResult(q);
        return P_CLIENT_ERR_QUERY_TIMEOUT;
    }
    // No removal here: OnQueryRecordResponse has already dropped the query when it decides on an
    // error.
    if (answer.result != kBusOk) {
        sdklog::Line("Query record falied, result = %d\n", answer.result);
        return answer.result;
    }
    sdklog::Line("Query record success\n");
    *number = q;
    return 0;
}

int CPlaybackHandler::QueryRecord(CLogicMdl& core, const P_Client_QueryRecordParam& request) {
    int32_t number = 0;
    const int r = RunQuery(core, request, &number);
    // Errors go back unshifted; a success is the store's number plus the base, which GetNextRecord
    // and CloseQueryRecord take off again.
    return r != 0 ? r : number + P_CLIENT_PLAY_ID_BASE;
}

int CPlaybackHandler::GetNextRecord(CLogicMdl& core, int queryId, P_Client_RecordFileInfo* out) {
    return core.Store().NextRecordFile(queryId - P_CLIENT_PLAY_ID_BASE, out);
}

int CPlaybackHandler::CloseQueryRecord(CLogicMdl& core, int queryId) {
    core.Store().RemoveRecordQuery(queryId - P_CLIENT_PLAY_ID_BASE);
    core.Store().RemoveRecordQueryResult(queryId - P_CLIENT_PLAY_ID_BASE);
    // Closing reports success whatever the number, so closing a query twice is no error to the
    // caller.
    return 0;
}

// The answer decides the waiting call's result: an error removes the query, as does an
// answer that found nothing.
int CPlaybackHandler::OnQueryRecordResponse(CLogicMdl& core, const LogicMsgBody& answer,
                                            const LogicMsgBody& request) {
    sdklog::Line("CPlaybackHandler::OnQueryRecordResponse\n");
    CDataStore& store = core.Store();
    // The number is taken from the kept request, not from the answer.
    const int32_t q = PlaybackView(request).QueryNumber();
    int result = 0;
    RecordQueryResult header;
    if (answer.result != kBusOk) {
        result = MapAnswerResult(answer);
    } else if (store.GetRecordQueryResult(q, &header) != 0) {
        result = P_CLIENT_ERR_GENERAL;
    } else {
        sdklog::Line("record count = %d\n", header.total);
        result = header.total > 0 ? 0 : P_CLIENT_ERR_NOTHING_FOUND;
    }
    if (result != 0) {
        store.RemoveRecordQuery(q);
        store.RemoveRecordQueryResult(q);
    }
    return result;
}

int CPlaybackHandler::DownLoadByTime(CLogicMdl& core, const P_Client_DownloadTimeParam& request,
                                     const char* path, const char* text) {
    // Checked before the query because the mapping below would turn RunQuery's invalid-source
    // error into the general one.
    if (request.source != 0 && request.source != 1) {
        return P_CLIENT_ERR_INVALID_SOURCE;
    }
    P_Client_QueryRecordParam ask = RecordQueryOf(request);
    ask.source = request.source;
    int32_t q = 0;
    const int queried = RunQuery(core, ask, &q);
    if (queried != 0) {
        // A centre download passes on the query's own error; a recorder download keeps just
        // "nothing found" and reports the others as a general error.
        return request.source == 0 || queried == P_CLIENT_ERR_NOTHING_FOUND ? queried
                                                                            : P_CLIENT_ERR_GENERAL;
    }
    CDataStore& store = core.Store();
    const std::vector<P_Client_RecordFileInfo> found = TakeQueryFiles(store, q);
    if (found.empty()) {
        return P_CLIENT_ERR_NOTHING_FOUND;
    }
    P_Client_DownloadFileParam byFile{};
    memcpy(byFile.channelId, request.channelId, sizeof byFile.channelId);
    byFile.direct = request.direct;
    byFile.callback = request.callback;
    byFile.processorWord = request.processorWord;
    byFile.user = request.user;
    const int64_t start = LocalSeconds(request.start);
    const int64_t end = LocalSeconds(request.end);
    // The platform lists its files in storage order: start from the one holding the start.
    const P_Client_RecordFileInfo& first = *StartRecord(found, start);
    // These types exist on the device alone, so a centre request has already failed in RunQuery.
    // They are fetched as one whole file, without cutting to the asked span.
    if (request.recordType >= 5 && request.recordType <= 9) {
        return DownLoadByFile(core, byFile, path, first);
    }
    const uint32_t estimate = EstimateDownloadKb(EstimateFilesOf(found), start, end);
    const int32_t n = CSDKContext::Instance().NextSeq();
    LogicMsgBody body;
    body.code = kPlaybackStart;
    PlaybackView download(body);
    download.SetPlayNumber(n);
    download.SetLocalPath(path);
    if (request.source == 0) {
        FilePlaybackRecord record;
        DownloadFileRecord(core, &record, byFile, first);
        record.playNumber = n;
        // The single file entry carries the estimate for the whole span in place of its own size.
        // DownloadFileRecord has to fill the list before this line.
        record.files[0].sizeKb = estimate;
        record.start = start;
        record.end = end;
        record.position = start;
        store.FilePlays().Put(n, record);
        download.SetKind(kDownloadByFile);
        download.SetSetupOnly(1);
    } else {
        // In both branches the record goes into its store before the request is posted, as the
        // answer arrives on the bus thread and may come at once.
        store.TimePlays().Put(n, TimeDownloadRecord(request, start, end, estimate));
        download.SetKind(kDownloadByTime);
        download.SetRecorderFileName(text);
    }
    PostPlaybackRequest(core, body);
    // The id says that the start was posted, not that the download has begun.
    return n + P_CLIENT_PLAY_ID_BASE;
}
