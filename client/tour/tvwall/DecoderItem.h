#pragma once
// One decoder window on the TV wall (CDecoderItem) and its eight resize handles (EResizeFocus).

#include <QGraphicsRectItem>
#include <QGraphicsWidget>
#include <QList>
#include <QRgb>
#include <QStringList>

struct PreProgramWnd;

// One of the eight square handles of a decoder item, hidden until the item is selected and
// editable. Position 0 is the top edge's middle, then clockwise: 1 top-right, 2 right, 3
// bottom-right, 4 bottom, 5 bottom-left, 6 left, 7 top-left.
class EResizeFocus : public QGraphicsRectItem {
public:
    enum { Type = UserType + 1 };

    EResizeFocus(int position, qreal size, QGraphicsItem* parent);

    int type() const override { return Type; }
    // Places the handle inside the owning item's frame for its current size.
    void updatePos();

    const int position;

private:
    qreal m_size;
};

// A decoder's window on the TV wall: a coloured rectangle inside a frame of `margin` pixels,
// titled with the decoder's name. While editable, a left drag moves it or, from a handle,
// resizes it; a dotted outline follows the mouse and stops short of other decoder items, and the
// release writes the result into the window record. GUI thread; the window record belongs to
// the pre-program the scene shows and must outlive the item.
class CDecoderItem : public QGraphicsWidget {
    Q_OBJECT
public:
    enum { Type = UserType + 100 };
    enum Mode { Moving = 0, Resizing = 1 };
    static constexpr qreal kMargin = 6;
    // The inner rectangle never gets smaller than this in either direction.
    static constexpr qreal kMinInner = 20;

    explicit CDecoderItem(QGraphicsItem* parent = nullptr);
    CDecoderItem(const QString& title, QGraphicsItem* parent = nullptr);

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Binds the item to a window record: title, colour from the decoder's state, size and
    // position from its rectangle. Null changes nothing.
    void setWindow(PreProgramWnd* window);
    PreProgramWnd* window() const { return m_window; }
    void setEditable(bool on);
    bool isEditable() const { return m_editable; }
    void setColor(QRgb color) { m_color = color; }
    QRgb color() const { return m_color; }
    QString title() const { return m_title; }
    // Where the title is drawn: inside the handles, so that none covers it.
    QRectF titleRect() const;
    // The title as drawn: whole, or cut in the middle to the title's room (the item's tip then
    // holds the whole title).
    QString shownTitle() const;
    qreal itemWidth() const { return m_width; }
    qreal itemHeight() const { return m_height; }
    const QList<EResizeFocus*>& handles() const { return m_handles; }
    // The dotted outline between a left press and its release on an editable item, else null.
    QGraphicsRectItem* outline() const { return m_outline; }

    // The drag formats the wall reads: the item models' list and a device tree's row.
    static QStringList mimeTypes();
    // The fill of a decoder in that online state: grey when 0 (offline), else blue.
    static QRgb stateColor(int status);

signals:
    void doubleClicked(QString devID);
    void rightClicked(QString devID);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    void createHandles();
    // The tip follows the title and the size: the whole title where the item cuts it.
    void fitTitle();
    QRectF innerRect() const;
    // Sets the outline's rectangle unless it would then overlap another decoder item.
    void tryOutline(const QRectF& rect);
    bool collidesWithDecoder() const;
    void finishDrag();

    qreal m_width = 100;
    qreal m_height = 80;
    int m_mode = Moving;
    QList<EResizeFocus*> m_handles;
    EResizeFocus* m_pressedHandle = nullptr;
    QPointF m_pressPoint;
    QGraphicsRectItem* m_outline = nullptr;
    QString m_title;
    bool m_editable = false;
    PreProgramWnd* m_window = nullptr;
    QRgb m_color = stateColor(0);
};
