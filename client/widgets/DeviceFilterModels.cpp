// The device trees' filters: devices by their text, and channels or alarm inputs by mode.

#include "client/widgets/DeviceFilterModels.h"

#include <QMimeData>

#include "client/foundation/ItemRoles.h"

// Decides which device rows a tree shows, and packs a dragged row into mime data and back. A row
// is first judged by its node type, and only devices and unknown string-typed rows go on to the
// pattern, which is tried on the name, then the id, then the direct children. The mode model runs
// that same test first and then drops channels or alarm inputs by its bits. hasChildren() takes a
// shortcut round the filter, so passesEveryChildOf() must stay in step with filterAcceptsRow() in
// both classes.
CMyFilterProxyModel::CMyFilterProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setFilterKeyColumn(0);
    setFilterRole(Qt::DisplayRole);
    // Existing rows are filtered again only when the pattern changes.
    setDynamicSortFilter(false);
}

QMimeData* nodedrag::encode(const QString& id, int type) {
    auto* data = new QMimeData;
    // The payload is the type in decimal, a newline, then the id: type 1 with id "a7" gives
    // "1\na7".
    data->setData(QLatin1String(kMimeType), QByteArray::number(type) + '\n' + id.toUtf8());
    return data;
}

bool nodedrag::decode(const QMimeData* data, QString* id, int* type) {
    if (!data || !data->hasFormat(QLatin1String(kMimeType))) {
        return false;
    }
    const QByteArray bytes = data->data(QLatin1String(kMimeType));
    // The first newline splits the payload, so an id may itself contain one. Without a newline the
    // index is -1 and the final check refuses the data. Both outputs are written before that check
    // and mean something only when the result is true.
    const int newline = bytes.indexOf('\n');
    bool ok = false;
    *type = bytes.left(newline).toInt(&ok);
    *id = QString::fromUtf8(bytes.mid(newline + 1));
    return newline > 0 && ok && !id->isEmpty();
}

QStringList CMyFilterProxyModel::mimeTypes() const {
    return {QLatin1String(nodedrag::kMimeType)};
}

QMimeData* CMyFilterProxyModel::mimeData(const QModelIndexList& indexes) const {
    for (const QModelIndex& index : indexes) {
        const QString id = index.data(itemrole::NodeId).toString();
        // Cells of other columns and rows without an id are passed over; if none is left, the null
        // result means that no drag starts.
        if (index.column() == 0 && !id.isEmpty()) {
            return nodedrag::encode(id, index.data(itemrole::NodeType).toInt());
        }
    }
    return nullptr;
}

bool CMyFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (m_allHidden)
        return false;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const QVariant type = index.data(itemrole::NodeType);
    // The type role holds either a string or a number. A missing type reads as 0 through toInt().
    if (type.type() == QVariant::String) {
        if (type.toString() == QLatin1String(nodetype::MapRow))
            return true;
    } else {
        const int code = type.toInt();
        if (code != nodetype::Device && code != nodetype::SingleNodeDevice)
            return true;
    }
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent) ||
           matchesBeyondItsName(index);
}

bool CMyFilterProxyModel::matchesBeyondItsName(const QModelIndex& device) const {
    const QRegularExpression pattern = filterRegularExpression();
    if (pattern.pattern().isEmpty()) {
        return true;
    }
    const auto matches = [&](const QModelIndex& row) {
        return row.data(itemrole::NodeId).toString().contains(pattern);
    };
    if (matches(device)) {
        return true;
    }
    const QAbstractItemModel* model = sourceModel();
    // Only direct children are searched, and one match is enough to keep the device.
    for (int row = 0; row < model->rowCount(device); ++row) {
        const QModelIndex child = model->index(row, 0, device);
        if (child.data(Qt::DisplayRole).toString().contains(pattern) || matches(child)) {
            return true;
        }
    }
    return false;
}

bool CMyFilterProxyModel::hasChildren(const QModelIndex& parent) const {
    const QModelIndex source = mapToSource(parent);
    // An invalid source index stands for the root, so without this check a row that cannot be
    // mapped would get the whole tree's answer.
    if (parent.isValid() && !source.isValid())
        return false;
    if (sourceModel() && passesEveryChildOf(source))
        return sourceModel()->hasChildren(source);
    return QSortFilterProxyModel::hasChildren(parent);
}

bool CMyFilterProxyModel::passesEveryChildOf(const QModelIndex& sourceParent) const {
    if (m_allHidden)
        return false;
    if (filterRegularExpression().pattern().isEmpty())
        return true;
    const QVariant type = sourceParent.data(itemrole::NodeType);
    if (type.type() == QVariant::String)
        return false;
    // With a pattern set, a department may hold devices that all fail, so only a device's children
    // are sure to pass.
    const int code = type.toInt();
    return sourceParent.isValid() &&
           (code == nodetype::Device || code == nodetype::SingleNodeDevice);
}

CMyModeProxyModel::CMyModeProxyModel(int mode, QObject* parent)
    : CMyFilterProxyModel(parent), m_mode(mode) {}

bool CMyModeProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (!CMyFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent))
        return false;
    const int code =
        sourceModel()->index(sourceRow, 0, sourceParent).data(itemrole::NodeType).toInt();
    // Mode 1 keeps channels and drops alarm inputs, mode 2 does the reverse, and mode 3 keeps
    // both.
    switch (code) {
        case nodetype::Channel:
        case nodetype::ChannelType1:
            return m_mode & Channels;
        case nodetype::AlarmInput:
            return m_mode & AlarmInputs;
        default:
            return true;
    }
}

bool CMyModeProxyModel::passesEveryChildOf(const QModelIndex& sourceParent) const {
    // With one bit missing, a device may have source children that are all dropped, and the
    // shortcut would report children that the tree never shows.
    return (m_mode & Channels) && (m_mode & AlarmInputs) &&
           CMyFilterProxyModel::passesEveryChildOf(sourceParent);
}

#include "moc_DeviceFilterModels.cpp"
