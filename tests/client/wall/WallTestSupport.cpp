// The wall checker's invariants, the signal log, and a wall made and shown for a test.

#include "tests/client/wall/WallTestSupport.h"

#include <QSet>
#include <QTest>
#include <QWindow>

#include "client/wall/RenderFrame.h"
#include "client/wall/VideoWindow.h"
#include "platform/render/FrameRegistry.h"
#include "tests/support/QtWaitUntil.h"

namespace walltest {

::testing::AssertionResult WallChecker::Check() {
    // Checks a wall's bookkeeping, records its signals as text, and builds a shown wall to test.
    // Check works out the expected window order from the pages, compares it with the wall's own
    // indexes and counters, and returns at the first rule broken. The handles it has seen stay in
    // the checker between calls, so one checker has to follow a whole sequence to notice a handle
    // that changes. SignalLog appends a line as each signal arrives, and Take empties it between
    // steps.
    QList<void*> expectedOrder;
    int onPages = 0;
    // The in-use index runs on across pages: if page 0 holds four windows, the first window of
    // page 1 is expected at index 4.
    for (int p = 0; p < m_wall.GetPageCount(); ++p) {
        const CVideoWindow* page = m_wall.GetPage(p);
        onPages += page->wndCount();
        for (const CVideoWidget* w : page->windows()) {
            expectedOrder.append(w->getHWND());
        }
    }
    if (onPages != m_wall.GetWndCount()) {
        return ::testing::AssertionFailure()
               << "in use " << m_wall.GetWndCount() << " but the shown pages hold " << onPages;
    }
    for (int i = 0; i < expectedOrder.size(); ++i) {
        if (m_wall.GetWndHandle(i) != expectedOrder.at(i)) {
            return ::testing::AssertionFailure() << "in-use index " << i << " is out of page order";
        }
    }
    // For example, nine windows created with four in use must leave five in the pool; any other
    // number means one was lost or counted twice.
    if (m_wall.GetCreatedCount() != m_wall.GetWndCount() + m_wall.GetFreeCount()) {
        return ::testing::AssertionFailure()
               << "created " << m_wall.GetCreatedCount() << " != in use " << m_wall.GetWndCount()
               << " + pool " << m_wall.GetFreeCount();
    }
    for (const CVideoWindow* page : m_wall.GetHiddenPages()) {
        if (page->wndCount() != 0) {
            return ::testing::AssertionFailure() << "a hidden page holds " << page->wndCount();
        }
    }
    if (m_wall.GetWndCount() > m_wall.GetMaxWndNum()) {
        return ::testing::AssertionFailure() << "in use " << m_wall.GetWndCount()
                                             << " above the maximum " << m_wall.GetMaxWndNum();
    }
    const QList<CVideoWidget*> all = m_wall.GetAllWidgets();
    if (all.size() != m_wall.GetCreatedCount()) {
        return ::testing::AssertionFailure() << "handle map holds " << all.size();
    }
    // This set is new for each call and finds duplicates within one moment, while m_handles
    // compares moments with each other.
    QSet<void*> seen;
    for (const CVideoWidget* w : all) {
        void* handle = w->getHWND();
        if (seen.contains(handle)) {
            return ::testing::AssertionFailure() << "handle shared by two windows";
        }
        seen.insert(handle);
        // Qt can give a widget a new native window, for instance after reparenting. The stored
        // handle would then point at the old one, so the frame's current id is compared with it.
        if (reinterpret_cast<void*>(w->renderFrame()->winId()) != handle) {
            return ::testing::AssertionFailure()
                   << "window " << w->number() << " has a new native window";
        }
        if (!sendral::render::FrameRegistry::Instance().IsRegistered(handle)) {
            return ::testing::AssertionFailure() << "window " << w->number() << " not registered";
        }
        // The first sight of a window number records its handle, and later calls must find the
        // same one. Entries are not removed, so a window is still compared after a spell outside
        // the wall's list.
        auto known = m_handles.find(w->number());
        if (known == m_handles.end()) {
            m_handles.insert(w->number(), handle);
        } else if (known.value() != handle) {
            return ::testing::AssertionFailure() << "window " << w->number() << " changed handle";
        }
    }
    return ::testing::AssertionSuccess();
}

SignalLog::SignalLog(CVideoWnd& wall) : m_wall(wall) {
    // The slots below keep copies of this lambda, which holds the log's address. Passing the log
    // as context object makes Qt drop the connections when the log is destroyed.
    auto add = [this](const QString& text) { m_items.append(text); };
    connect(&wall, &CVideoWnd::activeWnd, this,
            [add](int number) { add(QStringLiteral("activeWnd %1").arg(number)); });
    connect(&wall, &CVideoWnd::sig_activeWnd, this,
            [this, add](void* h) { add("sig_activeWnd " + Name(h)); });
    connect(&wall, &CVideoWnd::sig_OnRightMouseClick, this,
            [this, add](void* h) { add("sig_OnRightMouseClick " + Name(h)); });
    connect(&wall, &CVideoWnd::wndClosed, this,
            [this, add](void* h) { add("wndClosed " + Name(h)); });
    connect(&wall, &CVideoWnd::wndShowModeChanged, this, [this, add](void* h, int mode) {
        add(QStringLiteral("wndShowModeChanged %1 %2").arg(Name(h)).arg(mode));
    });
    connect(&wall, &CVideoWnd::sig_SendPtzCommand, this, [this, add](void* h, int c, int p) {
        add(QStringLiteral("ptz %1 %2 %3").arg(Name(h)).arg(c).arg(p));
    });
}

QString SignalLog::Name(void* hwnd) const {
    // The lookup happens while the signal is being handled, so a handle the wall no longer knows
    // at that moment is logged as "?".
    const CVideoWidget* w = m_wall.GetWidget(hwnd);
    return w == nullptr ? QStringLiteral("?") : QStringLiteral("#%1").arg(w->number());
}

QStringList SignalLog::Take() {
    QStringList items = m_items;
    m_items.clear();
    return items;
}

// Matches the start of the text only: "activeWnd" does not count "sig_activeWnd #2", but
// "activeWnd 1" would also count "activeWnd 12".
int SignalLog::Count(const QString& prefix) const {
    int n = 0;
    for (const QString& item : m_items) {
        n += item.startsWith(prefix) ? 1 : 0;
    }
    return n;
}

bool WaitExposed(const QWidget* widget) {
    return sendral::test::QtWaitUntil([widget] {
        // The native window may not exist at first, so the handle is fetched anew on each poll.
        // Going through window() lets a child widget be passed too.
        const QWindow* window = widget->window()->windowHandle();
        return window != nullptr && window->isExposed();
    });
}

std::unique_ptr<CVideoWnd> MakeWall(int kind, int maximum, bool multiPage, int count, QSize size) {
    auto wall = std::make_unique<CVideoWnd>();
    wall->InitWnd(kind, maximum, multiPage);
    wall->SetShowWndNum(count, 0);
    wall->resize(size);
    wall->show();
    // An exposure that never comes is recorded as a failure but does not stop here; the caller
    // still gets the wall.
    EXPECT_TRUE(WaitExposed(wall.get()));
    return wall;
}

}  // namespace walltest
