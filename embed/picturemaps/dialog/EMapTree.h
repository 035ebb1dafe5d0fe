#pragma once
// The picture-map dialog's tree: every map of the document with the devices, cameras, alarm
// inputs and nested maps on it, as rows of an item model.

#include <QIcon>

#include <functional>

class QStandardItemModel;
class TiXmlElement;

namespace emaptree {

struct Icons {
    QIcon map;
    QIcon camera;  // cameras and alarm inputs
    QIcon device;
};

// The picture entry of a map id, or null (the view's findImage).
using ImageLookup = std::function<TiXmlElement*(const QString& id)>;
// Whether the view built an element of the document (the view's built): a map past the view's
// bound on maps, or a marker past its bound on markers, has no row.
using BuiltLookup = std::function<bool(const TiXmlElement* element)>;

// Appends a top-level row for every "Map" child of `maps` the view built (it has an id with a
// picture entry),
// with its markers below it (itemrole::NodeType: "Map" or the element's tag; itemrole::MapId on
// map rows; itemrole::MapPosX/MapPosY from "pos" on every row below a map). Markers whose
// device or channel the device model does not know are left out, and so are elements the view
// did not build. GUI thread.
void fill(QStandardItemModel* model, TiXmlElement* maps, const ImageLookup& findImage,
          const BuiltLookup& built, const Icons& icons);

}  // namespace emaptree
