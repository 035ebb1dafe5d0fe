#pragma once
// CMapLabelItem and CMapImageItem: the markers of a picture map (device, camera, alarm input,
// dropped channel, and the link to another map).

#include <QFontMetrics>
#include <QGraphicsWidget>
#include <QString>

class TiXmlElement;

// A marker: a translucent dark box with an icon and a label, kept at its size whatever the
// zoom; reports presses, right presses and double clicks with its id, and blinks (label
// yellow and green, 400 ms) while an alarm of its id is active. The element is not owned and
// must outlive the marker (the picture-map document does). GUI thread.
class CMapLabelItem : public QGraphicsWidget {
    Q_OBJECT

public:
    // The icon a marker shows.
    enum Kind { AlarmInputKind = 0, CameraKind = 1 };
    static constexpr int kBlinkIntervalMs = 400;

    // A marker of an element: kind and label from it (label "new item" otherwise).
    CMapLabelItem(TiXmlElement* element, bool editable, QGraphicsItem* parent = nullptr);
    // A marker with a label and no element.
    CMapLabelItem(const QString& label, bool editable, QGraphicsItem* parent = nullptr);
    // A marker of an element that shows the label given, not one read from the element.
    CMapLabelItem(TiXmlElement* element, const QString& label, bool editable,
                  QGraphicsItem* parent = nullptr);
    ~CMapLabelItem() override;

    virtual TiXmlElement* element() const { return m_element; }
    virtual void updateFromElement();
    virtual QPoint iconOffset() const;
    virtual QRect textRect() const;
    virtual QRect closeRect() const;
    virtual void paintIcon(QPainter* painter);

    QString id() const { return m_id; }
    void setId(const QString& id) { m_id = id; }
    int kind() const { return m_kind; }
    QString label() const { return m_label; }
    // The label's colour: white when idle, yellow and green in turn while blinking.
    Qt::GlobalColor textColor() const { return m_textColor; }
    bool isBlinking() const { return m_blinkTimer != 0; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
               QWidget* widget = nullptr) override;

signals:
    void Clicked();
    void RClicked();
    void DoubleClicked();
    void Clicked(QString id);
    void RClicked(QString id);
    void DoubleClicked(QString id);
    void Clicked(void* marker);
    void RClicked(void* marker);
    void DoubleClicked(void* marker);

public slots:
    void start();
    void start(int);
    void stop();
    void stop(int);

protected:
    void timerEvent(QTimerEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

    int labelWidth() const;

private:
    void setUp();
    // Emits a mouse signal in its three forms (plain, with the id, with the marker); false,
    // and the rest left out, once a receiver has deleted the marker.
    bool emitMouseSignal(void (CMapLabelItem::*plain)(), void (CMapLabelItem::*withId)(QString),
                         void (CMapLabelItem::*withMarker)(void*));

    QString m_id;
    int m_kind = CameraKind;
    TiXmlElement* m_element = nullptr;
    QFontMetrics m_metrics;
    QString m_label;
    bool m_editable;
    Qt::GlobalColor m_textColor = Qt::white;
    int m_blinkTimer = 0;
};

// The marker of a link to another map: "Map:<name>" with the camera icon. Its element is the
// nested "Map" element it links to.
class CMapImageItem : public CMapLabelItem {
    Q_OBJECT

public:
    CMapImageItem(TiXmlElement* element, const QString& name, bool editable,
                  QGraphicsItem* parent = nullptr);
    ~CMapImageItem() override;

    void paintIcon(QPainter* painter) override;
};
