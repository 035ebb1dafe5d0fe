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

// Appends a top-level row for every "Map" child of `maps` that has an id with a picture entry,
// with its markers below it (itemrole::NodeType: "Map" or the element's tag; itemrole::MapId on
// map rows; itemrole::MapPosX/MapPosY from "pos" on every row below a map). Markers whose
// device or channel the device model does not know are left out. GUI thread.
void fill(QStandardItemModel* model, TiXmlElement* maps, const ImageLookup& findImage,
          const Icons& icons);

}  // namespace emaptree
