// Playback and download by file and by time, the answers and events of plays, and stops.
// It is past 600 lines: the plays, answers, events and stops share the handler's private record
// builders (EntryOf, PlayRecord, PlayBody); the record queries and the download by time are in
// PlaybackQuery.cpp.

#include "sdk/api/PlaybackHandler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "sdk/api/ApiFrame.h"
#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/PlaybackCodes.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/core/store/PrivateTemp.h"
#include "sdk/protocol/base/FieldText.h"

namespace {

// Runs plays and downloads as numbered records in two stores, one for file plays and one for time
// plays. A call stores its record, then posts a start to the bus; the answer reports a status and
// may post a seek, events drive the user's callback, and a stop's answer removes the record. The
// window lock guards the table of what each window shows, and the stop lock guards the count of
// unanswered stops. A record must be stored before its start is posted, because the answer and
// event code finds everything through it.
constexpr uint8_t kDeviceSource = 2;
constexpr uint8_t kCentreSource = 3;
constexpr int kNormalSpeed = 1024;

// Converts the caller's file description to the store's form. The times become 32-bit local
// calendar seconds, the same scale the seeks use.
RecordFileEntry EntryOf(const P_Client_RecordFileInfo& f) {
    RecordFileEntry e{};
    e.source = f.source;
    e.kind2 = f.kind2;
    e.word2 = f.word2;
    e.start = static_cast<uint32_t>(LocalSeconds(f.start));
    e.end = static_cast<uint32_t>(LocalSeconds(f.end));
    memcpy(e.fileName, f.fileName, sizeof e.fileName);
    // The caller's name may fill its whole array, so the last byte is forced to zero to keep later
    // string reads inside the field.
    e.fileName[sizeof e.fileName - 1] = '\0';
    e.sizeKb = static_cast<uint32_t>(f.sizeKb);
    e.pass1 = f.pass1;
    e.pass2 = f.pass2;
    memcpy(e.passText1, f.passText1, sizeof e.passText1);
    e.pass3 = f.pass3;
    memcpy(e.passText2, f.passText2, sizeof e.passText2);
    e.pass4 = f.pass4;
    return e;
}

// The file-playback record of a play into a window, without its files.
template <class Request>
FilePlaybackRecord PlayRecord(int32_t number, const Request& request,
                              P_Client_PlayProgressCallBack callback, void* user) {
    // Serves requests for plays by file and by time from the centre, which share these field
    // names. The caller still has to add the files and the start and end; a play by time also sets
    // the position to seek to.
    FilePlaybackRecord record;
    record.playNumber = number;
    fieldtext::CutToFit(record.channelId, request.channelId, 31);
    record.window = request.window;
    record.direct = request.direct;
    record.streamCallback = request.streamCallback;
    record.frameCallback = request.frameCallback;
    record.streamUser = request.user;
    record.callback = callback;
    record.user = user;
    record.flag = request.flag;
    return record;
}

// Events that neither end a file play nor reach its callback. Downloads by file handle progress
// before this test is of use to them.
bool IsInformational(int32_t event) {
    return event == kEventSourceEnded || event == kEventProgress || event == kEventInfo;
}

// Builds the part common to start, stop and seek bodies. The message kind and deadline are not set
// here; that is left to the way the body is posted.
LogicMsgBody PlayBody(int32_t code, int32_t number, int32_t kind) {
    LogicMsgBody body;
    body.code = code;
    PlaybackView(body).SetPlay(number, kind);
    return body;
}

// The percent a download reports while it runs: never 100, which only the stream's end reports
// (the catalogue's size word and the estimate of a download by time are guesses).
constexpr int64_t kRunningPercentMax = 99;
// The progress of a download whose size is not known, told as its data arrives: it runs.
constexpr int kRunningShareUnknown = 0;
// Whole kilobytes received as a share of the total, capped at 99. For example, 5242880 bytes are
// 5120 KB, and of 10240 KB that gives 50; 12000 KB of 10240 would give 117 and is reported as 99.
// The total must not be 0, as it is the divisor, so callers test it first.
int RunningPercent(int64_t bytes, uint32_t totalKb) {
    return static_cast<int>(std::min((bytes / 1024) * 100 / totalKb, kRunningPercentMax));
}

}  // namespace

// Posts without waiting, for requests whose outcome arrives through OnResponse. The body is a
// copy, so the caller's own is untouched.
void PostPlaybackRequest(CLogicMdl& core, LogicMsgBody body) {
    body.kind = kLogicRequest;
    body.deadlineMs = 0;
    // The request is put with the context before it is posted, so that it is already there when
    // the answer comes, however quickly that is.
    CSDKContext::Instance().PutRequest(&body);
    PostLogicMsg(body, &core);
}

CPlaybackHandler& CPlaybackHandler::Instance() {
    static CPlaybackHandler handler;
    return handler;
}

// ---- stops asked for ----------------------------------------------------------------------

void CPlaybackHandler::PostStop(CLogicMdl& core, int32_t number, int32_t kind, bool stopAll) {
    // The kind tells the processor what to stop and tells OnStopResponse which store holds the
    // record. The stop-all word decides whether a file play's record goes with it.
    LogicMsgBody stop = PlayBody(kPlaybackStop, number, kind);
    PlaybackView(stop).SetStopAll(stopAll ? 1 : 0);
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        // Counted before posting: an answer arriving first would find the count at 0 and leave it
        // there, and the later increment would then never be matched.
        ++m_stopsPending;
    }
    PostPlaybackRequest(core, stop);
}

void CPlaybackHandler::StopAnswered() {
    std::lock_guard<std::mutex> lock(m_stopLock);
    // ResetStops may have cleared the count while stops were still unanswered; their late answers
    // must not take it below 0, or a wait for exactly 0 would fail.
    if (m_stopsPending > 0) {
        --m_stopsPending;
    }
    m_stopsAnswered.notify_all();
}

bool CPlaybackHandler::WaitStopsAnswered(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_stopLock);
    // Returns true at once when nothing is pending, and false when the deadline passes with stops
    // still unanswered. The condition is tested again on each wake-up, so being woken by one of
    // several answers does not end the wait early.
    return m_stopsAnswered.wait_until(lock, deadline, [this] { return m_stopsPending == 0; });
}

void CPlaybackHandler::ResetStops() {
    std::lock_guard<std::mutex> lock(m_stopLock);
    m_stopsPending = 0;
    // Waiters are woken because their condition now holds, although the answers never came.
    m_stopsAnswered.notify_all();
}

// ---- windows ------------------------------------------------------------------------------

int32_t CPlaybackHandler::WindowPlay(HWND window) {
    std::lock_guard<std::mutex> lock(m_windowLock);
    PlayWindowRecord* record = CSDKContext::Instance().FindPlaybackWindow(window);
    // Kind 2 marks a window record that ShowInWindow filled for a play. An unknown window or
    // another kind gives 0, which the callers of this handler treat as no play.
    return record && record->kind == 2 ? record->playNumber : 0;
}

// Frees a window for a new play: notes the play it shows, clears the record and then stops that
// play. Callers validate the request first, so a call refused by those checks leaves the old
// picture running.
void CPlaybackHandler::PrepareWindow(CLogicMdl& core, HWND window) {
    int32_t number = 0;
    bool asFile = true;
    {
        std::lock_guard<std::mutex> lock(m_windowLock);
        PlayWindowRecord* record = CSDKContext::Instance().PlaybackWindow(window);
        if (record->kind == 2) {
            number = record->playNumber;
            // Chooses the store to stop from. A play started by file is always a file play. One
            // started by time is a file play if it came from the centre and was not direct, or its
            // device is server-only. A play by time from a recorder has source 2 and so takes the
            // time route.
            asFile = !record->startedByTime ||
                     (record->source != kDeviceSource &&
                      (!record->direct || core.Store().IsServerOnlyDevice(record->channelId)));
        }
        // Cleared under the same lock as the read, so no other caller can pick up the same play
        // from this window.
        record->Reset();
    }
    if (number == 0) {
        return;
    }
    if (asFile) {
        // Reached with the window lock released, so it is not held while the stop takes the store
        // and stop locks and posts to the bus.
        StopFilePlayback(core, number, true);
    } else {
        StopPlaybackByTimeNumber(core, number);
    }
}

// Records what the window now shows. The old content is reset first so nothing of the earlier play
// survives, and source, direct and byTime are kept because PrepareWindow needs them to stop the
// play later.
void CPlaybackHandler::ShowInWindow(HWND window, const char* channelId, int32_t number,
                                    int64_t start, int64_t end, int32_t sizeKb, uint8_t source,
                                    int32_t direct, bool byTime) {
    std::lock_guard<std::mutex> lock(m_windowLock);
    PlayWindowRecord* record = CSDKContext::Instance().PlaybackWindow(window);
    record->Reset();
    // Reads at most 31 characters, so an id that fills its field without a terminator is not read
    // past that length.
    record->channelId.assign(channelId, strnlen(channelId, 31));
    record->playNumber = number;
    record->kind = 2;
    record->active = 1;
    record->state = 1;
    record->speed = kNormalSpeed;
    record->sizeKb = sizeKb;
    record->start = start;
    record->end = end;
    record->source = source;
    record->direct = direct;
    record->startedByTime = byTime;
}

// ---- plays --------------------------------------------------------------------------------

int CPlaybackHandler::PlaybackByFile(CLogicMdl& core, const P_Client_PlaybackFileParam& request,
                                     P_Client_PlayProgressCallBack callback, void* user) {
    if (request.files == nullptr || request.fileCount <= 0 || request.window == nullptr) {
        return P_CLIENT_ERR_NOT_PLAYBACK;
    }
    // Each entry is checked before the window is touched, since the conversion below dereferences
    // them all and a null one halfway would otherwise come after the old play was stopped.
    for (int i = 0; i < request.fileCount; ++i) {
        if (request.files[i] == nullptr) {
            return P_CLIENT_ERR_NOT_PLAYBACK;
        }
    }
    // Pictures are fetched into the private folder; without it there is nowhere to put them.
    const std::string firstName(
        request.files[0]->fileName,
        strnlen(request.files[0]->fileName, sizeof request.files[0]->fileName));
    // The first file's name decides for the whole list. The match is case-sensitive and may fall
    // anywhere in the name, so a.jpg counts and a.JPG does not.
    const bool pictures = firstName.find("jpg") != std::string::npos;
    const std::string picturePath = pictures ? PrivateTempPath(kPictureFileName) : std::string();
    if (pictures && !IsUsableLocalPath(picturePath.c_str())) {
        return P_CLIENT_ERR_NOT_PLAYBACK;
    }
    // Must follow the checks above and precede ShowInWindow, as it clears the window's record and
    // would otherwise stop the new play.
    PrepareWindow(core, request.window);
    const int32_t n = CSDKContext::Instance().NextSeq();
    FilePlaybackRecord record = PlayRecord(n, request, callback, user);
    record.processorWord = request.processorWord;
    for (int i = 0; i < request.fileCount; ++i) {
        record.files.push_back(EntryOf(*request.files[i]));
    }
    // The record's span is that of the first file, not of the whole list; the window below takes
    // its size and source from the last file instead.
    record.start = record.files.front().start;
    record.end = record.files.front().end;
    const RecordFileEntry& first = record.files.front();
    const RecordFileEntry& last = record.files.back();
    const uint8_t firstSource = first.source;
    // Stored before the start is posted: OnStartResponse treats a missing record as a play stopped
    // meanwhile and reports nothing.
    core.Store().FilePlays().Put(n, record);
    ShowInWindow(request.window, record.channelId, n, record.start, record.end,
                 static_cast<int32_t>(last.sizeKb), last.source, request.direct, false);
    LogicMsgBody start = PlayBody(kPlaybackStart, n, kPlayByFile);
    if (pictures) {
        {
            std::lock_guard<std::mutex> lock(m_windowLock);
            PlayWindowRecord* window = CSDKContext::Instance().PlaybackWindow(request.window);
            // For pictures the window's range counts files instead of calendar seconds: three
            // pictures give 0 to 3.
            window->start = 0;
            window->end = request.fileCount;
            window->fileName = kPictureFileName;
        }
        PlaybackView picture(start);
        picture.SetKind(kPlayPicture);
        picture.SetSetupOnly(firstSource == kCentreSource ? 1 : 0);
        picture.SetLocalPath(picturePath.c_str());
    }
    PostPlaybackRequest(core, start);
    // Returned without waiting for the start. A failure shows up later as a playback status
    // carrying this same id.
    return n + P_CLIENT_PLAY_ID_BASE;
}

// Posts a start and blocks the caller until its answer or the time-out. Success gives the play id,
// otherwise the answer's own result is returned.
int CPlaybackHandler::WaitForStart(CLogicMdl& core, LogicMsgBody& start, int32_t number,
                                   int32_t kind) {
    CApiCall call(&start, Timeouts().playbackStartMs);
    call.Post(&core);
    LogicMsgBody answer;
    if (!call.Wait(&answer)) {
        // The start may still succeed after the caller has given up, so a full stop is sent; its
        // answer also removes the record.
        PostStop(core, number, kind, true);
        return P_CLIENT_ERR_QUERY_TIMEOUT;
    }
    return answer.result == kBusOk ? number + P_CLIENT_PLAY_ID_BASE : answer.result;
}

int CPlaybackHandler::PlayTimeOnRecorder(CLogicMdl& core, const P_Client_PlaybackTimeParam& request,
                                         P_Client_PlayProgressCallBack callback, void* user,
                                         int64_t start, int64_t end) {
    // Plays straight from the recorder, so no file search is needed and the play lives in the time
    // store. The range is passed on in calendar seconds, and the window gets size 0 because no
    // file size is known.
    const int32_t n = CSDKContext::Instance().NextSeq();
    TimePlaybackRecord record;
    fieldtext::CutToFit(record.channelId, request.channelId, 31);
    record.recordType = request.recordType;
    record.start = record.base = start;
    record.end = end;
    record.direct = request.direct;
    record.window = request.window;
    record.streamCallback = request.streamCallback;
    record.frameCallback = request.frameCallback;
    record.streamUser = request.user;
    record.callback = callback;
    record.user = user;
    record.flag = request.flag;
    core.Store().TimePlays().Put(n, record);
    ShowInWindow(request.window, record.channelId, n, start, end, 0, kDeviceSource, request.direct,
                 true);
    LogicMsgBody body = PlayBody(kPlaybackStart, n, kPlayByTime);
    return WaitForStart(core, body, n, kPlayByTime);
}

int CPlaybackHandler::PlaybackByTime(CLogicMdl& core, const P_Client_PlaybackTimeParam& request,
                                     P_Client_PlayProgressCallBack callback, void* user) {
    if (request.window == nullptr) {
        return P_CLIENT_ERR_NOT_PLAYBACK;
    }
    // Source 0 plays from the centre and 1 from the recorder. Others are refused before the
    // window's current play is stopped.
    if (request.source != 0 && request.source != 1) {
        return P_CLIENT_ERR_INVALID_SOURCE;
    }
    PrepareWindow(core, request.window);
    CDataStore& store = core.Store();
    const int64_t start = LocalSeconds(request.start);
    const int64_t end = LocalSeconds(request.end);
    if (request.source == 1) {
        return PlayTimeOnRecorder(core, request, callback, user, start, end);
    }
    const P_Client_QueryRecordParam ask = RecordQueryOf(request);
    int32_t q = 0;
    // The centre plays files, so a time range is first turned into a list by a query that finishes
    // before the call goes on. A non-zero result is an error and is returned as it is; the window
    // has already been cleared by then.
    if (const int queried = RunQuery(core, ask, &q)) {
        return queried;
    }
    std::vector<P_Client_RecordFileInfo> files;
    for (P_Client_RecordFileInfo file; store.NextRecordFile(q, &file) == 1;) {
        files.push_back(file);
    }
    // The files are copied out above, so the query and its result can be dropped now, before any
    // early return, and do not pile up in the store.
    store.RemoveRecordQuery(q);
    store.RemoveRecordQueryResult(q);
    // The pointer leads into the local list, which therefore must stay unchanged until EntryOf has
    // copied the entry.
    const P_Client_RecordFileInfo* first = StartRecord(files, start);
    if (!first) {
        return P_CLIENT_ERR_NOTHING_FOUND;
    }
    const int32_t n = CSDKContext::Instance().NextSeq();
    FilePlaybackRecord record = PlayRecord(n, request, callback, user);
    record.files.push_back(EntryOf(*first));
    record.start = record.files[0].start;
    record.end = end;
    // The file usually begins before the time asked for, so that time is kept as the position.
    // When the start is answered, OnStartResponse seeks to it: with a file from 10:00 and a
    // request for 10:20, the seek goes to 10:20 within that file.
    record.position = start;
    store.FilePlays().Put(n, record);
    ShowInWindow(request.window, record.channelId, n, start, end,
                 static_cast<int32_t>(record.files[0].sizeKb), kCentreSource, request.direct, true);
    LogicMsgBody body = PlayBody(kPlaybackStart, n, kPlayByFile);
    // Only sets the play up; the data is started by the seek that follows the answer.
    PlaybackView(body).SetSetupOnly(1);
    return WaitForStart(core, body, n, kPlayByFile);
}

// Fills a record for fetching one file. No window is set, and the download mark is what
// StopDownloadByTime later uses to tell it from a playback of files.
void CPlaybackHandler::DownloadFileRecord(CLogicMdl&, FilePlaybackRecord* record,
                                          const P_Client_DownloadFileParam& request,
                                          const P_Client_RecordFileInfo& file) {
    fieldtext::CutToFit(record->channelId, request.channelId, 31);
    record->direct = request.direct;
    record->callback = request.callback;
    record->user = request.user;
    record->processorWord = request.processorWord;
    record->download = 1;
    record->files.push_back(EntryOf(file));
    record->start = record->files[0].start;
    record->end = record->files[0].end;
}

int CPlaybackHandler::DownLoadByFile(CLogicMdl& core, const P_Client_DownloadFileParam& request,
                                     const char* path, const P_Client_RecordFileInfo& file) {
    const int32_t n = CSDKContext::Instance().NextSeq();
    FilePlaybackRecord record;
    record.playNumber = n;
    DownloadFileRecord(core, &record, request, file);
    core.Store().FilePlays().Put(n, record);
    LogicMsgBody start = PlayBody(kPlaybackStart, n, kDownloadByFile);
    PlaybackView(start).SetLocalPath(path);
    PostPlaybackRequest(core, start);
    // The id says only that the start was posted; the start's outcome comes as a status, and the
    // percentages and the end come through the request's callback.
    return n + P_CLIENT_PLAY_ID_BASE;
}

// ---- answers ------------------------------------------------------------------------------

int CPlaybackHandler::OnResponse(CLogicMdl& core, const LogicMsgBody& answer,
                                 const LogicMsgBody& request, bool) {
    // Sorted by the code of the request, as the answer is understood only through what was asked.
    switch (request.code) {
        case kPlaybackQueryRecord:
            return OnQueryRecordResponse(core, answer, request);
        case kPlaybackStart:
            return OnStartResponse(core, answer, request);
        case kPlaybackStop:
            OnStopResponse(core, request);
            // Signalled last, so a caller released by WaitStopsAnswered finds the record already
            // removed and the closing status already sent.
            StopAnswered();
            return 0;
        default:
            return answer.result;  // seeks: nothing to do
    }
}

int CPlaybackHandler::OnStartResponse(CLogicMdl& core, const LogicMsgBody& answer,
                                      const LogicMsgBody& request) {
    CDataStore& store = core.Store();
    const PlaybackView started(request);
    const int32_t n = started.PlayNumber();
    const int32_t kind = started.Kind();
    // Reduces the answer to 0 or a mapped error, the value sent as the status and used for the
    // clean-up below.
    const int result = answer.result == kBusOk ? 0 : MapAnswerResult(answer);
    HWND window = nullptr;
    int64_t position = 0;
    FileSeekSpan span;
    if (IsFileKind(kind)) {
        const bool found = store.FilePlays().With(n, [&](FilePlaybackRecord& record) {
            window = kind == kDownloadByFile ? nullptr : record.window;
            // The position is used only if the current file's span can be found; without a span
            // there is nothing to place the seek in, and 0 means no seek.
            position = CurrentFileSpan(record, &span) ? record.position : 0;
        });
        if (!found) {
            return result;  // stopped meanwhile: nothing to report
        }
    } else {
        store.TimePlays().With(n, [&](TimePlaybackRecord& record) {
            window = kind == kDownloadByTime ? nullptr : record.window;
        });
    }
    // A failed start leaves no play behind, so its record is removed here and no stop is needed.
    if (result != 0) {
        if (IsFileKind(kind)) {
            store.FilePlays().Remove(n);
        } else {
            store.TimePlays().Remove(n);
        }
        if (window != nullptr) {
            std::lock_guard<std::mutex> lock(m_windowLock);
            PlayWindowRecord* shown = CSDKContext::Instance().FindPlaybackWindow(window);
            // The window may have been given to a newer play while this start was under way; only
            // a record still carrying this number is cleared.
            if (shown && shown->playNumber == n) {
                shown->Reset();
            }
        }
    } else if ((kind == kPlayByFile || kind == kDownloadByFile) && position != 0) {
        // The position (calendar seconds) within the current file, to that file's end.
        LogicMsgBody seek = PlayBody(kPlaybackSeek, n, 1);
        PlaybackView(seek).SetSeek(1, SeekTarget(span, position), span.end);
        seek.kind = kLogicRequest;
        // This message goes to the bus directly and is not put with the context, so it takes its
        // own sequence number here.
        seek.seq = CSDKContext::Instance().NextSeq();
        PostLogicMsg(seek, &core);
    }
    CSDKContext::Instance().SendStatus(P_CLIENT_STATUS_PLAYBACK, result, nullptr,
                                       n + P_CLIENT_PLAY_ID_BASE, window);
    return result;
}

void CPlaybackHandler::OnStopResponse(CLogicMdl& core, const LogicMsgBody& request) {
    CDataStore& store = core.Store();
    const PlaybackView stopped(request);
    const int32_t n = stopped.PlayNumber();
    const int32_t kind = stopped.Kind();
    // Time plays have no list of files, so a stop always ends them. A file play keeps its record
    // when the stop only closes one file, because the start of the next file uses the same number
    // and record.
    if (kind == kPlayByTime || kind == kDownloadByTime) {
        store.TimePlays().Remove(n);
    } else if (stopped.StopAll() != 0) {
        store.FilePlays().Remove(n);
    }
    CSDKContext::Instance().SendStatus(P_CLIENT_STATUS_PLAYBACK_CLOSED, 0, nullptr,
                                       n + P_CLIENT_PLAY_ID_BASE, nullptr);
}

// ---- events -------------------------------------------------------------------------------

void CPlaybackHandler::Progress(CLogicMdl& core, int32_t number, bool file, int value) {
    // The callback and its user pointer are copied out under the store lock and called after it is
    // released, so the user's code does not run inside the lock. If the record is gone, nothing is
    // called.
    P_Client_PlayProgressCallBack callback = nullptr;
    void* user = nullptr;
    if (file) {
        core.Store().FilePlays().With(number, [&](FilePlaybackRecord& record) {
            callback = record.callback;
            user = record.user;
        });
    } else {
        core.Store().TimePlays().With(number, [&](TimePlaybackRecord& record) {
            callback = record.callback;
            user = record.user;
        });
    }
    if (callback) {
        callback(number + P_CLIENT_PLAY_ID_BASE, value, user);
    }
}

void CPlaybackHandler::OnEvent(CLogicMdl& core, const LogicMsgBody& event) {
    const PlaybackView words(event);
    const int32_t code = words.Event();
    const int32_t kind = words.EventKind();
    const int32_t n = words.EventPlayNumber();
    // Filtered before the kinds are told apart, so neither event can end a play or a download.
    if (code == kEventInfo || code == kEventSourceEnded) {
        return;  // informational
    }
    // File kinds need the extra check that the event belongs to the file now being played.
    if (IsFileKind(kind)) {
        OnFileEvent(core, event, n);
        return;
    }
    if (kind == kPlayByTime) {
        if (code == kEventProgress) {
            return;
        }
        // The callback goes first: the stop answer removes the record it is read from.
        Progress(core, n, false, code == kEventComplete ? 0 : MapAnswerResult(event));
        PostStop(core, n, kPlayByTime, true);
        return;
    }
    if (kind != kDownloadByTime) {
        return;
    }
    int32_t total = 0;
    // A missing record means the download was already stopped, so late events neither report
    // progress nor post a second stop.
    if (!core.Store().TimePlays().With(n, [&](TimePlaybackRecord& r) { total = r.total; })) {
        return;
    }
    if (code == kEventProgress) {
        Progress(core, n, false,
                 total > 0 ? RunningPercent(words.EventPosition(), static_cast<uint32_t>(total))
                           : kRunningShareUnknown);
        return;
    }
    // Downloads report 100 for completion, while plays report 0; any other event is reported as
    // its mapped error. Either way the download is then stopped, which removes its record.
    Progress(core, n, false, code == kEventComplete ? 100 : MapAnswerResult(event));
    PostStop(core, n, kDownloadByTime, true);
}

void CPlaybackHandler::OnFileEvent(CLogicMdl& core, const LogicMsgBody& event, int32_t n) {
    const PlaybackView words(event);
    const int32_t code = words.Event();
    const int32_t kind = words.EventKind();
    bool current = false;
    uint32_t size = 0;  // of the file played now
    core.Store().FilePlays().With(n, [&](FilePlaybackRecord& r) {
        // The play number stays the same across a list of files, so the index is compared as well.
        // After moving from file 0 to file 1, a late end of file 0 would otherwise skip file 1. A
        // missing record leaves this false too.
        current = words.EventFileIndex() == r.currentFile;
        const size_t index = static_cast<size_t>(r.currentFile);
        // Stays 0 when the index is outside the list or the size is unknown; the percentage is
        // then not computed, which also avoids dividing by 0.
        size = current && index < r.files.size() ? r.files[index].sizeKb : 0;
    });
    if (!current) {
        return;  // an event of a file that is no longer played
    }
    if (kind == kDownloadByFile) {
        if (code == kEventProgress) {
            Progress(core, n, true,
                     size > 0 ? RunningPercent(words.EventPosition(), size) : kRunningShareUnknown);
            return;  // only the stream's end (or a failure) ends the download
        }
        Progress(core, n, true, code == kEventComplete ? 100 : MapAnswerResult(event));
        PostStop(core, n, kDownloadByFile, true);
        return;
    }
    if (IsInformational(code)) {
        return;
    }
    // A picture request ends as a whole and does not step through the list as a file play does.
    if (kind == kPlayPicture) {
        Progress(core, n, true, code == kEventComplete ? 0 : MapAnswerResult(event));
        PostStop(core, n, kPlayPicture, true);
        return;
    }
    if (code == kEventComplete) {
        // A non-zero return means the next file has been started, so the user hears nothing
        // between files; 0 means the play is over.
        if (StopFilePlayback(core, n, false) == 0) {
            Progress(core, n, true, 0);  // the last file has ended
        }
        return;
    }
    Progress(core, n, true, MapAnswerResult(event));
    // A failure ends the whole play, even if more files are left in the list.
    StopFilePlayback(core, n, true);
}

// ---- stops --------------------------------------------------------------------------------

int CPlaybackHandler::StopFilePlayback(CLogicMdl& core, int32_t number, bool stopAll) {
    bool final = true;
    int64_t position = 0;
    // The next file is chosen under the store lock: the record is the bus thread's and the
    // callers' at once.
    const bool found = core.Store().FilePlays().With(number, [&](FilePlaybackRecord& r) {
        // With three files, index 0 gives 1 >= 3, so the play goes on with file 1; index 2 gives 3
        // >= 3 and is final. An empty list is final at once.
        final = stopAll || static_cast<size_t>(r.currentFile) + 1 >= r.files.size();
        if (!final) {
            ++r.currentFile;
            r.position = r.files[static_cast<size_t>(r.currentFile)].start;
            position = r.position;
        }
    });
    if (!found) {
        return 0;
    }
    // The stop of the old file goes out ahead of the start of the next. Its flag is 0 between
    // files, which keeps the record for that start.
    PostStop(core, number, kPlayByFile, final);
    if (final) {
        return 0;
    }
    LogicMsgBody start = PlayBody(kPlaybackStart, number, kPlayByFile);
    // A next file with a known start is only set up, and the answer to its start then seeks to the
    // position stored above.
    PlaybackView(start).SetSetupOnly(position != 0 ? 1 : 0);
    PostPlaybackRequest(core, start);
    return number;
}

int CPlaybackHandler::StopPlaybackByFile(CLogicMdl& core, HWND window) {
    int32_t number = 0;
    {
        std::lock_guard<std::mutex> lock(m_windowLock);
        PlayWindowRecord* record = CSDKContext::Instance().FindPlaybackWindow(window);
        if (record == nullptr) {
            return 0;
        }
        number = record->playNumber;
        // The window is cleared even if its play is not a file play; the stop below is posted only
        // for a number found in the file store.
        record->Reset();
    }
    if (number != 0 && core.Store().FilePlays().Has(number)) {
        PostStop(core, number, kPlayByFile, true);
    }
    return 0;
}

// A play asked for by time is in the time store if it runs on a recorder and in the file store if
// it runs from the centre, so both are tried. An unknown number posts nothing and still gives 0.
int CPlaybackHandler::StopPlaybackByTimeNumber(CLogicMdl& core, int32_t number) {
    if (core.Store().TimePlays().Has(number)) {
        PostStop(core, number, kPlayByTime, true);
    } else if (core.Store().FilePlays().Has(number)) {
        PostStop(core, number, kPlayByFile, true);
    }
    return 0;
}

int CPlaybackHandler::StopPlaybackByTime(CLogicMdl& core, HWND window) {
    int32_t number = 0;
    {
        std::lock_guard<std::mutex> lock(m_windowLock);
        PlayWindowRecord* record = CSDKContext::Instance().FindPlaybackWindow(window);
        if (record == nullptr) {
            return 0;
        }
        // The number is taken and the record cleared in one locked step; the stop is sent after
        // the lock is released.
        number = record->playNumber;
        record->Reset();
    }
    return number != 0 ? StopPlaybackByTimeNumber(core, number) : 0;
}

// Returns 1 when a stop was posted and 0 when the id names no file record.
int CPlaybackHandler::StopDownloadByFile(CLogicMdl& core, int playId) {
    const int32_t number = playId - P_CLIENT_PLAY_ID_BASE;
    if (!core.Store().FilePlays().Has(number)) {
        return 0;
    }
    PostStop(core, number, kDownloadByFile, true);
    return 1;
}

int CPlaybackHandler::StopDownloadByTime(CLogicMdl& core, int playId, int kind) {
    if (kind == 1) {
        // A centre download asked by time runs as the download of the file found for it: the
        // stop names the kind its record has, or the processor finds nothing to stop. Only a
        // download's record is stopped that way: a playback of files is never a download's.
        const int32_t number = playId - P_CLIENT_PLAY_ID_BASE;
        bool fileDownload = false;
        if (!core.Store().TimePlays().Has(number)) {
            core.Store().FilePlays().With(
                number, [&](FilePlaybackRecord& r) { fileDownload = r.download != 0; });
        }
        // Posted even when neither store knows the number, in which case it goes out as a download
        // by time and the call still returns 1.
        PostStop(core, number, fileDownload ? kDownloadByFile : kDownloadByTime, true);
        return 1;
    }
    // Kind 0 treats the id as a download by file; values other than 0 and 1 post nothing and
    // return an error.
    return kind == 0 ? StopDownloadByFile(core, playId) : P_CLIENT_ERR_STOP_PENDING;
}
