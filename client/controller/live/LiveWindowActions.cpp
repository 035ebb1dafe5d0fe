// CLiveVideo's window actions: what the live pages do to a playing window or channel (sound,
// voice talk, snapshot, local recording with its split, on-screen display, fluency, colour, and
// pan-tilt-zoom; the presets and cruises are CLivePresets'). GUI thread.

#include "client/controller/live/LiveVideo.h"

#include <QDebug>
#include <QDir>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "client/controller/ResultTexts.h"
#include "client/controller/calls/ServerCalls.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/controller/windows/WindowFiles.h"
#include "client/foundation/ErrorMessager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/Notice.h"
#include "client/foundation/Trace.h"
#include "client/foundation/WireText.h"
#include "common/xml/CruiseConfig.h"

namespace {

QByteArray sdkText(const QString& text) {
    return toGb18030(text);
}

// A talk that could not start, or ended by itself, is told with its cause. GUI thread.
void tellTalkFailure(int result) {
    showModalBox(ModalBoxKind::Critical, uiText("System.Prompt"),
                 resulttext::text(ResultTextUse::Talk, result));
}

// PTZ command groups.
constexpr int kLastMove = 7;
constexpr int kLastLens = 13;
constexpr int kStartCruise = 17;
constexpr int kStopCruise = 18;
constexpr int kRunCruise = 22;

}  // namespace

int CLiveVideo::onOpenSound(HWND window) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (HWND playback = registry->playbackSoundWindow) {
        closePlaybackSound(playback);
        registry->getPlaybackWndInfo(playback)->sound = 0;
    }
    if (!registry->talkDevice.isEmpty()) {
        onTalk(QString(registry->talkDevice));
    }
    // Only one window has sound: another live window's goes first.
    if (HWND previous = registry->liveSoundWindow; previous && previous != window) {
        onCloseSound(previous);
        registry->getWndInfo(previous)->sound = 0;
    }
    CPlayWndInfo* info = registry->getWndInfo(window);
    if (!info || info->state != CPlayWndInfo::Requested) {
        return 0;
    }
    const int result = P_Client_OpenSound(window);
    if (result < 0) {
        CErrorMessager::showError(result);
        return 0;
    }
    registry->liveSoundWindow = window;
    return result;
}

void CLiveVideo::onCloseSound(HWND window) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    CPlayWndInfo* info = registry->getWndInfo(window);
    if (!info || !info->sound) {
        return;
    }
    const int result = P_Client_CloseSound(info->window);
    if (result < 0) {
        CErrorMessager::showError(result);
    }
    registry->liveSoundWindow = nullptr;
}

void CLiveVideo::closePlaybackSound(HWND window) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    CPlayWndInfo* info = registry->getPlaybackWndInfo(window);
    if (!info || !info->sound) {
        return;
    }
    if (P_Client_CloseSound(window) < 0) {
        qCDebug(lcClient) << "CloseSound failed";
    }
    registry->playbackSoundWindow = nullptr;
}

void CLiveVideo::onTalk(QString deviceId) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    CDevice* device = findDevice(deviceId);
    if (!device) {
        return;
    }
    if (!registry->talkDevice.isEmpty()) {
        if (registry->talkDevice == deviceId) {
            const int result = P_Client_StopTalk(device->talkHandle);
            if (result < 0) {
                CErrorMessager::showError(result);
            }
            device->talking = false;
            device->talkHandle = 0;
            registry->talkDevice.clear();
            return;
        }
        onTalk(QString(registry->talkDevice));
    }
    if (HWND playback = registry->playbackSoundWindow) {
        closePlaybackSound(playback);
        registry->getPlaybackWndInfo(playback)->sound = 0;
    }
    if (HWND live = registry->liveSoundWindow) {
        onCloseSound(live);
        registry->getWndInfo(live)->sound = 0;
    }
    // The SDK plays the device's audio itself: no callback.
    const int result = P_Client_StartTalk(sdkText(deviceId).constData(), nullptr, nullptr);
    if (result >= 0 || result == P_CLIENT_ERR_TALK_RUNNING) {
        device->talking = true;
        device->talkHandle = result;
        registry->talkDevice = device->id;
    } else {
        tellTalkFailure(result);
    }
}

void CLiveVideo::deviceDestroyed(CDevice* device) {
    CPlayWndManager* registry = CPlayWndManager::existing();
    if (!registry || !device->talking || registry->talkDevice != device->id) {
        return;
    }
    // Another node of the same id (the device listed under another department) holds on.
    for (CDevice* other : m_context.devices()->context().devices.values(device->id)) {
        if (other != device) {
            other->talking = true;
            other->talkHandle = device->talkHandle;
            return;
        }
    }
    // Nothing could stop this talk any more once the node is gone: it ends now.
    const int result = P_Client_StopTalk(device->talkHandle);
    if (result < 0) {
        qCDebug(lcClient) << "StopTalk of a removed device failed" << result;
    }
    device->talking = false;
    device->talkHandle = 0;
    registry->talkDevice.clear();
}

void CLiveVideo::talkFailed(int result, int talkId) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (result == 0 || registry->talkDevice.isEmpty()) {
        return;
    }
    const QList<CDevice*> nodes =
        m_context.devices()->context().devices.values(registry->talkDevice);
    if (std::none_of(nodes.begin(), nodes.end(),
                     [talkId](const CDevice* node) { return node->talkHandle == talkId; })) {
        return;  // a talk stopped since, or another one
    }
    // The SDK keeps a failed start as its running talk until it is stopped: a later start
    // would be refused as one already running.
    P_Client_StopTalk(talkId);
    for (CDevice* node : nodes) {
        node->talking = false;
        node->talkHandle = 0;
    }
    registry->talkDevice.clear();
    tellTalkFailure(result);
}

void CLiveVideo::onTalk(HWND window) {
    if (CPlayWndInfo* info = CPlayWndManager::instance()->getWndInfo(window)) {
        onTalk(::getDeviceIdOfChannel(info->channelId));
    }
}

void CLiveVideo::onCapture(HWND window) {
    CPlayWndInfo* info = CPlayWndManager::instance()->getWndInfo(window);
    if (!info || info->state != CPlayWndInfo::Requested) {
        return;
    }
    m_context.files->captureWindow(info, QString());
}

void CLiveVideo::onOpenPicture(QString file) {
    // The picture is confirmed with its file's name; no viewer is started for it (a desktop
    // without one would only print the launcher's error).
    showNotice(uiText("Tip.Capture saved").arg(QDir::toNativeSeparators(file)));
}

void CLiveVideo::onStartLocalRecord(HWND window) {
    CPlayWndInfo* info = CPlayWndManager::instance()->getWndInfo(window);
    if (info && info->state == CPlayWndInfo::Requested) {
        m_context.files->startWindowRecording(info, QString(), m_liveRecordCheck);
    }
}

void CLiveVideo::onStopLocalRecord(HWND window) {
    m_context.files->endWindowRecording(CPlayWndManager::instance()->getWndInfo(window));
}

void CLiveVideo::onCheckRecode() {
    for (const QPointer<CPlayWndInfo>& info :
         m_context.files->recordingsDueForSplit(CPlayWndManager::instance()->liveWindows())) {
        // A box told of a file not saved may have ended the window meanwhile.
        if (info && info->state == CPlayWndInfo::Requested) {
            m_context.files->splitWindowRecording(info, QString(), m_liveRecordCheck);
        } else if (info) {
            m_context.files->endWindowRecording(info);
        }
    }
}

void CLiveVideo::onOSD(HWND window) {
    CPlayWndInfo* info = CPlayWndManager::instance()->getWndInfo(window);
    if (!info) {
        return;
    }
    info->osd = info->osd ? 0 : 1;
    const int result = P_Clinet_SetOSDEnalble(window, info->osd != 0);
    qCDebug(lcClient) << "OSD of window" << info->index << "->" << info->osd << "result" << result;
}

void CLiveVideo::onOSDText(HWND, QString) {}

void CLiveVideo::onPlayMode(HWND window, int mode) {
    CPlayWndInfo* info = CPlayWndManager::instance()->getWndInfo(window);
    if (!info || info->fluency == mode) {
        return;
    }
    const int result = P_Client_SetFluency(window, mode);
    if (result < 0) {
        CErrorMessager::showError(result);
    }
    info->fluency = mode;
    if (info->videoParams) {
        info->videoParams->fluency = mode;
    }
}

bool CLiveVideo::adjustColor(HWND window, int brightness, int contrast, int saturation, int hue) {
    CPlayWndInfo* info = CPlayWndManager::instance()->getWndInfo(window);
    CChannel* channel = info && info->playHandle != 0 ? findChannel(info->channelId) : nullptr;
    if (!channel || P_Client_AdjustColor(window, brightness, contrast, saturation, hue) < 0) {
        return false;
    }
    ChannelVideoParams& params = channel->videoParams();
    params.colorSet = 1;
    params.brightness = brightness;
    params.contrast = contrast;
    params.saturation = saturation;
    params.hue = hue;
    return true;
}

void CLiveVideo::ptzControl(QString id, int command, int value, PtzAsker asker) {
    const CDevice* device = findDevice(id);
    if (device && device->singleNode) {
        id = ::getChannelId(id, 0);
    }
    if (id.isEmpty()) {
        return;
    }
    const QByteArray channel = sdkText(id);
    const bool stop = value == 0;
    if (command >= 0 && command <= kLastMove) {
        P_Client_PTZControl(channel.constData(), command, CPlayWndManager::instance()->ptzSpeed, 0,
                            0, stop);
        return;
    }
    if (command > kLastMove && command <= kLastLens) {
        P_Client_PTZControl(channel.constData(), command, 0, 0, 0, stop);
        return;
    }
    // A preset or cruise command the SDK refuses (a cruise it does not hold or one without
    // points, a link that is down) moves nothing: the operator would otherwise take it as done.
    // A held move is not told: its press and release come with every click, and a release that
    // the SDK refuses while the link is down has ended the move all the same.
    int result = 0;
    if ((command > kLastLens && command <= kStartCruise) || command == kRunCruise) {
        result = P_Client_PTZControl(channel.constData(), command, value, 0, 0, false);
    } else if (command == kStopCruise) {
        result = P_Client_PTZControl(channel.constData(), command, 0, 0, 0, true);
    }
    if (result < 0 && asker == PtzAsker::Operator) {
        CErrorMessager::showError(result);
    } else if (result < 0) {
        qCWarning(lcClient) << "PTZ command" << command << value << "of" << id
                            << "refused:" << result;
    }
}
