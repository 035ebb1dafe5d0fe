// Slots of the controller whose work arrives with GPS and playback. Until then
// they do nothing.

#include "client/controller/Client.h"
#include "client/controller/PlayWndManager.h"

// The registry knows playbacks by their windows so far; downloads join with the download queue.
PlaybackProgressSubject CClient::playbackProgressSubject(int handle) const {
    PlaybackProgressSubject subject;
    if (CPlayWndManager::instance()->playbackWindow(handle)) {
        subject.recordKind = 2;  // a playback by time
    }
    return subject;
}

void CClient::timerEvent(QTimerEvent*) {}
void CClient::onPlayBackFiled(int, int) {}
void CClient::onSetProces(int, int) {}
void CClient::onDownLoadChanged() {}
void CClient::closeAllPlayback() {}
void CClient::onEmailCfgErr(int, QString, int, QString, QString, QString) {}
