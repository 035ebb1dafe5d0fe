// Decides whether a progress call moves a download row or ends a playback or a download.

#include "client/controller/playback/PlaybackProgress.h"

PlaybackProgressNotices playbackProgressNotices(const PlaybackProgressSubject& subject,
                                                int percent) {
    PlaybackProgressNotices notices;
    using Record = PlaybackProgressSubject::Record;
    if (subject.record == Record::None) {
        return notices;
    }
    if (subject.record == Record::Playback) {
        notices.ended = true;
        notices.code = percent < 0 ? percent : 0;
        return notices;
    }
    if (!subject.hasCurrentItem) {
        return notices;
    }
    if (!subject.windowItem) {
        notices.progress = true;
        notices.row = subject.row;
        notices.percent = percent;
    }
    if (percent >= 100 || percent < 0) {
        // A negative value is a broken download: it ends the item as failed, so that the
        // queue moves on even when the SDK sends no result of its own.
        notices.ended = true;
        notices.code = percent < 0 ? percent : 0;
    }
    return notices;
}
