#pragma once
// CWindowFiles: the pictures and local recordings a play window writes, and the clock they read.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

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
    // ".mpg" by the device's maker). The SDK opens the file on a worker (a slow disk or a busy
    // live processor holds no GUI thread): once it is open the record says recording (its REC
    // sign and Record entry follow) and the split check `check` runs; a refusal is shown naming
    // the folder. A start whose window has ended or left its recording meanwhile (a stop, a
    // close, other video in the window) closes its file again without a word. False when the
    // channel has no device, or the window records or starts to already.
    bool startWindowRecording(CPlayWndInfo* info, const QString& marker, QTimer& check);
    // How a local recording's stop went: the SDK's result (0 saved) and the recording's file.
    struct RecordingEnd {
        int code = 0;
        QString file;
    };
    // Who hears how a stop went.
    enum class EndTold {
        Box,         // a failure is told with its file (tellRecordingEnd)
        NotWritten,  // only a file that could not be written is told; it ends the recording that
                     // goes on in the window (a playback's next range)
        Log,         // logged only (the caller tells the operator itself)
    };
    // Ends the window's local recording: from now the record does not record, a start on its way
    // for it is no longer wanted (the file it opens is closed without a word), and an open file
    // is closed by the SDK on a worker, its end told as `told` says. A stop that finds the play
    // or the session gone is not told: their end closed the file. Nothing for a null record or one
    // that neither records nor starts to.
    void endWindowRecording(CPlayWndInfo* info, EndTold told = EndTold::Box);
    // Whether a recording of the record's play is on its way to start (its file not open yet).
    bool recordingStarts(const CPlayWndInfo* info) const;
    // Tells the failure of an ended recording, naming its file (the box opens from the event
    // loop, once the caller has returned); nothing for a saved one.
    static void tellRecordingEnd(const RecordingEnd& end);
    // The record split: the recording's file is closed and the next one started behind it (one
    // after the other on the worker); the window records on meanwhile. A file that could not be
    // saved, or a next one that cannot be opened, ends the recording (told, naming the file).
    void splitWindowRecording(CPlayWndInfo* info, const QString& marker, QTimer& check);
    // The SDK could not write the recording of the live, alarm or playback window (its file
    // given): the recording is stopped, Record is no longer ticked, and the operator is told
    // which file is incomplete. Nothing when the window records another file by now.
    void recordingNotWritten(HWND window, const QString& file);
    // The program ends: every live and playback recording with an open file is ended before its
    // stream, waited for here, and one not saved is logged with its file (no box opens while the
    // program goes). A start or stop still on its way finishes on its worker before the SDK
    // ends (CServerCalls::endAll); a file it opened is closed with its stream.
    void endRecordingsAtExit();
    // The recording windows among `windows` whose file has run for the record split interval,
    // guarded: a box shown for one may end the others.
    QList<QPointer<CPlayWndInfo>> recordingsDueForSplit(
        const QMap<HWND, CPlayWndInfo*>& windows) const;

private:
    // One SDK call of a window's recording: run on a worker, answered on the GUI thread.
    struct RecordCall {
        std::function<int()> job;
        std::function<void(int)> done;
    };
    // The recording calls of one window, run one after the other in the order asked (the SDK
    // must see a stop before the next start), and the start the window waits for.
    struct WindowCalls {
        bool running = false;
        QList<RecordCall> waiting;
        quint64 start = 0;    // the start wanted now (0: none)
        int startHandle = 0;  // the play it was asked for
    };
    // Asks the SDK for the record's next file (a start or a split's next file).
    bool startFile(CPlayWndInfo* info, const QString& marker, QTimer& check);
    // Queues the call behind those of its window (`ahead`: before the waiting ones).
    void queueCall(HWND window, RecordCall call, bool ahead = false);
    void runNextCall(HWND window);
    // Queues the SDK's stop of `file` in the window; `goesOn`, when given, is the record whose
    // recording goes on after it (a split) and ends when the file could not be saved.
    void queueStop(HWND window, const QString& file, EndTold told,
                   const QPointer<CPlayWndInfo>& goesOn);
    void stopAnswered(HWND window, const RecordingEnd& end, EndTold told,
                      const QPointer<CPlayWndInfo>& goesOn);
    // A start's answer: the file goes to the record that still wants it, or is closed again.
    void startAnswered(HWND window, quint64 start, const QPointer<CPlayWndInfo>& info,
                       const QString& path, const QString& folder, const QPointer<QTimer>& check,
                       int result);
    // Forgets the start the record's window waits for, if any: true when it was one of the
    // record's play.
    bool dropStart(const CPlayWndInfo* info);

    const LocalSettings& m_settings;
    std::function<QDateTime()> m_clock;
    // File names claimed in the second of m_namesSecond (files may appear only later).
    QString m_namesSecond;
    QSet<QString> m_namesGiven;
    // The calls' answers come to it: gone with this object, a late answer is dropped.
    std::unique_ptr<QObject> m_calls;
    QHash<HWND, WindowCalls> m_windowCalls;  // windows with calls running or a start wanted
    quint64 m_nextCall = 1;
};
