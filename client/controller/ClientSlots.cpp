// Slots of the controller whose work arrives with GPS and playback. Until then
// they do nothing.

#include "client/controller/Client.h"
#include "client/controller/PlayWndManager.h"

// A state record that a playback window holds is a playback's; one without a window is a
// download's. The download queue's current item joins with the download queue.
PlaybackProgressSubject CClient::playbackProgressSubject(int handle) const {
    using Record = PlaybackProgressSubject::Record;
    PlaybackProgressSubject subject;
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (registry->playbackState(handle)) {
        subject.record = registry->playbackWindow(handle) ? Record::Playback : Record::Download;
    }
    return subject;
}

void CClient::timerEvent(QTimerEvent*) {}
void CClient::onPlayBackFiled(int, int) {}
void CClient::onSetProces(int, int) {}
void CClient::onDownLoadChanged() {}
void CClient::closeAllPlayback() {}
void CClient::onEmailCfgErr(int, QString, int, QString, QString, QString) {}
