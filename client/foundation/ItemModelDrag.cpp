// Reading and writing the item models' standard drag payload.

#include "client/foundation/ItemModelDrag.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include "client/foundation/ItemRoles.h"

QString itemdrag::Record::nodeId() const {
    return roles.value(itemrole::NodeId).toString();
}

int itemdrag::Record::nodeType() const {
    // A missing role gives an invalid variant, whose toInt() clears ok; unchecked, it would read
    // as 0, the code of nodetype::Department.
    bool ok = false;
    const int type = roles.value(itemrole::NodeType).toInt(&ok);
    return ok ? type : -1;
}

QVector<itemdrag::Record> itemdrag::decode(const QMimeData* data) {
    QVector<Record> records;
    if (!data || !data->hasFormat(QLatin1String(kMimeType)))
        return records;
    QByteArray bytes = data->data(QLatin1String(kMimeType));
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    while (!stream.atEnd()) {
        Record record;
        // The stream carries no field names, so the reads must keep this order.
        stream >> record.row >> record.column >> record.roles;
        // The half-read record is dropped; those appended before it are still returned.
        if (stream.status() != QDataStream::Ok)
            break;
        records.append(record);
    }
    return records;
}
