#pragma once
// The item data roles and node-type codes shared by the client's item views.

#include <Qt>

// Item data roles shared by the client's item views.
namespace itemrole {

// Per-row value given when a row is added (column 0).
constexpr int RowData = Qt::UserRole + 1;
// Device tree: the node's id and its node-type code.
constexpr int NodeId = Qt::UserRole + 2;
// Cruise list rows: the cruise id (nothing else of the cruise).
constexpr int CruiseId = Qt::UserRole + 2;
// Record search results (column 0): the record's begin and end, and the third "#"-separated
// part of its file text when it has more than two.
constexpr int RecordBegin = Qt::UserRole + 8;
constexpr int RecordEnd = Qt::UserRole + 9;
constexpr int RecordTag = Qt::UserRole + 20;
constexpr int NodeType = Qt::UserRole + 4;
// Picture-map tree: a map row's map id; a marker row's "pos" on its map (x, y).
constexpr int MapId = Qt::UserRole + 5;
constexpr int MapPosX = Qt::UserRole + 6;
constexpr int MapPosY = Qt::UserRole + 7;
// List rows: non-zero means no close icon, and a click does not make the row current.
constexpr int FixedRow = Qt::UserRole + 50;
// Table rows (column 0): non-zero means the row shows the close icon and can be closed.
constexpr int Closable = Qt::UserRole + 101;

}  // namespace itemrole

// Node-type codes found under itemrole::NodeType in the device trees.
namespace nodetype {
constexpr int Department = 0;
constexpr int Device = 1;
constexpr int DecoderDeviceA = 2;
constexpr int SingleNodeDevice = 3;
constexpr int Channel = 4;
constexpr int ChannelType1 = 5;
constexpr int AlarmInput = 6;
constexpr int DecoderDeviceB = 7;
// A picture-map row carries this text instead of a code.
constexpr const char MapRow[] = "Map";
}  // namespace nodetype
