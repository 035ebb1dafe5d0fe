#pragma once
// What the wall tests share: a wall built and shown as its owners build it, the invariant
// checker run after every step of a scripted sequence, and a recorder of the wall's signals in
// the order they came.

#include <gtest/gtest.h>

#include <QMap>
#include <QObject>
#include <QStringList>

#include <memory>
#include <ostream>

#include "client/wall/SideBar.h"
#include "client/wall/SubWidget.h"
#include "client/wall/VideoWnd.h"
#include "client/wall/WallSideBar.h"

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace walltest {

// Checks after every step: windows in use = windows on the shown pages, in page and layout
// order; created = in use + free pool; hidden pages hold nothing; in use never above the
// maximum; every handle unique, the render frame's native id, and the same as when the window
// was first seen; the handle is still registered with the frame registry.
class WallChecker {
public:
    explicit WallChecker(const CVideoWnd& wall) : m_wall(wall) {}
    ::testing::AssertionResult Check();
    // Handles by window number, as first seen.
    const QMap<int, void*>& Handles() const { return m_handles; }

private:
    const CVideoWnd& m_wall;
    QMap<int, void*> m_handles;
};

// The wall's signals as texts ("activeWnd 2", "sig_activeWnd #2", "wndClosed #5", ...), where
// #n is the window number of the handle.
class SignalLog : public QObject {
public:
    explicit SignalLog(CVideoWnd& wall);
    QStringList Take();
    QStringList Items() const { return m_items; }
    int Count(const QString& prefix) const;

private:
    QString Name(void* hwnd) const;
    CVideoWnd& m_wall;
    QStringList m_items;
};

// The real side bar kind, with a short fade and hide delay, for one test.
struct LiveSideBarScope {
    LiveSideBarScope() {
        releaseWallSideBar();
        SideBar::setDefaultFadeMs(40);
        QSubWidget::setSideBarHideMs(150);
        installLiveSideBar();
    }
    ~LiveSideBarScope() {
        releaseWallSideBar();
        setWallSideBarFactory(nullptr);
        SideBar::setDefaultFadeMs(SideBar::kDefaultFadeMs);
        QSubWidget::setSideBarHideMs(QSubWidget::kSideBarHideMs);
    }
};

// Waits (the shared limit) until the widget's window is shown on the screen.
bool WaitExposed(const QWidget* widget);

// A wall as its owners make it: InitWnd(kind, maximum, multiPage), then `count` windows on page
// 0, sized and shown (offscreen unless the program runs on another platform).
std::unique_ptr<CVideoWnd> MakeWall(int kind, int maximum, bool multiPage, int count,
                                    QSize size = QSize(800, 600));

}  // namespace walltest
