// What a playback progress call is about: the registry's state record and the download
// queue's current item.

#include "client/controller/Client.h"
#include "client/controller/playback/DownloadQueue.h"
#include "client/controller/windows/PlayWndManager.h"

// A state record that a playback window holds is a playback's; one without a window is a
// download's, and the queue's current item tells which download it is.
PlaybackProgressSubject CClient::playbackProgressSubject(int handle) const {
    using Record = PlaybackProgressSubject::Record;
    PlaybackProgressSubject subject;
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (registry->playbackState(handle)) {
        subject.record = registry->playbackWindow(handle) ? Record::Playback : Record::Download;
    }
    if (const DownloadItem* item = m_download ? m_download->currentItem() : nullptr) {
        subject.hasCurrentItem = true;
        subject.windowItem = item->forWindow;
        subject.row = item->rowIndex.isValid() ? item->rowIndex.row() : -1;
    }
    return subject;
}
