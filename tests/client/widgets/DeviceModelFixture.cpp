// Builds the sample device-tree model from its rows, and finds and outlines its items.

#include "tests/client/widgets/DeviceModelFixture.h"

#include <QVector>

#include "client/foundation/ItemRoles.h"

namespace {
// Turns a flat list of rows in tree order into an item model, and walks item models depth-first to
// find a row by its text or to list the rows as indented text. The overload without arguments
// passes kOrganisation to the general one, where the depth numbers alone decide the nesting. The
// two walkers use only the QAbstractItemModel interface, so they read a proxy as readily as the
// source model.
const OrgRow kOrganisation[] = {
    {0, "North Depot", "1", nodetype::Department},
    {1, "car 7", "D007", nodetype::Device},
    {2, "Camera 1", "D007-0", nodetype::Channel},
    {2, "Camera 2", "D007-1", nodetype::ChannelType1},
    {2, "Alarm 1", "D007A0", nodetype::AlarmInput},
    {1, "10.1.2", "D0101", nodetype::Device},
    {2, "Camera 1", "D0101-0", nodetype::Channel},
    {1, "10a1", "D10A1", nodetype::Device},
    {2, "Camera 1", "D10A1-0", nodetype::Channel},
    {1, "IPC 3", "I003", nodetype::SingleNodeDevice},
    {1, "Workshop", "2", nodetype::Department},
    {2, "bus 12", "B012", nodetype::Device},
    {3, "Camera 1", "B012-0", nodetype::Channel},
    {3, "Camera 2", "B012-1", nodetype::Channel},
    {3, "Camera 3", "B012-2", nodetype::Channel},
    {3, "Camera 4", "B012-3", nodetype::Channel},
    {0, "South Depot", "3", nodetype::Department},
    {1, "truck 5", "T005", nodetype::Device},
    {2, "Camera 1", "T005-0", nodetype::Channel},
    {1, "Decoder A", "X001", nodetype::DecoderDeviceA},
    {1, "Decoder B", "X002", nodetype::DecoderDeviceB},
    {1, "Floor plan", "M001", -1},
};
}  // namespace

std::unique_ptr<QStandardItemModel> makeDeviceModel() {
    return makeDeviceModel(kOrganisation, int(std::size(kOrganisation)));
}

std::unique_ptr<QStandardItemModel> makeDeviceModel(const OrgRow* rows, int count) {
    auto model = std::make_unique<QStandardItemModel>();
    QVector<QStandardItem*> parents{model->invisibleRootItem()};
    for (int i = 0; i < count; ++i) {
        const OrgRow& row = rows[i];
        auto* item = new QStandardItem(QString::fromUtf8(row.name));
        item->setEditable(false);
        // A department's id is stored as a number and other ids as text: "Workshop" holds 2, "car
        // 7" holds "D007".
        if (row.type == nodetype::Department)
            item->setData(QString::fromLatin1(row.id).toInt(), itemrole::NodeId);
        else
            item->setData(QString::fromLatin1(row.id), itemrole::NodeId);
        // A negative type stores the MapRow text instead of an integer code, so the node-type role
        // can hold either kind of value.
        if (row.type < 0)
            item->setData(QString::fromLatin1(nodetype::MapRow), itemrole::NodeType);
        else
            item->setData(row.type, itemrole::NodeType);
        // The entry at index d is the parent for rows of depth d, with the invisible root at 0.
        // After "Camera 4" at depth 3 the list has five entries; "South Depot" at depth 0 cuts it
        // back to the root. A row that skipped a level would make resize add a null parent.
        parents.resize(row.depth + 1);
        parents.last()->appendRow(item);
        parents.append(item);
    }
    return model;
}

QModelIndex findByName(const QAbstractItemModel* model, const QString& name,
                       const QModelIndex& parent) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString() == name)
            return index;
        // A row's whole subtree is searched before its next sibling, so "Camera 1" finds the one
        // under "car 7". To reach another device's camera, pass that device as the parent.
        const QModelIndex found = findByName(model, name, index);
        if (found.isValid())
            return found;
    }
    return QModelIndex();
}

QStringList outline(const QAbstractItemModel* model, const QModelIndex& parent, int depth) {
    QStringList lines;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        // The depth sets only the indentation, not where the walk starts, so an outline taken
        // below a device begins without blanks.
        lines << QString(depth * 2, QLatin1Char(' ')) + index.data().toString();
        lines << outline(model, index, depth + 1);
    }
    return lines;
}
