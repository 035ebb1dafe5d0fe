// Rows of the live page's device tree dragged onto windows of the wall, against the simulated
// platform through the real SDK: the tree's drag carries the row, and the window it is dropped
// on opens it as a double click (or the row's open menu entry) would.
#include <QButtonGroup>
#include <QDropEvent>
#include <QMimeData>

#include <memory>

#include "client/widgets/DeviceFilterModels.h"
#include "tests/client/live/LivePageFixture.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using sendral::test::QtWaitUntil;

class TreeDropTest : public LivePageTest {
protected:
    // What the tree's drag of the row carries, as the view asks its model for it.
    std::unique_ptr<QMimeData> dragOf(const QString& id) {
        const QModelIndex index = row(id);
        EXPECT_TRUE(index.isValid()) << id.toStdString();
        EXPECT_TRUE(view()->model()->flags(index) & Qt::ItemIsDragEnabled);
        return std::unique_ptr<QMimeData>(view()->model()->mimeData({index}));
    }
    // Enters, moves over and drops on the window's surface as a drag does; whether the surface
    // took it.
    bool dropOn(int index, const QMimeData* data) {
        QWidget* surface = wall()->GetWidget(window(index))->renderFrame();
        const QPoint at = surface->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &drop);
        return drop.isAccepted();
    }
};

TEST_F(TreeDropTest, TheTreeDragsItsRows) {
    openPage();
    EXPECT_TRUE(view()->dragEnabled());
    struct Row {
        const char* id;
        int type;
    };
    for (const Row& r : {Row{"car-1-2", nodetype::Channel}, Row{"car-1", nodetype::Device},
                         Row{"3", nodetype::Department}}) {
        SCOPED_TRACE(r.id);
        std::unique_ptr<QMimeData> data = dragOf(QLatin1String(r.id));
        ASSERT_NE(data, nullptr);
        QString id;
        int type = -1;
        ASSERT_TRUE(nodedrag::decode(data.get(), &id, &type));
        EXPECT_EQ(id, QLatin1String(r.id));
        EXPECT_EQ(type, r.type);
    }
}

// A channel dropped on the third window plays there (the next window becomes the active one,
// as after a double click); a device dropped on the first opens its channels; a drop that is
// no tree row is refused.
TEST_F(TreeDropTest, ARowDroppedOnAWindowOpensThere) {
    openPage();
    ASSERT_TRUE(dropOn(2, dragOf(QStringLiteral("car-1-2")).get()));
    EXPECT_TRUE(QtWaitUntil([&] { return wall()->GetActiveWnd() == window(3); }));
    EXPECT_TRUE(waitPlaying({"", "", "car-1-2"}));
    EXPECT_TRUE(waitVideo(2));

    ASSERT_TRUE(dropOn(0, dragOf(QStringLiteral("van-1")).get()));
    EXPECT_TRUE(QtWaitUntil([&] { return playing(3).contains(QStringLiteral("van-1-1")); }))
        << playing(3).join(' ').toStdString();
    EXPECT_EQ(playing(3).at(2), QStringLiteral("car-1-2"));

    QMimeData foreign;
    foreign.setText(QStringLiteral("car-1-1"));
    EXPECT_FALSE(dropOn(1, &foreign)) << "a drop that is no tree row is refused";
}

// The drop only takes the row: what it opens runs after the drop has been answered (the drag's
// own loop has ended by then), so a question the open asks is never put inside that loop.
TEST_F(TreeDropTest, TheOpenRunsAfterTheDropIsAnswered) {
    openPage();
    bool inDrop = false;
    QList<bool> openedInDrop;
    QObject::connect(box(), &CDisplayBox::nodeDropped, box(),
                     [&](const QString&, int) { openedInDrop << inDrop; });
    std::unique_ptr<QMimeData> data = dragOf(QStringLiteral("car-1-2"));
    inDrop = true;
    ASSERT_TRUE(dropOn(1, data.get()));
    inDrop = false;
    ASSERT_TRUE(QtWaitUntil([&] { return !openedInDrop.isEmpty(); }));
    EXPECT_EQ(openedInDrop, QList<bool>{false});
    EXPECT_TRUE(waitPlaying({"", "car-1-2"}));
}

// A department dropped on a window opens the cameras of its devices that the operator may watch
// (South: the van's first camera; its second is not granted, the other device is offline), as
// its menu's open does; the top department opens nothing (its menu offers no open either).
TEST_F(TreeDropTest, ADepartmentDroppedOnAWindowOpensItsCameras) {
    openPage();
    ASSERT_TRUE(dropOn(1, dragOf(QStringLiteral("1")).get()));
    ASSERT_TRUE(dropOn(1, dragOf(QStringLiteral("3")).get()));
    EXPECT_TRUE(QtWaitUntil([&] { return playing(4).contains(QStringLiteral("van-1-1")); }))
        << playing(4).join(' ').toStdString();
    QStringList others = playing(4);
    others.removeAll(QStringLiteral("van-1-1"));
    others.removeAll(QString());
    EXPECT_EQ(others, QStringList()) << "the top department's drop opened nothing";
}

// A drop names its own row: the row the operator chose in the tree stays the current one, and
// its menu entries still act on it.
TEST_F(TreeDropTest, ADropKeepsTheTreesCurrentRow) {
    openPage();
    EXPECT_FALSE(treeMenu(QStringLiteral("car-1-1")).isEmpty());
    ASSERT_EQ(tree()->currentId(), QStringLiteral("car-1-1"));
    ASSERT_TRUE(dropOn(0, dragOf(QStringLiteral("car-1-2")).get()));
    EXPECT_TRUE(waitPlaying({QStringLiteral("car-1-2")}));
    EXPECT_EQ(tree()->currentId(), QStringLiteral("car-1-1"));

    tree()->onMenuTriggered(CDeviceTree::Major);
    EXPECT_TRUE(QtWaitUntil([&] { return playing(2).contains(QStringLiteral("car-1-1")); }))
        << playing(2).join(' ').toStdString();
}

}  // namespace
