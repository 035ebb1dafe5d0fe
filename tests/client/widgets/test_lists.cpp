// List and table widgets: closing rows, moving the current row, grid painting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>

#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/widgets/ListWidget.h"
#include "client/widgets/TableTree.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/ToolTipProbe.h"

namespace {

// Counts the key presses that reach the view itself.
class ProbeList : public CListWidget {
public:
    // A press consumed before it gets to keyPressEvent leaves this count unchanged, so tests
    // compare it before and after a key.
    int keysReached = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++keysReached;
        CListWidget::keyPressEvent(event);
    }
};

// A shown list of `count` rows with spies on its signals. The list must stay the first member: the
// spies' initialisers connect to it, and they are destroyed before it. They are already connected
// when the constructor fills the list.
struct Tours {
    ProbeList list;
    QSignalSpy closed{&list, &CListWidget::closed};
    QSignalSpy activated{&list, &CListWidget::activted};
    QSignalSpy rows{&list, qOverload<int, int>(&CListWidget::currentRowChanged)};

    explicit Tours(int count) {
        // The data is ten times the original number, so Tour 3 is still recognised by 30 after its
        // row number has changed.
        for (int i = 0; i < count; ++i) list.addItem(QStringLiteral("Tour %1").arg(i), i * 10);
        list.resize(200, 300);
        list.show();
    }
    // The point is in viewport coordinates, so clicks at it must be sent to the viewport and not
    // to the list itself.
    QPoint cell(int row, int column) {
        return list.visualRect(list.model()->index(row, column)).center();
    }
    // With no current row the index is invalid and its data converts to an empty string.
    QString currentText() const { return list.currentRowIndex().data().toString(); }
};

// Reads the two arguments of the latest currentRowChanged signal, the new current row first. The
// spy must hold at least one signal, because last() may not be called on an empty list.
std::pair<int, int> lastRows(const QSignalSpy& spy) {
    return {spy.last().at(0).toInt(), spy.last().at(1).toInt()};
}

TEST(ListWidget, ClosingRowsMovesTheCurrentRow) {
    Tours t(5);
    QTest::mouseClick(t.list.viewport(), Qt::LeftButton, {}, t.cell(3, 0));
    EXPECT_EQ(t.currentText(), "Tour 3");
    EXPECT_EQ(lastRows(t.rows), std::make_pair(3, -1));
    EXPECT_EQ(t.activated.count(), 1);
    // Column 1 is the narrow cell of the close icon, which is why cell(row, 1) aims at the icon
    // and cell(row, 0) at the text.
    EXPECT_EQ(t.list.header()->sectionSize(1), 16);

    // Clicking a row's close icon only reports it; the owner removes the row.
    QTest::mouseClick(t.list.viewport(), Qt::LeftButton, {}, t.cell(2, 1));
    ASSERT_EQ(t.closed.count(), 1);
    // A plain QModelIndex is good only until the model changes, so it is used for the removal
    // before anything else touches the rows.
    const QModelIndex closed = t.closed.last().at(0).toModelIndex();
    EXPECT_EQ(closed.row(), 2);
    EXPECT_EQ(t.list.topLevelItemCount(), 5);

    // Row 2 lies above the current row 3. The current row has to follow its item: Tour 3 keeps its
    // data 30 but now sits in row 2.
    t.list.removeItem(closed);
    EXPECT_EQ(t.list.topLevelItemCount(), 4);
    EXPECT_EQ(t.currentText(), "Tour 3");  // the former row 3 moved up into row 2
    EXPECT_EQ(t.list.currentRowIndex().row(), 2);
    EXPECT_EQ(t.list.currentRowIndex().data(itemrole::RowData).toInt(), 30);

    // Removing the last row makes the new last row current.
    t.list.setCurrentRow(3);
    // The rows are now Tours 0, 1, 3 and 4, so row 3 is Tour 4. Once it is gone, row 2 with Tour 3
    // is the last one and takes over.
    t.list.removeItem(t.list.model()->index(3, 0));
    EXPECT_EQ(t.currentText(), "Tour 3");
    EXPECT_EQ(t.list.currentRowIndex().row(), 2);
    // The selection has to move along with the current row. value(0) gives an invalid index with
    // row -1 if nothing is selected, so a failure is reported without reading past the list.
    EXPECT_EQ(t.list.selectionModel()->selectedRows().value(0).row(), 2);

    // When the owner deletes the stored row itself, nothing refers to it afterwards.
    delete t.list.topLevelItem(2);
    // The current item was just deleted behind the list's back. The text must land in none of the
    // remaining rows, and the loop checks each of them.
    t.list.setCurrentItemText("renamed");
    for (int i = 0; i < t.list.topLevelItemCount(); ++i)
        EXPECT_NE(t.list.topLevelItem(i)->text(0), "renamed");
    t.list.setCurrentRow(0);
    EXPECT_EQ(lastRows(t.rows), std::make_pair(0, -1));

    // Tours 0 and 1 are left, with row 0 current. Removing row 1 first leaves the current row
    // alone; removing row 0 then empties the list and reports -1 for both numbers.
    t.list.removeItem(t.list.model()->index(1, 0));
    t.list.removeItem(t.list.model()->index(0, 0));
    EXPECT_EQ(t.list.topLevelItemCount(), 0);
    EXPECT_EQ(lastRows(t.rows), std::make_pair(-1, -1));
    EXPECT_EQ(t.rows.last().size(), 2);
    EXPECT_FALSE(t.list.currentRowIndex().isValid());
}

TEST(ListWidget, KeysActivateAndClose) {
    Tours t(3);
    t.list.setFocus();
    QTest::mouseClick(t.list.viewport(), Qt::LeftButton, {}, t.cell(1, 0));
    // The click that made row 1 current has already activated it, so the spy is cleared to count
    // the Return key alone.
    t.activated.clear();
    const int reached = t.list.keysReached;

    QTest::keyClick(&t.list, Qt::Key_Return);
    ASSERT_EQ(t.activated.count(), 1);
    EXPECT_EQ(t.activated.last().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(t.list.keysReached, reached);  // consumed

    QTest::keyClick(&t.list, Qt::Key_Delete);
    ASSERT_EQ(t.closed.count(), 1);
    EXPECT_EQ(t.closed.last().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(t.list.keysReached, reached + 1);  // passed on

    QTest::keyClick(&t.list, Qt::Key_Return, Qt::ShiftModifier);
    // Shift+Return is not treated as Return: both counts stay at the 1 they had after the two
    // earlier keys.
    EXPECT_EQ(t.activated.count(), 1);
    EXPECT_EQ(t.closed.count(), 1);
}

TEST(ListWidget, FixedRowsStayOutOfTheCurrentRowButCanBeClosed) {
    Tours t(3);
    // The mark is stored in column 0 but holds for the whole row, including the close cell in
    // column 1.
    t.list.topLevelItem(0)->setData(0, itemrole::FixedRow, 1);
    t.list.setCurrentRow(2);
    // Selecting row 2 has reported a change itself, which must not be mistaken for an effect of
    // the click on the fixed row.
    t.rows.clear();
    QTest::mouseClick(t.list.viewport(), Qt::LeftButton, {}, t.cell(0, 0));
    EXPECT_EQ(t.rows.count(), 0);
    EXPECT_EQ(t.currentText(), "Tour 2");
    ASSERT_FALSE(t.activated.isEmpty());
    EXPECT_EQ(t.activated.last().at(0).toModelIndex().row(), 0);  // the press still activates

    QTest::mouseClick(t.list.viewport(), Qt::LeftButton, {}, t.cell(0, 1));
    EXPECT_EQ(t.closed.last().at(0).toModelIndex().row(), 0);
}

TEST(ListWidget, SetCurrentRowOutsideTheList) {
    Tours t(3);
    t.list.setCurrentRow(1);
    t.rows.clear();
    // Row 7 does not exist among three rows, so the call changes nothing and emits no signal.
    t.list.setCurrentRow(7);
    EXPECT_EQ(t.rows.count(), 0);
    // Unlike a row past the end, -1 is reported to listeners, yet the selection and
    // currentRowIndex() stay on row 1.
    t.list.setCurrentRow(-1);
    ASSERT_EQ(t.rows.count(), 1);
    EXPECT_EQ(lastRows(t.rows), std::make_pair(-1, -1));
    EXPECT_EQ(t.list.selectionModel()->selectedRows().value(0).row(), 1);
    EXPECT_EQ(t.currentText(), "Tour 1");
}

// Paints column 1 of a list row through the delegate; `extraIcon` is then painted where the
// close icon belongs.
QImage paintCloseCell(bool fixedRow, QStyle::State state, const QString& extraIcon = QString()) {
    // The delegate paints column 1 but finds the FixedRow mark in column 0 of the same row, so the
    // model needs both columns.
    QStandardItemModel model(1, 2);
    model.setData(model.index(0, 0), fixedRow ? 1 : 0, itemrole::FixedRow);
    CListDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 40, 18);
    option.state = QStyle::State_Enabled | state;
    option.palette = QApplication::palette();
    QImage image(40, 18, QImage::Format_ARGB32);
    // A new QImage has undefined pixels. The fill gives both pictures of a comparison the same
    // ground, so they can be compared as whole images.
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 1));
    if (!extraIcon.isEmpty()) {
        // The icon is 18 pixels wide with one pixel free at the right: 40 - 1 - 18 = 21, so it
        // covers x from 21 to 38.
        QIcon(CInitLanguage::instance()->skinPath() + extraIcon)
            .paint(&painter, QRect(40 - 1 - 18, 0, 18, 18), Qt::AlignRight | Qt::AlignVCenter);
    }
    return image;
}

// A fixed row is painted without an icon, so a fixed row plus a hand-painted icon serves as the
// expected picture of a closable row. Each match is paired with a mismatch against the other icon,
// which shows that the two icons really differ.
TEST(ListWidget, CloseIconIsLightOnSelectedRowsDarkOtherwiseAndOnlyUnderTheMouse) {
    const QStyle::State hover = QStyle::State_MouseOver;
    const QStyle::State selected = QStyle::State_Selected;
    const QString light = "/icon/closebutton.png";
    const QString dark = "/icon/darkclosebutton.png";
    EXPECT_EQ(paintCloseCell(false, hover | selected),
              paintCloseCell(true, hover | selected, light));
    EXPECT_NE(paintCloseCell(false, hover | selected),
              paintCloseCell(true, hover | selected, dark));
    EXPECT_EQ(paintCloseCell(false, hover), paintCloseCell(true, hover, dark));
    EXPECT_NE(paintCloseCell(false, hover), paintCloseCell(true, hover, light));
    // Without the mouse over it a closable row looks just like a fixed one; the next check makes
    // sure that hovering does add something.
    EXPECT_EQ(paintCloseCell(false, selected), paintCloseCell(true, selected));
    EXPECT_NE(paintCloseCell(false, hover), paintCloseCell(true, hover));
}

// A shown table of four cameras with row data 100 to 103. The items reported by the closed signal
// are collected in `closed`; the table itself keeps its rows.
struct Cameras {
    CTableTree table;
    QList<QTreeWidgetItem*> closed;

    Cameras() {
        QObject::connect(&table, &CTableTree::closed, [this](QTreeWidgetItem* i) { closed << i; });
        table.setColumnCount(6);
        // The last argument names the column that stretches, here the channel name.
        table.setHeaderLabels({"No.", "Channel", "Device", "Stream", "Time", ""}, 1);
        for (int i = 0; i < 4; ++i) {
            QTreeWidgetItem* row = table.addRow(
                {QString::number(i), QStringLiteral("Camera %1").arg(i), "car 7", "main", "10", ""},
                100 + i);
            // i % 2 makes rows 1 and 3 closable and leaves rows 0 and 2 not closable.
            row->setData(0, itemrole::Closable, i % 2);
        }
        table.resize(500, 200);
        table.show();
    }
    QPoint cell(int row, int column) {
        return table.visualRect(table.model()->index(row, column)).center();
    }
};

// A row whose text is cut shows its whole text as the tip; a row shown whole shows none.
TEST(ListWidget, CutRowTextShowsWholeAsItsTip) {
    CListWidget list;
    const QString whole = QStringLiteral("Double-click to add a tour");
    list.addItem(QStringLiteral("Tour"));
    list.addItem(whole);
    list.resize(120, 200);
    list.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&list));
    const auto tipOver = [&](int row) {
        const QPoint at = list.visualRect(list.model()->index(row, 0)).center();
        // Sending the help event directly shows the tip without waiting for the hover delay.
        QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The short row is tried first, while no tip is up, so a leftover tip cannot pass for its own.
    EXPECT_EQ(tipOver(0), QString()) << "shown whole";
    EXPECT_EQ(tipOver(1), whole);
    // The tip belongs to the application and not to this list, so it would otherwise stay up for
    // the next test.
    QToolTip::hideText();
}

// Both conditions are needed: row 0 is not closable, and column 4 of the closable row 1 is not the
// close cell. Only row 1, column 5 reports, and the row stays in the table.
TEST(TableTree, ClosableRowsReportCloseClicksInColumnFive) {
    Cameras c;
    QTest::mouseClick(c.table.viewport(), Qt::LeftButton, {}, c.cell(0, 5));
    EXPECT_EQ(c.closed.count(), 0);
    QTest::mouseClick(c.table.viewport(), Qt::LeftButton, {}, c.cell(1, 4));
    EXPECT_EQ(c.closed.count(), 0);
    QTest::mouseClick(c.table.viewport(), Qt::LeftButton, {}, c.cell(1, 5));
    ASSERT_EQ(c.closed.count(), 1);
    EXPECT_EQ(c.closed.last(), c.table.topLevelItem(1));
    EXPECT_EQ(c.table.rowCount(), 4);
}

TEST(TableTree, AcceptsDropsOfItemModelDataOnly) {
    Cameras c;
    c.table.setAcceptDrops(true);
    c.table.viewport()->setAcceptDrops(true);
    const QPoint at = c.cell(0, 1);
    QMimeData items;
    // The bytes are no real encoded rows, so the drop is judged by its MIME type, which is taken
    // from the table's own model.
    items.setData(c.table.model()->mimeTypes().first(), QByteArray("rows"));
    QMimeData text;
    text.setText("Camera 9");

    // Every drag is welcome as a move; a drop counts only with item-model data.
    const auto dragThenDrop = [&](const QMimeData* data) {
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(c.table.viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(c.table.viewport(), &drop);
        // An accepted drop counts only if its action is a move, since copying is offered as well.
        return drop.isAccepted() && drop.dropAction() == Qt::MoveAction;
    };
    EXPECT_FALSE(dragThenDrop(&text));
    EXPECT_TRUE(dragThenDrop(&items));
    EXPECT_EQ(c.table.rowCount(), 4);  // nothing is inserted
}

TEST(TableTree, HeaderStretchAndRowOperations) {
    Cameras c;
    QHeaderView* header = c.table.header();
    EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Stretch);
    EXPECT_EQ(header->sectionResizeMode(5), QHeaderView::Fixed);
    EXPECT_EQ(header->sectionSize(5), 16);

    CTableTree other;
    other.setColumnCount(3);
    const QHeaderView::ResizeMode before = other.header()->sectionResizeMode(1);
    // With three columns, 3 is one past the end and -1 is below the start. The labels are still
    // set, but no column changes its resize mode.
    for (int stretch : {3, -1}) {
        other.setHeaderLabels({"a", "b", "c"}, stretch);
        EXPECT_EQ(other.headerItem()->text(2), "c");
        EXPECT_EQ(other.header()->sectionResizeMode(1), before);
        EXPECT_EQ(other.header()->sectionResizeMode(2), before);
    }

    EXPECT_EQ(c.table.rowData(2).toInt(), 102);
    EXPECT_FALSE(c.table.rowData(9).isValid());
    EXPECT_FALSE(c.table.takeRowData(9, itemrole::RowData).isValid());
    EXPECT_EQ(c.table.rowCount(), 4);
    // Taking the data also removes the row: 101 comes back, three rows remain, and the row holding
    // 102 moves up from 2 to 1. The bad row 9 above removed nothing.
    EXPECT_EQ(c.table.takeRowData(1, itemrole::RowData).toInt(), 101);
    EXPECT_EQ(c.table.rowCount(), 3);
    EXPECT_EQ(c.table.rowData(1).toInt(), 102);

    c.table.setRowVisible(0, false);
    EXPECT_TRUE(c.table.topLevelItem(0)->isHidden());
    // There is no row 8; the call only has to return without harm.
    c.table.setRowVisible(8, false);
    c.table.removeAllRows();
    EXPECT_EQ(c.table.rowCount(), 0);
}

TEST(TableModel, CellsGrowTheModelAndRowsGo) {
    TableModel model;
    // Writing to row 2, column 3 of an empty model makes it just large enough: three rows and four
    // columns.
    EXPECT_TRUE(model.setCellText(2, 3, "rec_0001.mp4"));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.index(2, 3).data().toString(), "rec_0001.mp4");
    model.setCellText(2, 3, "rec_0002.mp4");
    EXPECT_EQ(model.index(2, 3).data().toString(), "rec_0002.mp4");
    model.setCellText(0, 0, "first");
    // The row with the file name moves up from 2 to 1, and its text must move with it.
    EXPECT_TRUE(model.removeRowAt(0));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1, 3).data().toString(), "rec_0002.mp4");
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.removeAllRows();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(removed.count(), 1);
    // Clearing an empty model must not announce another removal, so the count stays at 1.
    model.removeAllRows();
    EXPECT_EQ(removed.count(), 1);
}

TEST(TreeGridDelegate, PaintsGreyLinesOnTheRightAndBottomOfEveryCell) {
    QTreeWidget tree;
    tree.setColumnCount(2);
    // A view does not take ownership of its delegate; the tree as parent deletes it.
    tree.setItemDelegate(new CTreeGridDelegate(&tree));
    for (int i = 0; i < 3; ++i)
        new QTreeWidgetItem(&tree, {QStringLiteral("Output %1").arg(i), "1"});
    tree.resize(300, 200);
    tree.show();
    const QImage image = tree.viewport()->grab().toImage();
    const QRgb gray = QColor(Qt::gray).rgb();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column) {
            const QRect r = tree.visualRect(tree.model()->index(row, column));
            // The trace number is row and column side by side, so 21 means row 2, column 1.
            SCOPED_TRACE(row * 10 + column);
            // QRect's right() and bottom() are the last pixels inside the cell, so the lines are
            // expected within it. The check nearer the middle rules out a cell filled with grey.
            EXPECT_EQ(image.pixel(r.right(), r.center().y()), gray);
            EXPECT_EQ(image.pixel(r.center().x(), r.bottom()), gray);
            EXPECT_NE(image.pixel(r.center().x(), r.center().y() - 5), gray);
        }
    }
    const QStyleOptionViewItem option;
    const QModelIndex first = tree.model()->index(0, 0);
    QStyledItemDelegate plain;
    EXPECT_EQ(tree.itemDelegate()->sizeHint(option, first),
              plain.sizeHint(option, first) + QSize(2, 6));
}

// A cut row holding markup (a tour or cruise named on the server) shows as its text in its tip.
TEST(ListWidget, CutRowShowsANameAsItsTextInTheTip) {
    CListWidget list;
    const QString name = QString::fromUtf8(sendral::test::kImageTagName) +
                         QStringLiteral(" night tour of the harbour gates");
    list.addItem(name);
    // The list is made narrow so that the name is cut; a row shown whole would have no tip to
    // read.
    list.resize(120, 200);
    list.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&list));
    const QPoint at = list.visualRect(list.model()->index(0, 0)).center();
    EXPECT_EQ(sendral::test::TipReadsAs(sendral::test::HoverTip(list.viewport(), at)), name);
    QToolTip::hideText();
}

}  // namespace
