// The TV-wall scene: showing a pre-program, decoder drops, removal and online colours.

#include "client/tour/tvwall/TVWallScene.h"

#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>

#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/services/tour/DecoderPreProgram.h"
#include "client/tour/tvwall/DecoderItem.h"

QTVWallScene::QTVWallScene(QObject* parent) : QGraphicsScene(parent) {
    setBackgroundBrush(Qt::black);
}

QStringList QTVWallScene::mimeTypes() const {
    return CDecoderItem::mimeTypes();
}

QList<CDecoderItem*> QTVWallScene::decoderItems() const {
    QList<CDecoderItem*> list;
    const QList<QGraphicsItem*> all = items();
    for (QGraphicsItem* item : all) {
        // items() also lists the handles and a drag's outline, which are children of decoder
        // items, so the type must be checked before the cast.
        if (item->type() == CDecoderItem::Type)
            list.append(static_cast<CDecoderItem*>(item));
    }
    return list;
}

CDecoderItem* QTVWallScene::decoderItem(const QString& devID) const {
    return m_items.value(devID);
}

void QTVWallScene::setEditable(bool on) {
    m_editable = on;
    // Reaches only the items present now. After loadProgram() it has to be called again for the
    // new ones.
    for (CDecoderItem* item : decoderItems()) item->setEditable(on);
}

void QTVWallScene::clear() {
    // The base deletes the items; the window records are left alone, since they belong to the
    // pre-program.
    QGraphicsScene::clear();
    m_items.clear();
    m_program = nullptr;
}

CDecoderItem* QTVWallScene::addDecoder(PreProgramWnd* window) {
    auto* item = new CDecoderItem(getDeviceName(window->devID));
    item->setWindow(window);
    addItem(item);
    // A second window of the same decoder replaces the first in the map, though both items stay in
    // the scene. Work that must reach them all therefore goes through decoderItems().
    m_items.insert(window->devID, item);
    connect(item, &CDecoderItem::doubleClicked, this, &QTVWallScene::doubleClicked);
    connect(item, &CDecoderItem::rightClicked, this, &QTVWallScene::rightClicked);
    return item;
}

void QTVWallScene::loadProgram(PreProgram* program) {
    if (!program)
        return;
    // Must come before the assignment below, because clear() resets m_program.
    clear();
    m_program = program;
    for (PreProgramWnd* window : qAsConst(program->windows)) {
        // A device known as no decoder (a recorder saved in an older scheme) is not shown; its
        // window record stays in the scheme as it was stored. A device the model does not hold
        // now (not listed yet, or no longer granted) keeps its place.
        const CDevice* device = window ? findDevice(window->devID) : nullptr;
        if (window && (!device || device->isDecoder()))
            addDecoder(window);
    }
}

bool QTVWallScene::removeDecoder(const QString& devID) {
    // A document may hold two windows of one decoder: every item of it goes, so that none is
    // left pointing at a window record deleted below.
    bool found = m_items.remove(devID) > 0;
    // decoderItems() returns a list of its own, so items can be deleted during the walk.
    for (CDecoderItem* item : decoderItems()) {
        if (item->window() && item->window()->devID == devID) {
            removeItem(item);
            delete item;
            found = true;
        }
    }
    if (!found)
        return false;
    if (m_program) {
        // Runs backwards, because takeAt() shifts the entries behind the one taken; those have
        // been checked by then.
        for (int i = m_program->windows.size() - 1; i >= 0; --i) {
            PreProgramWnd* window = m_program->windows.at(i);
            if (window && window->devID == devID)
                delete m_program->windows.takeAt(i);
        }
    }
    return true;
}

void QTVWallScene::onDecoderStatusChanged(QString id, int status) {
    for (CDecoderItem* item : decoderItems()) {
        if (item->window() && item->window()->devID == id) {
            item->setColor(CDecoderItem::stateColor(status));
            // setColor() only stores the colour, so the repaint has to be asked for.
            item->update();
        }
    }
}

void QTVWallScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event) {
    m_dragAccepted = false;
    if (!m_editable) {
        event->ignore();
        return;
    }
    // The standard handling resets the scene's drag state, so it runs before the decision made
    // here.
    QGraphicsScene::dragEnterEvent(event);
    const QVector<itemdrag::Record> records = tvwalldrop::records(event->mimeData());
    if (!records.isEmpty()) {
        // Any readable records are let in, even without decoders, since a decoder item under the
        // cursor may take them. The flag only decides how dragMoveEvent() treats the drag.
        m_dragAccepted = tvwalldrop::carriesDecoders(records, isDecoderDevice);
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
}

void QTVWallScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event) {
    // Decoders may be dropped anywhere, so no item is looked for. Other drags take the standard
    // way, which offers them to the item under the cursor.
    if (m_dragAccepted) {
        event->accept();
        return;
    }
    QGraphicsScene::dragMoveEvent(event);
}

// Needs a loaded pre-program, which dropEvent() checks. Each new record goes to the program, and
// removeDecoder() later deletes it from there.
void QTVWallScene::placeDecoders(const QVector<tvwalldrop::Placement>& placements) {
    for (const tvwalldrop::Placement& placement : placements) {
        auto* window = new PreProgramWnd{placement.devID, placement.rect};
        m_program->windows.append(window);
        addDecoder(window)->setEditable(true);
    }
}

void QTVWallScene::dropEvent(QGraphicsSceneDragDropEvent* event) {
    const QVector<itemdrag::Record> records = tvwalldrop::records(event->mimeData());
    if (!m_program || records.isEmpty())
        return;
    const tvwalldrop::DropPlan plan = tvwalldrop::planDrop(
        records, event->scenePos(),
        [this](const QString& id) { return !m_items.value(id).isNull(); }, isDecoderDevice);
    // Done whatever ended the plan: decoders listed before the stopping record stay on the wall,
    // even if the drop is then ignored.
    placeDecoders(plan.placements);
    switch (plan.end) {
        case tvwalldrop::DropEnd::StoppedAtDuplicate:
            event->ignore();
            return;
        case tvwalldrop::DropEnd::AllPlaced:
            event->setDropAction(Qt::IgnoreAction);
            event->accept();
            break;
        // The standard handling below passes the drop to the item the drag was last over, whose
        // own dropEvent() then decides.
        case tvwalldrop::DropEnd::StoppedAtOtherKind:
            break;
    }
    QGraphicsScene::dropEvent(event);
}
