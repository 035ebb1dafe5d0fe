// CLiveVideo's window actions: what the live pages do to a playing window or channel (sound,
// voice talk, snapshot, local recording with its split, on-screen display, fluency, colour, and
// pan-tilt-zoom with presets and cruises). GUI thread.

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

// The preset buffer: a count, then at most 256 records whose first byte is the preset number.
constexpr int kPresetBufferBytes = 9220;
constexpr int kPresetRecordBytes = 36;
constexpr int kMaxPresetRecords = 256;

// The server call of the cruise dialog's edits: one at a time.
constexpr char kCruiseEditCall[] = "cruise edit";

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
    m_context.files->stopWindowRecording(CPlayWndManager::instance()->getWndInfo(window));
}

void CLiveVideo::onCheckRecode() {
    for (const QPointer<CPlayWndInfo>& info :
         m_context.files->recordingsDueForSplit(CPlayWndManager::instance()->liveWindows())) {
        // A box told of a file not saved may have ended the window meanwhile.
        if (info && info->state == CPlayWndInfo::Requested) {
            m_context.files->splitWindowRecording(info, QString(), m_liveRecordCheck);
        } else if (info) {
            m_context.files->stopWindowRecording(info);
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

void CLiveVideo::ptzControl(QString id, int command, int value) {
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
    } else if (command > kLastMove && command <= kLastLens) {
        P_Client_PTZControl(channel.constData(), command, 0, 0, 0, stop);
    } else if ((command > kLastLens && command <= kStartCruise) || command == kRunCruise) {
        P_Client_PTZControl(channel.constData(), command, value, 0, 0, false);
    } else if (command == kStopCruise) {
        P_Client_PTZControl(channel.constData(), command, 0, 0, 0, true);
    }
}

int CLiveVideo::ptzControlEx(const QString& channelId, int command, int p1, int p2, int p3) {
    if (channelId.isEmpty()) {
        return P_CLIENT_ERR_PTZ_ARGUMENT;
    }
    return P_Client_PTZControl(sdkText(channelId).constData(), command, p1, p2, p3, false);
}

bool CLiveVideo::startCruiseEdit(const QString& channelId, int command, int p1, int p2, int p3) {
    if (channelId.isEmpty()) {
        return false;
    }
    const std::string channel = sdkText(channelId).toStdString();
    const auto job = [channel, command, p1, p2, p3] {
        return P_Client_PTZControl(channel.c_str(), command, p1, p2, p3, false);
    };
    const auto done = [this, channelId, command](int result) {
        if (!m_cruiseReadBack.isEmpty()) {
            getPTZTourData(std::exchange(m_cruiseReadBack, QString()));
        }
        // A failed edit left the SDK's cruises as the server holds them (another desk's changes
        // included): the document shows those, not what was shown before.
        if (result != 0 && (m_cruiseChannelId.isEmpty() || m_cruiseChannelId == channelId)) {
            readSdkCruises(channelId);
        }
        emit cruiseEditAnswered(channelId, command, result);
    };
    return CServerCalls::run(this, kCruiseEditCall, job, done) == CServerCalls::Start::Started;
}

bool CLiveVideo::cruiseEditRunning() const {
    return CServerCalls::isRunning(this, kCruiseEditCall);
}

void CLiveVideo::readCruisesAfterEdit(const QString& channelId) {
    if (cruiseEditRunning()) {
        m_cruiseReadBack = channelId;
    } else {
        getPTZTourData(channelId);
    }
}

void CLiveVideo::GetPrePonitData(QString channelId) {
    CChannel* channel = findChannel(channelId);
    if (!channel || channel->playHandles().isEmpty()) {
        return;
    }
    std::vector<int> buffer(kPresetBufferBytes / sizeof(int), 0);
    P_Client_GetPrePonitData(sdkText(channelId).constData(), buffer.data());
    const int count = std::clamp(buffer[0], 0, kMaxPresetRecords);
    const auto* records = reinterpret_cast<const unsigned char*>(buffer.data() + 1);
    int pos = 0;
    for (int number = 1; number <= kPresetRows; ++number) {
        const bool held = pos < count && records[pos * kPresetRecordBytes] == number;
        if (held) {
            ++pos;
        }
        if (QStandardItem* item = m_presetModel.item(number - 1)) {
            item->setForeground(held ? Qt::red : Qt::black);
        }
    }
}

void CLiveVideo::getPTZTourData(const QString& channelId) {
    CChannel* channel = findChannel(channelId);
    if (!channel || channel->playHandles().isEmpty()) {
        return;
    }
    readSdkCruises(channelId);
}

void CLiveVideo::readSdkCruises(const QString& channelId) {
    // Whatever this channel's list turns out to be, the panel never keeps the last channel's.
    m_cruiseConfig->Clear();
    m_cruiseModel.clear();
    m_cruiseChannelId = channelId;
    const QByteArray id = sdkText(channelId);
    // The size asked first bounds what the fill writes (the SDK prints into at most that many
    // bytes, however the list changes between the two calls); a length past it is refused.
    const int size = P_Client_GetPTZTourData(id.constData(), nullptr);
    if (size <= 0) {
        return;
    }
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    const int length = P_Client_GetPTZTourData(id.constData(), buffer.data());
    if (length <= 0 || length > size) {
        return;
    }
    const std::string text(buffer.data(), static_cast<size_t>(length));
    m_cruiseConfig->Parse(text.c_str());
    for (CruiseInfo* cruise = m_cruiseConfig->GetFirstCruise(); cruise;
         cruise = m_cruiseConfig->GetNextCruise()) {
        auto* row = new QStandardItem(QString::number(cruise->GetId() + 1));
        // The row holds nothing else of the cruise: the document behind it is cleared and
        // edited (by the cruise dialog) while the row lives.
        row->setData(cruise->GetId(), itemrole::CruiseId);
        m_cruiseModel.appendRow(row);
    }
}
