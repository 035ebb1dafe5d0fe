// The playback window's own actions through the controller's playback part: sound and volume,
// snapshot, local recording with its split, and the digital zoom. GUI thread.
#include "client/controller/playback/Playback.h"
#include "client/controller/playback/PlaybackLogic.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/controller/windows/WindowFiles.h"

using playbacklogic::kNotPlaying;
using playbacklogic::kPlaying;

int CPlayback::openPlaybackSound(HWND window) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (HWND live = registry->liveSoundWindow) {
        m_context.closeLiveSound(live);
        if (CPlayWndInfo* liveInfo = registry->getWndInfo(live)) {
            liveInfo->sound = 0;
        }
    }
    if (!registry->talkDevice.isEmpty()) {
        m_context.stopTalk(QString(registry->talkDevice));
    }
    CPlayWndInfo* info = registry->getPlaybackWndInfo(window);
    if (!info || info->state != kPlaying) {
        return -1;  // nothing plays there: no sound was opened
    }
    const int result = P_Client_OpenSound(window);
    if (result < 0) {
        return result;
    }
    info->sound = 1;
    registry->playbackSoundWindow = window;
    return 0;
}

int CPlayback::setPlaybackVolume(HWND window, int volume) {
    return P_Client_SetVolume(window, volume);
}

void CPlayback::capturePlayback(HWND window) {
    CPlayWndInfo* info = CPlayWndManager::instance()->getPlaybackWndInfo(window);
    // A paused or stepping playback shows its picture too: it is captured as a playing one.
    if (!info || info->state == kNotPlaying) {
        return;
    }
    m_context.files->captureWindow(info, QStringLiteral("B"));
}

void CPlayback::startPlaybackRecord(HWND window) {
    CPlayWndInfo* info = CPlayWndManager::instance()->getPlaybackWndInfo(window);
    if (info && info->state == kPlaying) {
        m_context.files->startWindowRecording(info, QStringLiteral("B"), m_recordCheck);
    }
}

void CPlayback::stopPlaybackRecord(HWND window) {
    m_context.files->endWindowRecording(CPlayWndManager::instance()->getPlaybackWndInfo(window));
}

void CPlayback::onCheckPlaybackRecord() {
    for (const QPointer<CPlayWndInfo>& info :
         m_context.files->recordingsDueForSplit(CPlayWndManager::instance()->playbackWindows())) {
        // The next file keeps the playback's names, also while paused or stepping; when the
        // file could not be saved, or the next cannot be opened, the window is no longer
        // recording (told). A box may have ended the window meanwhile.
        if (info) {
            m_context.files->splitWindowRecording(info, QStringLiteral("B"), m_recordCheck);
        }
    }
}

void CPlayback::selectedRangeVideo(HWND window, QPoint from, QPoint to, int width, int height) {
    CPlayWndInfo* info = CPlayWndManager::instance()->getWndInfo(window);
    if (!info || info->playing == 0) {
        return;
    }
    const QRect rect = playbacklogic::zoomRect(info->region, from, to, width, height);
    const int result = P_Client_SelectedRangeVideo(window, rect.left(), rect.top(), rect.right(),
                                                   rect.bottom(), width, height, info->regionSet);
    if (result >= 0) {
        info->region = rect;
    }
}
