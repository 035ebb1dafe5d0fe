#pragma once
// CThumbnail: the picture-map view's navigator: the current map's picture in small, a frame
// for the part the view shows, a dot for every marker, and a click to move the view there.

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

class QGraphicsWidget;
class QToolButton;

// Sits in the bottom-right corner of its view; folded to 15 x 15 until the operator opens it
// with its toggle button, and while the map shown has no picture. GUI thread.
class CThumbnail : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 150;
    static constexpr int kFoldedSize = 15;
    // The tallest picture area an aspect may ask for: the open navigator (one row more) must
    // still be a widget's size.
    static constexpr int kMaxAreaHeight = QWIDGETSIZE_MAX - 1;

    explicit CThumbnail(QWidget* parent = nullptr);
    ~CThumbnail() override;

    void reset();
    // A null picture resets the navigator (folded, the toggle kept as it is); a picture opens
    // it when the toggle says shown.
    void setPicture(const QPixmap& picture);
    // The picture area's height per width; a ratio that is not a positive finite number (a
    // view without width), or one giving an area under one row or over kMaxAreaHeight rows,
    // changes nothing.
    void setAspect(double heightPerWidth);
    void setItems(const QMap<QString, QGraphicsWidget*>& items);

    // What the navigator draws, in its own coordinates.
    int areaWidth() const { return m_width; }
    int areaHeight() const { return m_height; }
    double ratio() const { return m_ratio; }
    QPoint offset() const { return m_offset; }
    const QPoint* frame() const { return m_frame; }
    const QList<QPoint>& dots() const { return m_dots; }
    const QPixmap& picture() const { return m_picture; }
    QToolButton* toggleButton() const { return m_toggle; }

signals:
    void translateto(QPoint scenePoint);

public slots:
    // The zoomed picture's width per view width; nothing without a picture, or for a ratio
    // that is not finite (a view without width).
    void scaled(double ratio);
    void translate(int x, int y);
    void translate(QPoint point);
    void showHide(bool open);
    void updateItems(QMap<QString, QGraphicsWidget*>& items);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setWholeFrame();
    void askToCentre(const QPoint& position);

    int m_width = kWidth;
    int m_height = kHeight;
    QPixmap m_picture;
    double m_ratio = 1;
    double m_xScale = 1;
    double m_yScale = 1;
    QPoint m_offset;
    QPoint m_frame[4];
    QList<QPoint> m_dots;
    QToolButton* m_toggle = nullptr;
};
