// Exports whose service is not available in this build. Each answers what its family answers
// when the library holds nothing for it: -50 before P_Client_Init, -51 where a session is needed
// and nobody is logged in, and otherwise the family's "nothing there" code.

#include <memory>

#include "sdk/core/ApiFrame.h"
#include "sdk/core/DataStore.h"
#include "sdk/core/LogicMdl.h"
#include "sdk/include/Sendral.h"

namespace {

// Answers a set of exported calls with fixed codes and does no other work for them. A table gives
// each function's name, parameter types, precondition and answer; a macro turns the rows into
// functions that call Pending, which checks the precondition through AcquireCore before giving the
// answer. P_Client_StopDownloadByTime stands outside the table because its answer depends on an
// argument.
int Pending(ApiNeeds needs, int answer) {
    // A non-zero code from AcquireCore wins over the fixed answer; null is passed because the core
    // itself is not used here.
    if (int r = AcquireCore(needs, nullptr)) {
        return r;
    }
    return answer;
}

constexpr ApiNeeds kInit = ApiNeeds::kInitialised;
constexpr ApiNeeds kLogin = ApiNeeds::kLoggedIn;

}  // namespace

// name, parameter types, what it needs, its answer once those hold.
// clang-format off
#define SENDRAL_PENDING_EXPORTS(X)                                                               \
    X(P_Client_QueryRecord, (const P_Client_QueryRecordParam*), kLogin, P_CLIENT_ERR_GENERAL)    \
    X(P_Client_GetNextRecord, (int, P_Client_RecordFileInfo*), kInit, 0)                         \
    X(P_Client_CloseQueryRecord, (int), kInit, 0)                                                \
    X(P_Client_PlaybackByFile,                                                                   \
      (const P_Client_PlaybackFileParam*, P_Client_PlayProgressCallBack, void*), kLogin,         \
      P_CLIENT_ERR_GENERAL)                                                                      \
    X(P_Client_PlaybackByTime,                                                                   \
      (const P_Client_PlaybackTimeParam*, P_Client_PlayProgressCallBack, void*), kLogin,         \
      P_CLIENT_ERR_GENERAL)                                                                      \
    X(P_Client_DownLoadByFile,                                                                   \
      (const P_Client_DownloadFileParam*, const char*, const P_Client_RecordFileInfo*), kLogin,  \
      P_CLIENT_ERR_GENERAL)                                                                      \
    X(P_Client_DownLoadByTime, (const P_Client_DownloadTimeParam*, const char*, const char*),    \
      kLogin, P_CLIENT_ERR_GENERAL)                                                              \
    X(P_Client_StopPlaybackByFile, (HWND), kInit, 0)                                             \
    X(P_Client_StopPlaybackByFileByID, (int), kInit, 0)                                          \
    X(P_Client_StopPlaybackByTime, (HWND), kInit, 0)                                             \
    X(P_Client_StopPlaybackByTimeByID, (int), kInit, 0)                                          \
    X(P_Client_StopDownloadByFile, (int), kInit, 0)                                              \
    X(P_Client_SetPlayTimePos, (HWND, int), kInit, 0)                                            \
    X(P_Client_SetPlayTimePosByID, (int, int), kInit, P_CLIENT_ERR_NOT_PLAYBACK)                 \
    X(P_Client_PlaybackControl, (HWND, int), kInit, P_CLIENT_ERR_NOT_PLAYBACK)                   \
    X(P_Client_PlaybackControlByID, (int, int), kInit, P_CLIENT_ERR_NOT_PLAYBACK)                \
    X(P_Client_GetPlayCurTime, (HWND, P_Client_TIME*), kInit, P_CLIENT_ERR_GENERAL)              \
    X(P_Client_GetPlayCurTimeByID, (int, P_Client_TIME*), kInit, P_CLIENT_ERR_GENERAL)
// clang-format on

#define SENDRAL_DEFINE_PENDING(name, params, needs, answer) \
    int name params { return Pending(needs, answer); }
// Each row becomes one function, with its parenthesised types pasted in as an unnamed parameter
// list. Arguments are therefore not read, and output structures stay unwritten. For example,
// P_Client_GetNextRecord returns 0 once the library is initialised, whatever it is given, and
// P_Client_QueryRecord returns P_CLIENT_ERR_GENERAL once a user is logged in.
SENDRAL_PENDING_EXPORTS(SENDRAL_DEFINE_PENDING)
#undef SENDRAL_DEFINE_PENDING

int P_Client_StopDownloadByTime(int, int kind) {
    // Checked before kind, so a library that is not initialised is reported as such even for kind
    // 2.
    if (int r = AcquireCore(kInit, nullptr)) {
        return r;
    }
    // Kinds 0 and 1 give 0; another value, such as 2 or -1, gives P_CLIENT_ERR_STOP_PENDING. The
    // first argument plays no part.
    return (kind == 0 || kind == 1) ? 0 : P_CLIENT_ERR_STOP_PENDING;
}
