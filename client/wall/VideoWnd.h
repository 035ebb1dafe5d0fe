#pragma once
// The wall of video windows that every video page embeds: a pool of windows (never destroyed
// while the wall lives, so a window's handle stays valid), laid out on pages stacked behind a
// page tab bar, with one active window. What happens in the windows comes out as signals that
// carry the window's handle; the wall never calls the SDK. GUI thread only.

#include <QFrame>
#include <QList>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

#include "client/foundation/WallWindows.h"
#include "client/wall/VideoWidget.h"

class CVideoWindow;
class CVideoWndPrivate;
class CWndTabBar;

// The controller reaches it through IWallWindows once its owner registered it.
class CVideoWnd : public QFrame, public IWallWindows {
    Q_OBJECT
public:
    // Window kinds of InitWnd.
    enum { kLiveWindows = 0, kPlaybackWindows = 2 };
    // The largest window count of one page.
    static constexpr int kMaxPageWindows = 64;

    explicit CVideoWnd(QWidget* parent = nullptr);
    ~CVideoWnd() override;

    // Shared by every wall of the process: the side panels' language file (the first call wins)
    // and skin folder.
    static void SetLanguageFile(const QString& path);
    static void SetSkinPath(const QString& path);

    // Windows created from now on accept drops on their render surface and get the filter.
    void SetDropFilter(QObject* filter);
    void InitWnd(int kind, int maximum, bool multiPage);
    // The client's multi-page option ("LocalSet_Info/MultiPage"), asked by ActiveNext; off
    // until one is given.
    void SetMultiPageOption(std::function<bool()> option);

    void* GetWndHandle(int index) const;
    void* GetHandleAt(int index) const { return GetWndHandle(index); }
    void* GetOrCreateWnd(int index);
    int GetWndIndex(void* hwnd) const;
    void* GetActiveWnd() const;
    int GetActiveWndIndex() const;
    void GetWndPosition(void* hwnd, int* page, int* pos) const;
    int GetWndCount() const;
    int GetPageCount() const;
    CVideoWindow* GetPage(int page) const;
    int GetPageWndNum(int page) const;

    void ShowWndMessage(void* hwnd, const QString& text);
    void UpdateWnd(void* hwnd);
    int PlayPicture(void* hwnd, const QString& file);
    void StopPicture(void* hwnd);
    void SetSelectMode(void* hwnd, int mode);
    bool IsWndFloating(void* hwnd) const;
    // The region outline drawn above the window's video, in surface pixels, from first to
    // second; two null points remove it.
    void ShowRegionOutline(void* hwnd, QPoint first, QPoint second);

    void SetColorValue(int brightness, int contrast, int saturation, int hue);
    void SetPtzExtendPanel(QWidget* panel);
    void SetFullScreenMode(bool on);
    bool IsFullScreenMode() const;

    // State for owners and checks.
    CVideoWidget* GetWidget(void* hwnd) const;
    int GetCreatedCount() const;
    int GetFreeCount() const;
    int GetCurrentPage() const;
    int GetDefaultWndNum() const;
    int GetMaxWndNum() const;
    bool IsMultiPage() const;
    CWndTabBar* GetTabBar() const;
    // Every window created, ordered by handle value.
    QList<CVideoWidget*> GetAllWidgets() const;
    // Hidden pages kept for reuse.
    QList<CVideoWindow*> GetHiddenPages() const;

public slots:
    void setWndFloating(void* hwnd, bool floating);
    // False when the split is refused (a count out of range, or windows that do not fit).
    bool SetShowWndNum(int count, int page = -1, bool force = false);
    void SetCurrentPage(int page);
    // Removes an extra page (never the first), its windows back in the pool, as its tab's close
    // button does.
    void RemovePage(int page);
    void SetActiveWnd(void* hwnd, bool notify = false);
    void ActiveNext(bool showPage = true);
    void SetActiveWnd(int index, bool notify = false);
    void slot_setActiveWnd(void* hwnd);
    void slot_OnRightMouseClick(void* hwnd);
    void slot_OnWndBtnClicked(void* hwnd, Btn_type_EX button);
    void slot_OnWndBtnClicked(Btn_type_EX button);
    void slot_dbWndClick(void* hwnd);
    void slot_SliderMoved(int value);
    void onRClickedTab(int index);
    void onCloseTab();

signals:
    // The first page's window count was set (by a split, a restored layout, a key).
    void sig_wndNumberChanged(int count);
    void sig_activeWnd(void* hwnd);
    void sig_OnRightMouseClick(void* hwnd);
    void sig_OnWndBtnClick(void* hwnd, Btn_type_EX button);
    void sig_OnDbWndClick(void* hwnd);
    void sig_SliderMoved(void* hwnd, int value);
    void sig_SendPtzCommand(void* hwnd, int command, int parameter);
    void sig_RectanglePoint(void* hwnd, QPoint first, QPoint second);
    void sig_SelectRegion(void* hwnd, QPoint start, QPoint end, int width, int height);
    void sig_KeyPressEvent(int key);
    void wndShowModeChanged(void* hwnd, int mode);
    void floatingChanged(void* hwnd, bool floating);
    void defaultColor();
    void colorChanged(int brightness, int contrast, int saturation, int hue);
    void colorDefault(int brightness, int contrast, int saturation, int hue);
    void ptzContral(int command, int parameter);
    void wndClosed(void* hwnd);
    // The picture PlayPicture started on a window could not be shown.
    void pictureRefused(void* hwnd);
    void activeWnd(int number);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // IWallWindows: GetWndHandle, ShowWndMessage and SetShowWndNum on the current page.
    void* windowAt(int index) const override;
    void showMessageIn(void* window, const QString& text) override;
    void showWindowCount(int count) override;

    friend class CVideoWndPrivate;
    std::unique_ptr<CVideoWndPrivate> d;
};
