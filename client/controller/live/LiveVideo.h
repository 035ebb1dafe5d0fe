#pragma once
// CLiveVideo: the controller's live video and what the live pages do to a playing window.

#include <QModelIndex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

#include "client/controller/ClientCodes.h"
#include "client/controller/SdkMetaTypes.h"

class CDevice;
class CLivePresets;
class CDeviceManager;
class CWindowFiles;
class CPlayWndInfo;

// What the live part uses of the controller's other parts.
struct LiveVideoContext {
    // The windows' snapshots and local recordings; outlives the part.
    CWindowFiles* files = nullptr;
    // The device model (its nodes of one device id); null between sessions.
    std::function<CDeviceManager*()> devices;
    // A window that went takes its playback with it: the start waited for is forgotten, and the
    // playback shown is closed.
    std::function<void(HWND)> forgetPlaybackStart;
    std::function<void(HWND)> closePlayback;
};

// Live video through the controller: opening and closing a channel in a window, the open
// limit while a main stream is shown, the texts of the SDK's results and stream failures, the
// reconnect and offline wait of a device's windows; and the window actions: sound, voice talk,
// snapshot, local recording with its split, on-screen display, fluency, colour, and
// pan-tilt-zoom; the preset and cruise lists are its CLivePresets'. Owned by CClient (a child),
// which forwards its live methods and slots here and relays its signals as its own; GUI thread. SDK
// failures reach the operator through the error messager.
class CLiveVideo : public QObject {
    Q_OBJECT

public:
    CLiveVideo(QObject* parent, LiveVideoContext context);
    ~CLiveVideo() override;

    // The preset and cruise lists with the cruise edits.
    CLivePresets* presets() const { return m_presets; }

    // Live video in the wall's windows by index (the page registered as "MonitorWnd").
    void openVideoByIndex(int index, const QString& id, int stream, int openType);
    void closeVideoByIndex(int index);

    // Opens the channel (or a single-node device's channel) in the window with that stream and
    // open kind; `reason` "ReConnect" opens again what already shows there. Nothing while 32
    // sessions are open and one of them shows a main stream.
    void onOpenVideo(HWND window, QString id, int stream, int openType, QString reason);
    // The device's channel of that number in the live window.
    void onOpenVideo(HWND window, QString deviceId, uint number, int stream, int openType);
    // Closes the window's live session: 0, or the SDK's failure of the stop.
    int onCloseVideo(HWND window);
    // Closes every window of the channel, or of the tree node's channel; or every window.
    void onCloseVideo(QString channelId);
    void onCloseVideo(QModelIndex index);
    void onCloseVideoAll();
    // Closes and reopens every window of the channel.
    void onRestartVideo(QString channelId);
    void onVideoFailed(int handle);
    // The SDK closed the live session of the handle.
    void onVideoClosed(int handle);
    // The channel's link dropped: its windows close and wait in the reconnect queue. Back,
    // they reopen (the channel), or show that they wait for data (the window).
    void disconnectChannel(QString channelId);
    void reconnectedChannel(QString channelId);
    void reconnectedChannel(HWND window);
    void onOfflineReconnection(QString channelId);
    // The render window is gone: its live session is closed and its records forgotten.
    void onWindowDestroyed(HWND window);

    // Window actions: one window has sound, one device a talk.
    int onOpenSound(HWND window);
    void onCloseSound(HWND window);
    void closePlaybackSound(HWND window);
    // Starts a talk with the device (ending another), or ends the one that runs with it.
    void onTalk(QString deviceId);
    void onTalk(HWND window);
    void onCapture(HWND window);
    // A snapshot was written: the operator is told its file's name.
    void onOpenPicture(QString file);
    void onStartLocalRecord(HWND window);
    void onStopLocalRecord(HWND window);
    // Splits the live recordings that ran for the record split interval.
    void onCheckRecode();
    // Interval of the live recordings' split check (15000 ms; tests shorten it).
    void setRecordCheckInterval(int ms) { m_liveRecordCheck.setInterval(ms); }
    // Stops the split check (the controller's clean-up).
    void stopRecordCheck() { m_liveRecordCheck.stop(); }
    void onOSD(HWND window);
    void onOSDText(HWND window, QString text);
    void onPlayMode(HWND window, int fluency);
    bool adjustColor(HWND window, int brightness, int contrast, int saturation, int hue);
    void ptzControl(QString id, int command, int value, PtzAsker asker);

    // The text an SDK result of a live open shows over the session's live-page window (the
    // window reconnects after some failures); nothing while a tour plan runs.
    void showLiveResult(int handle, int code);
    // A stream failure of that kind (status message 3): its text over every live window of the
    // channel, whose session is then closed.
    void closeFailedStream(int kind, const QString& channelId);
    // The device node is being destroyed: a talk with it ends unless another node of its id
    // remains to hold it.
    void deviceDestroyed(CDevice* device);
    // The SDK's word on a talk (its start's answer, or its end): a failure of the talk that
    // runs releases it in the SDK, clears the device's talking mark and shows the reason.
    void talkFailed(int result, int talkId);

signals:
    // The window's live video ended (a null window: every window's, or one not known); the
    // channel is empty. A receiver may destroy the window, and its record with it.
    void videoClosed(QString channelId, HWND window);
    // The text of a failed open or a broken stream, to show over the window.
    void videoException(HWND window, QString text);

private:
    // Steps 7 to 9 of an open: the SDK's live session, registered in the window's record.
    void connectLive(HWND window, const QString& id, int stream, int openType, CPlayWndInfo* info,
                     bool reportFailure);
    // Unregisters the record's live handle and takes it off the open counters.
    int releaseLiveHandle(CPlayWndInfo* info);
    // The same for one handle the record holds or held: a late end of an earlier session of the
    // window releases that session alone, never the one the window plays now.
    int releaseLiveHandle(CPlayWndInfo* info, int handle);
    // onCloseVideo(HWND) on that record. The videoClosed it may emit can reach a receiver that
    // destroys the window, and the record with it: callers hold the record no further.
    int closeLiveRecord(CPlayWndInfo* info);
    // Closes the session of a stream that broke, its reason kept over the window; a live-page
    // window whose media server was lost then counts down to reopen the channel.
    void endFailedStream(CPlayWndInfo* info, bool reopen);

    LiveVideoContext m_context;
    CLivePresets* m_presets;
    QTimer m_liveRecordCheck;
};
