// The device trees' models over the device nodes, and the row operations that keep them in step.

#include "client/controller/devices/DeviceTreeModel.h"

#include <QBrush>
#include <QVarLengthArray>

#include <algorithm>

#include "client/controller/devices/DeviceColors.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"

// Serves one view of the shared node tree to Qt as a one-column item model. An index carries its
// node's pointer, and the answers come straight from the node's arrays, read at the model's view
// number. The row operations change those arrays and, when a model shows the parent concerned,
// wrap the change in Qt's begin and end calls; they find that model in the context's table, which
// setRoot fills. A node's row number in a view is its place in its parent's list, or negative when
// it is not listed there, and most steps rely on that. Rights decide which channels are listed,
// and place turns a wanted list into the fewest removals, moves and insertions it can find by
// runs.
CDeviceTreeModel::CDeviceTreeModel(int view, QObject* parent)
    : QAbstractItemModel(parent), m_view(view) {}

CDeviceTreeModel::~CDeviceTreeModel() {
    // The root is read here, so it has to exist still unless setRoot(nullptr) was called first.
    // The table entry is cleared only while it names this model.
    if (m_root && m_root->modelContext() && m_root->modelContext()->models[m_view] == this) {
        m_root->modelContext()->models[m_view] = nullptr;
    }
}

void CDeviceTreeModel::setView(int view) {
    // With a root set, the model is entered in the context under its view number; changing the
    // number then would leave that entry behind under the old one. Numbers out of range are
    // ignored.
    if (!m_root && view >= 0 && view < CNode::kViews) {
        m_view = view;
    }
}

void CDeviceTreeModel::setRoot(CNode* root) {
    beginResetModel();
    // This has to use the old root, so it comes before m_root changes. Setting the same root again
    // just leaves the table and enters it anew.
    if (m_root && m_root->modelContext() && m_root->modelContext()->models[m_view] == this) {
        m_root->modelContext()->models[m_view] = nullptr;
    }
    m_root = root;
    if (m_root && m_root->modelContext()) {
        // A reference to the table's slot: the displaced model's own setRoot(nullptr) empties it
        // during the call below, and this model is written into it afterwards.
        CDeviceTreeModel*& entry = m_root->modelContext()->models[m_view];
        if (entry && entry != this) {
            entry->setRoot(nullptr);  // one model shows a view of a device model
        }
        entry = this;
    }
    endResetModel();
}

// Walks up from the node to the root. Each node on the way needs a row in this view, so a listed
// channel below an unlisted device is not shown. The root's own row number is not tested, and a
// node from another tree ends the walk at null, which gives false.
bool CDeviceTreeModel::shows(const CNode* node) const {
    if (!m_root) {
        return false;
    }
    while (node && node != m_root) {
        if (node->row[m_view] < 0) {
            return false;
        }
        node = node->parent;
    }
    return node == m_root;
}

QModelIndex CDeviceTreeModel::indexOf(const CNode* node) const {
    return node != m_root && shows(node) ? indexFor(node) : QModelIndex();
}

// Trusts the stored row number, so the caller must know that the node is listed in this view. The
// root maps to the invalid index, which is how Qt names the top level.
QModelIndex CDeviceTreeModel::indexFor(const CNode* node) const {
    if (!node || node == m_root) {
        return QModelIndex();
    }
    return createIndex(node->row[m_view], 0, const_cast<CNode*>(node));
}

CNode* CDeviceTreeModel::nodeOf(const QModelIndex& index) {
    // The cast accepts an index of another device tree model too, as its pointer is also a node.
    // An index of a proxy model gives null, since its internal pointer means something else.
    if (!index.isValid() || !qobject_cast<const CDeviceTreeModel*>(index.model())) {
        return nullptr;
    }
    return static_cast<CNode*>(index.internalPointer());
}

QModelIndex CDeviceTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0)) {
        return QModelIndex();
    }
    // An invalid parent stands for the root. Without a root, or without a list for this view, the
    // answer is an invalid index.
    const CNode* holder = parent.isValid() ? static_cast<CNode*>(parent.internalPointer()) : m_root;
    const QVector<CNode*>* rows = holder ? holder->rowsIn(m_view) : nullptr;
    if (!rows || row >= rows->size()) {
        return QModelIndex();
    }
    return createIndex(row, 0, rows->at(row));
}

QModelIndex CDeviceTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) {
        return QModelIndex();
    }
    const CNode* node = static_cast<CNode*>(child.internalPointer());
    // For a top-level row the node's parent is the root, which indexFor turns into the invalid
    // index Qt expects.
    return indexFor(node->parent);
}

int CDeviceTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) {
        return 0;
    }
    const CNode* holder = parent.isValid() ? static_cast<CNode*>(parent.internalPointer()) : m_root;
    return holder ? holder->rowCount(m_view) : 0;
}

int CDeviceTreeModel::columnCount(const QModelIndex& parent) const {
    Q_UNUSED(parent)
    return 1;
}

bool CDeviceTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

namespace {

// An invalid value leaves the colour to the view. The skin's text colour is asked for at each read
// instead of being kept on the node.
QVariant colorOf(quint8 color) {
    switch (color) {
        case CNode::TextColor:
            return QBrush(skinTextColor());
        case CNode::OfflineColor:
            return QBrush(kOfflineColor);
        default:
            return QVariant();
    }
}

}  // namespace

QVariant CDeviceTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return QVariant();
    }
    const CNode* node = static_cast<CNode*>(index.internalPointer());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return node->name;
        case Qt::DecorationRole:
            // Icon code 0 means that the row has no icon in this view.
            return node->iconCode[m_view] ? QVariant(node->icon(m_view)) : QVariant();
        case Qt::ForegroundRole:
            return colorOf(node->color[m_view]);
        case Qt::CheckStateRole:
            return m_view == 1 && node->checkable ? QVariant(int(node->checkState)) : QVariant();
        case itemrole::NodeId:
            // A department is known by its departmentId, other nodes by id. The cast rests on the
            // type code alone.
            return node->type == nodetype::Department
                       ? QVariant(static_cast<const CDepartment*>(node)->departmentId)
                       : QVariant(node->id);
        case itemrole::NodeType:
            return node->typeCode(m_view);
        default:
            return QVariant();
    }
}

bool CDeviceTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The index must belong to this very model, which is stricter than nodeOf. Only the tick of a
    // checkable node in view 1 can be set; other roles and views return false.
    CNode* node = index.isValid() && index.model() == this
                      ? static_cast<CNode*>(index.internalPointer())
                      : nullptr;
    if (!node || role != Qt::CheckStateRole || m_view != 1 || !node->checkable) {
        return false;
    }
    node->setCheckState(static_cast<Qt::CheckState>(value.toInt()));
    return true;
}

Qt::ItemFlags CDeviceTreeModel::flags(const QModelIndex& index) const {
    // The invalid index is the empty area of the view, so a drop beside the rows is accepted too.
    if (!index.isValid()) {
        return Qt::ItemIsDropEnabled;
    }
    const CNode* node = static_cast<CNode*>(index.internalPointer());
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    // In view 1 a node whose tick is not enabled loses the enabled flag for its whole row, not
    // just for its box. In the other views each row stays enabled.
    if (m_view != 1 || node->tickEnabled) {
        flags |= Qt::ItemIsEnabled;
    }
    if (m_view == 1 && node->checkable) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

QMap<int, QVariant> CDeviceTreeModel::itemData(const QModelIndex& index) const {
    QMap<int, QVariant> roles;
    // The base class asks only for roles below Qt::UserRole, so the roles are named here. A role
    // added to data() must be added here as well if a drag is to carry it. EditRole is left out
    // because it repeats the display text.
    for (int role : {int(Qt::DisplayRole), int(Qt::DecorationRole), int(Qt::ForegroundRole),
                     int(Qt::CheckStateRole), itemrole::NodeId, itemrole::NodeType}) {
        const QVariant value = data(index, role);
        if (value.isValid()) {
            roles.insert(role, value);
        }
    }
    return roles;
}

// ---- row operations ----------------------------------------------------------------------

CDeviceTreeModel* DeviceRows::showing(const CNode* parent, int view) {
    // Null also when the parent lies outside the model's root or below an unlisted node. The rows
    // then change without notice, which is right because Qt has not been shown them.
    CDeviceTreeModel* model = parent->m_context ? parent->m_context->models[view] : nullptr;
    return model && model->shows(parent) ? model : nullptr;
}

// Rows before `from` keep their numbers. Callers run this before the end call, so that indexes
// asked for in answer to the signal carry the new numbers.
void DeviceRows::renumber(const QVector<CNode*>& rows, int view, int from) {
    // Read only: rows that share their list with the caller's (a first placement) stay shared.
    for (int i = from; i < rows.size(); ++i) {
        rows.at(i)->row[view] = i;
    }
}

void DeviceRows::insertRun(CNode* parent, int view, int at, const QVector<CNode*>& run) {
    QVector<CNode*>& rows = parent->rowsOf(view);
    CDeviceTreeModel* model = showing(parent, view);
    if (model) {
        // Qt takes an inclusive last row: a run of 3 at row 2 announces rows 2 to 4. The run must
        // hold at least one node.
        model->beginInsertRows(model->indexFor(parent), at, at + run.size() - 1);
    }
    if (at == rows.size()) {
        rows += run;
    } else {
        // Opens the gap in one step, so the rows behind it shift once however long the run is. The
        // nulls are overwritten before the model announces the end of the insertion.
        rows.insert(at, run.size(), nullptr);
        std::copy(run.begin(), run.end(), rows.begin() + at);
    }
    renumber(rows, view, at);
    if (model) {
        model->endInsertRows();
    }
}

void DeviceRows::removeRun(CNode* parent, int view, int first, int last) {
    QVector<CNode*>& rows = parent->rowsOf(view);
    CDeviceTreeModel* model = showing(parent, view);
    if (model) {
        model->beginRemoveRows(model->indexFor(parent), first, last);
    }
    // The numbers are reset while the nodes can still be reached by position. A negative number is
    // what shows, insert and place take as not listed. The nodes themselves, and their own
    // children's rows, are left as they are.
    for (int i = first; i <= last; ++i) {
        rows[i]->row[view] = -1;
    }
    rows.remove(first, last - first + 1);
    renumber(rows, view, first);
    if (model) {
        model->endRemoveRows();
    }
}

// Meant for moving a row up, as place does. Qt wants the row to land before and QVector::move the
// final position; these agree only when `to` is less than `from`, as in 5 to 2.
void DeviceRows::move(CNode* parent, int view, int from, int to) {
    QVector<CNode*>& rows = parent->rowsOf(view);
    CDeviceTreeModel* model = showing(parent, view);
    if (model) {
        const QModelIndex at = model->indexFor(parent);
        model->beginMoveRows(at, from, from, at, to);
    }
    rows.move(from, to);
    renumber(rows, view, qMin(from, to));
    if (model) {
        model->endMoveRows();
    }
}

void DeviceRows::insert(CNode* parent, int view, int row, CNode* child) {
    // A child that already has a row in the view is ignored, so it cannot be listed twice. Its
    // parent pointer is not set here.
    if (!parent || !child || child->row[view] >= 0) {
        return;
    }
    // The row is held between 0 and the present count, which is how append's 1 << 30 comes to mean
    // the end.
    insertRun(parent, view, qBound(0, row, parent->rowCount(view)), {child});
}

void DeviceRows::take(CNode* node, int view) {
    if (!node || !node->parent || node->row[view] < 0) {
        return;
    }
    removeRun(node->parent, view, node->row[view], node->row[view]);
}

// The list must name each node once, and only children of the parent. For held A B C D and wanted
// D A E, B and C leave as one run, D moves from row 1 to 0, A is already in place, and E goes in
// at row 2.
void DeviceRows::place(CNode* parent, int view, const QVector<CNode*>& rows) {
    if (parent->rowCount(view) == 0 && rows.isEmpty()) {
        return;
    }
    QVector<CNode*>& held = parent->rowsOf(view);
    if (held == rows) {
        return;
    }
    if (!held.isEmpty()) {
        // The held rows still listed, by their row numbers (no set of the nodes).
        QVarLengthArray<bool, 64> wanted(held.size());
        std::fill(wanted.begin(), wanted.end(), false);
        for (CNode* node : rows) {
            // A node's number counts only if the held list has that node there; new nodes have a
            // negative number and mark nothing.
            const int at = node->row[view];
            if (at >= 0 && at < held.size() && held[at] == node) {
                wanted[at] = true;
            }
        }
        // Goes from the end to the start, so a removal never shifts the positions still to be
        // looked at and `wanted` keeps matching them.
        for (int last = held.size() - 1; last >= 0;) {
            if (wanted[last]) {
                --last;
                continue;
            }
            int first = last;
            while (first > 0 && !wanted[first - 1]) {
                --first;
            }
            removeRun(parent, view, first, last);
            last = first - 1;
        }
    }
    int at = 0;
    // Places before `at` already agree with the wanted list. Since unwanted rows are gone, a
    // listed node that is not at its place can only be further down.
    while (at < rows.size()) {
        CNode* node = rows[at];
        if (at < held.size() && held[at] == node) {
            ++at;
            continue;
        }
        if (node->row[view] >= 0) {
            move(parent, view, node->row[view], at);  // held further down
            ++at;
            continue;
        }
        // Neighbouring new nodes are gathered into one run, so the model announces one insertion
        // for them instead of one each.
        int end = at + 1;
        while (end < rows.size() && rows[end]->row[view] < 0) {
            ++end;
        }
        insertRun(parent, view, at, rows.mid(at, end - at));
        at = end;
    }
}

#include "moc_DeviceTreeModel.cpp"

namespace {

// Offsets into CYQRights::kFlagCodes of the rights the views test.
constexpr int kLiveKey = 1;      // 9001: views 0 and 4
constexpr int kPlaybackKey = 4;  // 9002: view 1
constexpr int kAlarmKey = 7;     // 9007: alarm inputs in view 2

}  // namespace

void DeviceRows::showDevice(CDevice* device, const QList<CChannel*>& channels,
                            QVector<ShownRights>& shown) {
    // A single-node device that stays keeps its tick while it keeps the playback right; a
    // device of channels has no tick box.
    const bool single = device->singleNode;
    device->setCheckable(single);
    if (single) {
        // A right missing from the map counts as not granted. Losing it also clears the tick, so a
        // disabled box is not left ticked.
        const bool playback = device->rights.value(kPlaybackKey);
        device->setTickEnabled(playback);
        if (!playback) {
            device->setCheckState(Qt::Unchecked);
        }
    }
    placeDeviceRows(device, channels, shown);

    const bool online = device->state != 0;
    for (int view : {0, 1, 4}) {
        device->setIcon(view, device->type, online ? nodeicon::Online : nodeicon::Offline);
    }
    // A single-node device has no channel row of its own, so its first channel's state 2 shows on
    // the device's icon in views 0 and 4. View 1 keeps the online icon, and a device without
    // channels gives null here and changes nothing.
    if (single && online) {
        CChannel* first = device->videoChannels.value(0);
        if (first && first->state == 2) {
            for (int view : {0, 4}) {
                device->setIcon(view, nodetype::SingleNodeDevice, nodeicon::Waiting);
            }
        }
    }
    if (!single) {
        // Has to follow placeDeviceRows, which fills the view 1 rows counted here.
        device->setTickEnabled(device->rowCount(1) > 0);
    }
}

void DeviceRows::placeDeviceRows(CDevice* device, const QList<CChannel*>& channels,
                                 QVector<ShownRights>& shownRights) {
    // In the organisation's order; a single-node device lists none. Views 0 and 4 hold one list
    // (the rows keep it shared until one of them changes); each list is allocated at its size.
    QVector<CNode*> rows[CNode::kViews];
    if (!device->singleNode) {
        // Each channel's two rights, looked up once: bit 0 live, bit 1 playback.
        QVarLengthArray<quint8, 64> shown(channels.size());
        int live = 0;
        int playback = 0;
        // The list only grows, so entries from a device with more channels stay available to later
        // ones.
        if (shownRights.size() < channels.size()) {
            shownRights.resize(channels.size());
        }
        for (int i = 0; i < channels.size(); ++i) {
            const QMap<int, bool>& rights = channels[i]->rights;
            ShownRights& last = shownRights[i];
            // Compares the maps' shared storage, not their contents. The entry holds its own
            // reference, so that storage cannot be freed and reused, and a change made elsewhere
            // detaches first; shared therefore means equal. A new entry has an empty map and shown
            // 0, which is already correct for a channel without rights.
            if (!last.rights.isSharedWith(rights)) {
                last.rights = rights;
                last.shown = static_cast<quint8>((rights.value(kLiveKey) ? 1 : 0) |
                                                 (rights.value(kPlaybackKey) ? 2 : 0));
            }
            shown[i] = last.shown;
            // With shown at 3 both counts rise by one; with 2 only the playback count does.
            live += last.shown & 1;
            playback += (last.shown >> 1) & 1;
        }
        rows[0].reserve(live);
        rows[1].reserve(playback);
        for (int i = 0; i < channels.size(); ++i) {
            if (shown[i] & 1) {
                rows[0].append(channels[i]);
            }
            if (shown[i] & 2) {
                rows[1].append(channels[i]);
            }
        }
        rows[4] = rows[0];
    }
    // For a single-node device the lists are empty, so channel rows it had earlier are removed.
    for (int view : {0, 1, 4}) {
        place(device, view, rows[view]);
    }
}

void DeviceRows::placeAlarmTree(CDevice* device, const QList<CChannel*>& channels,
                                const QList<CChannel*>& inputs) {
    QVector<CNode*> rows;
    // Room for the most there can be; inputs without the alarm right leave some of it unused.
    rows.reserve(channels.size() + inputs.size());
    for (CChannel* channel : channels) {
        rows.append(channel);
    }
    for (CChannel* input : inputs) {
        if (input->rights.value(kAlarmKey)) {
            rows.append(input);
        }
    }
    place(device, 2, rows);
}

// Calling this again adds nothing in views where the device already has a row, because insert
// skips it.
void DeviceRows::appendDevice(CNode* department, CDevice* device) {
    for (int view : {0, 1, 2}) {
        append(department, view, device);
    }
    if (device->isDecoder()) {
        append(department, 3, device);
    }
    if (device->manufacturer == 0) {
        append(department, 4, device);
    }
}

void DeviceRows::showChannelAdded(CDevice* device) {
    for (int view : {2, 3, 4}) {
        device->setIcon(view, device->type, nodeicon::Online);
    }
}

void DeviceRows::loadIcons(DeviceModelContext& context) {
    // The skin path is asked for on each call, so a call after a change of skin loads from the new
    // folder.
    const QString folder = CInitLanguage::instance()->skinPath() + QStringLiteral("/icon");
    const auto load = [&](std::initializer_list<const char*> names) {
        QVector<QIcon> list;
        for (const char* name : names) {
            list.append(QIcon(folder + QLatin1Char('/') + QLatin1String(name)));
        }
        return list;
    };
    context.icons.insert(nodetype::Department, load({"skyscraper.png", "multiplayer.png",
                                                     "foreignfloor.png", "logcabin.png"}));
    context.icons.insert(nodetype::Device, load({"DVRDisConnected.png", "DVRConnected.png"}));
    context.icons.insert(nodetype::SingleNodeDevice,
                         load({"IPCDiscon.png", "IPC.png", "ReIPC.png"}));
    context.icons.insert(nodetype::Channel, load({"CamearDisconnected.png", "CameraConnected.png",
                                                  "CameraDisconnected1.png"}));
    context.icons.insert(nodetype::AlarmInput,
                         load({"AlarmCamearDisconnected.png", "AlarmCameraConnected.png"}));
}
