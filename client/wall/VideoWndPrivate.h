#pragma once
// The state of a video wall and the operations on its pool and pages (see CVideoWnd).
// GUI thread only.

#include <QList>
#include <QMap>

#include <functional>

class CVideoWidget;
class CVideoWindow;
class CVideoWnd;
class CWndTabBar;
class QObject;
class QStackedWidget;
class QVBoxLayout;

class CVideoWndPrivate {
public:
    explicit CVideoWndPrivate(CVideoWnd* owner);

    CVideoWidget* createWnd();
    CVideoWindow* createPage();
    // Adds the page at `page` (always the number of shown pages): a hidden page is reused.
    CVideoWindow* addPage(int page);
    void removePage(int page);
    // Moves `count` windows from the front of the pool onto the page (creating what the pool
    // lacks), inserted in the in-use list after the page's last window or at its end.
    void fillPage(CVideoWindow* page, int count);
    // Takes the page's last `count` windows back into the pool, reporting each as closed.
    void shrinkPage(CVideoWindow* page, int count);
    // Puts a window that left the in-use list into the pool: a floating one is docked first, so
    // that nothing of the pool stays on the desktop; then it is reported as closed.
    void returnToPool(CVideoWidget* w);
    // When the active window went back to the pool, the first window of `page` (or of the
    // in-use list) takes the activation, notified, so that the owner follows.
    void keepActiveInUse(CVideoWindow* page);
    CVideoWidget* widget(void* hwnd) const { return handles.value(hwnd, nullptr); }
    void raiseSideBar();

    int created = 0;
    void* active = nullptr;
    int defaultCount = 0;
    int kind = 0;
    int pagesCreated = 0;
    int pagesShown = 0;
    int currentPage = -1;
    int maximum = 0;
    bool multiPage = false;
    bool fullScreen = false;
    CWndTabBar* tabBar = nullptr;
    QList<CVideoWindow*> pages;
    QMap<void*, CVideoWidget*> handles;
    QList<CVideoWidget*> inUse;
    QList<CVideoWidget*> pool;
    CVideoWnd* owner = nullptr;
    QObject* dropFilter = nullptr;
    QVBoxLayout* layout = nullptr;
    QStackedWidget* stack = nullptr;
    std::function<bool()> multiPageOption;
};
