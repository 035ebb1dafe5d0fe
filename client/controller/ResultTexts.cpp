// The one table of the SDK's result codes and the UI text keys each place shows for them.
#include "client/controller/ResultTexts.h"

#include <QCoreApplication>

#include "client/foundation/InitLanguage.h"
#include "sdk/include/Sendral.h"

namespace {

// Live status events that are no failure: opened (P_CLIENT_OK) or closed, then the request's
// progress.
constexpr int kLiveClosed = 1;
// Values 1 to 4 share the code column of kRows with the SDK's own codes, so each has to differ
// from every SDK code listed there; of two equal codes only the earlier row would ever be found.
constexpr int kLiveRequestChannel = 2;
constexpr int kLiveRequestStream = 3;
constexpr int kLiveWaitingData = 4;

// A code and its key in each use; null: that use shows its fallback, "": the text is cleared.
struct ResultTextRow {
    // The search key of the table. ownKey() stops at the first row with the code, so one row has
    // to hold the texts of all uses of that code: a second row for it would never be reached, even
    // where the first has null for the use asked for.
    int code;
    // The rows fill these members by position, and all the key members have the same type. A
    // member inserted or moved here shifts texts into another use without a compile error unless
    // every row is changed with it.
    const char* login;
    // The one column with texts for progress events as well as failures. Success and closed hold
    // "" here, so that they clear the text instead of showing the fallback.
    const char* live;
    // Success has null here, unlike in the live and playback columns: asked about P_CLIENT_OK,
    // this use answers "unknown failed", so it suits failed searches only.
    const char* search;
    const char* playback;
    // Only a local file error and a recording without a picture have texts here; every other code,
    // success included, gets the general fallback.
    const char* recording;
    // The one column in which success has words of its own to show, so a caller can pass the
    // answer's code on whether the change was made or not.
    const char* password;
    const char* talk;
    // The default lets rows that stop after the talk key leave this one null. A further use added
    // at the end with the same default would leave the existing rows valid and in place.
    const char* cruise = nullptr;
};

// Null and "" are not interchangeable in a row: null sends key() and text() to the use's fallback,
// while "" is a text of its own that shows nothing.
constexpr const char* kNone = nullptr;

// clang-format off
constexpr ResultTextRow kRows[] = {
    {P_CLIENT_OK,                         kNone, "",                     kNone, "", kNone,
     "Tip.Success to modify password!", kNone},
    {kLiveClosed,                         kNone, "",                     kNone, kNone, kNone, kNone, kNone},
    {kLiveRequestChannel,                 kNone, "Request channel",      kNone, kNone, kNone, kNone, kNone},
    {kLiveRequestStream,                  kNone, "Request Rtsp",         kNone, kNone, kNone, kNone, kNone},
    {kLiveWaitingData,                    kNone, "Waiting data",         kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_LOGIN_TIMEOUT,          "Tip.LoginServer timeout.", kNone, kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_NO_SUCH_USER,           "Tip.User no find.", kNone, kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_WRONG_PASSWORD,         "Tip.User password error.", kNone, kNone, kNone, kNone,
     "Tip.Invalid old password!", kNone},
    // A password change answers -5 when the server could not store the new password.
    {P_CLIENT_ERR_ALREADY_LOGGED_IN,      "Tip.User has logined.", kNone, kNone, kNone, kNone,
     "Tip.Failed to write new password to database!", kNone},
    {P_CLIENT_ERR_CONNECT,
     "Tip.Can't connect the server,check the ip address and port!", kNone, kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_USER_LOCKED,            "Tip.User has locked.", kNone, kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_INVALID_USER_ID,        "Tip.Invalid user ID!", kNone, kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_ACCOUNT_LOCKED,         "Tip.User has locked.", kNone, kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_NOT_LOGGED_IN,          kNone, kNone, kNone, "Tip.Not login", kNone, kNone, kNone},
    // At login only a port outside 1..65535 (say, a remembered one) gives a bad argument.
    {P_CLIENT_ERR_BAD_ARGUMENT,
     "Tip.Can't connect the server,check the ip address and port!", kNone, kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_LIVE_REFUSED,           kNone, "Tip.VIDEO_Rtsp_Ack_Failed.", kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_MEDIA_SERVER_LOST,      kNone, "Tip.Mts disconnect.", kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_LIVE_NO_RIGHT,          kNone, "Tip.No right to monitor", kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_DEVICE_OFFLINE,         kNone, "Tip.DeviceOffLine.", kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_DEVICE_LOGIN_FAILED,    kNone, "Tip.LoginDevice failed", kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_INVALID_TIME_SPAN,      kNone, kNone, "invalid time", kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_INVALID_SOURCE,         kNone, kNone, "invalid source", kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_INVALID_RECORD_TYPE,    kNone, kNone, "invalid type", kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_NOT_PLAYBACK,           kNone, kNone, "invalid param", kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_UNKNOWN_CHANNEL,        kNone, kNone, "no camera", kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_PLAYBACK_NO_RIGHT,      kNone, kNone, "no rights", kNone, kNone, kNone, kNone},
    // A password change left unanswered may still have been made.
    {P_CLIENT_ERR_QUERY_TIMEOUT,          kNone, kNone, "Query record time out", "Tip.Timeout!", kNone,
     "Tip.Password change outcome unknown", kNone},
    {P_CLIENT_ERR_RECORDER_UNREACHABLE,   kNone, kNone, "login device failed",
     "Tip.Login device failed", kNone, kNone, kNone},
    {P_CLIENT_ERR_RECORD_SEARCH_FAILED,   kNone, kNone, "Query record failed", "Tip.Query failed", kNone, kNone, kNone},
    {P_CLIENT_ERR_NO_STORAGE_SERVER,      kNone, kNone, "no mtss to user", "Tip.No VOD", kNone, kNone, kNone},
    {P_CLIENT_ERR_NOTHING_FOUND,          kNone, kNone, "Tip.No Record", "Tip.No Record", kNone, kNone, kNone},
    {P_CLIENT_ERR_PLAYBACK_ENDED,         kNone, kNone, "ss exception", "Tip.SS disconnected", kNone, kNone, kNone},
    {P_CLIENT_ERR_LOCAL_FILE,             kNone, kNone, kNone, "Tip.Open file error",
     "Error.Recording not written", kNone, kNone},
    {P_CLIENT_ERR_NO_PICTURE,             kNone, kNone, kNone, kNone,
     "Error.Recording held no picture", kNone, kNone},
    {P_CLIENT_ERR_PLAYBACK_EVENT_2,       kNone, kNone, kNone, "Tip.Write file error", kNone, kNone, kNone},
    {P_CLIENT_ERR_PLAYBACK_END_MARK,      kNone, kNone, kNone, "Tip.Abnormal finish", kNone, kNone, kNone},
    {P_CLIENT_ERR_PLAYBACK_NO_CONNECTION, kNone, kNone, kNone,
     "Tip.SS server port may not mapping", kNone, kNone, kNone},
    {P_CLIENT_ERR_PLAYBACK_REFUSED,       kNone, kNone, kNone, "Tip.VIDEO_Rtsp_Ack_Failed.", kNone, kNone, kNone},
    {P_CLIENT_ERR_PLAYBACK_RESULT_13,     kNone, kNone, kNone, "Tip.Connect Rtp Error", kNone, kNone, kNone},
    {P_CLIENT_ERR_PLAYBACK_BUSY,          kNone, kNone, kNone,
     "Tip.Camera playback or download is under process", kNone, kNone, kNone},
    {P_CLIENT_ERR_PLAYBACK_MISSING,       kNone, kNone, kNone, "Tip.No device", kNone, kNone, kNone},
    {P_CLIENT_ERR_PLAYBACK_SERVER_536,    kNone, kNone, kNone, "Tip.Reach the limit of PU playback", kNone, kNone, kNone},
    {P_CLIENT_ERR_PLAYBACK_LIMIT,         kNone, kNone, kNone, "Tip.Reach system limit.", kNone, kNone, kNone},
    {P_CLIENT_ERR_PLAYBACK_SERVER_535,    kNone, kNone, kNone,
     "Tip.Other user is playbacking this camera", kNone, kNone, kNone},
    {P_CLIENT_ERR_SERVER_NO_CONNECT,      kNone, "No connect", kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_SERVER_INVALID,         kNone, "Invalid server", kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_SERVER_NO_DOMAIN,       kNone, "No domain", kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_SERVER_NO_OBJECT,       kNone, "No server bean", kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_NO_MEDIA_SERVER,        kNone, "No MTS to use", kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_SESSION_DELETED,        kNone, "Session delete", kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_NO_DEVICE_SERVER_FREE,  kNone, "No DMS to use", kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_GRANT_CHANGED,          kNone, "Device grant changed", kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_GRANT_FAILED,           kNone, "Grant failed", kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_SYSTEM_LIMIT,           kNone, "Reach system limit", kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_INVALID_PROVIDER,       kNone, "Invalid device provider", kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_NO_STORAGE_SERVER_FREE, kNone, "No SS to use", kNone, kNone, kNone, kNone, kNone},
    {P_CLIENT_ERR_STOP_PENDING,           kNone, kNone, kNone, "Tip.Recorde removed", kNone, kNone, kNone},
    // A talk's start names its cause: the platform's (or recorder's) refusal, what this computer
    // lacks, or what could not be reached.
    {P_CLIENT_ERR_GENERAL,                kNone, kNone, kNone, kNone, kNone, kNone,
     "Talk.Refused by the platform"},
    {P_CLIENT_ERR_TALK_RUNNING,           kNone, kNone, kNone, kNone, kNone, kNone,
     "Error.Talk already running"},
    {P_CLIENT_ERR_TALK_DEVICE_GONE,       kNone, kNone, kNone, kNone, kNone, kNone,
     "Talk.Media server lost"},
    {P_CLIENT_ERR_TALK_NO_DEVICE,         kNone, kNone, kNone, kNone, kNone, kNone,
     "Talk.Device not reachable"},
    {P_CLIENT_ERR_TALK_CAPTURE_FAILED,    kNone, kNone, kNone, kNone, kNone, kNone,
     "Talk.No microphone"},
    {P_CLIENT_ERR_TALK_PLAYER_FAILED,     kNone, kNone, kNone, kNone, kNone, kNone,
     "Talk.No sound output"},
    {P_CLIENT_ERR_TALK_NO_CONNECTION,     kNone, kNone, kNone, kNone, kNone, kNone,
     "Talk.No media connection"},
    {P_CLIENT_ERR_TALK_RECORDER_UNREACHABLE, kNone, kNone, kNone, kNone, kNone, kNone,
     "Talk.Recorder not reachable"},
    // A cruise edit the SDK or the server did not take: the dialog then lists the cruises as the
    // server holds them.
    {P_CLIENT_ERR_PTZ_ARGUMENT,           kNone, kNone, kNone, kNone, kNone, kNone, kNone,
     "PTZ.Cruise point not taken"},
    {P_CLIENT_ERR_NO_CRUISE,              kNone, kNone, kNone, kNone, kNone, kNone, kNone,
     "PTZ.Cruises not read"},
    {P_CLIENT_ERR_CRUISE_CHANGED,         kNone, kNone, kNone, kNone, kNone, kNone, kNone,
     "PTZ.Cruises changed elsewhere"},
    {P_CLIENT_ERR_CRUISE_REFUSED,         kNone, kNone, kNone, kNone, kNone, kNone, kNone,
     "PTZ.Cruises refused"},
    {P_CLIENT_ERR_SAVE_TIMEOUT,           kNone, kNone, kNone, kNone, kNone, kNone, kNone,
     "PTZ.Cruise save unanswered"},
};
// clang-format on

const char* rowKey(const ResultTextRow& row, ResultTextUse use) {
    // No default case, so that a compiler that checks switches over enums can point here when a
    // use is added without its column.
    switch (use) {
        case ResultTextUse::Login:
            return row.login;
        case ResultTextUse::LiveOpen:
            return row.live;
        case ResultTextUse::RecordSearch:
            return row.search;
        case ResultTextUse::Playback:
            return row.playback;
        case ResultTextUse::Recording:
            return row.recording;
        case ResultTextUse::PasswordChange:
            return row.password;
        case ResultTextUse::Talk:
            return row.talk;
        case ResultTextUse::CruiseEdit:
            return row.cruise;
    }
    // Reached only by a value that is none of the enumerators; null then leads the callers to the
    // fallback.
    return kNone;
}

// Never returns null, which key() relies on for its own promise. The keys with "%1" belong to
// exactly the uses for which text() fills in the code, so a marker added or removed here needs the
// matching change in that switch.
const char* fallbackKey(ResultTextUse use) {
    switch (use) {
        case ResultTextUse::LiveOpen:
            return "Tip.Unkonw error num %1";
        case ResultTextUse::RecordSearch:
            return "unknown failed";
        case ResultTextUse::PasswordChange:
            return "Tip.Failed to modify password!";
        case ResultTextUse::Talk:
            return "Talk.Failed with code %1";
        case ResultTextUse::CruiseEdit:
            return "PTZ.Cruise edit failed %1";
        case ResultTextUse::Login:
        case ResultTextUse::Playback:
        case ResultTextUse::Recording:
            // These three share the general key below, which has no place for the code; for
            // playback text() adds the code by a pattern of its own.
            break;
    }
    return "Tip.UnKnow_Error";
}

// Null has two causes that the callers treat alike: no row has the code, or its row has no text
// for this use. For example, P_CLIENT_ERR_QUERY_TIMEOUT asked for LiveOpen finds its row, but the
// live column is null there.
const char* ownKey(ResultTextUse use, int code) {
    for (const ResultTextRow& row : kRows) {
        if (row.code == code) {
            return rowKey(row, use);
        }
    }
    return kNone;
}

}  // namespace

namespace resulttext {

const char* key(ResultTextUse use, int code) {
    const char* own = ownKey(use, code);
    // Tests the pointer, not the characters, so an empty key counts as the use's own. Code 1 gives
    // "" for LiveOpen, but "Tip.UnKnow_Error" for Login, whose column is null in that row.
    return own ? own : fallbackKey(use);
}

// Also true for a code whose key is empty, such as 1 for LiveOpen: it says that the code is
// provided for, not that there is something to show.
bool known(ResultTextUse use, int code) {
    return ownKey(use, code) != kNone;
}

QString text(ResultTextUse use, int code) {
    const char* own = ownKey(use, code);
    if (own) {
        // An own text is returned without the code filled in, so a "%1" in it would be shown as it
        // stands. The empty key is answered here and is not looked up.
        return *own ? uiText(own) : QString();
    }
    const QString fallback = uiText(fallbackKey(use));
    switch (use) {
        case ResultTextUse::LiveOpen:
        case ResultTextUse::Talk:
        case ResultTextUse::CruiseEdit:
            // Replaces the "%1" that the looked-up text carries over from its key; a translation
            // has to keep the marker, or the code is not shown.
            return fallback.arg(code);
        case ResultTextUse::Playback:
            // The first arg() puts the fallback text in place of "%1", the second the code in
            // place of "%2": a fallback "X" with code 77 gives "X code:77". arg() fills the lowest
            // marker left, so a "%1" inside the fallback text itself would take the code instead.
            // The context and the pattern together are the translation's lookup key; changing
            // either loses the existing translation.
            return QCoreApplication::translate("CPlaybackBox", "%1 code:%2")
                .arg(fallback)
                .arg(code);
        case ResultTextUse::Login:
        case ResultTextUse::RecordSearch:
        case ResultTextUse::Recording:
        case ResultTextUse::PasswordChange:
            // For these uses the operator sees the fallback without a number, so different
            // unlisted codes look the same.
            break;
    }
    return fallback;
}

}  // namespace resulttext
