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
};

// Events of a playback session (w0 of notification 15).
enum PlaybackEvent : int32_t {
    kEventWriteFailed = 0,  // the local file refused data (a full or broken disk)
    kEventDecodeFailed = 1,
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
