// Split pages: where every window of every split lands in the page's grid, the shown count,
// and enlarging one window by double click.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <map>
#include <vector>

#include "client/wall/VideoWidgetKinds.h"
#include "client/wall/VideoWidgetList.h"
#include "client/wall/VideoWindow.h"

namespace {

// An aggregate with no constructor, so the tables below can list cells as plain {row, column,
// rowSpan, columnSpan}. The comparison covers the spans too: a window at the right place but of
// the wrong extent is a mismatch.
struct Cell {
    int row, column, rowSpan, columnSpan;
    bool operator==(const Cell& o) const {
        return row == o.row && column == o.column && rowSpan == o.rowSpan &&
               columnSpan == o.columnSpan;
    }
};

// Found by gtest through argument-dependent lookup, so a failed EXPECT_EQ prints both cells as
// "(row, column, spans)" rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const Cell& c) {
    return out << "(" << c.row << ", " << c.column << ", " << c.rowSpan << "x" << c.columnSpan
               << ")";
}

// Each window's cell in the page's root grid, read back from the built layout: a window placed
// in the root itself, or the leaf grid that holds it.
std::map<const QWidget*, Cell> CellsOf(CVideoWindow& page) {
    std::map<const QWidget*, Cell> cells;
    CVideoWidgetList* root = page.rootGrid();
    for (int i = 0; i < root->count(); ++i) {
        Cell c{};
        root->getItemPosition(i, &c.row, &c.column, &c.rowSpan, &c.columnSpan);
        QLayoutItem* item = root->itemAt(i);
        const QWidget* w = item->widget();
        // An item of the root has no widget of its own when it is a nested layout. The cast is
        // unchecked, so every layout nested in the root must be a CVideoWidgetList.
        if (w == nullptr && item->layout() != nullptr) {
            w = static_cast<CVideoWidgetList*>(item->layout())->widget();
        }
        // Items that resolve to the same window, or to none (the null key), overwrite each other
        // here; the callers' check of the map's size catches that.
        cells[w] = c;
    }
    return cells;
}

// A page holding `held` windows, of which `shown` are shown and laid out.
struct PageRig {
    // host is declared before page because page's constructor takes its address: members are built
    // in declaration order and torn down in reverse, so page goes before host.
    explicit PageRig(int held, int shown) : page(&host) {
        host.resize(640, 480);
        page.resize(640, 480);
        for (int i = 0; i < held; ++i) {
            auto* w = new CPlaybackWidget(&host, i);
            windows.push_back(w);
            page.addWnd(w);
        }
        page.SetShowWndNum(shown);
        page.updateLayout();
        // isVisible() is true only once the ancestors are shown too, and the enlarging test relies
        // on it.
        host.show();
    }
    QWidget host;
    CVideoWindow page;
    // In the order added, so the index is the window's position in the page. The vector does not
    // own the windows.
    std::vector<CVideoWidget*> windows;
};

// Side 1 means a single row, whatever the count: window 2 is at (0, 2). Otherwise row by row: with
// side 2, window 5 is at row 5 / 2 = 2, column 5 % 2 = 1.
Cell Square(int i, int side) {
    return side == 1 ? Cell{0, i, 1, 1} : Cell{i / side, i % side, 1, 1};
}

}  // namespace

TEST(SplitLayout, EveryWindowOfEverySplit) {
    // Indexed by window: window 0 has the large cell, the others follow row by row around it. In
    // the 5-split that cell is the full-width second row, below the four small ones.
    const std::map<int, std::vector<Cell>> special = {
        {5, {{1, 0, 1, 4}, {0, 0, 1, 1}, {0, 1, 1, 1}, {0, 2, 1, 1}, {0, 3, 1, 1}}},
        {6, {{0, 0, 2, 2}, {0, 2, 1, 1}, {1, 2, 1, 1}, {2, 0, 1, 1}, {2, 1, 1, 1}, {2, 2, 1, 1}}},
        {8,
         {{0, 0, 3, 3},
          {0, 3, 1, 1},
          {1, 3, 1, 1},
          {2, 3, 1, 1},
          {3, 0, 1, 1},
          {3, 1, 1, 1},
          {3, 2, 1, 1},
          {3, 3, 1, 1}}},
        {13,
         {{1, 1, 2, 2},
          {0, 0, 1, 1},
          {0, 1, 1, 1},
          {0, 2, 1, 1},
          {0, 3, 1, 1},
          {1, 0, 1, 1},
          {1, 3, 1, 1},
          {2, 0, 1, 1},
          {2, 3, 1, 1},
          {3, 0, 1, 1},
          {3, 1, 1, 1},
          {3, 2, 1, 1},
          {3, 3, 1, 1}}},
    };
    // Two 3x3 cells side by side, then three rows of six: 2 + 3 * 6 = 20. Window 10 is thus at (4,
    // 2).
    std::vector<Cell> twenty = {{0, 0, 3, 3}, {0, 3, 3, 3}};
    for (int r = 3; r < 6; ++r) {
        for (int c = 0; c < 6; ++c) {
            twenty.push_back({r, c, 1, 1});
        }
    }
    // Square splits: side = integer square root; 2 and 3 in one row; 7 -> 4 rows of 2;
    // 10 -> 4 rows of 3; 64 -> 8 by 8.
    const std::map<int, int> squareSide = {{1, 1}, {2, 1},  {3, 1},  {4, 2},
                                           {7, 2}, {10, 3}, {16, 4}, {64, 8}};
    // A split added here needs an entry in one of the tables; without it squareSide.at(n) throws.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 16, 20, 64}) {
        SCOPED_TRACE(n);
        PageRig rig(n, n);
        const std::map<const QWidget*, Cell> cells = CellsOf(rig.page);
        // Together with the lookup of each window below, this shows that the grid holds these n
        // windows and nothing else.
        ASSERT_EQ(cells.size(), size_t(n));
        for (int i = 0; i < n; ++i) {
            Cell expected{};
            if (n == 20) {
                expected = twenty.at(i);
            } else if (special.count(n)) {
                expected = special.at(n).at(i);
            } else {
                expected = Square(i, squareSide.at(n));
            }
            ASSERT_TRUE(cells.count(rig.windows[i])) << "window " << i;
            EXPECT_EQ(cells.at(rig.windows[i]), expected) << "window " << i;
            EXPECT_FALSE(rig.windows[i]->isHidden()) << "window " << i;
        }
    }
    // The grid's extent for the squares: 7 fills 4 rows by 2 columns, 10 fills 4 by 3.
    PageRig seven(7, 7);
    EXPECT_EQ(seven.page.rootGrid()->rowCount(), 4);
    EXPECT_EQ(seven.page.rootGrid()->columnCount(), 2);
    PageRig ten(10, 10);
    EXPECT_EQ(ten.page.rootGrid()->rowCount(), 4);
    EXPECT_EQ(ten.page.rootGrid()->columnCount(), 3);
    PageRig none(0, 0);
    EXPECT_EQ(none.page.rootGrid()->count(), 0);
}

TEST(SplitLayout, ShownCountAndHiddenWindows) {
    PageRig rig(4, 9);
    EXPECT_EQ(rig.page.shownCount(), 4) << "never more than the windows held";
    PageRig nine(9, 4);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(nine.windows[i]->isHidden(), i >= 4) << i;
    }
    // -1 asks for the last shown window, here index 3 of 4 shown, not the last of the 9 held.
    EXPECT_EQ(nine.page.wndAt(-1), nine.windows[3]);
    EXPECT_EQ(nine.page.wndAt(4), nullptr);
    EXPECT_EQ(nine.page.GetWndHandle(5), nullptr) << "held but beyond the shown count";
    EXPECT_EQ(nine.page.GetWndHandle(3), nine.windows[3]->getHWND());
    PageRig empty(0, 0);
    EXPECT_EQ(empty.page.wndAt(-1), nullptr);
    CVideoWidget* first = nullptr;
    EXPECT_EQ(nine.page.takeLastWnds(0, &first), 0);
    // Taken from the end: 8, 7, then 6.
    EXPECT_EQ(nine.page.takeLastWnds(3, &first), 3);
    EXPECT_EQ(first, nine.windows[6]) << "the last one removed is the lowest position";
    EXPECT_EQ(nine.page.takeFirstWnds(2, &first), 2);
    EXPECT_EQ(first, nine.windows[0]);
    // 9 held, less 3 from the end and 2 from the front; taking windows counts against those held,
    // not those shown.
    EXPECT_EQ(nine.page.wndCount(), 4);
}

TEST(SplitLayout, DoubleClickEnlargesOneWindow) {
    PageRig rig(4, 4);
    QSignalSpy modes(&rig.page, &CVideoWindow::showModeChanged);
    void* handle = rig.windows[2]->getHWND();
    rig.page.changeShowMode(handle);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rig.windows[i]->isVisible(), i == 2) << i;
    }
    // Stops the test here if nothing was emitted, since modes.at(0) would be out of range.
    ASSERT_EQ(modes.count(), 1);
    EXPECT_EQ(modes.at(0).at(0).value<void*>(), handle);
    EXPECT_EQ(modes.at(0).at(1).toInt(), CVideoWindow::kModeEnlarged);
    // The same call with the same handle goes back to the grid, so the mode depends on the page's
    // state.
    rig.page.changeShowMode(handle);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(rig.windows[i]->isVisible()) << i;
    }
    EXPECT_EQ(modes.at(1).at(1).toInt(), CVideoWindow::kModeGrid);
    PageRig single(1, 1);
    QSignalSpy singleModes(&single.page, &CVideoWindow::showModeChanged);
    single.page.changeShowMode(single.windows[0]->getHWND());
    // With one window held there is nothing to enlarge it over: the page reports its own mode,
    // neither grid nor enlarged.
    EXPECT_EQ(singleModes.at(0).at(1).toInt(), CVideoWindow::kModeSingle);
}
