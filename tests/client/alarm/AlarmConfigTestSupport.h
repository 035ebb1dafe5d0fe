#pragma once
// Device-tree rows of the alarm configuration page found and pressed as the operator would,
// shared by the page's tests and the end-to-end test of what it saves.

#include <QAbstractItemView>
#include <QScrollArea>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "client/foundation/ItemRoles.h"

namespace alarmconfigtest {

// The row of a node id in a tree view's model (searched through every level).
inline QModelIndex findRow(QAbstractItemView* view, const QString& id,
                           const QModelIndex& parent = QModelIndex()) {
    QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data(itemrole::NodeId).toString() == id) {
            return index;
        }
        const QModelIndex inner = findRow(view, id, index);
        if (inner.isValid()) {
            return inner;
        }
    }
    return QModelIndex();
}
// Presses (or double-clicks) a tree row as the operator would, after scrolling to it (also
// in the scroll area around the tree, when given).
inline void clickRow(QTreeView* tree, const QString& id, bool twice = false,
                     QScrollArea* around = nullptr) {
    tree->expandAll();
    const QModelIndex index = findRow(tree, id);
    ASSERT_TRUE(index.isValid()) << id.toStdString();
    tree->scrollTo(index);
    // On the part of the row the tree shows (a long name's row runs past its edge).
    const QPoint at = tree->visualRect(index).intersected(tree->viewport()->rect()).center();
    if (around) {
        const QPoint inArea = tree->viewport()->mapTo(around->widget(), at);
        around->ensureVisible(inArea.x(), inArea.y(), 30, 30);
    }
    if (twice) {
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    } else {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
}

}  // namespace alarmconfigtest
