#pragma once
// The video half of the playback page: its four playback windows, the control bar and the time
// panel, and the commands on those windows.

#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "client/controller/SdkMetaTypes.h"
#include "client/wall/WindowMenu.h"

class CClient;
class CPlayBackBar;
class CPlayWndInfo;
class CPlayWndManager;
class CTimePanel;
class CVideoWnd;
class QAction;

namespace playbackpage {
// The text a playback window shows for a failure code (empty for 0).
QString failureText(int code);
// The speed text of a speed level ("x2", "1/4", ...; empty at normal speed).
QString speedText(int level);
}  // namespace playbackpage

// The playback box: the wall of four playback windows, the control bar under it and the time
// panel with a row per window. It turns the operator's requests (plays the page hands it, bar
// presses, the window menu, time-panel seeks) into calls on the controller, and what the
// controller reports (played, failed, closed, progress, pictures) into what the windows, the
// bar and the rows show. Each window's state lives in its record in the play-window registry;
// the box never calls the SDK. One per playback page; GUI thread only.
class CPlaybackBox : public QFrame, public WindowMenuEntries {
    Q_OBJECT
public:
    static constexpr int kWindows = 4;
    using Range = QPair<QDateTime, QDateTime>;

    explicit CPlaybackBox(QWidget* parent = nullptr);
    // Forgets the active window and the multi-play state of the registry.
    ~CPlaybackBox() override;

    CVideoWnd* wall() const { return m_wall; }
    CPlayBackBar* controlBar() const { return m_bar; }
    CTimePanel* timePanel() const { return m_timePanel; }

    // Plays the ranges as recordings of each channel into the windows from the first (empty
    // ids skipped, at most one channel a window); the windows play together from then on.
    void playRangesInEach(const QStringList& channelIds, const QList<Range>& ranges, int source);
    // Plays the ranges of the channel into the active window (closing what it played) and
    // activates the next window.
    void playRangesInActive(const QString& channelId, const QList<Range>& ranges, int source,
                            int recordType);
    // Plays the span of each channel into the windows from the first; an empty id ends the
    // round there.
    void playTimeInEach(const QStringList& channelIds, const QDateTime& begin, const QDateTime& end,
                        int source, int recordType);
    // Plays the span of the channel into the active window: what it played closes even when
    // the id is empty.
    void playTimeInActive(const QString& channelId, const QDateTime& begin, const QDateTime& end,
                          int source, int recordType);
    // Closes the playback of every playing window and the playback sound (the page goes away).
    void closeAllPlayback();

    // Shows the speed text in the row of the window (a negative index: the current row) and as
    // the bar's speed tooltip.
    void showSpeedText(int index, int speed);

signals:
    // The bar's map button: the page shows or hides its map window.
    void mapRequested();

public slots:
    void onClosePlay(HWND window);
    void onClosePlay();
    void onCloseAll();
    void onCapture();
    void onRecord(bool on);
    void onSound(bool on);
    void onVolume(int volume);
    void onSetPlayPos(int index, QDateTime time);
    void onCommanded(int code);
    void onCommanded(int code, int value);
    void onLocalRange(void* window, QPoint from, QPoint to, int width, int height);
    void onRectanglePoint(void* window, QPoint first, QPoint second);
    void onRightClicked(void* window);
    void onMenuTriggered(QAction* action);
    void onActiveWnd(void* window);
    void updateTimes(QDateTime begin, QDateTime end, int index);
    void clearTimes(int index);
    void clearTimes();
    void onPlayTimes(QDateTime begin, QDateTime end, int index);
    void onPlayPicture(HWND window);
    void onPictureRefused(HWND window);
    void onStopPicture(HWND window);
    void onPlayPlayed(HWND window);
    // A start's answer came: a window that plays shows its video, not the requesting text.
    void onStartAnswered(HWND window);
    void onPlayFailed(HWND window, int code);
    void onPlayBackProcess(int index, QDateTime time);
    // The window's row, message and, when it was the active one, the bar's controls go.
    void onPlayBackClosed(HWND window);
    // The SDK has closed the window's ended play: the window is dark unless it plays again.
    void onPlayReleased(HWND window);

private:
    // The window registry and the controller, which the box's windows play through.
    static CPlayWndManager* registry();
    static CClient* client();
    void buildWindows();
    void connectWindows();
    void connectController();
    CPlayWndInfo* recordOf(void* window) const;
    HWND activeWindow() const;
    HWND windowAt(int index) const;
    // Shows the window as requesting while its playback's start waits for its answer.
    void showRequesting(HWND window);
    // The windows in use whose record has a play handle.
    QList<CPlayWndInfo*> playingRecords() const;
    // Stop: all windows when they play together, else the active one.
    void closeActiveOrAll();
    // Sends a transport command to the active window's playback (or to every window playing
    // together) and shows the speeds that follow.
    void sendCommand(CPlayWndInfo* active, unsigned command);
    // Moves the sound to the newly active window when its record has the sound on.
    void followSound(HWND window, const CPlayWndInfo* record);

    CVideoWnd* m_wall;
    CPlayBackBar* m_bar;
    CTimePanel* m_timePanel;
};
