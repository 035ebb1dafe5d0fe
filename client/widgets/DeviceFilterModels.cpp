// The device trees' filters: devices by their text, and channels or alarm inputs by mode.

#include "client/widgets/DeviceFilterModels.h"

#include "client/foundation/ItemRoles.h"

CMyFilterProxyModel::CMyFilterProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setFilterKeyColumn(0);
    setFilterRole(Qt::DisplayRole);
    // Existing rows are filtered again only when the pattern changes.
    setDynamicSortFilter(false);
}

bool CMyFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (m_allHidden)
        return false;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const QVariant type = index.data(itemrole::NodeType);
    if (type.type() == QVariant::String) {
        if (type.toString() == QLatin1String(nodetype::MapRow))
            return true;
    } else {
        const int code = type.toInt();
        if (code != nodetype::Device && code != nodetype::SingleNodeDevice)
            return true;
    }
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

CMyModeProxyModel::CMyModeProxyModel(int mode, QObject* parent)
    : CMyFilterProxyModel(parent), m_mode(mode) {}

bool CMyModeProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (!CMyFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent))
        return false;
    const int code =
        sourceModel()->index(sourceRow, 0, sourceParent).data(itemrole::NodeType).toInt();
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
