// The wall's pool and pages: new windows and pages, a page filled from or given back to the pool.

#include "client/wall/VideoWndPrivate.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "client/foundation/InitLanguage.h"
#include "client/wall/ParalleTabBar.h"
#include "client/wall/VideoWidgetKinds.h"
#include "client/wall/VideoWindow.h"
#include "client/wall/VideoWnd.h"
#include "client/wall/WallSideBar.h"

// Keeps the wall's windows moving between the free pool, the in-use list and the pages. A page is
// filled from the front of the pool, and windows it gives up go to the back, so a window is reused
// rather than deleted. The shown pages come first in the page list and the hidden ones behind
// them, which is how a removed page is found again when a new one is needed. The in-use list holds
// each page's windows side by side, and both filling and shrinking depend on that order.
CVideoWndPrivate::CVideoWndPrivate(CVideoWnd* wall) : owner(wall) {}

CVideoWidget* CVideoWndPrivate::createWnd() {
    // Any kind other than playback gives a live window. The count so far is passed along before it
    // is raised, so the first window gets 0.
    CVideoWidget* w = kind == CVideoWnd::kPlaybackWindows
                          ? static_cast<CVideoWidget*>(new CPlaybackWidget(owner, created))
                          : static_cast<CVideoWidget*>(new CMonitorWidget(owner, created));
    w->hide();
    if (dropFilter != nullptr) {
        w->setSurfaceAcceptDrops(true);
        w->installSurfaceEventFilter(dropFilter);
    }
    handles.insert(w->getHWND(), w);
    pool.append(w);
    ++created;
    return w;
}

CVideoWindow* CVideoWndPrivate::createPage() {
    auto* page = new CVideoWindow(owner);
    pages.append(page);
    ++pagesCreated;
    page->hide();
    // Connected once, at creation; a page that is hidden and shown again keeps this connection, so
    // the signal is not relayed twice.
    QObject::connect(page, &CVideoWindow::showModeChanged, owner, &CVideoWnd::wndShowModeChanged);
    return page;
}

CVideoWindow* CVideoWndPrivate::addPage(int page) {
    if (page < 0 || page < pagesShown) {
        return nullptr;
    }
    CVideoWindow* p = page < pagesCreated ? pages.at(page) : createPage();
    // The label follows the position: the first page is "Main", the second "1", the third "2".
    tabBar->addTab(pagesShown == 0 ? CInitLanguage::instance()->getString(QStringLiteral("Main"))
                                   : QString::number(pagesShown));
    stack->addWidget(p);
    ++pagesShown;
    if (pagesShown >= 2 && tabBar->isHidden()) {
        const bool visible = owner->isVisible();
        if (visible) {
            owner->hide();
        }
        tabBar->show();
        if (visible) {
            owner->show();
        }
    }
    return p;
}

void CVideoWndPrivate::removePage(int page) {
    if (page < 0 || page >= pagesShown) {
        return;
    }
    // The last tab goes, whichever page is removed, so the numbers stay without a gap. With Main,
    // 1 and 2, removing the middle page leaves Main and 1.
    tabBar->removeTab(tabBar->count() - 1);
    CVideoWindow* p = pages.takeAt(page);
    stack->removeWidget(p);
    // Behind all others, the page is in the hidden part once pagesShown drops. From A B C,
    // removing B gives A C B, and the next addPage(2) takes B.
    pages.append(p);
    while (p->wndCount() > 0) {
        CVideoWidget* w = nullptr;
        p->takeFirstWnds(1, &w);
        inUse.removeOne(w);
        returnToPool(w);
        w->hide();
    }
    p->SetShowWndNum(0);
    p->updateLayout();
    p->hide();
    --pagesShown;
    if (pagesShown < 2) {
        tabBar->hide();
    }
}

void CVideoWndPrivate::fillPage(CVideoWindow* page, int count) {
    if (count <= 0) {
        return;
    }
    int at = inUse.size();
    if (page->wndCount() > 0) {
        // With a and b on this page and c on the next, new windows go in at index 2, before c.
        at = inUse.indexOf(page->windows().last()) + 1;
    }
    while (pool.size() < count) {
        createWnd();
    }
    for (int i = 0; i < count; ++i) {
        CVideoWidget* w = pool.takeFirst();
        inUse.insert(at++, w);
        page->addWnd(w);
    }
}

void CVideoWndPrivate::shrinkPage(CVideoWindow* page, int count) {
    CVideoWidget* first = nullptr;
    const int taken = page->takeLastWnds(count, &first);
    if (taken == 0) {
        return;
    }
    const int from = inUse.indexOf(first);
    for (int i = 0; i < taken; ++i) {
        // The index stays the same because each removal moves the next window into its place.
        returnToPool(inUse.takeAt(from));
    }
}

void CVideoWndPrivate::returnToPool(CVideoWidget* w) {
    if (w->isSurfaceFloating()) {
        w->setSubFloating(false);
    }
    // The window is in the pool before the signal goes out, so a directly connected slot already
    // finds it there.
    pool.append(w);
    emit owner->wndClosed(w->getHWND());
}

void CVideoWndPrivate::keepActiveInUse(CVideoWindow* page) {
    if (active == nullptr || inUse.contains(widget(active)) || inUse.isEmpty()) {
        return;
    }
    CVideoWidget* next =
        page != nullptr && page->wndCount() > 0 && inUse.contains(page->windows().first())
            ? page->windows().first()
            : inUse.first();
    owner->SetActiveWnd(next->getHWND(), true);
}

void CVideoWndPrivate::raiseSideBar() {
    // Asking first matters: wallSideBar() would create the bar if there were none.
    if (wallSideBarExists()) {
        wallSideBar()->widget()->raise();
    }
}
