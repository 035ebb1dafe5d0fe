#pragma once
// The main/sub stream switch of a wall window that comes to fill its page and goes back to the
// grid, shared by the live wall, the map's video box and a decoder's output box.

#include <QList>
#include <QMap>
#include <QString>

#include "client/controller/SdkMetaTypes.h"

class CVideoWnd;

// With "LocalSet_Info/SingleMulty" on, a window that comes to fill its page (show mode 2) is
// reopened on the main stream, after every window of its channel that plays has been saved with
// its stream; when it goes back to the grid (show mode 0) the saved windows get their streams
// back. GUI thread only; the windows are opened through the controller.
namespace streamswitch {

// A window to reopen with its stream when the enlarged window goes back to the grid.
struct SavedWindow {
    HWND window;
    int stream;
    QString channelId;
};

// The windows each enlarged window saved, by that window.
using SavedWindows = QMap<HWND, QList<SavedWindow>>;

// What differs between the walls that switch streams.
struct Rules {
    // The open kind the wall's windows are opened with (a LiveOpenKind code).
    int openType;
    // The wall whose other pages also take the main stream: the saved windows of the channel on
    // another page of it, or in no page of it, are reopened on the main stream too. Null: only
    // the enlarged window switches.
    const CVideoWnd* pagedWall = nullptr;
};

// The show mode a wall reports for a window: 2 when it fills its page, 0 back in the grid.
constexpr int kModeGrid = 0;
constexpr int kModeFilled = 2;

// Handles a show-mode change of the window (mode 2, or mode 0 with a window; other calls do
// nothing). The return to the grid always ends the window's saved list, also when the window
// no longer plays or already plays its saved stream, and gives back each saved window that
// still shows that channel or nothing and does not already play it so: also when the enlarged
// window itself plays nothing any more (then it stays empty), never a window in the paged
// wall's pool.
void onShowModeChanged(HWND window, int mode, const Rules& rules, SavedWindows& saved);

// A window that went back to the wall's pool: no saved list gives it back a stream, also
// once a page takes it from the pool again.
void forgetWindow(SavedWindows& saved, HWND window);

// Reopens each saved window on its saved stream, unless it plays so already or shows another
// channel now (given to it by the operator meanwhile). A reopening may show a refusal in a loop
// of its own.
void giveBack(const QList<SavedWindow>& saved, int openType);

// Every window of the channel whose record has a play handle, with that stream (or the
// record's own when stream is 0).
QList<SavedWindow> channelWindows(const QString& channelId, int stream);

// The page of the wall the window is on, -1 when it is in none.
int pageOf(const CVideoWnd* wall, HWND window);
// Whether the window is one of the wall's and waits in its pool (on no page); false without a
// wall.
bool inPool(const CVideoWnd* wall, HWND window);
// Whether the window is on another page of the wall than `page`, or on none.
bool onOtherPage(const CVideoWnd* wall, HWND window, int page);

}  // namespace streamswitch
