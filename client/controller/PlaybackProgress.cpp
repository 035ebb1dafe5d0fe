/*
 * Decides which notices a percentage causes: a playback's report always means its end, a
 * download's may mean progress, an end or both.
 */
#include "client/controller/PlaybackProgress.h"

PlaybackProgressNotices playbackProgressNotices(const PlaybackProgressSubject& subject,
                                                int percent) {
    PlaybackProgressNotices notices;
    if (subject.recordKind == PlaybackProgressSubject::kNoRecord) {
        return notices;
    }
    if (!subject.isDownload()) {
        notices.ended = true;
        // A negative percent is passed on as the code: -5 gives -5, while 40 gives 0.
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
    if (percent >= 100) {
        notices.ended = true;
        notices.code = 0;
    }
    return notices;
}
