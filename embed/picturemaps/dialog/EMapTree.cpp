// Filling the picture-map tree from the document.

#include "embed/picturemaps/dialog/EMapTree.h"

#include <tinyxml.h>

#include <cstring>

#include <QStandardItem>
#include <QStandardItemModel>

#include "client/controller/devices/DeviceLookups.h"
#include "client/foundation/ItemRoles.h"
#include "embed/picturemaps/view/MapDocument.h"

namespace emaptree {

namespace {

// The text is the picture entry's name, while the id goes into MapId; the node type is left to the
// caller, as it is for markers.
QStandardItem* mapItem(const QString& id, const TiXmlElement* image, const Icons& icons) {
    auto* item = new QStandardItem(icons.map, mapdocument::attributeText(image, "name"));
    item->setData(id, itemrole::MapId);
    return item;
}

// The row of one marker element, or null when it gives none.
QStandardItem* markerItem(TiXmlElement* element, const QString& id, const ImageLookup& findImage,
                          const Icons& icons) {
    const char* tag = element->Value();
    bool known = false;
    if (std::strcmp(tag, "Camera") == 0 || std::strcmp(tag, "AlarmDev") == 0) {
        const QString name = getDeviceChannelName(id, &known);
        // The lookup's flag decides, not the name, so a known channel with an empty name still
        // gets a row.
        return known ? new QStandardItem(icons.camera, name) : nullptr;
    }
    if (std::strcmp(tag, "Device") == 0) {
        const QString name = getDeviceName(id, &known);
        return known ? new QStandardItem(icons.device, name) : nullptr;
    }
    if (std::strcmp(tag, nodetype::MapRow) == 0) {
        TiXmlElement* image = findImage(id);
        // A link without a picture entry gets an untitled row that carries no MapId.
        return image ? mapItem(id, image, icons) : new QStandardItem(icons.map, QString());
    }
    return nullptr;
}

// Walks the elements nested in the document itself, not the map an id points to, so maps linking
// to each other cannot recurse endlessly; the depth is that of the XML.
void fillChildren(QStandardItem* parent, TiXmlElement* map, const ImageLookup& findImage,
                  const BuiltLookup& built, const Icons& icons) {
    for (TiXmlElement* child = map->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const QString id = mapdocument::attributeText(child, "id");
        // A missing id is told from an empty one by the raw attribute. The built test goes by
        // element pointer, so the view must have built this same document before.
        if (child->Attribute("id") == nullptr || !built(child)) {
            continue;
        }
        QStandardItem* item = markerItem(child, id, findImage, icons);
        // Leaving out a marker also leaves out whatever is nested in its element.
        if (!item) {
            continue;
        }
        const QPoint pos = mapdocument::parsePos(child->Attribute("pos"));
        item->setData(QString::fromLatin1(child->Value()), itemrole::NodeType);
        item->setData(pos.x(), itemrole::MapPosX);
        item->setData(pos.y(), itemrole::MapPosY);
        parent->appendRow(item);
        // Only a map with a picture entry is descended into: a Map child with id 7 and no entry
        // for 7 keeps its row, but its own children get none.
        if (std::strcmp(child->Value(), nodetype::MapRow) == 0 && findImage(id)) {
            fillChildren(item, child, findImage, built, icons);
        }
    }
}

}  // namespace

void fill(QStandardItemModel* model, TiXmlElement* maps, const ImageLookup& findImage,
          const BuiltLookup& built, const Icons& icons) {
    if (!maps) {
        return;
    }
    for (TiXmlElement* map = maps->FirstChildElement(nodetype::MapRow); map;
         map = map->NextSiblingElement()) {
        const char* rawId = map->Attribute("id");
        const QString id = mapdocument::attributeText(map, "id");
        TiXmlElement* image = rawId ? findImage(id) : nullptr;
        // Two Map elements sharing an id each get a row if the view built both, as elements are
        // compared, not ids.
        if (!image || !built(map)) {
            continue;
        }
        QStandardItem* item = mapItem(id, image, icons);
        item->setData(QString::fromLatin1(nodetype::MapRow), itemrole::NodeType);
        model->appendRow(item);
        fillChildren(item, map, findImage, built, icons);
    }
}

}  // namespace emaptree
