// The live-video exports. Each checks that the library is initialised (ConnectRealPlay and
// the centre recording also that a user is logged in) and hands its arguments to the live
// handler. Functions shared with playback windows answer for a window that shows no live video
// what the playback side answers for a window that is not one of its own.

#include <cstdlib>
#include <memory>

#include "sdk/api/ApiFrame.h"
#include "sdk/api/PlaybackHandler.h"
#include "sdk/api/RealPlayHandler.h"
#include "sdk/core/bus/LiveCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/include/Sendral.h"
#include "sdk/protocol/base/FieldText.h"

static_assert(kLocalPathBytes == P_CLIENT_LOCAL_PATH_BYTES + 1,
              "a local path's field holds the longest path the interface names and its zero");

namespace {

CRealPlayHandler& Live() {
    return CRealPlayHandler::Instance();
}
CPlaybackHandler& Playback() {
    return CPlaybackHandler::Instance();
}

// The answer of a window that is neither live nor a playback window.
constexpr int kNotAPlaybackWindow = P_CLIENT_ERR_NOT_PLAYBACK;

constexpr ApiNeeds kInit = ApiNeeds::kInitialised;
constexpr ApiNeeds kLogin = ApiNeeds::kLoggedIn;

// A snapshot or recording path that cannot be used whole: a playback window answers as the
// playback exports do, a live window with the bad-argument code, any other window as unknown.
int RefusePath(CLogicMdl& core, HWND window) {
    if (Playback().IsPlaybackWindow(core, window)) {
        return P_CLIENT_ERR_NOT_PLAYBACK;
    }
    return Live().IsLiveWindow(core, window) ? P_CLIENT_ERR_BAD_ARGUMENT
                                             : P_CLIENT_ERR_NOT_LIVE_WINDOW;
}

// Posts a per-window code without further words.
int PostCode(HWND window, int32_t code) {
    return WithCore(kInit, [&](CLogicMdl& core) -> int {
        LogicMsgBody body;
        body.code = code;
        return Live().PostToWindow(core, window, body);
    });
}

}  // namespace

int P_Client_ConnectRealPlay(const P_Client_RealPlayParam* request) {
    return WithCore(kLogin, [&](CLogicMdl& core) -> int {
        if (request == nullptr) {
            return P_CLIENT_ERR_BAD_ARGUMENT;
        }
        return Live().ConnectRealPlay(core, *request);
    });
}

int P_Client_StopRealPlay(HWND window, bool wait) {
    return WithCore(
        kInit, [&](CLogicMdl& core) -> int { return Live().StopRealPlay(core, window, wait); });
}

int P_Client_StopRealPlayByID(int realPlayId, bool wait) {
    return WithCore(kInit, [&](CLogicMdl& core) -> int {
        return Live().StopRealPlayByID(core, realPlayId, wait);
    });
}

// Playback windows first, then live ones (also for sound, local recording and upload data).
int P_Client_Capture(HWND window, const char* path) {
    return WithCore(kInit, [&](CLogicMdl& core) -> int {
        if (!IsUsableLocalPath(path)) {
            return RefusePath(core, window);
        }
        if (int r = Playback().Capture(core, window, path); r != kNotAPlaybackWindow) {
            return r;
        }
        LogicMsgBody body;
        body.code = kLiveCapture;
        LiveView(body).SetFilePath(path);
        return Live().PostToWindow(core, window, body);
    });
}

int P_Client_OpenSound(HWND window) {
    return WithCore(kInit, [&](CLogicMdl& core) -> int {
        const int r = Playback().Sound(core, window, true);
        return r != kNotAPlaybackWindow ? r : PostCode(window, kLiveSoundOn);
    });
}

int P_Client_CloseSound(HWND window) {
    return WithCore(kInit, [&](CLogicMdl& core) -> int {
        const int r = Playback().Sound(core, window, false);
        return r != kNotAPlaybackWindow ? r : PostCode(window, kLiveSoundOff);
    });
}

int P_Client_StartLocalRecord(HWND window, const char* path) {
    return WithCore(kInit, [&](CLogicMdl& core) -> int {
        if (!IsUsableLocalPath(path)) {
            return RefusePath(core, window);
        }
        const int r = Playback().LocalRecord(core, window, path, true);
        return r != kNotAPlaybackWindow ? r : Live().LocalRecord(core, window, path, true);
    });
}

int P_Client_StopLocalRecord(HWND window) {
    return WithCore(kInit, [&](CLogicMdl& core) -> int {
        const int r = Playback().LocalRecord(core, window, nullptr, false);
        return r != kNotAPlaybackWindow ? r : Live().LocalRecord(core, window, nullptr, false);
    });
}

int P_Client_AdjustColor(HWND window, int brightness, int contrast, int saturation, int hue) {
    return WithCore(kInit, [&](CLogicMdl& core) -> int {
        LogicMsgBody body;
        body.code = kLiveColor;
        LiveView(body).SetColor(brightness, contrast, saturation, hue);
        // Live windows first, then playback ones (also for reading colours and the region).
        const int r = Live().PostToWindow(core, window, body);
        return r != P_CLIENT_ERR_NOT_LIVE_WINDOW
                   ? r
                   : Playback().AdjustColor(core, window, brightness, contrast, saturation, hue);
    });
}

int P_Client_GetColor(HWND window, int* brightness, int* contrast, int* saturation, int* hue) {
    return WithCore(kInit, [&](CLogicMdl& core) -> int {
        // Live colours are not read back.
        return Live().IsLiveWindow(core, window)
                   ? P_CLIENT_ERR_GENERAL
                   : Playback().GetColor(core, window, brightness, contrast, saturation, hue);
    });
}

int P_Client_SetFluency(HWND window, int fluency) {
    return WithCore(kInit, [&](CLogicMdl& core) -> int {
        LogicMsgBody body;
        body.code = kLiveFluency;
        LiveView(body).SetFluency(fluency);
        return Live().PostToWindow(core, window, body);
    });
}

int P_Client_SelectedRangeVideo(HWND window, int x1, int y1, int x2, int y2, int width, int height,
                                int flag) {
    return WithCore(kInit, [&](CLogicMdl& core) -> int {
        constexpr int kMinimumSide = 15;
        const bool tooSmall =
            flag != 0 && (std::abs(x2 - x1) < kMinimumSide || std::abs(y2 - y1) < kMinimumSide);
        LogicMsgBody body;
        body.code = kLiveDisplayRegion;
        LiveView(body).SetRegion(width, height, flag, x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2,
                                 x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1);
        if (!Live().IsLiveWindow(core, window) || tooSmall) {
            // Refused here: the playback side is asked next.
            return Playback().SelectedRangeVideo(core, window, body, tooSmall);
        }
        return Live().PostToWindow(core, window, body);
    });
}

int P_Clinet_SetOSDEnalble(HWND window, bool enable) {
    return WithCore(kInit, [&](CLogicMdl& core) -> int {
        LogicMsgBody body;
        body.code = kLiveOsd;
        LiveView(body).SetOsd(kOsdEnable, enable ? 1 : 0);
        return Live().PostToWindow(core, window, body);
    });
}

int P_Client_SetOSDText(HWND window, const P_CLIENT_OSD_INFO_TXT* text) {
    return WithCore(kInit, [&](CLogicMdl& core) -> int {
        if (text == nullptr) {
            return P_CLIENT_ERR_BAD_ARGUMENT;
        }
        LogicMsgBody body;
        body.code = kLiveOsd;
        LiveView(body).SetOsd(kOsdText, 1);
        body.message = new COsdTextBlock(*text);
        body.message->AddRef();
        return Live().PostToWindow(core, window, body);
    });
}

int P_Client_ClearOSDText(HWND window) {
    return WithCore(kInit, [&](CLogicMdl& core) -> int {
        LogicMsgBody body;
        body.code = kLiveOsd;
        LiveView(body).SetOsdAction(kOsdText);
        return Live().PostToWindow(core, window, body);
    });
}

// Live windows answer 0 without a change; playback windows set the channel's volume.
int P_Client_SetVolume(HWND window, int volume) {
    return WithCore(kInit, [&](CLogicMdl& core) -> int {
        return Live().IsLiveWindow(core, window) ? 0 : Playback().SetVolume(core, window, volume);
    });
}

int P_Client_GetVolume(HWND window, int* volume) {
    return WithCore(kInit, [&](CLogicMdl& core) -> int {
        return Live().IsLiveWindow(core, window) ? 0 : Playback().GetVolume(core, window, volume);
    });
}

int P_Client_GetDeviceUploadData(HWND window, char* buffer, int size) {
    return WithCore(kInit, [&](CLogicMdl& core) -> int {
        const int r = Playback().GetDeviceUploadData(core, window, buffer, size);
        return r >= 0 ? r : Live().GetDeviceUploadData(core, window, buffer, size);
    });
}

int P_Client_StartCenterRecord(const char* channelId) {
    return WithCore(
        kLogin, [&](CLogicMdl& core) -> int { return Live().CenterRecord(core, channelId, true); });
}

int P_Client_StopCenterRecord(const char* channelId) {
    return WithCore(
        kInit, [&](CLogicMdl& core) -> int { return Live().CenterRecord(core, channelId, false); });
}
