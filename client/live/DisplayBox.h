#pragma once
// The video half of the live monitor page: the live wall of up to 256 windows, the split tool
// bar and the notice bar under it, the hidden log window and the PTZ extension panel that it
// hands to the shared PTZ side panel. It turns the operator's requests (device-tree commands
// relayed by the page, the window menu, tool-bar clicks, side-panel signals) into calls on the
// controller, and what the controller reports (video opened, closed, failed) into what the
// windows show. It never calls the SDK itself. Its PTZ commands with the held move and the
// extension panel are its CLivePtz's, the play-mode sub-menu its CPlayModeMenu's. One per monitor
// page; GUI thread only.

#include <QFrame>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>

#include "client/controller/SdkMetaTypes.h"
#include "client/foundation/WallWindows.h"
#include "client/wall/StreamSwitch.h"
#include "client/wall/WindowMenu.h"

class CLivePtz;
class CLogInfoDlg;
class CMonitorToolBar;
class CNoticeBar;
class CPTZExtendPanel;
class CPlayModeMenu;
class CPlayWndInfo;
class CVideoWindow;
class CVideoWnd;
class QAction;
class QGridLayout;
class QMenu;

// The window-menu entries (CDisplayBox::Audio, ...) are the shared table's.
class CDisplayBox : public QFrame, public WindowMenuEntries, public IWindowNotices {
    Q_OBJECT
public:
    // The most windows of the live wall.
    static constexpr int kMaxWindows = 256;
    // How many count buttons the split bar shows: "LocalSet_Info/WndCountType", limited to the
    // bar's counts (all of them without a controller).
    static int splitButtonCount();

    // A window to reopen with a stream when a stream switch is undone or spread.
    using SavedWindow = streamswitch::SavedWindow;

    explicit CDisplayBox(QWidget* parent = nullptr);
    ~CDisplayBox() override;

    // The window menu of the active window, filled as a right click fills it; the caller runs
    // it (onRightClicked runs it at the cursor).
    std::unique_ptr<QMenu> windowMenu();

    CVideoWnd* wall() const { return m_wall; }
    CMonitorToolBar* toolBar() const { return m_toolBar; }
    CNoticeBar* noticeBar() const { return m_noticeBar; }
    CLogInfoDlg* logWindow() const { return m_logDlg; }
    QList<QAction*> playModeActions() const;
    // The extension panel of the box made last (null when that box is gone). The panel lives in
    // the shared PTZ panel; its box deletes it.
    static CPTZExtendPanel* extendPanel();
    // The windows the record of that window saved when it came to fill its page.
    QList<SavedWindow> savedWindows(HWND window) const { return m_saved.value(window); }

    // For the main window's multi-screen mode, through the monitor page.
    void undockForMultiScreen();
    void dockAfterMultiScreen();
    void toggleFloatingToolBar();
    int getWndCount() const;

signals:
    void selectChannel(const QString& channelId);
    void sig_KeyPressEvent(int key);
    // A device-tree row was dropped on a window, which is now the active one (after the drop
    // was answered).
    void nodeDropped(const QString& id, int type);

public slots:
    void onPlayDevice(const QString& deviceId);
    void onCloseDevice(const QString& deviceId);
    void onPlayDepart(const QString& departmentId);
    void onCloseDepart(const QString& departmentId);
    void onOpenVideo(const QString& channelId, int stream);
    void onCloseVideo(const QModelIndex& index);
    void onCloseVideo(HWND window);
    void onCloseAll();
    void onCapture();
    void onRecord(bool on);
    void onSound(bool on);
    void onPlayMode(QAction* action);
    void onLocalRange(HWND window, bool on);
    void onLocalRange(void* window, QPoint from, QPoint to, int width, int height);
    void onRectanglePoint(void* window, QPoint first, QPoint second);
    void onRightClicked(void* window);
    void onMenuTriggered(QAction* action);
    void onVideoOpened(const QString& channelId, HWND window);
    void onVideoClosed(const QString& channelId, HWND window);
    void showFullScreen(bool on);
    void changePageNo(int count);
    void onWndClosed(void* window);
    void onActiveWnd(void* window);
    void onCtrlPressed();
    void onShowLogInfoDlg();
    void onPTZCommand(int command, int parameter);
    void onCommanded(int kind, int command, int parameter);
    void onDefaultColor();
    void onColorDefault(int brightness, int contrast, int saturation, int hue);
    void onColorChanged(int brightness, int contrast, int saturation, int hue);
    void onShowModeChanged(void* window, int mode);
    void onVideoException(HWND window, const QString& text);
    // A window record's message, shown as a video's failure is (the box registers for them).
    void showWindowNotice(void* window, const QString& text) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool dropOnWindow(QObject* surface, QEvent* event);
    void showEvent(QShowEvent* event) override;

private:
    // Opens the device's video channels into the free windows from *next on; false once no
    // window is left (the counter reached the wall's end).
    bool openDeviceChannels(const QString& deviceId, int* next);
    void openDepartment(int departmentId, int* next);
    HWND activeWindow() const;
    // Runs one of the operator's closes: an extra page that held a video before it and holds
    // none after it goes, tab and all, as its tab's close button removes it. A page holds a
    // video while a window of it plays, opens, counts down to reopen or waits for its device.
    void closeEmptyingPages(const std::function<void()>& close);
    bool pageHoldsVideo(const CVideoWindow* page) const;
    void closeDeviceChannels(const QString& deviceId);
    void closeDepartment(const QString& departmentId);
    void applySliders(const CPlayWndInfo* record);
    void attachSidePanels();
    void buildWall();
    void buildExtendPanel();
    void buildBars();
    void connectWall();
    void connectController();

    QGridLayout* m_grid;
    CVideoWnd* m_wall;
    CMonitorToolBar* m_toolBar;
    CNoticeBar* m_noticeBar;
    CLogInfoDlg* m_logDlg;
    CPlayModeMenu* m_playModes = nullptr;
    streamswitch::SavedWindows m_saved;
    CLivePtz* m_ptz = nullptr;
};
