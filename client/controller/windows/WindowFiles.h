#pragma once
// CWindowFiles: the pictures and local recordings a play window writes, and the clock they read.

#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

#include "client/controller/SdkMetaTypes.h"
#include "client/controller/windows/PlayWndInfo.h"

struct LocalSettings;
class QTimer;

// The snapshot and local-recording files of the live and playback windows: their names (after
// the window's channel and the time, never one given twice), the SDK's capture and recording
// calls with their failures shown, and which recordings are due for their split. Also the
// controller's clock (the time of file names, recording starts, log entries and mails). Owned
// by CClient; GUI thread.
class CWindowFiles {
public:
    // How often the recordings are checked for their split (15 s).
    static constexpr int kSplitCheckMs = 15000;

    // The folders and the recordings' split come from the local settings, which outlive the
    // files. The boxes of recordings that ended without a whole file wait on the controller:
    // one still waiting when it goes is dropped with it.
    CWindowFiles(const LocalSettings& settings, QObject* controller);

    // The clock (local time); null for now.
    void setClock(std::function<QDateTime()> clock);
    // The injected clock's time, else now.
    QDateTime now() const;
    // Picture or record file of the window's channel: folder, escaped names, "_", time, suffix;
    // "_2", "_3", ... after the time when that name exists or was claimed already (two windows
    // of one camera, two snapshots in one second).
    QString channelFilePath(const QString& folder, const QString& channelId, const QString& suffix);
    // The SDK writes that file now (perhaps only later on disk): no other gets its name.
    void claimFilePath(const QString& path);
    // Snapshot of the record's window into the picture folder, named "<marker>.bmp" after its
    // channel; a failure is shown.
    void captureWindow(const CPlayWndInfo* info, const QString& marker);
    // Starts the record's local recording into the record folder ("<marker>.dav", ".mp4" or
    // ".mpg" by the device's maker) and the split check `check`. False when the channel has no
    // device or the SDK refuses (shown).
    bool startWindowRecording(CPlayWndInfo* info, const QString& marker, QTimer& check);
    // How a local recording's stop went: the SDK's result (0 saved) and the recording's file.
    struct RecordingEnd {
        int code = 0;
        QString file;
    };
    // Ends the window's local recording without a word; the record is no longer recording
    // either way. Nothing (code 0) for a null record or one that does not record.
    RecordingEnd endWindowRecording(CPlayWndInfo* info);
    // Tells the failure of an ended recording, naming its file (the box opens from the event
    // loop, once the caller has returned); nothing for a saved one.
    static void tellRecordingEnd(const RecordingEnd& end);
    // endWindowRecording, then tellRecordingEnd.
    void stopWindowRecording(CPlayWndInfo* info);
    // The record split: the recording's file is ended and, when it was saved, the next one
    // started. A file that could not be saved ends the recording (told, naming the file).
    void splitWindowRecording(CPlayWndInfo* info, const QString& marker, QTimer& check);
    // The SDK could not write the recording of the live, alarm or playback window (its file
    // given): the recording is stopped, Record is no longer ticked, and the operator is told
    // which file is incomplete. Nothing when the window records another file by now.
    void recordingNotWritten(HWND window, const QString& file);
    // The program ends: every live and playback recording is ended before its stream, and one
    // not saved is logged with its file (no box opens while the program goes).
    void endRecordingsAtExit();
    // The recording windows among `windows` whose file has run for the record split interval,
    // guarded: a box shown for one may end the others.
    QList<QPointer<CPlayWndInfo>> recordingsDueForSplit(
        const QMap<HWND, CPlayWndInfo*>& windows) const;

private:
    const LocalSettings& m_settings;
    std::function<QDateTime()> m_clock;
    // File names claimed in the second of m_namesSecond (files may appear only later).
    QString m_namesSecond;
    QSet<QString> m_namesGiven;
};
