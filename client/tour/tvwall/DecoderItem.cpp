// The decoder window item of the TV wall: painting, handles, moving and resizing by mouse.

#include "client/tour/tvwall/DecoderItem.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>

#include "client/controller/devices/DeviceLookups.h"
#include "client/foundation/ItemModelDrag.h"
#include "client/foundation/PlainToolTip.h"
#include "client/services/tour/DecoderPreProgram.h"
#include "client/tour/tvwall/TVWallDrop.h"
#include "client/widgets/DeviceFilterModels.h"
#include "client/widgets/ElidedText.h"

namespace {

// The pointer shape over each handle, by position.
Qt::CursorShape handleCursor(int position) {
    // Opposite handles are four positions apart and pull along the same line, so they share a
    // shape: 1 (top-right) and 5 (bottom-left) both get the rising diagonal. The default serves 3
    // and 7.
    switch (position) {
        case 0:
        case 4:
            return Qt::SizeVerCursor;
        case 2:
        case 6:
            return Qt::SizeHorCursor;
        case 1:
        case 5:
            return Qt::SizeBDiagCursor;
        default:
            return Qt::SizeFDiagCursor;
    }
}

}  // namespace

EResizeFocus::EResizeFocus(int position, qreal size, QGraphicsItem* parent)
    : QGraphicsRectItem(0, 0, size, size, parent), position(position), m_size(size) {
    setBrush(Qt::black);
    setAcceptHoverEvents(true);
    setCursor(handleCursor(position));
    hide();
}

// Worked for an item of 100 by 80 with 6-pixel handles: x is 7 on the left, 46 in the middle and
// 87 on the right; y is 7, 36 and 67. A right handle thus spans 87 to 93 and stays just inside the
// inner rectangle, which ends at 94.
void EResizeFocus::updatePos() {
    const QRectF bounds = parentItem() ? parentItem()->boundingRect() : QRectF();
    const qreal w = bounds.width();
    const qreal h = bounds.height();
    const qreal s = m_size;
    qreal x = s + 1;
    if (position == 0 || position == 4)
        x = w / 2 - s / 2 - 1;
    else if (position >= 1 && position <= 3)
        x = w - 2 * s - 1;
    qreal y = s + 1;
    if (position == 2 || position == 6)
        y = h / 2 - s / 2 - 1;
    else if (position >= 3 && position <= 5)
        y = h - 2 * s - 1;
    setPos(x, y);
}

CDecoderItem::CDecoderItem(QGraphicsItem* parent) : CDecoderItem(QString(), parent) {}

CDecoderItem::CDecoderItem(const QString& title, QGraphicsItem* parent)
    : QGraphicsWidget(parent), m_title(title) {
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable);
    setAcceptDrops(true);
    setAcceptHoverEvents(true);
    setCursor(Qt::ArrowCursor);
    createHandles();
    fitTitle();
}

void CDecoderItem::createHandles() {
    // The list is not in position order, so a handle must be told by its `position`, not by its
    // index. The item is the parent of its handles and deletes them with itself.
    for (int position : {0, 1, 7, 4, 3, 5, 2, 6})
        m_handles.append(new EResizeFocus(position, kMargin, this));
}

QRgb CDecoderItem::stateColor(int status) {
    return status != 0 ? qRgb(49, 135, 194) : qRgb(127, 127, 127);
}

QStringList CDecoderItem::mimeTypes() {
    return {QLatin1String(itemdrag::kMimeType), QLatin1String(nodedrag::kMimeType)};
}

QRectF CDecoderItem::boundingRect() const {
    return QRectF(0, 0, m_width, m_height);
}

// The whole rectangle counts, frame included: it takes the mouse, and the outline of another
// decoder being dragged collides with it.
QPainterPath CDecoderItem::shape() const {
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

QRectF CDecoderItem::innerRect() const {
    return QRectF(kMargin, kMargin, m_width - 2 * kMargin, m_height - 2 * kMargin);
}

QRectF CDecoderItem::titleRect() const {
    // The handles stand one margin in from the edges and are a margin wide.
    const qreal inset = 2 * kMargin + 2;
    return boundingRect().adjusted(inset, inset, -inset, -inset);
}

QString CDecoderItem::shownTitle() const {
    // Cut in the middle: decoders named alike differ at the end of their names.
    return elidedtext::name(QFontMetricsF(font()), m_title, titleRect().width());
}

// Has to run after each change of title or width, because shownTitle() measures the one against
// the other.
void CDecoderItem::fitTitle() {
    setToolTip(shownTitle() != m_title ? plainToolTip(m_title) : QString());
}

void CDecoderItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setPen(Qt::white);
    painter->setFont(font());
    const QRect inner = innerRect().toRect();
    painter->fillRect(inner, QColor(m_color));
    painter->drawRect(inner);
    painter->drawText(titleRect(), Qt::AlignCenter, shownTitle());
    // The handles get their place and visibility during painting, so a change of size, selection
    // or editing reaches them with the next repaint.
    const bool shown = isSelected() && m_editable;
    for (EResizeFocus* handle : qAsConst(m_handles)) {
        handle->updatePos();
        handle->setVisible(shown);
    }
}

void CDecoderItem::setWindow(PreProgramWnd* window) {
    if (!window)
        return;
    m_window = window;
    m_title = getDeviceName(window->devID);
    m_color = stateColor(getDeviceStatus(window->devID));
    // Must come before the new size: boundingRect() is computed from these two fields, and the
    // scene has to note the old bounds before they change.
    prepareGeometryChange();
    m_width = window->rect.width();
    m_height = window->rect.height();
    setPos(window->rect.topLeft());
    fitTitle();
    update();
}

void CDecoderItem::setEditable(bool on) {
    m_editable = on;
    setCursor(on ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void CDecoderItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // Without editing, a left press still selects the item through the standard handling, but no
    // outline is made and so no drag starts.
    if (!m_editable || event->button() != Qt::LeftButton) {
        QGraphicsWidget::mousePressEvent(event);
        return;
    }
    // A handle does not handle the mouse itself, so a press on it is passed on to this parent
    // item. Looking up the topmost item tells whether the press began on a handle; hidden ones are
    // not found.
    QGraphicsItem* top = scene() ? scene()->itemAt(event->scenePos(), QTransform()) : nullptr;
    m_pressedHandle = nullptr;
    m_mode = Moving;
    if (top && top->type() == EResizeFocus::Type) {
        m_pressedHandle = static_cast<EResizeFocus*>(top);
        m_mode = Resizing;
    }
    m_pressPoint = event->scenePos();
    // Drops an outline left by an earlier press whose release never arrived. The new one is a
    // child, so its rectangle is in item coordinates, which stay put because the item does not
    // move before the release.
    delete m_outline;
    m_outline = new QGraphicsRectItem(innerRect(), this);
    m_outline->setPen(QPen(Qt::white, 1, Qt::DotLine));
    // The standard handling selects the item. A resize can do without it, since handles show only
    // on an item already selected.
    if (m_mode == Moving)
        QGraphicsWidget::mousePressEvent(event);
}

void CDecoderItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    // Never the standard handling: the item itself moves only at the release.
    if (!m_editable || !(event->buttons() & Qt::LeftButton) || !m_outline)
        return;
    const QPointF delta = event->scenePos() - m_pressPoint;
    if (m_mode == Moving) {
        // A move adds up small steps, each measured from the last cursor position. A resize keeps
        // the press point and works out the whole rectangle anew from the item's unchanged size.
        m_pressPoint = event->scenePos();
        tryOutline(m_outline->rect().translated(delta));
        return;
    }
    qreal x = kMargin;
    qreal y = kMargin;
    qreal w = m_width - 2 * kMargin;
    qreal h = m_height - 2 * kMargin;
    const qreal dx = delta.x();
    const qreal dy = delta.y();
    const int position = m_pressedHandle ? m_pressedHandle->position : -1;
    // A top or left handle shifts the origin and shrinks the size by the same amount, so the
    // opposite edge stays. Example: on a 100 by 80 item, handle 7 dragged by (10, 5) turns the
    // inner rectangle (6, 6, 88, 68) into (16, 11, 78, 63); its far corner remains at (94, 74).
    if (position == 7 || position == 0 || position == 1) {
        y += dy;
        h -= dy;
    }
    if (position == 3 || position == 4 || position == 5)
        h += dy;
    if (position == 1 || position == 2 || position == 3)
        w += dx;
    if (position == 5 || position == 6 || position == 7) {
        x += dx;
        w -= dx;
    }
    // A rectangle that is too small is dropped, not clamped, and the outline keeps the last one
    // accepted.
    if (w < kMinInner || h < kMinInner)
        return;
    tryOutline(QRectF(x, y, w, h));
}

// The rectangle is set first and tested afterwards, because the scene checks the outline item as
// it stands. A refused step is undone as a whole; the outline is not slid up to the neighbour.
void CDecoderItem::tryOutline(const QRectF& rect) {
    const QRectF before = m_outline->rect();
    m_outline->setRect(rect);
    if (collidesWithDecoder())
        m_outline->setRect(before);
}

bool CDecoderItem::collidesWithDecoder() const {
    if (!m_outline || !scene())
        return false;
    const QList<QGraphicsItem*> hits = scene()->collidingItems(m_outline);
    for (const QGraphicsItem* item : hits) {
        // The hits also include this item and handles, which must not block the drag.
        if (item->type() == Type && item != this)
            return true;
    }
    return false;
}

void CDecoderItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_outline) {
        // Editing may have been switched off during the hold: the outline goes either way.
        if (m_editable) {
            finishDrag();
        } else {
            delete m_outline;
            m_outline = nullptr;
        }
        return;
    }
    // Reached when editing was switched on during the hold: the press made no outline, so there is
    // nothing to finish.
    if (m_editable && event->button() == Qt::LeftButton)
        return;
    // The standard handling comes first: the page answers a right click with a menu whose
    // "delete" removes this very item before the signal returns.
    QGraphicsWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton && m_window)
        emit rightClicked(m_window->devID);
}

// Turns the outline into the item's new geometry and adds the frame again. Example: outline (16,
// 11, 78, 63) on an item at (200, 100) gives position (210, 105) and size 90 by 75. A click
// without movement gives back the old geometry.
void CDecoderItem::finishDrag() {
    const bool resizing = m_mode == Resizing;
    // Taken before the size changes, so that the area a resize gives up can be repainted.
    const QRect before = sceneBoundingRect().toRect();
    const QRectF outline = m_outline->rect();
    prepareGeometryChange();
    m_width = outline.width() + 2 * kMargin;
    m_height = outline.height() + 2 * kMargin;
    // The outline's corner is mapped with the item's old position, so this has to be worked out
    // before the item moves.
    setPos(mapToScene(outline.topLeft()) - QPointF(kMargin, kMargin));
    delete m_outline;
    m_outline = nullptr;
    m_pressedHandle = nullptr;
    fitTitle();
    if (resizing && scene())
        scene()->update(before);
    // The record holds whole pixels: fractions are cut off here, while the item keeps them.
    if (m_window)
        m_window->rect = QRect(static_cast<int>(pos().x()), static_cast<int>(pos().y()),
                               static_cast<int>(m_width), static_cast<int>(m_height));
}

void CDecoderItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    // The default handling calls mousePressEvent() again, so on an editable item the second left
    // click starts an outline too, which the following release ends.
    QGraphicsWidget::mouseDoubleClickEvent(event);
    if (m_window)
        emit doubleClicked(m_window->devID);
}

void CDecoderItem::dragEnterEvent(QGraphicsSceneDragDropEvent* event) {
    event->setAccepted(m_editable);
}

void CDecoderItem::dropEvent(QGraphicsSceneDragDropEvent* event) {
    if (!tvwalldrop::itemTakesDrop(tvwalldrop::records(event->mimeData()))) {
        event->ignore();
        return;
    }
    // The ignore action tells the drag's source that nothing was copied or moved.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}
