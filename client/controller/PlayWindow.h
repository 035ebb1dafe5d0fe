#pragma once

#include <QObject>
#include <QString>

#include "client/controller/SdkMetaTypes.h"

struct ChannelVideoParams;

// The play-window record of one video window: what it shows (channel, play handle, stream,
// open type) and its state. Created by the play-window registry the first time the window is
// asked for, and reset whenever its session ends. GUI thread.
//
// This is the record's core, which the registry and the status dispatch read; the reconnect
// loops, sound, recording and playback fields join it with the live-video and playback pages.
class CPlayWndInfo : public QObject {
    Q_OBJECT

public:
    // States of the record.
    enum State { Idle = 0, Requested = 1, ReconnectCountdown = 5, OfflineWait = 6 };

    explicit CPlayWndInfo(int index);

    // Returns the fields to their idle values; window and index stay.
    void reset();

    HWND window = nullptr;
    int index = 0;
    int state = Idle;
    int playing = 0;
    int openType = 0;
    int stream = 1;
    QString channelId;
    ChannelVideoParams* videoParams = nullptr;  // the channel's, while a live session runs
    int playHandle = 0;

signals:
    // Text to show over the window (empty clears it).
    void wndMessage(HWND window, const QString& text);
};

// A window waiting for its device to come back (the offline wait).
struct ReconnectItem {
    HWND window = nullptr;
    QString channelId;
    int stream = 0;
    int openType = 0;
};

// A pooled record of one system or alarm log entry, announced by its id.
struct LogInfo {
    int id = 0;
    QString sourceId;  // device id, or empty
    QString text;      // second text
    int kind = 0;      // 0 system entries, else the alarm type
    int channel = -1;
    quint8 format = 0;    // 1 for system entries
    quint8 released = 0;  // set when given back (or handled by a log page)
    QDateTime time;
};
