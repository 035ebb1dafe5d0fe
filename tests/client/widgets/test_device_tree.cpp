// The device tree as an operator uses it: typing into the search box above it filters devices by
// name, right clicks report rows, and jumping to a node expands and scrolls to it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "client/foundation/ItemRoles.h"
#include "client/widgets/DeviceFilterModels.h"
#include "client/widgets/DeviceTreeView.h"
#include "client/widgets/FilterWidget.h"
#include "tests/client/widgets/DeviceModelFixture.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/ToolTipProbe.h"

namespace {

// A search box above a device tree, wired the way the pages wire them.
struct SearchPage {
    QWidget window;
    FilterWidget* search = new FilterWidget(&window);
    CMyFilterTreeView* tree = new CMyFilterTreeView(&window);
    std::unique_ptr<QStandardItemModel> devices = makeDeviceModel();

    SearchPage() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(search);
        layout->addWidget(tree);
        tree->setModel(devices.get());
        tree->expandAll();
        QObject::connect(search, &FilterWidget::filterChanged, tree,
                         &CMyFilterTreeView::searchActived);
        window.resize(300, 700);
        window.show();
    }
    void type(const QString& text) { QTest::keyClicks(search->editor(), text); }
    void clearField() {
        search->editor()->selectAll();
        QTest::keyClick(search->editor(), Qt::Key_Backspace);
    }
    QStringList shown() const { return outline(tree->model()); }
};

const QStringList kDepartmentsAndDecoders = {"North Depot", "  Workshop",  "South Depot",
                                             "  Decoder A", "  Decoder B", "  Floor plan"};

struct PatternCase {
    const char* typed;
    QStringList shown;
};

TEST(DeviceTree, TypingInTheSearchBoxFiltersDevicesByName) {
    const PatternCase cases[] = {
        // A dot matches only a dot.
        {"10.1",
         {"North Depot", "  10.1.2", "    Camera 1", "  Workshop", "South Depot", "  Decoder A",
          "  Decoder B", "  Floor plan"}},
        // Case-insensitive; a matching device keeps its channels and alarm inputs.
        {"CAR",
         {"North Depot", "  car 7", "    Camera 1", "    Camera 2", "    Alarm 1", "  Workshop",
          "South Depot", "  Decoder A", "  Decoder B", "  Floor plan"}},
        // Single-node devices are filtered by name too.
        {"ipc",
         {"North Depot", "  IPC 3", "  Workshop", "South Depot", "  Decoder A", "  Decoder B",
          "  Floor plan"}},
        // A department stays even when none of its devices matches.
        {"bus",
         {"North Depot", "  Workshop", "    bus 12", "      Camera 1", "      Camera 2",
          "      Camera 3", "      Camera 4", "South Depot", "  Decoder A", "  Decoder B",
          "  Floor plan"}},
        // Not a valid expression: every device goes, departments and decoder items stay.
        {"(", kDepartmentsAndDecoders},
        {"no such vehicle", kDepartmentsAndDecoders},
        // A device's id finds it, and so does the name of one of its channels or inputs.
        {"d007",
         {"North Depot", "  car 7", "    Camera 1", "    Camera 2", "    Alarm 1", "  Workshop",
          "South Depot", "  Decoder A", "  Decoder B", "  Floor plan"}},
        {"alarm 1",
         {"North Depot", "  car 7", "    Camera 1", "    Camera 2", "    Alarm 1", "  Workshop",
          "South Depot", "  Decoder A", "  Decoder B", "  Floor plan"}},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.typed);
        SearchPage page;
        QSignalSpy edits(page.search, &FilterWidget::filterChanged);
        page.type(QString::fromUtf8(c.typed));
        EXPECT_EQ(edits.count(), int(strlen(c.typed)));
        EXPECT_EQ(page.shown(), c.shown);
        // Emptying the field brings every row back.
        page.clearField();
        EXPECT_EQ(page.shown(), outline(page.devices.get()));
    }
}

// A search shows its matches: the departments on the way to a found device open, and a device
// found by a channel's name opens to show it; an empty field leaves the tree as it was.
TEST(DeviceTree, SearchOpensTheRowsOnTheWayToItsMatches) {
    struct Case {
        const char* typed;
        const char* opened;  // the row that must be expanded
        const char* seen;    // a row that must be in view
    } cases[] = {{"B012", "Workshop", "bus 12"},
                 {"bus", "Workshop", "bus 12"},
                 {"alarm 1", "car 7", "Alarm 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SearchPage page;
        page.tree->collapseAll();
        page.type(QString::fromUtf8(c.typed));
        const QModelIndex opened = findByName(page.tree->model(), c.opened);
        ASSERT_TRUE(opened.isValid());
        EXPECT_TRUE(page.tree->isExpanded(opened));
        const QModelIndex seen = findByName(page.tree->model(), c.seen);
        ASSERT_TRUE(seen.isValid());
        EXPECT_TRUE(page.tree->visualRect(seen).isValid()) << "in view";
    }
}

TEST(DeviceTree, FilterChangeKeepsTheSelectionValid) {
    SearchPage page;
    const QModelIndex camera =
        findByName(page.tree->model(), "Camera 3", findByName(page.tree->model(), "bus 12"));
    ASSERT_TRUE(camera.isValid());
    QTest::mouseClick(page.tree->viewport(), Qt::LeftButton, {},
                      page.tree->visualRect(camera).center());
    ASSERT_EQ(page.tree->currentIndex().data().toString(), "Camera 3");

    page.type("bus");
    EXPECT_EQ(page.tree->currentIndex().data(itemrole::NodeId).toString(), "B012-2");
    EXPECT_EQ(page.tree->selectionModel()->selectedRows().size(), 1);

    page.clearField();
    page.type("truck");
    // The selected channel's device is hidden: nothing may point at the vanished row.
    const QModelIndex current = page.tree->currentIndex();
    if (current.isValid()) {
        EXPECT_EQ(current.model(), page.tree->model());
        EXPECT_NE(current.data(itemrole::NodeId).toString(), "B012-2");
    }
    for (const QModelIndex& index : page.tree->selectionModel()->selectedIndexes()) {
        EXPECT_TRUE(index.isValid());
        EXPECT_NE(index.data(itemrole::NodeId).toString(), "B012-2");
    }
    // Clicking a row that is still shown works as before.
    const QModelIndex truck = findByName(page.tree->model(), "truck 5");
    QTest::mouseClick(page.tree->viewport(), Qt::LeftButton, {},
                      page.tree->visualRect(truck).center());
    EXPECT_EQ(page.tree->currentIndex().data(itemrole::NodeId).toString(), "T005");
}

TEST(DeviceTree, HideAllEmptiesTheTreeAndShowingAgainClearsThePattern) {
    SearchPage page;
    page.type("car");
    page.tree->setAllHidden(true);
    EXPECT_EQ(page.tree->model()->rowCount(), 0);
    EXPECT_TRUE(page.tree->filterModel()->filterRegularExpression().pattern().isEmpty());

    page.tree->collapseAll();
    page.tree->setAllHidden(false);
    EXPECT_EQ(page.shown(), outline(page.devices.get()));
    for (int row = 0; row < page.tree->model()->rowCount(); ++row)
        EXPECT_TRUE(page.tree->isExpanded(page.tree->model()->index(row, 0)));
}

TEST(DeviceTree, ExistingRowsAreNotFilteredAgainWhenTheirDataChanges) {
    SearchPage page;
    page.type("car");
    // A renamed device keeps its place until the pattern changes; new rows are filtered at once.
    page.devices->itemFromIndex(findByName(page.devices.get(), "car 7"))->setText("van 7");
    EXPECT_TRUE(findByName(page.tree->model(), "van 7").isValid());
    auto* south = page.devices->itemFromIndex(findByName(page.devices.get(), "South Depot"));
    for (const char* name : {"car 9", "lorry 1"}) {
        auto* device = new QStandardItem(name);
        device->setData(nodetype::Device, itemrole::NodeType);
        south->appendRow(device);
    }
    EXPECT_TRUE(findByName(page.tree->model(), "car 9").isValid());
    EXPECT_FALSE(findByName(page.tree->model(), "lorry 1").isValid());
    page.type(" ");
    EXPECT_FALSE(findByName(page.tree->model(), "van 7").isValid());
}

// A tree on a page not shown yet (the organisation arrives before the page is opened) expands
// its top rows when it is shown: nothing is laid out for it while nobody sees it.
TEST(DeviceTree, AHiddenTreeExpandsItsTopRowsWhenShown) {
    auto devices = makeDeviceModel();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tree = new CMyFilterTreeView(&window);
    layout->addWidget(tree);
    tree->setModel(devices.get());
    window.resize(300, 700);
    tree->expand();
    ASSERT_GT(tree->model()->rowCount(), 1);
    EXPECT_FALSE(tree->isExpanded(tree->model()->index(0, 0)));

    window.show();
    for (int row = 0; row < tree->model()->rowCount(); ++row)
        EXPECT_TRUE(tree->isExpanded(tree->model()->index(row, 0))) << row;
    // Hidden again (another page in front), top rows that came collapsed (a rebuilt
    // organisation) are expanded when the tree is shown again.
    window.hide();
    tree->collapseAll();
    tree->expand();
    window.show();
    for (int row = 0; row < tree->model()->rowCount(); ++row)
        EXPECT_TRUE(tree->isExpanded(tree->model()->index(row, 0))) << row;
}

TEST(DeviceTree, ModeProxyKeepsChannelsAndAlarmInputsByMask) {
    const struct {
        int mode;
        QStringList underCar;
    } cases[] = {
        {0, {}},
        {1, {"Camera 1", "Camera 2"}},
        {2, {"Alarm 1"}},
        {3, {"Camera 1", "Camera 2", "Alarm 1"}},
    };
    auto devices = makeDeviceModel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CMyModeProxyModel mode(c.mode);
        mode.setSourceModel(devices.get());
        CMyFilterTreeView tree;
        tree.setModel(&mode);
        tree.searchActived("car 7");
        const QModelIndex car = findByName(tree.model(), "car 7");
        ASSERT_TRUE(car.isValid());
        EXPECT_EQ(outline(tree.model(), car), c.underCar);
        // Departments and devices always stay; the view's pattern still filters devices.
        EXPECT_TRUE(findByName(tree.model(), "Workshop").isValid());
        EXPECT_FALSE(findByName(tree.model(), "truck 5").isValid());
    }
}

// A row's expand mark (hasChildren) agrees with the rows shown under it, for every row, whatever
// the pattern, the hide-all flag and the mode. The mark is asked before the rows under it are
// counted, as a view asks it of the rows it lays out without opening them.
TEST(DeviceTree, EveryRowsExpandMarkAgreesWithTheRowsShownUnderIt) {
    const struct {
        int mode;  // -1: the text filter alone
        const char* pattern;
        bool hidden;
    } cases[] = {
        {-1, "", false}, {-1, "car", false}, {-1, "zz", false}, {-1, "", true},   {0, "", false},
        {1, "", false},  {2, "car", false},  {3, "", false},    {3, "zz", false}, {3, "", true},
    };
    auto devices = makeDeviceModel();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", pattern \"" << c.pattern
                                        << "\", hidden " << c.hidden);
        std::unique_ptr<CMyFilterProxyModel> proxy;
        if (c.mode < 0)
            proxy = std::make_unique<CMyFilterProxyModel>();
        else
            proxy = std::make_unique<CMyModeProxyModel>(c.mode);
        proxy->setSourceModel(devices.get());
        proxy->setAllHidden(c.hidden);
        proxy->setFilterRegularExpression(
            QRegularExpression(c.pattern, QRegularExpression::CaseInsensitiveOption));
        EXPECT_EQ(proxy->hasChildren(), proxy->rowCount() > 0);
        int rows = 0;
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int row = 0; row < proxy->rowCount(parent); ++row) {
                const QModelIndex index = proxy->index(row, 0, parent);
                const bool mark = proxy->hasChildren(index);
                EXPECT_EQ(mark, proxy->rowCount(index) > 0)
                    << index.data().toString().toStdString();
                ++rows;
                walk(index);
            }
        };
        walk(QModelIndex());
        EXPECT_EQ(rows > 0, !c.hidden);
    }
}

TEST(DeviceTree, RightClicksReportTheCurrentRow) {
    SearchPage page;
    QSignalSpy right(page.tree, &CMyFilterTreeView::rightClicked);
    QWidget* viewport = page.tree->viewport();
    const QPoint below(20, viewport->height() - 3);
    ASSERT_FALSE(page.tree->indexAt(below).isValid());

    // No current row yet: a right click on empty space reports nothing.
    QTest::mouseClick(viewport, Qt::RightButton, {}, below);
    EXPECT_EQ(right.count(), 0);

    const QModelIndex truck = findByName(page.tree->model(), "truck 5");
    QTest::mouseClick(viewport, Qt::LeftButton, {}, page.tree->visualRect(truck).center());
    EXPECT_EQ(right.count(), 0);

    const QModelIndex car = findByName(page.tree->model(), "car 7");
    QTest::mouseClick(viewport, Qt::RightButton, {}, page.tree->visualRect(car).center());
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right.takeFirst().at(0).toModelIndex().data(itemrole::NodeId).toString(), "D007");

    QTest::mouseClick(viewport, Qt::RightButton, {}, below);
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right.takeFirst().at(0).toModelIndex().data(itemrole::NodeId).toString(), "D007");
}

TEST(DeviceTree, JumpToASourceNodeExpandsSelectsAndScrollsToIt) {
    SearchPage page;
    page.window.resize(90, 130);
    page.tree->collapseAll();
    page.tree->expand();
    page.tree->resizeColumnToContents(0);
    QCoreApplication::processEvents();

    // A device the filter hides: nothing happens.
    page.type("truck");
    const QModelIndex before = page.tree->currentIndex();
    page.tree->setCurrentSourceIndex(findByName(page.devices.get(), "bus 12"));
    EXPECT_EQ(page.tree->currentIndex(), before);
    page.clearField();
    page.tree->collapseAll();
    page.tree->expand();  // top level only: the workshop and the bus stay collapsed
    ASSERT_FALSE(page.tree->isExpanded(findByName(page.tree->model(), "Workshop")));

    const QModelIndex bus = findByName(page.devices.get(), "bus 12");
    const QModelIndex sourceCamera = findByName(page.devices.get(), "Camera 4", bus);
    page.tree->setCurrentSourceIndex(sourceCamera);
    const QModelIndex camera = page.tree->currentIndex();
    ASSERT_TRUE(camera.isValid());
    EXPECT_EQ(camera.data(itemrole::NodeId).toString(), "B012-3");
    EXPECT_TRUE(page.tree->isExpanded(camera.parent()));
    EXPECT_TRUE(page.tree->isExpanded(camera.parent().parent()));
    // Scrolled to the top, with the indentation of its three ancestors scrolled away.
    EXPECT_EQ(page.tree->visualRect(camera).top(), 0);
    EXPECT_EQ(page.tree->horizontalScrollBar()->value(),
              qMin(3 * page.tree->indentation(), page.tree->horizontalScrollBar()->maximum()));
    EXPECT_GT(page.tree->horizontalScrollBar()->value(), 0);
}

// A name the tree shows cut, by its column (elided) or by the tree's edge (a column fitted to
// its longest name), shows whole as the row's tip when hovered; a name shown whole shows none.
// In a tree of check boxes the box takes room from the name too: a name that the edge cuts by
// 10 px tips whole.
TEST(DeviceTree, ANameCutByItsColumnOrTheTreesEdgeTipsWhole) {
    struct Case {
        const char* name;
        bool columnFitsNames;
        bool checkable;
        int edgeCutPx;  // how far the tree's edge cuts the fitted column (0: as it falls)
    };
    const Case cases[] = {{"cut by its column", false, false, 0},
                          {"cut by the tree's edge", true, false, 0},
                          {"checkable, cut by its column", false, true, 0},
                          {"checkable, cut 10 px by the tree's edge", true, true, 10}};
    const QString longName = QStringLiteral("Bus 101 camera over the rear door");
    const QString shortName = QStringLiteral("Bus 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStandardItemModel names;
        for (const QString& name : {longName, shortName}) {
            auto* item = new QStandardItem(name);
            if (c.checkable) {
                item->setCheckable(true);
                item->setCheckState(Qt::Unchecked);
            }
            names.appendRow(item);
        }
        CMyFilterTreeView tree;
        tree.setModel(&names);
        tree.resize(150, 200);
        tree.show();
        ASSERT_TRUE(sendral::test::WaitExposed(&tree));
        if (c.columnFitsNames) {
            tree.header()->setStretchLastSection(false);
            tree.resizeColumnToContents(0);
        }
        if (c.edgeCutPx > 0) {
            const int wider = tree.columnWidth(0) - c.edgeCutPx - tree.viewport()->width();
            tree.resize(tree.width() + wider, tree.height());
            ASSERT_TRUE(sendral::test::QtWaitUntil(
                [&] { return tree.viewport()->width() == tree.columnWidth(0) - c.edgeCutPx; }));
        }
        const auto tipOver = [&](int row) {
            const QRect cell = tree.visualRect(tree.model()->index(row, 0));
            const QRect shown = cell.intersected(tree.viewport()->rect());
            return sendral::test::HoverTip(tree.viewport(), shown.center());
        };
        // A tip goes a moment after it is hidden: the row shown whole is hovered first.
        ASSERT_TRUE(sendral::test::QtWaitUntil([] { return !QToolTip::isVisible(); }));
        EXPECT_EQ(tipOver(1), QString());
        EXPECT_EQ(tipOver(0), longName);
        QToolTip::hideText();
    }
}

TEST(DeviceTree, SizeHintIsTwoHundredWide) {
    CMyFilterTreeView tree;
    EXPECT_EQ(tree.sizeHint().width(), 200);
}

// Runs `check` on the next context menu that opens, then closes it with `key`.
void onNextMenu(std::function<void(QMenu*)> check, int key) {
    QTimer::singleShot(0, [check, key] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        check(menu);
        if (key == Qt::Key_Return)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key(key));
    });
}

TEST(DeviceTree, TourTreeOffersAddDeviceOnDevicesOnly) {
    auto devices = makeDeviceModel();
    CTourDeviceTree tree;
    tree.setModel(devices.get());
    tree.expandAll();
    tree.resize(300, 500);
    tree.show();
    QSignalSpy added(&tree, &CMyFilterTreeView::addDevice);

    QStringList menuTexts;
    onNextMenu(
        [&](QMenu* menu) {
            for (QAction* a : menu->actions()) menuTexts << a->text();
        },
        Qt::Key_Return);
    const QModelIndex car = findByName(tree.model(), "car 7");
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, tree.visualRect(car).center());
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).toString(), "D007");
    EXPECT_EQ(menuTexts, QStringList{"Add device"});

    // No menu on a single-node device.
    bool menuOpened = false;
    onNextMenu([&](QMenu*) { menuOpened = true; }, Qt::Key_Escape);
    const QModelIndex ipc = findByName(tree.model(), "IPC 3");
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, tree.visualRect(ipc).center());
    QCoreApplication::processEvents();
    EXPECT_FALSE(menuOpened);
    EXPECT_EQ(added.count(), 1);
}

}  // namespace
