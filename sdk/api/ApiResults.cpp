// The one mapping from failed bus answers and failure events to the interface's result codes.

#include "sdk/api/ApiFrame.h"
#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/DmsCodes.h"
#include "sdk/core/bus/LiveCodes.h"
#include "sdk/core/bus/PlaybackCodes.h"
#include "sdk/core/bus/RtspCodes.h"
#include "sdk/core/bus/TalkCodes.h"

namespace {

// Turns a message's code and two of its words into one result by walking a constant table from top
// to bottom. KeyOf picks the two words, since their place depends on the code: four event codes
// are read through views of their own, the rest by the result and status words. MapAnswerResult
// then returns the result of the first row that Matches accepts on both words, or
// P_CLIENT_ERR_GENERAL when none fits. Nothing is kept between calls. kAny is the wildcard of a
// table cell, so no cell can ask for the word INT32_MIN itself.
constexpr int32_t kAny = INT32_MIN;

// For messages: first = the answer's result word, second = its status word (the server's error
// word with kBusHttpStatus). For the events 4, 7, 10 and 15: first = the event's first word
// (w0), second = its second (w1).
struct ResultRow {
    // Compared for equality, so kAny is no wildcard here. The rows fill these fields by position
    // with plain integer constants: a changed field order can still compile and would shift the
    // meaning of the whole table.
    int32_t code;
    // Has a meaning only together with the code. kRtspResultNoConnection, for example, gives
    // P_CLIENT_ERR_LIVE_NO_CONNECTION under kLiveEventResult but P_CLIENT_ERR_TALK_NO_CONNECTION
    // under kTalkStart.
    int32_t first;
    // Holds a number only in the rows whose first word is kBusHttpStatus; the others hold kAny.
    // The same number may differ by code: 545 gives P_CLIENT_ERR_NO_STORAGE_SERVER for
    // kPlaybackQueryRecord and P_CLIENT_ERR_PLAYBACK_ENDED for kPlaybackStart.
    int32_t second;
    // Not unique, so a result cannot be traced back to one row: for kCmsCenterRecordStart both 564
    // and 565 give P_CLIENT_ERR_CENTER_RECORD_SERVER_564.
    int result;
};

// No message with code 6 reaches the mapping (no request has that code, and notification 6 goes
// to the session notices): its rows are kept as they were.
constexpr int32_t kCodeSix = 6;

// clang-format off
constexpr ResultRow kResultRows[] = {
    {kLiveEventResult, kLiveMissing, kAny, P_CLIENT_ERR_LIVE_MISSING},
    {kLiveEventResult, kLiveUnused9, kAny, P_CLIENT_ERR_LIVE_RESULT_9},
    {kLiveEventResult, kRtspResultNoConnection, kAny, P_CLIENT_ERR_LIVE_NO_CONNECTION},
    {kLiveEventResult, kBusRtspStatus, kAny, P_CLIENT_ERR_LIVE_REFUSED},
    {kLiveEventResult, kLiveUnused13, kAny, P_CLIENT_ERR_MEDIA_RESULT_13},
    {kLiveEventResult, kLiveNoPort, kAny, P_CLIENT_ERR_NO_PICTURE},
    {kLiveEventResult, kLiveNoRight, kAny, P_CLIENT_ERR_LIVE_NO_RIGHT},
    {kLiveEventResult, kLiveDeviceOffline, kAny, P_CLIENT_ERR_DEVICE_OFFLINE},
    {kLiveEventResult, kLiveDeviceLoginFailed, kAny, P_CLIENT_ERR_DEVICE_LOGIN_FAILED},
    {kLiveEventResult, kLiveServerLostAtOpen, kAny, P_CLIENT_ERR_MEDIA_SERVER_LOST},
    {kLiveEventResult, kLiveCmsUnanswered, kAny, P_CLIENT_ERR_LIVE_REFUSED},
    {kLiveEventResult, kBusHttpStatus, 521, P_CLIENT_ERR_SERVER_NO_CONNECT},
    {kLiveEventResult, kBusHttpStatus, 522, P_CLIENT_ERR_SERVER_INVALID},
    {kLiveEventResult, kBusHttpStatus, 523, P_CLIENT_ERR_SERVER_NO_DOMAIN},
    {kLiveEventResult, kBusHttpStatus, 524, P_CLIENT_ERR_SERVER_NO_OBJECT},
    {kLiveEventResult, kBusHttpStatus, 525, P_CLIENT_ERR_NO_MEDIA_SERVER},
    {kLiveEventResult, kBusHttpStatus, 526, P_CLIENT_ERR_SESSION_DELETED},
    {kLiveEventResult, kBusHttpStatus, 527, P_CLIENT_ERR_SERVER_527},
    {kLiveEventResult, kBusHttpStatus, 528, P_CLIENT_ERR_LIVE_REFUSED},
    {kLiveEventResult, kBusHttpStatus, 537, P_CLIENT_ERR_NO_DEVICE_SERVER_FREE},
    {kLiveEventResult, kBusHttpStatus, 538, P_CLIENT_ERR_GRANT_CHANGED},
    {kLiveEventResult, kBusHttpStatus, 540, P_CLIENT_ERR_GRANT_FAILED},
    {kLiveEventResult, kBusHttpStatus, 541, P_CLIENT_ERR_SERVER_541},
    {kLiveEventResult, kBusHttpStatus, 542, P_CLIENT_ERR_SYSTEM_LIMIT},
    {kLiveEventResult, kBusHttpStatus, 543, P_CLIENT_ERR_INVALID_PROVIDER},
    {kLiveEventResult, kBusHttpStatus, 544, P_CLIENT_ERR_SERVER_544},
    {kLiveEventResult, kBusHttpStatus, 545, P_CLIENT_ERR_NO_STORAGE_SERVER_FREE},
    {kCodeSix, kBusHttpStatus, 521, P_CLIENT_ERR_SERVER_NO_CONNECT},
    {kCodeSix, kBusHttpStatus, 522, P_CLIENT_ERR_SERVER_INVALID},
    {kCodeSix, kBusHttpStatus, 523, P_CLIENT_ERR_SERVER_NO_DOMAIN},
    {kCodeSix, kBusHttpStatus, 524, P_CLIENT_ERR_SERVER_NO_OBJECT},
    {kCodeSix, kBusHttpStatus, 526, P_CLIENT_ERR_SESSION_DELETED},
    {kCodeSix, kBusHttpStatus, 537, P_CLIENT_ERR_NO_DEVICE_SERVER_FREE},
    {kCodeSix, kBusHttpStatus, 538, P_CLIENT_ERR_GRANT_CHANGED},
    {kCodeSix, kBusHttpStatus, 540, P_CLIENT_ERR_GRANT_FAILED},
    {kCodeSix, kBusHttpStatus, 541, P_CLIENT_ERR_SERVER_541},
    {kCodeSix, kBusHttpStatus, 542, P_CLIENT_ERR_SYSTEM_LIMIT},
    {kCodeSix, kBusHttpStatus, 543, P_CLIENT_ERR_INVALID_PROVIDER},
    {kCodeSix, kBusHttpStatus, 544, P_CLIENT_ERR_SERVER_544},
    {kCodeSix, kBusHttpStatus, 545, P_CLIENT_ERR_NO_STORAGE_SERVER_FREE},
    {kLiveEventException, kLiveExceptionUnused3, kAny, P_CLIENT_ERR_NO_PICTURE},
    {kLiveEventException, kLiveExceptionCmsStopped, kAny, P_CLIENT_ERR_LIVE_STOPPED_BY_SERVER},
    {kTalkEventEnded, kTalkEndedNoDevice, kAny, P_CLIENT_ERR_TALK_DEVICE_GONE},
    {kPlaybackEvent, kEventWriteFailed, kAny, P_CLIENT_ERR_LOCAL_FILE},
    {kPlaybackEvent, kEventDecodeFailed, kAny, P_CLIENT_ERR_NO_PICTURE},
    {kPlaybackEvent, kEventUnused2, kAny, P_CLIENT_ERR_PLAYBACK_EVENT_2},
    {kPlaybackEvent, kEventCmsEnded, kAny, P_CLIENT_ERR_PLAYBACK_ENDED},
    {kPlaybackEvent, kEventRecorderDropped, kAny, P_CLIENT_ERR_PLAYBACK_ENDED},
    {kPlaybackEvent, kEventEndMark, kAny, P_CLIENT_ERR_PLAYBACK_END_MARK},
    {kLiveMediaServerLost, kAny, kAny, P_CLIENT_ERR_MEDIA_SERVER_LOST},
    {kLiveStopRecord, kLiveRecordNoPicture, kAny, P_CLIENT_ERR_NO_PICTURE},
    {kLiveStopRecord, kLiveRecordWriteFailed, kAny, P_CLIENT_ERR_LOCAL_FILE},
    {kPlaybackQueryRecord, kPlaybackNoVisitor, kAny, P_CLIENT_ERR_RECORDER_UNREACHABLE},
    {kPlaybackQueryRecord, kPlaybackSearchTimeout, kAny, P_CLIENT_ERR_QUERY_TIMEOUT},
    {kPlaybackQueryRecord, kPlaybackSearchFailed, kAny, P_CLIENT_ERR_RECORD_SEARCH_FAILED},
    {kPlaybackQueryRecord, kBusHttpStatus, 432, P_CLIENT_ERR_UNKNOWN_CHANNEL},
    {kPlaybackQueryRecord, kBusHttpStatus, 528, P_CLIENT_ERR_RECORDER_UNREACHABLE},
    {kPlaybackQueryRecord, kBusHttpStatus, 545, P_CLIENT_ERR_NO_STORAGE_SERVER},
    {kPlaybackQueryRecord, kBusHttpStatus, 546, P_CLIENT_ERR_QUERY_TIMEOUT},
    {kPlaybackQueryRecord, kBusHttpStatus, 547, P_CLIENT_ERR_RECORD_SEARCH_FAILED},
    {kPlaybackStart, kPlaybackMissing, kAny, P_CLIENT_ERR_PLAYBACK_MISSING},
    {kPlaybackStart, kRtspResultNoConnection, kAny, P_CLIENT_ERR_PLAYBACK_NO_CONNECTION},
    {kPlaybackStart, kPlaybackRtspFailed, kAny, P_CLIENT_ERR_PLAYBACK_REFUSED},
    {kPlaybackStart, kPlaybackUnused13, kAny, P_CLIENT_ERR_PLAYBACK_RESULT_13},
    {kPlaybackStart, kPlaybackBusy, kAny, P_CLIENT_ERR_PLAYBACK_BUSY},
    {kPlaybackStart, kPlaybackFileFailed, kAny, P_CLIENT_ERR_LOCAL_FILE},
    {kPlaybackStart, kPlaybackNoRight, kAny, P_CLIENT_ERR_PLAYBACK_NO_RIGHT},
    {kPlaybackStart, kPlaybackNoControlVisitor, kAny, P_CLIENT_ERR_RECORDER_UNREACHABLE},
    {kPlaybackStart, kPlaybackUnused32, kAny, P_CLIENT_ERR_PLAYBACK_NO_RIGHT},
    {kPlaybackStart, kPlaybackCmsUnanswered, kAny, P_CLIENT_ERR_PLAYBACK_REFUSED},
    {kPlaybackStart, kBusHttpStatus, 427, P_CLIENT_ERR_PLAYBACK_BUSY},
    {kPlaybackStart, kBusHttpStatus, 430, P_CLIENT_ERR_PLAYBACK_ENDED},
    {kPlaybackStart, kBusHttpStatus, 432, P_CLIENT_ERR_PLAYBACK_MISSING},
    {kPlaybackStart, kBusHttpStatus, 435, P_CLIENT_ERR_PLAYBACK_MISSING},
    {kPlaybackStart, kBusHttpStatus, 527, P_CLIENT_ERR_PLAYBACK_ENDED},
    {kPlaybackStart, kBusHttpStatus, 528, P_CLIENT_ERR_RECORDER_UNREACHABLE},
    {kPlaybackStart, kBusHttpStatus, 535, P_CLIENT_ERR_PLAYBACK_SERVER_535},
    {kPlaybackStart, kBusHttpStatus, 536, P_CLIENT_ERR_PLAYBACK_SERVER_536},
    {kPlaybackStart, kBusHttpStatus, 541, P_CLIENT_ERR_PLAYBACK_SERVER_541},
    {kPlaybackStart, kBusHttpStatus, 542, P_CLIENT_ERR_PLAYBACK_LIMIT},
    {kPlaybackStart, kBusHttpStatus, 545, P_CLIENT_ERR_PLAYBACK_ENDED},
    {kPlaybackCmsLost, kAny, kAny, P_CLIENT_ERR_PLAYBACK_ENDED},
    {kCmsCenterRecordStart, kBusHttpStatus, 432, P_CLIENT_ERR_CENTER_RECORD_NO_CHANNEL},
    {kCmsCenterRecordStart, kBusHttpStatus, 542, P_CLIENT_ERR_CENTER_RECORD_LIMIT},
    {kCmsCenterRecordStart, kBusHttpStatus, 557, P_CLIENT_ERR_CENTER_RECORD_SERVER_557},
    {kCmsCenterRecordStart, kBusHttpStatus, 562, P_CLIENT_ERR_CENTER_RECORD_SERVER_562},
    {kCmsCenterRecordStart, kBusHttpStatus, 563, P_CLIENT_ERR_CENTER_RECORD_SERVER_563},
    {kCmsCenterRecordStart, kBusHttpStatus, 564, P_CLIENT_ERR_CENTER_RECORD_SERVER_564},
    {kCmsCenterRecordStart, kBusHttpStatus, 565, P_CLIENT_ERR_CENTER_RECORD_SERVER_564},
    {kDmsConfigSet, kDmsDeviceTimeout, kAny, P_CLIENT_ERR_DEVICE_TIMEOUT},
    {kDmsConfigSet, kBusHttpStatus, 521, P_CLIENT_ERR_SERVER_NO_CONNECT},
    {kDmsConfigSet, kBusHttpStatus, 522, P_CLIENT_ERR_SERVER_INVALID},
    {kDmsConfigSet, kBusHttpStatus, 523, P_CLIENT_ERR_SERVER_NO_DOMAIN},
    {kDmsConfigSet, kBusHttpStatus, 524, P_CLIENT_ERR_SERVER_NO_OBJECT},
    {kDmsConfigGet, kBusHttpStatus, 521, P_CLIENT_ERR_SERVER_NO_CONNECT},
    {kDmsConfigGet, kBusHttpStatus, 522, P_CLIENT_ERR_SERVER_INVALID},
    {kDmsConfigGet, kBusHttpStatus, 523, P_CLIENT_ERR_SERVER_NO_DOMAIN},
    {kDmsConfigGet, kBusHttpStatus, 524, P_CLIENT_ERR_SERVER_NO_OBJECT},
    {kDmsConfigGet, kDmsDeviceTimeout, kAny, P_CLIENT_ERR_QUERY_TIMEOUT},
    {kTalkStart, kTalkNoDevice, kAny, P_CLIENT_ERR_TALK_NO_DEVICE},
    {kTalkStart, kRtspResultNoConnection, kAny, P_CLIENT_ERR_TALK_NO_CONNECTION},
    {kTalkStart, kTalkUnused13, kAny, P_CLIENT_ERR_MEDIA_RESULT_13},
    {kTalkStart, kTalkRunning, kAny, P_CLIENT_ERR_TALK_RUNNING},
    {kTalkStart, kTalkCaptureFailed, kAny, P_CLIENT_ERR_TALK_CAPTURE_FAILED},
    {kTalkStart, kTalkPlayerFailed, kAny, P_CLIENT_ERR_TALK_PLAYER_FAILED},
    {kTalkStart, kTalkNoVisitor, kAny, P_CLIENT_ERR_TALK_RECORDER_UNREACHABLE},
};
// clang-format on

// The two words an event or a failed answer is mapped by, read through its family's view.
struct MapKey {
    // Must be the word that ResultRow::first describes for the same code, or the rows are compared
    // with the wrong value.
    int32_t first;
    // Decides between the rows of kBusHttpStatus; rows with kAny in this place ignore it.
    int32_t second;
};

// The code is left out of the key, as the caller compares it itself. An event whose words lie
// elsewhere than in the result and status words needs its own case here before rows for it can
// match.
MapKey KeyOf(const LogicMsgBody& m) {
    switch (m.code) {
        case kLiveEventResult:
            return {LiveView(m).Result(), LiveView(m).ResultExtra()};
        // The 0 only fills the place. A row of this code that asked for another number as its
        // second word would never match unless the real word were read here.
        case kLiveEventException:  // its rows match any second word
            return {LiveView(m).ExceptionCode(), 0};
        // Both names stand for the same number, so one case has to serve both; a second label for
        // it would not compile.
        case kTalkEventEnded:  // also kLiveEventPlayback
            return {TalkView(m).EndReason(), TalkView(m).EndedNumber()};
        case kPlaybackEvent:
            return {PlaybackView(m).Event(), PlaybackView(m).EventKind()};
        default:
            // Also taken for kLiveMediaServerLost and kPlaybackCmsLost, whose rows hold kAny
            // twice, so whatever is read here does not affect their result.
            return {m.result, AnswerView(m).StatusWord()};
    }
}

// Here key is the table's cell and value the message's word. The order of the arguments matters:
// swapped, a message word equal to INT32_MIN would fit every cell, and the wildcard cells would
// stop working.
bool Matches(int32_t key, int32_t value) {
    return key == kAny || key == value;
}

}  // namespace

// Meant for failures only: success is not tested for, so a good answer would be given an error
// code as well. Example: a kPlaybackStart answer with kBusHttpStatus and 427 has that pair as its
// key, passes over the rows of other codes and first words, and stops at the row that gives
// P_CLIENT_ERR_PLAYBACK_BUSY.
int MapAnswerResult(const LogicMsgBody& answer) {
    const MapKey key = KeyOf(answer);
    // The first fitting row wins, so a row with kAny has to stand below any narrower row of the
    // same code and first word, or the narrower one is never reached.
    for (const ResultRow& row : kResultRows) {
        if (row.code == answer.code && Matches(row.first, key.first) &&
            Matches(row.second, key.second)) {
            return row.result;
        }
    }
    // Reached for a code without rows and also for a listed code with unlisted words:
    // kDmsConfigSet with kBusHttpStatus and 537 ends here, since its rows know only 521 to 524.
    return P_CLIENT_ERR_GENERAL;
}
