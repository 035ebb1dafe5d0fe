// The video wall: window lookups by handle and index, page counts, page tabs, the active window.

#include "client/wall/VideoWnd.h"

#include <QDebug>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "client/foundation/ObjectRegistry.h"
#include "client/foundation/Trace.h"
#include "client/wall/ColorControlWidget.h"
#include "client/wall/ParalleTabBar.h"
#include "client/wall/PtzCtrlPanel.h"
#include "client/wall/SubWidget.h"
#include "client/wall/VideoWindow.h"
#include "client/wall/VideoWndPrivate.h"
#include "client/wall/WallResources.h"
#include "client/wall/WallSideBar.h"
#include "client/wall/WallText.h"

CVideoWnd::CVideoWnd(QWidget* parent) : QFrame(parent), d(new CVideoWndPrivate(this)) {
    initWallResources();
    setObjectName(QStringLiteral("CVideoWnd"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);
    d->layout = new QVBoxLayout(this);
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->layout->setSpacing(0);
    d->layout->setAlignment(Qt::AlignTop);
    d->tabBar = new CWndTabBar(this);
    d->tabBar->hide();
    d->layout->addWidget(d->tabBar);
    d->stack = new QStackedWidget(this);
    d->layout->addWidget(d->stack);
    connect(d->tabBar, &CParalleTabBar::clicked, this, [this](int page) { SetCurrentPage(page); });
    connect(d->tabBar, &CParalleTabBar::RClicked, this, &CVideoWnd::onRClickedTab);
    connect(d->tabBar, &CParalleTabBar::closedClicked, this, &CVideoWnd::onCloseTab);
}

CVideoWnd::~CVideoWnd() {
    // Before anything of the wall goes: the controller finds it no more.
    unregisterWallWindows(this);
}

void* CVideoWnd::windowAt(int index) const {
    return GetWndHandle(index);
}

void CVideoWnd::showMessageIn(void* window, const QString& text) {
    ShowWndMessage(window, text);
}

void CVideoWnd::showWindowCount(int count) {
    SetShowWndNum(count, -1, false);
}

void CVideoWnd::SetLanguageFile(const QString& path) {
    initWndText(path);
}

void CVideoWnd::SetSkinPath(const QString& path) {
    setWndSkinPath(path);
}

void CVideoWnd::SetDropFilter(QObject* filter) {
    d->dropFilter = filter;
}

void CVideoWnd::SetMultiPageOption(std::function<bool()> option) {
    d->multiPageOption = std::move(option);
}

// Sets the limits first, since SetShowWndNum() checks them, then makes page 0 before asking for
// one window on it, which also makes 1 the default count for later pages. Several pages are
// granted to the live kind alone. Call it once: the connects at the end are not unique, so a
// repeat would relay each panel signal twice.
void CVideoWnd::InitWnd(int kind, int maximum, bool multiPage) {
    d->kind = kind;
    d->maximum = maximum;
    d->multiPage = multiPage && kind == kLiveWindows;
    d->addPage(0);
    SetCurrentPage(0);
    SetShowWndNum(1, 0, false);
    // The shared side bar is shown; it appears once the active window it follows is shown.
    CWallSideBar* bar = wallSideBarExists() ? wallSideBar() : nullptr;
    if (bar != nullptr) {
        bar->widget()->show();
    }
    // The activation comes before the early return below, so a wall without a side bar can still
    // start with an active window.
    if (!d->handles.isEmpty()) {
        SetActiveWnd(d->handles.firstKey(), true);
    }
    if (bar == nullptr) {
        return;
    }
    if (CColorControlWidget* colour = bar->colorPanel()) {
        connect(colour, &CColorControlWidget::colorChanged, this, &CVideoWnd::colorChanged);
        connect(colour, &CColorControlWidget::colorDefault, this, &CVideoWnd::colorDefault);
        connect(colour, &CColorControlWidget::defaultColor, this, &CVideoWnd::defaultColor);
    }
    if (CPtzCtrlPanel* ptz = bar->ptzPanel()) {
        connect(ptz, &CPtzCtrlPanel::ptzContral, this, &CVideoWnd::ptzContral);
    }
}

void* CVideoWnd::GetWndHandle(int index) const {
    if (index < 0 || index >= d->inUse.size()) {
        return nullptr;
    }
    return d->inUse.at(index)->getHWND();
}

// An index in use returns its handle; beyond those just the next one can be made, so indexes stay
// without gaps: with 8 in use, index 8 adds a page and 9 gives null.
void* CVideoWnd::GetOrCreateWnd(int index) {
    if (index < 0 || index >= d->maximum) {
        return nullptr;
    }
    if (index < d->inUse.size()) {
        return GetWndHandle(index);
    }
    if (index != d->inUse.size()) {
        return nullptr;
    }
    CVideoWindow* page = d->addPage(d->pagesShown);
    if (page == nullptr) {
        return nullptr;
    }
    // Filled to the default count, but never past the maximum of windows in use.
    const int missing = d->defaultCount - page->wndCount();
    // With a default of 4, a maximum of 10 and 8 in use, an empty new page is filled with min(4,
    // 10 - 8) = 2 windows; the page then clamps its shown count to those it holds.
    d->fillPage(page, qMin(missing, d->maximum - d->inUse.size()));
    page->SetShowWndNum(d->defaultCount);
    page->updateLayout();
    return GetWndHandle(index);
}

int CVideoWnd::GetWndIndex(void* hwnd) const {
    CVideoWidget* w = d->widget(hwnd);
    return w == nullptr ? -1 : d->inUse.indexOf(w);
}

void* CVideoWnd::GetActiveWnd() const {
    return d->active;
}

int CVideoWnd::GetActiveWndIndex() const {
    return d->active == nullptr ? -1 : GetWndIndex(d->active);
}

// An unknown handle leaves -1 and -1; a window on a page gives both numbers; a known window on no
// page gives the size of the page list with position -1. The search includes hidden pages, so the
// page number can be at or past GetPageCount().
void CVideoWnd::GetWndPosition(void* hwnd, int* page, int* pos) const {
    *page = -1;
    *pos = -1;
    CVideoWidget* w = d->widget(hwnd);
    if (hwnd == nullptr || w == nullptr) {
        return;
    }
    for (int i = 0; i < d->pages.size(); ++i) {
        const int at = d->pages.at(i)->indexOfWnd(w);
        if (at >= 0) {
            *page = i;
            *pos = at;
            return;
        }
    }
    *page = d->pages.size();
}

int CVideoWnd::GetWndCount() const {
    return d->inUse.size();
}

int CVideoWnd::GetPageCount() const {
    return d->pagesShown;
}

// Pages past pagesShown stay in the list but are out of reach here; GetHiddenPages() returns them.
CVideoWindow* CVideoWnd::GetPage(int page) const {
    return page >= 0 && page < d->pagesShown ? d->pages.at(page) : nullptr;
}

int CVideoWnd::GetPageWndNum(int page) const {
    CVideoWindow* p = GetPage(page);
    return p == nullptr ? 0 : p->wndCount();
}

void CVideoWnd::ShowWndMessage(void* hwnd, const QString& text) {
    if (CVideoWidget* w = d->widget(hwnd)) {
        emit w->sig_wndMesInfo(MSG_TEXT, 0, text);
    }
}

void CVideoWnd::UpdateWnd(void* hwnd) {
    if (CVideoWidget* w = d->widget(hwnd)) {
        w->repaintSurface();
    }
}

int CVideoWnd::PlayPicture(void* hwnd, const QString& file) {
    CVideoWidget* w = d->widget(hwnd);
    return w == nullptr ? -1 : w->showPicture(file);
}

void CVideoWnd::StopPicture(void* hwnd) {
    if (CVideoWidget* w = d->widget(hwnd)) {
        w->stopPicture();
    }
}

void CVideoWnd::SetSelectMode(void* hwnd, int mode) {
    if (CVideoWidget* w = d->widget(hwnd)) {
        w->setSelectMode(mode);
    }
}

bool CVideoWnd::IsWndFloating(void* hwnd) const {
    CVideoWidget* w = d->widget(hwnd);
    return w != nullptr && w->isSurfaceFloating();
}

void CVideoWnd::ShowRegionOutline(void* hwnd, QPoint first, QPoint second) {
    if (CVideoWidget* w = d->widget(hwnd)) {
        // Two points at (0, 0) are the request to clear the outline. normalized() lets the corners
        // come in either order: (50, 40) then (10, 20) still gives a rectangle of positive size.
        const bool none = first.isNull() && second.isNull();
        w->surface()->setRegionOutline(none ? QRect() : QRect(first, second).normalized());
    }
}

void CVideoWnd::SetColorValue(int brightness, int contrast, int saturation, int hue) {
    if (wallSideBarExists()) {
        wallSideBar()->setColorValues(brightness, contrast, saturation, hue);
    }
}

void CVideoWnd::SetPtzExtendPanel(QWidget* panel) {
    if (CWallSideBar* bar = wallSideBar()) {
        bar->setPtzExtendPanel(panel);
    }
}

void CVideoWnd::SetFullScreenMode(bool on) {
    d->fullScreen = on;
}

bool CVideoWnd::IsFullScreenMode() const {
    return d->fullScreen;
}

CVideoWidget* CVideoWnd::GetWidget(void* hwnd) const {
    return d->widget(hwnd);
}

int CVideoWnd::GetCreatedCount() const {
    return d->created;
}

int CVideoWnd::GetFreeCount() const {
    return d->pool.size();
}

int CVideoWnd::GetCurrentPage() const {
    return d->currentPage;
}

int CVideoWnd::GetDefaultWndNum() const {
    return d->defaultCount;
}

int CVideoWnd::GetMaxWndNum() const {
    return d->maximum;
}

bool CVideoWnd::IsMultiPage() const {
    return d->multiPage;
}

CWndTabBar* CVideoWnd::GetTabBar() const {
    return d->tabBar;
}

QList<CVideoWidget*> CVideoWnd::GetAllWidgets() const {
    return d->handles.values();
}

QList<CVideoWindow*> CVideoWnd::GetHiddenPages() const {
    return d->pages.mid(d->pagesShown);
}

void CVideoWnd::setWndFloating(void* hwnd, bool floating) {
    if (CVideoWidget* w = d->widget(hwnd)) {
        w->setSubFloating(floating);
    }
}

// Checks the request, adds a page if needed, matches the page's windows to the count, then lays it
// out. A negative page means page 0. False means refused; the maximum is tested before windows are
// added.
bool CVideoWnd::SetShowWndNum(int count, int page, bool force) {
    if (page < 0) {
        page = 0;
    }
    if (count < 0 || count > kMaxPageWindows) {
        return false;
    }
    if (page >= d->pagesShown) {
        // A new page is added only when its windows fit beside those in use.
        if ((d->multiPage && !force) || d->inUse.size() + count > d->maximum) {
            return false;
        }
        d->addPage(d->pagesShown);
        // The new page comes right after the last one shown, whatever number was asked: page 5
        // with 2 shown becomes page 2.
        page = d->pagesShown - 1;
    }
    CVideoWindow* p = d->pages.at(page);
    // Measured against the windows held, not shown. From 9 to 4 it is -5: with several pages
    // allowed, the page is shrunk by 5; otherwise the 5 stay on it hidden, and a return to 9 gives
    // 0 and needs no new ones.
    const int change = count - p->wndCount();
    if (change > 0) {
        if (d->inUse.size() + change > d->maximum) {
            return false;
        }
        d->fillPage(p, change);
    } else if (d->multiPage) {
        if (change == 0) {
            return true;
        }
        d->shrinkPage(p, -change);
    }
    if (page == 0) {
        d->defaultCount = count;
    }
    p->SetShowWndNum(count);
    p->updateLayout();
    d->raiseSideBar();
    d->keepActiveInUse(p);
    if (page == 0) {
        emit sig_wndNumberChanged(count);
    }
    return true;
}

// Choosing the page already current does nothing, so RemovePage() has to set the tab and stack
// itself: there the index can stay while the page behind it changes.
void CVideoWnd::SetCurrentPage(int page) {
    if (page < 0 || page >= d->pagesShown || page == d->currentPage) {
        return;
    }
    d->tabBar->setCurrentIndex(page);
    d->stack->setCurrentWidget(d->pages.at(page));
    d->currentPage = page;
}

void CVideoWnd::SetActiveWnd(void* hwnd, bool notify) {
    CVideoWidget* w = d->widget(hwnd);
    if (w == nullptr || hwnd == d->active) {
        return;
    }
    // Looked up before d->active is overwritten, as that is the record of the previous window. It
    // is deactivated last, after the signals.
    CVideoWidget* old = d->widget(d->active);
    w->setActive(true, false);
    d->active = hwnd;
    if (notify) {
        emit sig_activeWnd(hwnd);
        emit activeWnd(w->number());
    }
    if (old != nullptr) {
        old->setActive(false, false);
    }
}

// A literal 0, as in ActiveNext(), selects this overload because int is an exact match. An index
// outside the windows in use is ignored.
void CVideoWnd::SetActiveWnd(int index, bool notify) {
    if (index >= 0 && index < d->inUse.size()) {
        SetActiveWnd(d->inUse.at(index)->getHWND(), notify);
    }
}

void CVideoWnd::ActiveNext(bool showPage) {
    if (d->handles.isEmpty()) {
        return;
    }
    CVideoWidget* current = d->widget(d->active);
    if (current == nullptr) {
        current = d->handles.first();
    }
    // A current window that is not in use yields -1 + 1 = 0, so the walk begins at the first
    // window in use.
    int next = d->inUse.indexOf(current) + 1;
    if (!d->multiPage) {
        SetActiveWnd(next < d->inUse.size() ? next : 0, true);
        return;
    }
    if (next < d->inUse.size()) {
        SetActiveWnd(next, true);
        return;
    }
    // An empty std::function throws when called, hence the first test. No option, or a false
    // answer, wraps round to window 0.
    if (!d->multiPageOption || !d->multiPageOption()) {
        SetActiveWnd(0, true);
        return;
    }
    // The pool is counted against a whole page: a default of 4 with 1 pooled leaves 3 to create.
    // If 14 exist and the maximum is 16, 14 + 3 = 17 is too many, and the walk wraps to window 0
    // instead.
    const int missing = d->defaultCount - d->pool.size();
    if (missing > 0 && d->created + missing > d->maximum) {
        SetActiveWnd(0, true);
        if (showPage) {
            SetCurrentPage(0);
        }
        return;
    }
    for (int i = 0; i < missing; ++i) {
        d->createWnd();
    }
    d->raiseSideBar();
    CVideoWindow* page = d->addPage(d->pagesShown);
    // Remembered before the loop drains the pool: the first window placed on the new page is the
    // one to activate.
    CVideoWidget* first = d->pool.isEmpty() ? nullptr : d->pool.first();
    while (page->wndCount() < d->defaultCount && !d->pool.isEmpty()) {
        CVideoWidget* w = d->pool.takeFirst();
        d->inUse.append(w);
        page->addWnd(w);
    }
    page->SetShowWndNum(d->defaultCount);
    page->updateLayout();
    if (first != nullptr) {
        SetActiveWnd(first->getHWND(), true);
    }
    if (showPage) {
        SetCurrentPage(d->pagesShown - 1);
    }
}

// Unlike SetActiveWnd(), this sets d->active before setActive() runs, asks for the side bar, and
// emits sig_activeWnd even when the window was active already; activeWnd marks a real change.
void CVideoWnd::slot_setActiveWnd(void* hwnd) {
    CVideoWidget* w = d->widget(hwnd);
    if (w != nullptr && hwnd != d->active) {
        CVideoWidget* old = d->widget(d->active);
        d->active = hwnd;
        w->setActive(true, true);
        if (old != nullptr) {
            old->setActive(false, false);
        }
        emit activeWnd(w->number());
    }
    emit sig_activeWnd(hwnd);
}

void CVideoWnd::slot_OnRightMouseClick(void* hwnd) {
    emit sig_OnRightMouseClick(hwnd);
}

void CVideoWnd::slot_OnWndBtnClicked(void* hwnd, Btn_type_EX button) {
    emit sig_OnWndBtnClick(hwnd, button);
}

void CVideoWnd::slot_OnWndBtnClicked(Btn_type_EX button) {
    emit sig_OnWndBtnClick(d->active, button);
}

// The current page handles the double click, so hwnd has to be one of its windows: when enlarging,
// changeShowMode() hides each window that does not match.
void CVideoWnd::slot_dbWndClick(void* hwnd) {
    if (d->currentPage >= 0 && d->currentPage < d->pagesShown) {
        d->pages.at(d->currentPage)->changeShowMode(hwnd);
    }
}

void CVideoWnd::slot_SliderMoved(int value) {
    emit sig_SliderMoved(d->active, value);
}

void CVideoWnd::onRClickedTab(int) {}

// The slot receives no page number, so the current page is closed. RemovePage() ignores page 0, so
// the first page stays.
void CVideoWnd::onCloseTab() {
    RemovePage(d->currentPage);
}

void CVideoWnd::RemovePage(int page) {
    if (page <= 0 || page >= d->pagesShown) {
        return;
    }
    // With three pages and page 2 current, removing page 1 or 2 makes page 1 current. With page 1
    // current, removing it keeps the index, which now means the former page 2.
    d->removePage(page);
    // The page shown stays shown; in place of the one removed, the page that took its place.
    if (d->currentPage > page || d->currentPage > d->pagesShown - 1) {
        --d->currentPage;
    }
    d->tabBar->setCurrentIndex(d->currentPage);
    CVideoWindow* shown = d->pages.at(d->currentPage);
    d->stack->setCurrentWidget(shown);
    // The active window never stays a pooled one: the first window of the page now shown
    // takes the activation.
    d->keepActiveInUse(shown);
}

void CVideoWnd::keyPressEvent(QKeyEvent* event) {
    emit sig_KeyPressEvent(event->key());
    // Accepting stops Qt from passing the key on to the parent widget; listeners get it through
    // sig_KeyPressEvent, as a key code without modifiers.
    event->accept();
}

void CVideoWnd::keyReleaseEvent(QKeyEvent* event) {
    qCDebug(lcClient) << "key release";
    event->accept();
}

#include "moc_VideoWnd.cpp"
