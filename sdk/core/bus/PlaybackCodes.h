#pragma once
// Bus codes of record queries, playbacks and downloads, and where their words travel in a
// LogicMsgBody. The playback handler builds these messages and the playback processor reads
// them; both include this header so that the two sides never disagree about a word.
//
// Requests to the playback processor (module 2), each answered with a result word:
//   1202 record query   w0 query number, w1 API source (0 centre storage, 1 device storage)
//   1203 start          w0 play number, w1 play kind (PlayKind), W64(4) set-up-only word (the
//                       server stream is set up without PLAY), textA local file path
//                       (downloads and pictures), textB the recorder's file name (time
//                       downloads); the answer's w4 carries the session key
//   1204 stop           w0 play number, w1 play kind, W64(4) stop-all (1 ends the whole play)
//   1205 seek           w0 play number, w1 0 or 2 = position seek, other = time seek,
//                       W64(4) position in bytes or target seconds, W64(8) end seconds
//   1207 speed          w0 play number, w1 0 normal, 1 faster, 2 slower
// Notifications to the processor: 1209 re-check rights, 1210 / 1211 from the CMS module
// (1211: w0 the CMS play handle whose play the server ended).
// Event to the interface (notification 15 to module 7):
//   w0 event (PlaybackEvent), w1 play kind, w4 file index, w5 play number, W64(6) position in
//   bytes (event 12)
// Requests to the CMS module: 1613 record query (w0 query number; the answer's w0 is the HTTP
// status); 1614 playback address (w0 play number, w1 play kind, window, W64(6) set-up-only
// word; the answer carries the CYQCUStartPlayBackResponse or CYQCUTimePlayResponse in
// `message`); notification 1624 stop playback (w0 the CMS play handle).

#include <cstdint>

#include "sdk/core/bus/LogicMsg.h"

enum PlaybackBusCode : int32_t {
    kPlaybackEvent = 15,
    kPlaybackQueryRecord = 1202,
    kPlaybackStart = 1203,
    kPlaybackStop = 1204,
    kPlaybackSeek = 1205,
    kPlaybackFlowControl = 1206,  // the context of PAUSE / PLAY sent for flow control
    kPlaybackSpeed = 1207,
    kPlaybackRecheck = 1209,
    kPlaybackCmsLost = 1210,
    kPlaybackCmsEnded = 1211,
    // A playing window's local recording could not be written: window, textA its file.
    kPlaybackRecordFailed = 1212,
    kCmsQueryRecord = 1613,
    kCmsStartPlayback = 1614,
    kCmsStopPlayback = 1624,
};

// Kinds of a play (w1 of 1203 and 1204).
enum PlayKind : int32_t {
    kPlayByFile = 0,
    kPlayByTime = 1,  // device storage
    kDownloadByFile = 2,
    kDownloadByTime = 3,  // device storage
    kPlayPicture = 4,
};

// Kinds 0, 2 and 4 walk a file list; 1 and 3 a time range.
inline bool IsFileKind(int32_t kind) {
    return kind == kPlayByFile || kind == kDownloadByFile || kind == kPlayPicture;
}
// Kinds 2, 3 and 4 save what they receive.
inline bool IsSavingKind(int32_t kind) {
    return kind == kDownloadByFile || kind == kDownloadByTime || kind == kPlayPicture;
}

// Results the playback processor answers with (besides 0 and the shared bus results).
enum PlaybackResult : int32_t {
    kPlaybackFailed = 1,
    kPlaybackNotHandled = 2,
    kPlaybackCmsFailed = 6,  // the CMS word in w0
    kPlaybackMissing = 8,
    kPlaybackRtspFailed = 11,
    kPlaybackUnused13 = 13,  // mapped by the interface; no module here answers it
    kPlaybackNoSlot = 14,
    kPlaybackBusy = 16,
    kPlaybackFileFailed = 17,
    kPlaybackNoRight = 18,
    kPlaybackNoRecord = 25,
    kPlaybackIndexPast = 26,
    kPlaybackRunning = 27,
    kPlaybackNoVisitor = 28,
    kPlaybackSearchTimeout = 29,
    kPlaybackSearchFailed = 30,
    kPlaybackNoControlVisitor = 31,
    kPlaybackUnused32 = 32,       // mapped by the interface; no module here answers it
    kPlaybackCmsUnanswered = 33,  // the CMS left the playback request unanswered past its deadline
};

// Events of a playback session (w0 of notification 15).
enum PlaybackEvent : int32_t {
    kEventWriteFailed = 0,  // the local file refused data (a full or broken disk)
    kEventDecodeFailed = 1,
    kEventUnused2 = 2,  // mapped by the interface; no session here reports it
    kEventComplete = 3,
    kEventNoRight = 5,
    kEventGone = 6,
    kEventSourceEnded = 7,
    kEventCmsEnded = 8,
    kEventRecorderDropped = 9,  // the source's connection dropped (recorder or media server)
    kEventEndMark = 10,
    kEventProgress = 12,
    kEventInfo = 13,
};

// Picture records are fetched into this file of the caller's private temporary folder.
constexpr const char* kPictureFileName = "tmp.jpg";

// Named words of the playback family's messages over one body (the table at the top of this
// file); setters need a writable body.
template <class Body>
class PlaybackView {
public:
    explicit PlaybackView(Body& body) : m_body(body) {}

    // 1203, 1204, 1205, 1207, 1614: the play number and (1203, 1204, 1614) the play kind.
    int32_t PlayNumber() const { return m_body.w[0]; }
    int32_t Kind() const { return m_body.w[1]; }
    void SetPlay(int32_t number, int32_t kind) {
        m_body.w[0] = number;
        m_body.w[1] = kind;
    }
    void SetPlayNumber(int32_t number) { m_body.w[0] = number; }
    void SetKind(int32_t kind) { m_body.w[1] = kind; }

    // 1203: the set-up-only word, the local file path and the recorder's file name.
    int64_t SetupOnly() const { return m_body.W64(4); }
    void SetSetupOnly(int64_t word) { m_body.SetW64(4, word); }
    const char* LocalPath() const { return m_body.textA; }
    void SetLocalPath(const char* path) { m_body.SetTextA(path); }
    const char* RecorderFileName() const { return m_body.textB; }
    void SetRecorderFileName(const char* name) { m_body.SetTextB(name); }
    // The answer to 1203: the session key.
    void SetSessionKey(int32_t key) { m_body.w[4] = key; }

    // 1204: whether the whole play ends.
    int64_t StopAll() const { return m_body.W64(4); }
    void SetStopAll(int64_t word) { m_body.SetW64(4, word); }

    // 1205: the seek mode (0 or 2 = position seek), the target and the end seconds.
    int32_t SeekMode() const { return m_body.w[1]; }
    int64_t SeekTarget() const { return m_body.W64(4); }
    int64_t SeekEnd() const { return m_body.W64(8); }
    void SetSeek(int32_t mode, int64_t target, int64_t end) {
        m_body.w[1] = mode;
        m_body.SetW64(4, target);
        m_body.SetW64(8, end);
    }

    // 1207: the speed step (0 normal, 1 faster, 2 slower).
    int32_t SpeedStep() const { return m_body.w[1]; }
    void SetSpeed(int32_t number, int32_t step) {
        m_body.w[0] = number;
        m_body.w[1] = step;
    }

    // 1202: the query number and API source; 1613: the query number.
    int32_t QueryNumber() const { return m_body.w[0]; }
    int32_t QuerySource() const { return m_body.w[1]; }
    void SetQuery(int32_t number, int32_t source) {
        m_body.w[0] = number;
        m_body.w[1] = source;
    }
    void SetQueryNumber(int32_t number) { m_body.w[0] = number; }

    // 1614: the set-up-only word in W64(6).
    void SetCmsSetupOnly(int64_t word) { m_body.SetW64(6, word); }

    // 1211, 1624: the CMS play handle.
    int32_t CmsHandle() const { return m_body.w[0]; }
    void SetCmsHandle(int32_t handle) { m_body.w[0] = handle; }

    // Event 15: the event, play kind, file index, play number and position in bytes.
    int32_t Event() const { return m_body.w[0]; }
    int32_t EventKind() const { return m_body.w[1]; }
    int32_t EventFileIndex() const { return m_body.w[4]; }
    int32_t EventPlayNumber() const { return m_body.w[5]; }
    int64_t EventPosition() const { return m_body.W64(6); }
    void SetEvent(int32_t event, int32_t kind, int32_t fileIndex, int32_t playNumber,
                  int64_t position) {
        m_body.w[0] = event;
        m_body.w[1] = kind;
        m_body.w[4] = fileIndex;
        m_body.w[5] = playNumber;
        m_body.SetW64(6, position);
    }

private:
    Body& m_body;
};
