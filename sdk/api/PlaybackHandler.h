#pragma once
// The playback side of the exported interface: record queries, playback and download by file
// or by time, stops, seeks and playback control, and the window operations on a playback's
// decode channel. It keeps the play-window records of playback windows and takes the answers
// and events that come back through the interface sink.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/core/bus/LogicMsg.h"
#include "sdk/include/Sendral.h"

class CDecodeSoftChannel;
class CLogicMdl;
class CRequestWaiter;
struct FilePlaybackRecord;
struct PlayWindowRecord;
struct RecordFileEntry;

// One found file as the download estimate sees it (calendar seconds).
struct EstimateFile {
    int64_t start;
    int64_t end;
    uint32_t sizeKb;
};
// The kilobytes a download of [start, end) takes from the files in order (partial first and
// last files by their share of time), stopping at the first file that starts at or after
// end - 1 second.
uint32_t EstimateDownloadKb(const std::vector<EstimateFile>& files, int64_t start, int64_t end);

// Record-type mapping: the server's record type for an API type and internal source (2 device,
// 3 centre), or -1 when the combination is refused.
int ServerRecordType(int apiType, int internalSource);

// Where a time seek of a file play may land: inside the file being played, from its start to
// its end (the record's end for the first file, which a play by time cuts at the asked end).
// A target travels as calendar seconds for a centre file, else as seconds from the file's start.
struct FileSeekSpan {
    int64_t start = 0;
    int64_t end = 0;
    bool absolute = false;
};
// False when the record's current file is not in its list.
bool CurrentFileSpan(const FilePlaybackRecord& record, FileSeekSpan* span);
// The target word of a time seek to `seconds` (calendar) within the span.
inline int64_t SeekTarget(const FileSeekSpan& span, int64_t seconds) {
    return span.absolute ? seconds : seconds - span.start;
}

// Calendar seconds of a local time (month 1-12), as the interface's records carry it.
int64_t LocalSeconds(const P_Client_TIME& time);

// The record query that a play or a download by time rests on: the request's channel, record
// type, span and direct access (its source is the caller's to set).
template <class Request>
P_Client_QueryRecordParam RecordQueryOf(const Request& request) {
    P_Client_QueryRecordParam ask{};
    std::memcpy(ask.channelId, request.channelId, sizeof ask.channelId);
    ask.channelId[sizeof ask.channelId - 1] = '\0';
    ask.recordType = request.recordType;
    ask.start = request.start;
    ask.end = request.end;
    ask.direct = request.direct;
    return ask;
}

// The record a play or download by time starts from, whatever order the server listed them in: of
// those covering `start` (calendar seconds) the earliest; when none does, the earliest of all. Null
// for an empty list.
const P_Client_RecordFileInfo* StartRecord(const std::vector<P_Client_RecordFileInfo>& files,
                                           int64_t start);

// Threads: the exports run on the callers' threads; OnResponse and OnEvent on the core's bus
// thread. Playback window records are read and written under the handler's window lock. Status
// and progress callbacks are called without the lock held.
class CPlaybackHandler {
public:
    static CPlaybackHandler& Instance();

    // ---- record queries ----
    int QueryRecord(CLogicMdl& core, const P_Client_QueryRecordParam& request);
    int GetNextRecord(CLogicMdl& core, int queryId, P_Client_RecordFileInfo* out);
    int CloseQueryRecord(CLogicMdl& core, int queryId);
    // ---- plays and downloads ----
    int PlaybackByFile(CLogicMdl& core, const P_Client_PlaybackFileParam& request,
                       P_Client_PlayProgressCallBack callback, void* user);
    int PlaybackByTime(CLogicMdl& core, const P_Client_PlaybackTimeParam& request,
                       P_Client_PlayProgressCallBack callback, void* user);
    int DownLoadByFile(CLogicMdl& core, const P_Client_DownloadFileParam& request, const char* path,
                       const P_Client_RecordFileInfo& file);
    int DownLoadByTime(CLogicMdl& core, const P_Client_DownloadTimeParam& request, const char* path,
                       const char* text);
    // ---- stops ----
    int StopPlaybackByFile(CLogicMdl& core, HWND window);
    int StopFilePlayback(CLogicMdl& core, int32_t number, bool stopAll);
    int StopPlaybackByTime(CLogicMdl& core, HWND window);
    int StopPlaybackByTimeNumber(CLogicMdl& core, int32_t number);
    int StopDownloadByFile(CLogicMdl& core, int playId);
    int StopDownloadByTime(CLogicMdl& core, int playId, int kind);
    // ---- seek, control, time ----
    int SetPlayTimePos(CLogicMdl& core, HWND window, int offsetSeconds);
    int SetPlayTimePosByID(CLogicMdl& core, int playId, int offsetSeconds);
    int PlaybackControl(CLogicMdl& core, HWND window, int code);
    int PlaybackControlByID(CLogicMdl& core, int playId, int code);
    int GetPlayCurTime(CLogicMdl& core, HWND window, P_Client_TIME* out);
    int GetPlayCurTimeByID(CLogicMdl& core, int playId, P_Client_TIME* out);
    // ---- window operations on the play's decode channel ----
    int Capture(CLogicMdl& core, HWND window, const char* path);
    int Sound(CLogicMdl& core, HWND window, bool on);
    int LocalRecord(CLogicMdl& core, HWND window, const char* path, bool start);
    int SetVolume(CLogicMdl& core, HWND window, int volume);
    int GetVolume(CLogicMdl& core, HWND window, int* volume);
    int AdjustColor(CLogicMdl& core, HWND window, int brightness, int contrast, int saturation,
                    int hue);
    int GetColor(CLogicMdl& core, HWND window, int* brightness, int* contrast, int* saturation,
                 int* hue);
    int SelectedRangeVideo(CLogicMdl& core, HWND window, LogicMsgBody& region, bool tooSmall);
    int GetDeviceUploadData(CLogicMdl& core, HWND window, char* buffer, int size);
    // True when the window shows a play that still has its play record.
    bool IsPlaybackWindow(CLogicMdl& core, HWND window);

    // From the interface sink: the answer to a kept 1202-1205 request (with that request),
    // returning the interface's result for a call that waits; and notification 15.
    int OnResponse(CLogicMdl& core, const LogicMsgBody& answer, const LogicMsgBody& request,
                   bool waited);
    void OnEvent(CLogicMdl& core, const LogicMsgBody& event);

    // Library clear-up: waits until the playback processor has carried out every stop posted
    // so far (its answer came back; the CMS's stop of a centre play is then on its way ahead of
    // anything posted to the CMS later), at most until the deadline; true when none is left.
    bool WaitStopsAnswered(std::chrono::steady_clock::time_point deadline);
    // Library clear-up: forgets the stops still unanswered.
    void ResetStops();

private:
    CPlaybackHandler() = default;
    // The record query shared by the export and the by-time functions: the query number, or
    // an interface error.
    int RunQuery(CLogicMdl& core, const P_Client_QueryRecordParam& request, int32_t* number);
    int OnQueryRecordResponse(CLogicMdl& core, const LogicMsgBody& answer,
                              const LogicMsgBody& request);
    int OnStartResponse(CLogicMdl& core, const LogicMsgBody& answer, const LogicMsgBody& request);
    // Posts the stop of a play, counted until its answer comes back.
    void PostStop(CLogicMdl& core, int32_t number, int32_t kind, bool stopAll);
    void StopAnswered();
    void OnStopResponse(CLogicMdl& core, const LogicMsgBody& request);
    void OnFileEvent(CLogicMdl& core, const LogicMsgBody& event, int32_t number);
    // Stops what the window shows and makes its record ready for a new play.
    void PrepareWindow(CLogicMdl& core, HWND window);
    // Fills the window record of a new play.
    void ShowInWindow(HWND window, const char* channelId, int32_t number, int64_t start,
                      int64_t end, int32_t sizeKb, uint8_t source, int32_t direct, bool byTime);
    // Waits for the start answer of a play by time: the play id or an interface error.
    int WaitForStart(CLogicMdl& core, LogicMsgBody& start, int32_t number, int32_t kind);
    // A play by time from the recorder's own storage (source 1), over [start, end) in local
    // seconds: its record, its window and its start, waited for.
    int PlayTimeOnRecorder(CLogicMdl& core, const P_Client_PlaybackTimeParam& request,
                           P_Client_PlayProgressCallBack callback, void* user, int64_t start,
                           int64_t end);
    void DownloadFileRecord(CLogicMdl& core, FilePlaybackRecord* record,
                            const P_Client_DownloadFileParam& request,
                            const P_Client_RecordFileInfo& file);
    // The play number a window shows (0 when none).
    int32_t WindowPlay(HWND window);
    // The play number of the window's record, whatever it shows; false without a record.
    bool WindowRecordPlay(HWND window, int32_t* number);
    // The decode-channel index of a play and its time base; false when it has no play record.
    bool PlayChannel(CLogicMdl& core, int32_t number, int* index, int64_t* base);
    // Runs an action on the decode channel of the window's play: its answer, or an interface
    // error when the window plays nothing or the channel refused (answer 0 or less).
    int WindowChannel(CLogicMdl& core, HWND window,
                      const std::function<int(CDecodeSoftChannel&)>& action);
    void Progress(CLogicMdl& core, int32_t number, bool file, int value);

    std::mutex m_windowLock;  // the playback play-window records
    std::mutex m_stopLock;
    std::condition_variable m_stopsAnswered;  // a stop's answer came (under m_stopLock)
    int m_stopsPending = 0;                   // stops posted and not yet answered
};

// Posts a playback request kept in the request table without a waiter, so that its answer
// reaches OnResponse with the request's words.
void PostPlaybackRequest(CLogicMdl& core, LogicMsgBody body);
