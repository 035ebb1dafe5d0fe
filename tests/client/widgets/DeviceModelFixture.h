#pragma once
// A small sample organisation as a device-tree item model for widget tests.

#include <QStandardItemModel>

#include <memory>

// A small organisation as a device-tree item model, laid out the way the client's device model
// presents one view: display text, the id under the id role and the node-type code under the
// node-type role. It stands in for the real device model in widget tests.
//
//   North Depot (department 1)
//     car 7 (device D007): Camera 1, Camera 2 (organisation type 1), Alarm 1
//     10.1.2 (device D0101): Camera 1
//     10a1 (device D10A1): Camera 1
//     IPC 3 (single-node device I003)
//     Workshop (department 2)
//       bus 12 (device B012): Camera 1 .. Camera 4
//   South Depot (department 3)
//     truck 5 (device T005): Camera 1
//     Decoder A (decoder item, code 2), Decoder B (decoder item, code 7)
//     Floor plan (a picture-map row)
struct OrgRow {
    int depth;
    const char* name;
    const char* id;
    int type;  // node-type code, or -1 for a picture-map row
};

std::unique_ptr<QStandardItemModel> makeDeviceModel();
// Builds a model from rows in tree order; each row's depth is at most its predecessor's + 1.
std::unique_ptr<QStandardItemModel> makeDeviceModel(const OrgRow* rows, int count);

// The first item (depth-first) whose display text is `name`.
QModelIndex findByName(const QAbstractItemModel* model, const QString& name,
                       const QModelIndex& parent = QModelIndex());
// Display texts of the rows visible through a model, depth-first, indented two blanks a level.
QStringList outline(const QAbstractItemModel* model, const QModelIndex& parent = QModelIndex(),
                    int depth = 0);
