#pragma once
// CWindowFiles: the pictures and local recordings a play window writes, and the clock they read.

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>

#include "client/controller/SdkMetaTypes.h"

class CClient;
class CPlayWndInfo;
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

    explicit CWindowFiles(CClient& client);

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
    // Ends the window's local recording (a failure is shown); the record is no longer
    // recording either way. Nothing for a null record or one that does not record.
    void stopWindowRecording(CPlayWndInfo* info);
    // The recording windows among `windows` whose file has run for the record split interval.
    QList<CPlayWndInfo*> recordingsDueForSplit(const QMap<HWND, CPlayWndInfo*>& windows) const;

private:
    CClient& m_client;
    std::function<QDateTime()> m_clock;
    // File names claimed in the second of m_namesSecond (files may appear only later).
    QString m_namesSecond;
    QSet<QString> m_namesGiven;
};
