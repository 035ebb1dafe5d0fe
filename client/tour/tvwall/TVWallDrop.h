#pragma once
// What a drop on the TV wall or on one of its decoders does, decided from the dragged records.

#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>

#include <functional>

#include "client/foundation/ItemModelDrag.h"

class QMimeData;

// The drop rules of the TV-wall scene as plain functions over the decoded drag records, so that
// they are tested without a drag.
namespace tvwalldrop {

// A decoder item's size when it is dropped, frame included.
constexpr int kDroppedWidth = 100;
constexpr int kDroppedHeight = 80;

// How the walk over the records ended: every record placed (the scene accepts the drop with
// the ignore action), at a record that is no decoder (the scene's standard handling follows), or
// at a decoder already on the wall (the drop is ignored and nothing more happens).
enum class DropEnd { AllPlaced, StoppedAtOtherKind, StoppedAtDuplicate };

struct Placement {
    QString devID;
    QRect rect;  // the window record's rectangle, frame included
};

struct DropPlan {
    QVector<Placement> placements;  // in record order, all at the drop point
    DropEnd end = DropEnd::AllPlaced;
};

// The records a drag carries: the item models' standard list, or the one row a device tree's
// drag carries in the trees' own format (what the decoder and camera trees of the decoder page
// give). None when the data holds neither.
QVector<itemdrag::Record> records(const QMimeData* data);

// Whether a device id is a decoder (isDecoderDevice for the scene).
using IsDecoder = std::function<bool(const QString&)>;

// The decoders to place for a drop at `point` (scene coordinates, truncated): each record of
// node type 2 that `isDecoder` finds a decoder, in order, until a record of another kind (a
// device of type 2 that is no decoder, a recorder, counts as one) or a decoder already on the
// wall (as `onWall` says, or placed by an earlier record of the same drop).
DropPlan planDrop(const QVector<itemdrag::Record>& records, const QPointF& point,
                  const std::function<bool(const QString&)>& onWall, const IsDecoder& isDecoder);

// Whether a drag entering the editable wall carries decoders: its last record is of type 2 and
// a decoder.
bool carriesDecoders(const QVector<itemdrag::Record>& records, const IsDecoder& isDecoder);

// Whether a decoder item takes a drop: every record is a single-node device or a camera
// channel (types 3, 4 and 5). It then changes nothing.
bool itemTakesDrop(const QVector<itemdrag::Record>& records);

}  // namespace tvwalldrop
