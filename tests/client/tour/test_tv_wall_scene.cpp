// The TV-wall scene offscreen: decoders dragged from the decoder tree, moved and resized by
// mouse events, removed, and coloured by their online state.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QSignalSpy>

#include "client/tour/tvwall/TVWallDrop.h"
#include "client/widgets/DeviceFilterModels.h"
#include "client/widgets/DeviceTreeView.h"
#include "tests/client/tour/TVWallFixture.h"

namespace {

// The wall reads both drags: the item models' list (several rows, in order) and the one row a
// device tree's own drag carries (the decoder page's trees drag their rows that way).
TEST_F(TVWallTest, TheWallReadsTheItemModelListAndTheDeviceTreesRow) {
    // The order of this list is part of the check, since QStringList equality compares element by
    // element.
    EXPECT_EQ(m_scene->mimeTypes(),
              (QStringList{QStringLiteral("application/x-qabstractitemmodeldatalist"),
                           QStringLiteral("application/x-sendral-tree-node")}));
    const auto data = dragOf({QStringLiteral("dec-1"), QStringLiteral("dec-3")});
    ASSERT_NE(data, nullptr);
    // The two rows come back in the order they were dragged. A drop works through the records in
    // that order, so it decides which decoders land before a stop.
    const QVector<itemdrag::Record> records = tvwalldrop::records(data.get());
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].nodeId(), QStringLiteral("dec-1"));
    EXPECT_EQ(records[0].nodeType(), nodetype::DecoderDeviceA);
    EXPECT_EQ(records[1].nodeId(), QStringLiteral("dec-3"));

    CMyFilterTreeView tree;
    tree.setModel(CDeviceManager::globalModelA());
    const QModelIndex row = rowOf(tree.model(), QStringLiteral("dec-1"));
    ASSERT_TRUE(row.isValid());
    // QAbstractItemModel::mimeData hands a new object to its caller, so the unique_ptr owns it and
    // keeps it alive for the enter, move and drop at the end of the test.
    const std::unique_ptr<QMimeData> fromTree(tree.model()->mimeData({row}));
    const QVector<itemdrag::Record> treeRow = tvwalldrop::records(fromTree.get());
    ASSERT_EQ(treeRow.size(), 1);
    EXPECT_EQ(treeRow[0].nodeId(), QStringLiteral("dec-1"));
    EXPECT_EQ(treeRow[0].nodeType(), nodetype::DecoderDeviceA);
    // A null drag yields an empty list, so a caller can pass on an event's mime data without
    // testing it first.
    EXPECT_TRUE(tvwalldrop::records(nullptr).isEmpty());

    // Entered and dropped on the editable wall, the tree's row places the decoder.
    m_scene->loadProgram(m_program);
    // Without this the enter below would be refused, because a wall that is not editable takes no
    // drags.
    m_scene->setEditable(true);
    EXPECT_TRUE(drag(QEvent::GraphicsSceneDragEnter, fromTree.get(), QPointF(40, 30)));
    EXPECT_TRUE(drag(QEvent::GraphicsSceneDragMove, fromTree.get(), QPointF(40, 30)));
    EXPECT_TRUE(dropAt(fromTree.get(), QPointF(40, 30)));
    EXPECT_NE(m_scene->decoderItem(QStringLiteral("dec-1")), nullptr);
}

// Runs the drop decision without a scene. planDrop gets the records, the drop point, a predicate
// that says whether an id is already on the wall, and one that recognises decoder devices. It
// returns the placements to make and the reason it ended.
TEST_F(TVWallTest, DropPlanIsDecidedFromTheRecordsAndTheWallAlone) {
    const auto data =
        dragOf({QStringLiteral("dec-1"), QStringLiteral("dec-2"), QStringLiteral("dec-3")});
    const QVector<itemdrag::Record> records = itemdrag::decode(data.get());
    ASSERT_EQ(records.size(), 3);
    EXPECT_TRUE(tvwalldrop::carriesDecoders(records, isDecoderDevice));
    EXPECT_FALSE(tvwalldrop::itemTakesDrop(records));
    // The predicate reports dec-2 as already shown. dec-1 is placed, dec-2 ends the plan, and
    // dec-3 is not reached although it is free. What was planned before the stop is kept.
    const tvwalldrop::DropPlan plan = tvwalldrop::planDrop(
        records, QPointF(5.9, 7.2), [](const QString& id) { return id == QLatin1String("dec-2"); },
        isDecoderDevice);
    EXPECT_EQ(plan.end, tvwalldrop::DropEnd::StoppedAtDuplicate);
    ASSERT_EQ(plan.placements.size(), 1);
    EXPECT_EQ(plan.placements[0].devID, QStringLiteral("dec-1"));
    // The fractions of the drop point are cut off, not rounded: 5.9 becomes 5 and 7.2 becomes 7.
    EXPECT_EQ(plan.placements[0].rect, QRect(5, 7, 100, 80));
    // With nothing on the wall the plan runs through all three records.
    const tvwalldrop::DropPlan all = tvwalldrop::planDrop(
        records, QPointF(-3.5, 0), [](const QString&) { return false; }, isDecoderDevice);
    EXPECT_EQ(all.end, tvwalldrop::DropEnd::AllPlaced);
    EXPECT_EQ(all.placements.size(), 3);
    // Cutting goes towards zero, so -3.5 becomes -3 where a floor would give -4. Negative
    // positions are kept, not clamped to the wall's origin.
    EXPECT_EQ(all.placements[2].rect, QRect(-3, 0, 100, 80));
    // An empty record list counts as carrying no decoders.
    EXPECT_FALSE(tvwalldrop::carriesDecoders({}, isDecoderDevice));
}

// The decoder tree lists the devices the organisation types "decoder" and, of those it gives no
// type, the old rule's (outputs, maker 0 or 30); a recorder with a channel of type 1 is neither
// listed nor taken by the wall, though a row of the same kind carries it.
TEST_F(TVWallTest, ARecorderIsNeitherListedNorTakenWhileADecoderIs) {
    const QAbstractItemModel* decoders = CDeviceManager::globalModelA();
    for (const char* id : {"dec-1", "dec-2", "dec-3", "old-1"}) {
        EXPECT_TRUE(rowOf(decoders, QString::fromLatin1(id)).isValid()) << id;
    }
    EXPECT_FALSE(rowOf(decoders, QStringLiteral("rec-1")).isValid());
    EXPECT_FALSE(rowOf(decoders, QStringLiteral("car-1")).isValid());

    m_scene->loadProgram(m_program);
    m_scene->setEditable(true);
    const QPointF at(40, 30);
    // The recorder is encoded with the same node type as the real decoder further down, so the
    // type in the row cannot be what tells them apart. The refusal has to come from looking at the
    // device itself.
    const std::unique_ptr<QMimeData> recorder(
        nodedrag::encode(QStringLiteral("rec-1"), nodetype::DecoderDeviceA));
    // Enter succeeds even for a device the wall will not take. The contents are judged on the
    // move, which is where this drag is turned down.
    EXPECT_TRUE(drag(QEvent::GraphicsSceneDragEnter, recorder.get(), at));
    EXPECT_FALSE(drag(QEvent::GraphicsSceneDragMove, recorder.get(), at));
    // The drop is sent although the move was refused, to show that it places nothing by itself.
    // Its return value is left unchecked; what counts is that neither an item nor a window record
    // appears.
    dropAt(recorder.get(), at);
    EXPECT_EQ(m_scene->decoderItem(QStringLiteral("rec-1")), nullptr);
    EXPECT_TRUE(m_program->windows.isEmpty());

    const std::unique_ptr<QMimeData> decoder(
        nodedrag::encode(QStringLiteral("dec-1"), nodetype::DecoderDeviceA));
    EXPECT_TRUE(drag(QEvent::GraphicsSceneDragEnter, decoder.get(), at));
    EXPECT_TRUE(drag(QEvent::GraphicsSceneDragMove, decoder.get(), at));
    EXPECT_TRUE(dropAt(decoder.get(), at));
    EXPECT_NE(m_scene->decoderItem(QStringLiteral("dec-1")), nullptr);
    // A drop has to change both sides: the scene gains an item and the program gains the matching
    // window record.
    ASSERT_EQ(m_program->windows.size(), 1);
    EXPECT_EQ(m_program->windows[0]->devID, QStringLiteral("dec-1"));
}

// Editability is looked up for each drag event, so the same mime data is refused, accepted and
// refused again as the flag is switched.
TEST_F(TVWallTest, DragEnterIsRefusedWhileTheWallIsNotEditable) {
    m_scene->loadProgram(m_program);
    const auto decoders = dragOf({QStringLiteral("dec-1")});
    const QPointF at(50, 50);
    EXPECT_FALSE(drag(QEvent::GraphicsSceneDragEnter, decoders.get(), at));
    EXPECT_FALSE(drag(QEvent::GraphicsSceneDragMove, decoders.get(), at));

    m_scene->setEditable(true);
    // Starts as CopyAction so that reading IgnoreAction afterwards proves the enter handling
    // changed it. The event is accepted and yet carries IgnoreAction, so a caller must not infer
    // acceptance from the action.
    Qt::DropAction action = Qt::CopyAction;
    EXPECT_TRUE(drag(QEvent::GraphicsSceneDragEnter, decoders.get(), at, &action));
    EXPECT_EQ(action, Qt::IgnoreAction);
    EXPECT_TRUE(drag(QEvent::GraphicsSceneDragMove, decoders.get(), at));

    // A recorder of the camera tree is entered but never accepted on the move.
    const auto camera = dragOf({QStringLiteral("car-1")});
    EXPECT_TRUE(drag(QEvent::GraphicsSceneDragEnter, camera.get(), at));
    EXPECT_FALSE(drag(QEvent::GraphicsSceneDragMove, camera.get(), at));

    // Switching the flag back takes effect at once, with no reload of the program.
    m_scene->setEditable(false);
    EXPECT_FALSE(drag(QEvent::GraphicsSceneDragEnter, decoders.get(), at));
    EXPECT_FALSE(drag(QEvent::GraphicsSceneDragMove, decoders.get(), at));
}

// One drop scenario: what the wall shows beforehand, what is dragged, and the records and
// acceptance expected afterwards. A stop and a partial placement can occur together, so placed may
// be filled while accepted is 0.
struct DropRow {
    const char* what;
    QStringList onWall;   // decoders shown before the drop
    QStringList dragged;  // dragged rows, in order
    QStringList placed;   // window records the drop adds
    int accepted;         // 1 accepted, 0 ignored, -1 the standard handling decides
};

// Runs each row on an emptied wall and compares the program's windows, the scene's items and the
// event's acceptance. Decoders dropped together share one point and may cover each other; the
// overlap rule that limits mouse moves does not apply to drops.
TEST_F(TVWallTest, DropPlacesDecodersUntilADuplicateOrAnotherKind) {
    // The expected text has the form describe() gives, position then size. The drop point used
    // below is 40.6,30.9, which is cut to 40,30.
    const QString at = QStringLiteral(" 40,30 100x80");
    const DropRow rows[] = {
        {"one decoder", {}, {"dec-1"}, {"dec-1" + at}, 1},
        {"two decoders on one point", {}, {"dec-1", "dec-3"}, {"dec-1" + at, "dec-3" + at}, 1},
        {"a duplicate first stops the rest", {"dec-1"}, {"dec-1", "dec-3"}, {}, 0},
        {"a duplicate later keeps the earlier",
         {"dec-2"},
         {"dec-1", "dec-2", "dec-3"},
         {"dec-1" + at},
         0},
        {"one decoder twice in a drag", {}, {"dec-3", "dec-3"}, {"dec-3" + at}, 0},
        {"a department stops", {}, {"dec-1", "1", "dec-3"}, {"dec-1" + at}, -1},
        {"a recorder of the camera tree stops", {}, {"car-1"}, {}, -1},
    };
    for (const DropRow& row : rows) {
        SCOPED_TRACE(row.what);
        // The scene is cleared before the window records are deleted, because its items refer to
        // those records through window().
        m_scene->clear();
        qDeleteAll(m_program->windows);
        // qDeleteAll frees the records but leaves the pointers in the list, so the list must be
        // emptied as well.
        m_program->windows.clear();
        QStringList before;
        // Windows already on the wall stand at 500,500, well away from the drop point, and their
        // description is noted so that the later comparison also shows the drop left them
        // unchanged.
        for (const QString& id : row.onWall)
            before << id + QLatin1Char(' ') +
                          describe(
                              addWindow(id.toLatin1().constData(), QRect(500, 500, 100, 80))->rect);
        m_scene->loadProgram(m_program);
        m_scene->setEditable(true);
        const auto data = dragOf(row.dragged);
        // Enter is expected to succeed in all rows, including the one that drags nothing but a
        // recorder, because the contents are not judged at this step.
        ASSERT_TRUE(drag(QEvent::GraphicsSceneDragEnter, data.get(), QPointF(40.6, 30.9)));
        const bool accepted = dropAt(data.get(), QPointF(40.6, 30.9));
        // For -1 the result is left to the standard handling, so it is not compared; the window
        // and item checks still apply.
        if (row.accepted >= 0) {
            EXPECT_EQ(accepted, row.accepted == 1);
        }
        // New records are appended after the existing ones in drag order, so the comparison is
        // sensitive to order. For the duplicate-later row it expects dec-2 at 500,500 followed by
        // dec-1 at 40,30.
        EXPECT_EQ(windows(), before + row.placed);
        EXPECT_EQ(m_scene->decoderItems().size(), before.size() + row.placed.size());
        for (const QString& placed : row.placed) {
            // Takes the part before the first space as the id, for example "dec-1" from "dec-1
            // 40,30 100x80".
            CDecoderItem* item = m_scene->decoderItem(placed.section(' ', 0, 0));
            ASSERT_NE(item, nullptr);
            // An item created by a drop must take on the wall's current editable state, or the
            // operator could not move it straight away.
            EXPECT_TRUE(item->isEditable());
            EXPECT_EQ(item->pos(), QPointF(40, 30));
            EXPECT_EQ(item->title(), getDeviceName(item->window()->devID));
        }
    }
}

TEST_F(TVWallTest, DroppedDecoderWritesAWindowOf100By80AtTheDropPoint) {
    m_scene->loadProgram(m_program);
    m_scene->setEditable(true);
    const auto data = dragOf({QStringLiteral("dec-1")});
    drag(QEvent::GraphicsSceneDragEnter, data.get(), QPointF(10.7, 20.9));
    EXPECT_TRUE(dropAt(data.get(), QPointF(10.7, 20.9)));
    ASSERT_EQ(m_program->windows.size(), 1);
    const QRect rect = m_program->windows[0]->rect;
    EXPECT_EQ(rect.left(), 10);
    EXPECT_EQ(rect.top(), 20);
    // QRect's right and bottom are the last pixel inside, one less than left plus width: 10 + 100
    // - 1 = 109 and 20 + 80 - 1 = 99.
    EXPECT_EQ(rect.right(), 10 + 99);
    EXPECT_EQ(rect.bottom(), 20 + 79);
    CDecoderItem* item = m_scene->decoderItem(QStringLiteral("dec-1"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->title(), QStringLiteral("Hall"));

    // After clear() no pre-program is shown: a drop adds nothing.
    m_scene->clear();
    // clear() detaches the program as well as removing the items, which is why the following drop
    // has nowhere to write.
    EXPECT_EQ(m_scene->program(), nullptr);
    EXPECT_FALSE(dropAt(data.get(), QPointF(300, 300)));
    EXPECT_TRUE(m_scene->items().isEmpty());
    // The record written earlier survives: clearing the scene does not delete windows from the
    // program.
    EXPECT_EQ(m_program->windows.size(), 1);
}

// Fixes the handle geometry and the condition for showing handles: the item must be both selected
// and editable. Visibility is brought up to date when the item is painted, so paintScene() has to
// follow each change of state before it is checked.
TEST_F(TVWallTest, HandlesSitInsideTheFrameOfA100By80Item) {
    addWindow("dec-1", QRect(0, 0, 100, 80));
    m_scene->loadProgram(m_program);
    CDecoderItem* item = m_scene->decoderItem(QStringLiteral("dec-1"));
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->handles().size(), 8);
    item->setSelected(true);
    paintScene();
    // Selected but not editable: no handles.
    for (const EResizeFocus* handle : item->handles()) EXPECT_FALSE(handle->isVisible());
    m_scene->setEditable(true);
    paintScene();
    // Indexed by handle position, which runs clockwise from the top middle: 0 top, 1 top right, 2
    // right, 3 bottom right, 4 bottom, 5 bottom left, 6 left, 7 top left. A handle is 6 wide, so
    // the right-hand ones end at 87 + 6 = 93, leaving the same margin of 7 as on the left. The
    // middle ones stand at 46 and 36, one less than the exact centres 47 and 37.
    const QPointF expected[8] = {{46, 7},  {87, 7}, {87, 36}, {87, 67},
                                 {46, 67}, {7, 67}, {7, 36},  {7, 7}};
    QList<int> order;
    for (const EResizeFocus* handle : item->handles()) {
        SCOPED_TRACE(handle->position);
        order << handle->position;
        EXPECT_EQ(handle->pos(), expected[handle->position]);
        EXPECT_EQ(handle->rect(), QRectF(0, 0, 6, 6));
        EXPECT_TRUE(handle->isVisible());
        EXPECT_EQ(handle->type(), QGraphicsItem::UserType + 1);
    }
    // handles() is not sorted by position: index 2 holds position 7. Code that wants a certain
    // handle must search by its position field, not index the list.
    EXPECT_EQ(order, QList<int>({0, 1, 7, 4, 3, 5, 2, 6}));
    // Items and handles report different type numbers, so code that walks the scene's items can
    // tell them apart.
    EXPECT_EQ(item->type(), QGraphicsItem::UserType + 100);
    item->setSelected(false);
    paintScene();
    EXPECT_FALSE(item->handles().first()->isVisible());
}

// One resize by a handle. The offsets are measured from the press point, not from the previous
// move, so {30, 0} followed by {80, 0} ends 80 to the right of the press, not 110.
struct ResizeRow {
    int handle;
    QVector<QPointF> moves;  // pointer offsets from the press, in order
    QRect result;            // the window record afterwards
};

// A decoder's name stands inside its handles, whole where it fits and else cut short with the
// whole name as the item's tip. (An id the device model does not know titles its item itself.)
TEST_F(TVWallTest, TheTitleStandsInsideTheHandlesWholeOrCutWithATip) {
    // whole says whether the title is expected to fit uncut into the given rect.
    struct Case {
        const char* id;
        QRect rect;
        bool whole;
    };
    // The same long id is used at widths 100 and 400, so the change from cut to whole comes from
    // the room available and not from the text.
    const Case cases[] = {
        {"dec-1", QRect(0, 0, 100, 80), true},
        {"Bus 101 decoder of the north depot", QRect(0, 100, 100, 80), false},
        {"Bus 101 decoder of the north depot", QRect(0, 200, 400, 80), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The scene lets go of the old program before the store is emptied, and m_program is then
        // set to a newly created one, so a row never works with the previous row's program.
        m_scene->clear();
        m_store.clear();
        m_program = m_store.createProgram(QStringLiteral("wall"));
        addWindow(c.id, c.rect);
        m_scene->loadProgram(m_program);
        m_scene->setEditable(true);
        CDecoderItem* item = m_scene->decoderItem(QString::fromLatin1(c.id));
        ASSERT_NE(item, nullptr);
        item->setSelected(true);
        // Needed before the loop below, because handles become visible during a paint.
        paintScene();
        const QRectF room = item->titleRect();
        for (const EResizeFocus* handle : item->handles()) {
            ASSERT_TRUE(handle->isVisible());
            // titleRect() is in the item's coordinates while a handle's rect is in its own, so the
            // handle's is mapped to its parent before the two are compared.
            EXPECT_FALSE(room.intersects(handle->mapRectToParent(handle->rect())))
                << handle->position;
        }
        const QString shown = item->shownTitle();
        // Measured with the item's own font, since the width of the text depends on it.
        EXPECT_LE(QFontMetricsF(item->font()).horizontalAdvance(shown), room.width());
        EXPECT_EQ(shown == item->title(), c.whole);
        // A title that fits sets no tip; the full name is offered there when the visible text has
        // been cut.
        EXPECT_EQ(item->toolTip(), c.whole ? QString() : item->title());
    }
}

// A side handle moves one edge and a corner handle two, while the opposite edges stay put. Handle
// 6 dragged by 30 turns x 100, width 100 into x 130, width 70, so the right edge remains at 200.
TEST_F(TVWallTest, EachHandleResizesItsEdgesAndAnInnerSizeBelow20IsRefused) {
    const QRect start(100, 100, 100, 80);
    // The inner size is the outer size less 6 on each side. Dragging handle 6 by 68 leaves width
    // 32, inner 20, which is accepted; 69 leaves 31, inner 19, which is not. Height follows the
    // same rule: 80 - 49 = 31 is refused. A refused move does not cancel the drag. In the row with
    // two moves the second would leave width 20, so the result of the first stands.
    const ResizeRow rows[] = {
        {6, {{30, 0}}, QRect(130, 100, 70, 80)},
        {2, {{30, 0}}, QRect(100, 100, 130, 80)},
        {0, {{0, 20}}, QRect(100, 120, 100, 60)},
        {4, {{0, -20}}, QRect(100, 100, 100, 60)},
        {1, {{-10, 10}}, QRect(100, 110, 90, 70)},
        {3, {{10, 10}}, QRect(100, 100, 110, 90)},
        {5, {{10, 10}}, QRect(110, 100, 90, 90)},
        {7, {{-10, -10}}, QRect(90, 90, 110, 90)},
        {6, {{68, 0}}, QRect(168, 100, 32, 80)},           // inner width exactly 20
        {6, {{69, 0}}, start},                             // inner width 19: refused
        {6, {{30, 0}, {80, 0}}, QRect(130, 100, 70, 80)},  // stops at the last accepted size
        {0, {{0, 49}}, start},
        {3, {{0, 0}}, start},  // a press on a handle without movement
    };
    for (const ResizeRow& row : rows) {
        SCOPED_TRACE(testing::Message() << "handle " << row.handle << " first move "
                                        << row.moves[0].x() << "," << row.moves[0].y());
        m_scene->clear();
        qDeleteAll(m_program->windows);
        m_program->windows.clear();
        addWindow("dec-1", start);
        m_scene->loadProgram(m_program);
        m_scene->setEditable(true);
        CDecoderItem* item = m_scene->decoderItem(QStringLiteral("dec-1"));
        // The handles have to be visible before one can be pressed, and that takes selection, an
        // editable wall and a paint.
        item->setSelected(true);
        paintScene();
        const EResizeFocus* handle = nullptr;
        for (const EResizeFocus* h : item->handles()) {
            if (h->position == row.handle)
                handle = h;
        }
        ASSERT_NE(handle, nullptr);
        ASSERT_TRUE(handle->isVisible());
        // Pressing the centre puts the pointer well inside the small handle. The path is then
        // built in scene coordinates from this point.
        const QPointF press = handle->sceneBoundingRect().center();
        QVector<QPointF> path;
        for (const QPointF& offset : row.moves) path << press + offset;
        dragMouse(press, path);
        // After the release the window record and the item must agree on position and size, for
        // refused sizes as well as accepted ones.
        EXPECT_EQ(describe(m_program->windows[0]->rect), describe(row.result));
        EXPECT_EQ(item->pos(), QPointF(row.result.topLeft()));
        EXPECT_EQ(item->itemWidth(), row.result.width());
        EXPECT_EQ(item->itemHeight(), row.result.height());
        // The outline exists during the drag and must be gone once it has ended, even if nothing
        // moved.
        EXPECT_EQ(item->outline(), nullptr);
    }
}

// A move is previewed by the outline and written to the item and its window at the release. A
// pointer position that would make two decoders overlap is skipped, so the outline stays at the
// last place that was free.
TEST_F(TVWallTest, MoveOntoAnotherDecoderStopsAtTheLastFreePlace) {
    PreProgramWnd* a = addWindow("dec-1", QRect(100, 100, 100, 80));
    PreProgramWnd* b = addWindow("dec-3", QRect(300, 100, 100, 80));
    m_scene->loadProgram(m_program);
    m_scene->setEditable(true);
    CDecoderItem* item = m_scene->decoderItem(QStringLiteral("dec-1"));
    mouse(QEvent::GraphicsSceneMousePress, QPointF(150, 140));
    // The press alone creates the outline and selects the item, before any movement.
    ASSERT_NE(item->outline(), nullptr);
    EXPECT_TRUE(item->isSelected());
    // The pointer has gone 100 to the right, so the item would cover x 200 to 300. It just touches
    // dec-3, which begins at 300, and touching is allowed.
    mouse(QEvent::GraphicsSceneMouseMove, QPointF(250, 140));
    mouse(QEvent::GraphicsSceneMouseMove, QPointF(300, 140));  // would overlap dec-3
    // The outline is in the item's coordinates: the inner frame at 6,6 shifted by the accepted 100
    // gives 106. The refused move, 150 from the press, has not changed it.
    EXPECT_EQ(item->outline()->rect(), QRectF(106, 6, 88, 68));
    EXPECT_EQ(item->pos(), QPointF(100, 100));  // the item waits for the release
    mouse(QEvent::GraphicsSceneMouseRelease, QPointF(300, 140));
    // The release happens at the refused pointer position, yet what gets written is the last
    // accepted place.
    EXPECT_EQ(describe(a->rect), QStringLiteral("200,100 100x80"));
    EXPECT_EQ(describe(b->rect), QStringLiteral("300,100 100x80"));
    EXPECT_EQ(item->pos(), QPointF(200, 100));
}

TEST_F(TVWallTest, ClickWithoutMovementChangesNothingAndReadOnlyItemsDoNotMove) {
    PreProgramWnd* a = addWindow("dec-1", QRect(100, 100, 100, 80));
    m_scene->loadProgram(m_program);
    CDecoderItem* item = m_scene->decoderItem(QStringLiteral("dec-1"));
    // Not editable: a drag leaves everything where it was and makes no outline.
    mouse(QEvent::GraphicsSceneMousePress, QPointF(150, 140));
    EXPECT_EQ(item->outline(), nullptr);
    mouse(QEvent::GraphicsSceneMouseMove, QPointF(400, 400));
    mouse(QEvent::GraphicsSceneMouseRelease, QPointF(400, 400));
    EXPECT_EQ(describe(a->rect), QStringLiteral("100,100 100x80"));
    EXPECT_EQ(item->pos(), QPointF(100, 100));

    m_scene->setEditable(true);
    // An empty path is a press and a release with no move between them, which must not shift or
    // resize the item even though the wall is now editable.
    dragMouse(QPointF(150, 140), {});
    EXPECT_EQ(describe(a->rect), QStringLiteral("100,100 100x80"));
    EXPECT_EQ(item->pos(), QPointF(100, 100));
    EXPECT_EQ(item->itemWidth(), 100);
    EXPECT_EQ(item->outline(), nullptr);
}

TEST_F(TVWallTest, EditingSwitchedOffDuringADragLeavesNoOutline) {
    PreProgramWnd* a = addWindow("dec-1", QRect(100, 100, 100, 80));
    m_scene->loadProgram(m_program);
    m_scene->setEditable(true);
    CDecoderItem* item = m_scene->decoderItem(QStringLiteral("dec-1"));
    mouse(QEvent::GraphicsSceneMousePress, QPointF(150, 140));
    mouse(QEvent::GraphicsSceneMouseMove, QPointF(170, 140));
    // Switched off between the move and the release. The pending shift of 20 is discarded: the
    // release finds no outline to apply, and the window keeps its rect.
    m_scene->setEditable(false);
    mouse(QEvent::GraphicsSceneMouseRelease, QPointF(170, 140));
    EXPECT_EQ(item->outline(), nullptr);
    EXPECT_EQ(describe(a->rect), QStringLiteral("100,100 100x80"));
}

// Removal goes by device id and covers all windows of that device, in the scene and in the program
// alike. The return value says whether anything was found: false for the unknown dec-9, and false
// again when dec-1 is removed a second time.
TEST_F(TVWallTest, RemovingADecoderDropsEveryItemAndWindowOfIt) {
    addWindow("dec-1", QRect(0, 0, 100, 80));
    addWindow("dec-3", QRect(200, 0, 100, 80));
    addWindow("dec-1", QRect(400, 0, 100, 80));  // a server document may hold two
    m_scene->loadProgram(m_program);
    ASSERT_EQ(m_scene->decoderItems().size(), 3);
    EXPECT_FALSE(m_scene->removeDecoder(QStringLiteral("dec-9")));
    EXPECT_TRUE(m_scene->removeDecoder(QStringLiteral("dec-1")));
    EXPECT_EQ(windows(), QStringList{QStringLiteral("dec-3 200,0 100x80")});
    ASSERT_EQ(m_scene->decoderItems().size(), 1);
    EXPECT_EQ(m_scene->decoderItems().first()->window()->devID, QStringLiteral("dec-3"));
    EXPECT_EQ(m_scene->decoderItem(QStringLiteral("dec-1")), nullptr);
    EXPECT_FALSE(m_scene->removeDecoder(QStringLiteral("dec-1")));
    // The next upload no longer holds its WND.
    std::vector<char> out(1 << 16);
    int length = 0;
    // saveToString returns 0 on success and reports through length how much it wrote. The text is
    // then built from that length instead of relying on a terminator.
    ASSERT_EQ(m_store.saveToString(out.data(), int(out.size()), &length), 0);
    const std::string text(out.data(), size_t(length));
    EXPECT_EQ(text.find("dec-1"), std::string::npos) << text;
    // Checks that the saved text still has content, so the absence of dec-1 cannot be due to an
    // empty document.
    EXPECT_NE(text.find("dec-3"), std::string::npos) << text;
}

TEST_F(TVWallTest, ItemsArePaintedGreyWhenOfflineAndBlueWhenOnline) {
    addWindow("dec-1", QRect(0, 0, 100, 80));
    addWindow("dec-2", QRect(200, 0, 100, 80));
    m_scene->loadProgram(m_program);
    const QRgb grey = qRgb(127, 127, 127);
    const QRgb blue = qRgb(49, 135, 194);
    QImage image = paintScene();
    // The sample points are item corners plus an offset: 10,10 lies inside the coloured area, 6,6
    // on the inner outline and 2,2 in the frame around it. For dec-2, which starts at x 200, the
    // inside point is 210,10.
    EXPECT_EQ(image.pixel(10, 10), blue);               // dec-1 online
    EXPECT_EQ(image.pixel(210, 10), grey);              // dec-2 offline
    EXPECT_EQ(image.pixel(6, 6), qRgb(255, 255, 255));  // the inner outline
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0));        // the frame shows the background
    // Status 0 turns an item grey, and 5 turns one blue, so online is not limited to the value 1.
    m_scene->onDecoderStatusChanged(QStringLiteral("dec-1"), 0);
    m_scene->onDecoderStatusChanged(QStringLiteral("dec-2"), 5);
    // The image is a snapshot, so the scene has to be painted again to see the new colours.
    image = paintScene();
    EXPECT_EQ(image.pixel(10, 10), grey);
    EXPECT_EQ(image.pixel(210, 10), blue);
}

TEST_F(TVWallTest, RightAndDoubleClicksNameTheDecoder) {
    addWindow("dec-3", QRect(0, 0, 100, 80));
    m_scene->loadProgram(m_program);
    // The spies record from the moment they are built, so they must exist before the mouse events
    // are sent.
    QSignalSpy right(m_scene.get(), &QTVWallScene::rightClicked);
    QSignalSpy twice(m_scene.get(), &QTVWallScene::doubleClicked);
    mouse(QEvent::GraphicsSceneMousePress, QPointF(50, 40), Qt::RightButton);
    mouse(QEvent::GraphicsSceneMouseRelease, QPointF(50, 40), Qt::RightButton);
    // A press and a release together give one signal, not two. It is an ASSERT because the next
    // line reads the first entry.
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right.at(0).at(0).toString(), QStringLiteral("dec-3"));
    mouse(QEvent::GraphicsSceneMouseDoubleClick, QPointF(50, 40));
    ASSERT_EQ(twice.count(), 1);
    EXPECT_EQ(twice.at(0).at(0).toString(), QStringLiteral("dec-3"));
}

TEST_F(TVWallTest, DecoderRemovedFromItsOwnRightClickMenuIsNotTouchedAgain) {
    // The page answers a right click with a menu whose "delete" removes the decoder while the
    // release is still being handled; the item must not be used after that.
    addWindow("dec-1", QRect(0, 0, 100, 80));
    addWindow("dec-3", QRect(200, 0, 100, 80));
    addWindow("dec-1", QRect(400, 0, 100, 80));
    m_scene->loadProgram(m_program);
    m_scene->setEditable(true);
    QStringList removed;
    // The connection is direct, so the lambda runs inside the emit and the item is deleted before
    // the scene's mouse handling returns.
    QObject::connect(m_scene.get(), &QTVWallScene::rightClicked, [this, &removed](QString id) {
        if (m_scene->removeDecoder(id))
            removed << id;
    });
    // The first click lands on the second dec-1 item, which spans x 400 to 500, and removes the
    // one at 0 with it. The next click lands on dec-3, which shows that the scene still handles
    // the mouse after such a removal.
    for (const QPointF& at : {QPointF(450, 40), QPointF(250, 40)}) {
        mouse(QEvent::GraphicsSceneMousePress, at, Qt::RightButton);
        mouse(QEvent::GraphicsSceneMouseRelease, at, Qt::RightButton);
    }
    EXPECT_EQ(removed, QStringList({QStringLiteral("dec-1"), QStringLiteral("dec-3")}));
    EXPECT_TRUE(m_scene->decoderItems().isEmpty());
    EXPECT_TRUE(m_program->windows.isEmpty());
    // A mouse press can make an item the grabber. After the removals the scene must hold no
    // grabber, or later events would go to a deleted item.
    EXPECT_EQ(m_scene->mouseGrabberItem(), nullptr);
}

}  // namespace
