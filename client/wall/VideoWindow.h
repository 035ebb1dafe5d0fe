#pragma once
// One page of the video wall: an ordered list of windows of which the first n are shown, laid
// out by a grid tree rebuilt whenever n changes; a double click enlarges one window to the whole
// page and a second one brings the grid back. The wall adds and removes the windows; the page
// only arranges what it holds. GUI thread only.

#include <QFrame>
#include <QList>
#include <QString>

#include "client/foundation/WallWindows.h"

class CVideoWidget;
class CVideoWidgetList;

// The controller reaches the first page of the live wall through IWallWindows (as "MonitorWnd").
class CVideoWindow : public QFrame, public IWallWindows {
    Q_OBJECT
public:
    // Show modes.
    enum { kModeGrid = 0, kModeSingle = 1, kModeEnlarged = 2 };

    explicit CVideoWindow(QWidget* parent);
    ~CVideoWindow() override;

    void addWnd(CVideoWidget* widget);
    int wndCount() const { return m_windows.size(); }
    // A negative index counts back from the shown count (-1: the last shown window).
    CVideoWidget* wndAt(int index) const;
    void* GetWndHandle(int index) const;
    CVideoWidget* findWnd(void* hwnd) const;
    int indexOfWnd(CVideoWidget* widget) const;
    void ShowWndMessage(void* hwnd, const QString& text);
    int takeLastWnds(int count, CVideoWidget** first);
    int takeFirstWnds(int count, CVideoWidget** first);
    int shownCount() const { return m_shown; }
    int showMode() const { return m_mode; }
    CVideoWidgetList* rootGrid() const { return m_root; }
    const QList<CVideoWidget*>& windows() const { return m_windows; }

    virtual void relayout(bool install);

public slots:
    void SetShowWndNum(int n);
    // Rebuilds the grid of the first n windows; an enlargement it ends is reported as a
    // return to mode 0, so that what the enlargement changed is given back.
    virtual void updateLayout();
    void changeShowMode(void* hwnd);

signals:
    void showModeChanged(void* hwnd, int mode);

private:
    // IWallWindows: GetWndHandle and ShowWndMessage; the count is the wall's to set.
    void* windowAt(int index) const override;
    void showMessageIn(void* window, const QString& text) override;
    void showWindowCount(int) override {}

    CVideoWidgetList* m_root = nullptr;
    int m_shown = 0;
    QList<CVideoWidget*> m_windows;
    int m_mode = kModeGrid;
    void* m_enlarged = nullptr;  // the window that fills the page in mode 2
};
