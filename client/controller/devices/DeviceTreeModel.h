#pragma once
// CDeviceTreeModel: one view of the device model, read straight from its nodes; and the row
// operations that keep the nodes' rows and the models that show them in step.

#include <QAbstractItemModel>
#include <QList>
#include <QMap>
#include <QVector>

class CChannel;
class CDevice;
class CNode;
struct DeviceModelContext;

// The rows of one view (CNode's view numbers) below a root node, usually the device model
// itself. Rows, texts, icons, colours and the node-type codes are the nodes' own; view 1's tick
// boxes are kept on the nodes, and a tick given here is kept there. Changes of the nodes reach
// the views as row insertions, removals, moves and data changes of just the rows concerned, so
// persistent indexes (expanded rows, the selection, filters) follow them. GUI thread only.
class CDeviceTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit CDeviceTreeModel(int view = 0, QObject* parent = nullptr);
    ~CDeviceTreeModel() override;

    int view() const { return m_view; }
    // The view the model shows; given before it has a root.
    void setView(int view);
    CNode* root() const { return m_root; }
    // Shows the rows below the node in the model's view (a reset); null shows none. The model
    // enters itself in the node's context, and leaves the previous root's.
    void setRoot(CNode* root);
    // Whether the node is the root or one of the rows shown below it.
    bool shows(const CNode* node) const;
    // The node's row, or an invalid index when the model does not show it.
    QModelIndex indexOf(const CNode* node) const;
    // The node of an index of this model (or any device tree model), else null.
    static CNode* nodeOf(const QModelIndex& index);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Every role the row has, the node's id and node-type code among them (what a drag carries).
    QMap<int, QVariant> itemData(const QModelIndex& index) const override;

private:
    friend struct DeviceRows;
    // The node's index, without checking that the model shows it.
    QModelIndex indexFor(const CNode* node) const;

    int m_view;
    CNode* m_root = nullptr;
};

// The row operations on the nodes: each keeps the rows' numbers and tells the view's model, when
// it shows the parent.
struct DeviceRows {
    // Makes the parent's rows in the view exactly these children of it, in this order: rows no
    // longer listed leave, rows out of their place move, new ones go in by runs (an unchanged
    // list changes nothing).
    static void place(CNode* parent, int view, const QVector<CNode*>& rows);
    // Inserts a child of the parent at the row (the end when the row is past it).
    static void insert(CNode* parent, int view, int row, CNode* child);
    static void append(CNode* parent, int view, CNode* child) {
        insert(parent, view, 1 << 30, child);
    }
    // Takes the node out of its parent's rows in the view; nothing when it is not there.
    static void take(CNode* node, int view);

    // The rights a device's channel at each place of its list showed last in views 0, 1 and 4
    // (bit 0 live, bit 1 playback), beside the rights map they were read from: channels of one
    // number share their map from device to device, so a map met again is not looked into. A
    // rebuild keeps one list for all its devices.
    struct ShownRights {
        QMap<int, bool> rights;
        quint8 shown = 0;
    };
    // A refreshed device's own rows, ticks and icons: its tick box in view 1 (a single-node
    // device's follows the playback right; a device of channels has one while it lists any),
    // its channels' rows in views 0, 1 and 4 (`channels` in the organisation's order) and its
    // icons there by its state.
    static void showDevice(CDevice* device, const QList<CChannel*>& channels,
                           QVector<ShownRights>& shown);
    // The device's rows in the alarm tree (view 2): every camera channel, then the alarm inputs
    // with the alarm right, each in the organisation's order.
    static void placeAlarmTree(CDevice* device, const QList<CChannel*>& channels,
                               const QList<CChannel*>& inputs);
    // A new device's rows below its department: views 0 to 2; the decoder page's views 3 (a
    // device of makers 0 and 30 with channels of kind 1) and 4 (maker 0).
    static void appendDevice(CNode* department, CDevice* device);
    // A device that gained a channel shows its online icon in views 2 to 4.
    static void showChannelAdded(CDevice* device);
    // The icons of every node type, from the skin's icon folder.
    static void loadIcons(DeviceModelContext& context);

private:
    static CDeviceTreeModel* showing(const CNode* parent, int view);
    static void renumber(const QVector<CNode*>& rows, int view, int from);
    static void insertRun(CNode* parent, int view, int at, const QVector<CNode*>& run);
    static void removeRun(CNode* parent, int view, int first, int last);
    static void move(CNode* parent, int view, int from, int to);
    // Views 0 and 4 list the channels with the live right, view 1 those with the playback right.
    static void placeDeviceRows(CDevice* device, const QList<CChannel*>& channels,
                                QVector<ShownRights>& shown);
};
