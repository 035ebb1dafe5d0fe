#pragma once
// What one progress call of the SDK's playback and download callback leads to. The callback
// only queues its arguments; the controller reads the play handle's record in the registry and
// the download queue on the GUI thread, under its playback state lock and then its download-list
// lock, and turns the call into its private part's signals with this rule.

// The play handle's records as the registry and the download queue hold them.
struct PlaybackProgressSubject {
    // The handle's playback state record in the registry: none, a playback's (inside its
    // window's record) or a download's own.
    enum class Record { None, Playback, Download };
    Record record = Record::None;
    // Of a download: whether the queue has a current item, and whether that item fetches a
    // picture for a playback window (it has no row in the download list) or is a list download
    // shown in `row`.
    bool hasCurrentItem = false;
    bool windowItem = false;
    int row = -1;
};

// The signals one progress call gives: `process(row, percent)` and `playBackFiled(handle, code)`.
struct PlaybackProgressNotices {
    bool progress = false;
    int row = -1;
    int percent = 0;
    bool ended = false;
    int code = 0;
};

// A download's list item gets its progress (also a negative one); 100 or more ends the
// download, and a negative value ends it as failed with that code; a playback's call ends what it
// played (code 0), and a negative value, a broken playback, is passed on as the code so that it is
// never taken for the end of a range. Without a record the call leads to nothing.
PlaybackProgressNotices playbackProgressNotices(const PlaybackProgressSubject& subject,
                                                int percent);
