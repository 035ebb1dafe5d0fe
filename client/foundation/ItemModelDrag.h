#pragma once
// The standard drag payload of Qt's item models, as the device trees' models write it.

#include <QMap>
#include <QVariant>
#include <QVector>

class QMimeData;

// The format QAbstractItemModel::mimeData writes: per dragged cell its row, its column and the
// map from role to value (the device trees keep the node id in itemrole::NodeId and the node
// type in itemrole::NodeType). The TV-wall scene and the other drop targets of the device trees
// read it here.
namespace itemdrag {

constexpr char kMimeType[] = "application/x-qabstractitemmodeldatalist";

struct Record {
    int row = -1;
    int column = -1;
    QMap<int, QVariant> roles;

    QString nodeId() const;
    // -1 when the record carries no node type.
    int nodeType() const;
};

// The records of the payload in the order they were dragged; none when the data is null or
// lacks the format. A record cut short ends the list.
QVector<Record> decode(const QMimeData* data);

}  // namespace itemdrag
