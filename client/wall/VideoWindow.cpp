// The wall page: its window list, the grid rebuilt for the shown count, one window enlarged.

#include "client/wall/VideoWindow.h"

#include <cmath>

#include "client/foundation/ObjectRegistry.h"
#include "client/wall/VideoWidget.h"
#include "client/wall/VideoWidgetList.h"

CVideoWindow::CVideoWindow(QWidget* parent) : QFrame(parent) {}

CVideoWindow::~CVideoWindow() {
    unregisterWallWindows(this);  // before anything of the page goes
    // A grid built without installing it is not the page's layout: the page deletes only that.
    if (m_root != nullptr && layout() != m_root) {
        delete m_root;
    }
}

void CVideoWindow::addWnd(CVideoWidget* widget) {
    if (widget != nullptr && !m_windows.contains(widget)) {
        m_windows.append(widget);
    }
}

// A negative index counts from the shown count, not the list size: with 9 windows held and 4
// shown, -1 gives 4 - 1 = 3. The list size is checked as well because the take methods shorten the
// list without lowering m_shown.
CVideoWidget* CVideoWindow::wndAt(int index) const {
    const int i = index < 0 ? m_shown + index : index;
    if (i < 0 || i >= m_shown || i >= m_windows.size()) {
        return nullptr;
    }
    return m_windows.at(i);
}

void* CVideoWindow::GetWndHandle(int index) const {
    if (index < 0 || index >= m_shown || index >= m_windows.size()) {
        return nullptr;
    }
    return m_windows.at(index)->getHWND();
}

CVideoWidget* CVideoWindow::findWnd(void* hwnd) const {
    for (CVideoWidget* w : m_windows) {
        if (w->getHWND() == hwnd) {
            return w;
        }
    }
    return nullptr;
}

int CVideoWindow::indexOfWnd(CVideoWidget* widget) const {
    return widget == nullptr ? -1 : m_windows.indexOf(widget);
}

void* CVideoWindow::windowAt(int index) const {
    return GetWndHandle(index);
}

void CVideoWindow::showMessageIn(void* window, const QString& text) {
    ShowWndMessage(window, text);
}

void CVideoWindow::ShowWndMessage(void* hwnd, const QString& text) {
    if (CVideoWidget* w = findWnd(hwnd)) {
        emit w->sig_wndMesInfo(MSG_TEXT, 0, text);
    }
}

// Takes from the back, so *first is rewritten on each turn and ends on the lowest window taken: 2
// out of windows 0 to 5 takes 5, then 4, and leaves 4 there. If nothing is taken, *first is
// untouched.
int CVideoWindow::takeLastWnds(int count, CVideoWidget** first) {
    if (count <= 0 || m_windows.isEmpty()) {
        return 0;
    }
    int taken = 0;
    while (taken < count && !m_windows.isEmpty()) {
        CVideoWidget* w = m_windows.takeLast();
        // Hidden here, since relayout() sets the visibility of listed windows alone.
        w->hide();
        *first = w;
        ++taken;
    }
    return taken;
}

int CVideoWindow::takeFirstWnds(int count, CVideoWidget** first) {
    if (count <= 0 || m_windows.isEmpty()) {
        return 0;
    }
    *first = m_windows.first();
    int taken = 0;
    while (taken < count && !m_windows.isEmpty()) {
        m_windows.removeFirst();
        ++taken;
    }
    return taken;
}

// The clamp keeps m_shown within the list, which relayout() relies on when it indexes the windows
// below it. After windows are taken, call this before updateLayout(); alone it moves nothing on
// screen.
void CVideoWindow::SetShowWndNum(int n) {
    const int shown = qMin(n, m_windows.size());
    if (shown != m_shown) {
        m_shown = shown;
        m_mode = shown == 1 ? kModeSingle : kModeGrid;
    }
}

void CVideoWindow::updateLayout() {
    relayout(true);
    // m_enlarged, not m_mode, tells that an enlargement has ended, because SetShowWndNum() may
    // have reset the mode already. It is cleared before the signal, so a slot sees the page in its
    // final state.
    if (m_enlarged == nullptr) {
        return;
    }
    void* enlarged = m_enlarged;
    m_enlarged = nullptr;
    if (m_mode == kModeEnlarged) {
        m_mode = m_shown == 1 ? kModeSingle : kModeGrid;
    }
    emit showModeChanged(enlarged, kModeGrid);
}

void CVideoWindow::relayout(bool install) {
    const bool wasVisible = isVisible();
    if (wasVisible) {
        hide();
    }
    // The old grid goes first: a widget holds one layout, and Qt refuses a second while one is
    // installed.
    delete m_root;  // the windows stay: grids never own them
    m_root = new CVideoWidgetList(install ? this : nullptr);
    m_root->setContentsMargins(1, 1, 1, 1);
    m_root->setSpacing(0);
    const int n = m_shown;
    const QVector<SplitCell> cells = specialSplitCells(n);
    if (!cells.isEmpty()) {
        for (int i = 0; i < n; ++i) {
            const SplitCell& c = cells.at(i);
            m_root->addWidget(m_windows.at(i), c.row, c.column, c.rowSpan, c.columnSpan);
        }
    } else {
        // The square root is cut down and rows grow as needed: 7 windows give side 2, so window 6
        // lands in row 3, column 0. For 2 or 3 windows side is 1, which applyGrid() lays out as a
        // single row.
        const int side = static_cast<int>(std::sqrt(static_cast<double>(n)));
        for (int i = 0; i < n; ++i) {
            m_root->addChild(new CVideoWidgetList, m_windows.at(i));
        }
        m_root->setGrid(side, side);
        m_root->applyGrid();
    }
    for (int i = 0; i < m_windows.size(); ++i) {
        m_windows.at(i)->setVisible(i < n);
    }
    if (wasVisible) {
        show();
    }
}

// Hidden windows take no room in a Qt layout, so one window is enlarged by hiding the others and
// leaving the grid in place. In mode 1 neither branch runs, and the signal reports mode 1.
void CVideoWindow::changeShowMode(void* hwnd) {
    hide();
    if (m_mode == kModeGrid) {
        for (CVideoWidget* w : m_windows) {
            w->setVisible(w->getHWND() == hwnd);
        }
        m_mode = kModeEnlarged;
        m_enlarged = hwnd;
    } else if (m_mode == kModeEnlarged) {
        m_enlarged = nullptr;
        const int n = qMax(1, m_shown);
        for (int i = 0; i < m_windows.size(); ++i) {
            m_windows.at(i)->setVisible(i < n);
        }
        m_mode = kModeGrid;
    }
    show();
    emit showModeChanged(hwnd, m_mode);
}

#include "moc_VideoWindow.cpp"
