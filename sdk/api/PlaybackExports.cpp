// The record-query, playback and download exports. Each checks that the library is initialised
// (the starts also that a user is logged in) and hands its arguments to the playback handler.

#include <memory>

#include "sdk/api/ApiFrame.h"
#include "sdk/api/PlaybackHandler.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/include/Sendral.h"
#include "sdk/protocol/base/FieldText.h"

namespace {

// Flat entry points that forward to the one playback handler inside WithCore, which supplies the
// core once the stated need is met. Null requests and unusable local paths are turned away here,
// because the handler takes requests by reference. Queries, plays and downloads need a login;
// reading on, seeking, controlling and stopping need only an initialised library, so a play can
// still be stopped when no user is logged in. Play ids given to callers are the handler's play
// numbers plus P_CLIENT_PLAY_ID_BASE; some exports take the base off themselves, others leave that
// to the handler.
CPlaybackHandler& Playback() {
    return CPlaybackHandler::Instance();
}

constexpr ApiNeeds kInit = ApiNeeds::kInitialised;
constexpr ApiNeeds kLogin = ApiNeeds::kLoggedIn;

}  // namespace

int P_Client_QueryRecord(const P_Client_QueryRecordParam* request) {
    return WithCore(kLogin, [&](CLogicMdl& core) {
        // The handler takes a reference, so a null request must be answered before it is
        // dereferenced. This export reports it as a bad argument, while the play and download
        // exports use P_CLIENT_ERR_NOT_PLAYBACK.
        return request ? Playback().QueryRecord(core, *request) : P_CLIENT_ERR_BAD_ARGUMENT;
    });
}

int P_Client_GetNextRecord(int queryId, P_Client_RecordFileInfo* out) {
    return WithCore(kInit,
                    [&](CLogicMdl& core) { return Playback().GetNextRecord(core, queryId, out); });
}

int P_Client_CloseQueryRecord(int queryId) {
    return WithCore(kInit,
                    [&](CLogicMdl& core) { return Playback().CloseQueryRecord(core, queryId); });
}

int P_Client_PlaybackByFile(const P_Client_PlaybackFileParam* request,
                            P_Client_PlayProgressCallBack callback, void* user) {
    return WithCore(kLogin, [&](CLogicMdl& core) {
        // Only the request pointer is checked here; the file list, its entries and the window are
        // checked by the handler. The callback may be null, in which case no progress is reported.
        return request ? Playback().PlaybackByFile(core, *request, callback, user)
                       : P_CLIENT_ERR_NOT_PLAYBACK;
    });
}

int P_Client_PlaybackByTime(const P_Client_PlaybackTimeParam* request,
                            P_Client_PlayProgressCallBack callback, void* user) {
    return WithCore(kLogin, [&](CLogicMdl& core) {
        return request ? Playback().PlaybackByTime(core, *request, callback, user)
                       : P_CLIENT_ERR_NOT_PLAYBACK;
    });
}

int P_Client_DownLoadByFile(const P_Client_DownloadFileParam* request, const char* path,
                            const P_Client_RecordFileInfo* file) {
    return WithCore(kLogin, [&](CLogicMdl& core) {
        // The checks run left to right and stop at the first failure, so neither pointer is
        // dereferenced when null and no play number is used up for a path that cannot be written.
        return request && file && IsUsableLocalPath(path)
                   ? Playback().DownLoadByFile(core, *request, path, *file)
                   : P_CLIENT_ERR_NOT_PLAYBACK;
    });
}

int P_Client_DownLoadByTime(const P_Client_DownloadTimeParam* request, const char* path,
                            const char* text) {
    return WithCore(kLogin, [&](CLogicMdl& core) {
        return request && IsUsableLocalPath(path)
                   ? Playback().DownLoadByTime(core, *request, path, text)
                   : P_CLIENT_ERR_NOT_PLAYBACK;
    });
}

int P_Client_StopPlaybackByFile(HWND window) {
    return WithCore(kInit,
                    [&](CLogicMdl& core) { return Playback().StopPlaybackByFile(core, window); });
}

int P_Client_StopPlaybackByFileByID(int playId) {
    return WithCore(kInit, [&](CLogicMdl& core) {
        // The handler works with bare play numbers, so the base comes off first. Passing true ends
        // the whole play instead of moving on to its next file. The result is dropped: an unknown
        // id also gives 0.
        Playback().StopFilePlayback(core, playId - P_CLIENT_PLAY_ID_BASE, true);
        return 0;
    });
}

int P_Client_StopPlaybackByTime(HWND window) {
    return WithCore(kInit,
                    [&](CLogicMdl& core) { return Playback().StopPlaybackByTime(core, window); });
}

int P_Client_StopPlaybackByTimeByID(int playId) {
    return WithCore(kInit, [&](CLogicMdl& core) {
        // The base comes off here because StopPlaybackByTimeNumber is also called inside the
        // handler with bare numbers.
        return Playback().StopPlaybackByTimeNumber(core, playId - P_CLIENT_PLAY_ID_BASE);
    });
}

int P_Client_StopDownloadByFile(int playId) {
    // The id goes through unchanged, since the handler subtracts the base itself; subtracting it
    // here too would miss the play.
    return WithCore(kInit,
                    [&](CLogicMdl& core) { return Playback().StopDownloadByFile(core, playId); });
}

int P_Client_StopDownloadByTime(int playId, int kind) {
    // The kind selects how the id is looked up: 1 for a download by time, 0 for a download by
    // file. Other values are refused by the handler.
    return WithCore(
        kInit, [&](CLogicMdl& core) { return Playback().StopDownloadByTime(core, playId, kind); });
}

int P_Client_SetPlayTimePos(HWND window, int offsetSeconds) {
    return WithCore(kInit, [&](CLogicMdl& core) {
        return Playback().SetPlayTimePos(core, window, offsetSeconds);
    });
}

int P_Client_SetPlayTimePosByID(int playId, int offsetSeconds) {
    return WithCore(kInit, [&](CLogicMdl& core) {
        return Playback().SetPlayTimePosByID(core, playId, offsetSeconds);
    });
}

int P_Client_PlaybackControl(HWND window, int code) {
    return WithCore(
        kInit, [&](CLogicMdl& core) { return Playback().PlaybackControl(core, window, code); });
}

int P_Client_PlaybackControlByID(int playId, int code) {
    return WithCore(
        kInit, [&](CLogicMdl& core) { return Playback().PlaybackControlByID(core, playId, code); });
}

int P_Client_GetPlayCurTime(HWND window, P_Client_TIME* out) {
    return WithCore(kInit,
                    [&](CLogicMdl& core) { return Playback().GetPlayCurTime(core, window, out); });
}

int P_Client_GetPlayCurTimeByID(int playId, P_Client_TIME* out) {
    return WithCore(
        kInit, [&](CLogicMdl& core) { return Playback().GetPlayCurTimeByID(core, playId, out); });
}
