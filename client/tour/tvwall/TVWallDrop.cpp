// The TV wall's drop rules over decoded drag records.

#include "client/tour/tvwall/TVWallDrop.h"

#include <QSet>

#include "client/foundation/ItemRoles.h"
#include "client/widgets/DeviceFilterModels.h"

// The node format is tried only when the item models' list is empty. Its single row is given the
// same id and type roles, so the rules below need not know which format came.
QVector<itemdrag::Record> tvwalldrop::records(const QMimeData* data) {
    const QVector<itemdrag::Record> list = itemdrag::decode(data);
    QString id;
    int type = -1;
    if (!list.isEmpty() || !nodedrag::decode(data, &id, &type))
        return list;
    itemdrag::Record row;
    row.column = 0;
    row.roles.insert(itemrole::NodeId, id);
    row.roles.insert(itemrole::NodeType, type);
    return {row};
}

tvwalldrop::DropPlan tvwalldrop::planDrop(const QVector<itemdrag::Record>& records,
                                          const QPointF& point,
                                          const std::function<bool(const QString&)>& onWall,
                                          const IsDecoder& isDecoder) {
    DropPlan plan;
    QSet<QString> placed;
    const QRect rect(static_cast<int>(point.x()), static_cast<int>(point.y()), kDroppedWidth,
                     kDroppedHeight);
    for (const itemdrag::Record& record : records) {
        const QString id = record.nodeId();
        // The type is tested first, so `isDecoder` is asked only about ids of the decoder device
        // type.
        if (record.nodeType() != nodetype::DecoderDeviceA || !isDecoder(id)) {
            plan.end = DropEnd::StoppedAtOtherKind;
            return plan;
        }
        // `onWall` knows the wall as it was before the drop, so repeats within the drop need the
        // set. Records A, B, A give two placements and StoppedAtDuplicate; what was gathered
        // before the stop is kept.
        if (placed.contains(id) || onWall(id)) {
            plan.end = DropEnd::StoppedAtDuplicate;
            return plan;
        }
        placed.insert(id);
        plan.placements.append({id, rect});
    }
    return plan;
}

bool tvwalldrop::carriesDecoders(const QVector<itemdrag::Record>& records,
                                 const IsDecoder& isDecoder) {
    // The empty test must come first, as last() needs an element. Earlier records are not looked
    // at here; planDrop() checks them at the drop.
    return !records.isEmpty() && records.last().nodeType() == nodetype::DecoderDeviceA &&
           isDecoder(records.last().nodeId());
}

bool tvwalldrop::itemTakesDrop(const QVector<itemdrag::Record>& records) {
    // One record of another type refuses the whole drop; an empty list passes.
    for (const itemdrag::Record& record : records) {
        const int type = record.nodeType();
        if (type != nodetype::SingleNodeDevice && type != nodetype::Channel &&
            type != nodetype::ChannelType1)
            return false;
    }
    return true;
}
