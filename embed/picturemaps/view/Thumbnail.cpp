// The picture-map navigator: its frame arithmetic, painting and clicks.

#include "embed/picturemaps/view/Thumbnail.h"

#include <QAbstractScrollArea>
#include <QGraphicsWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <cmath>

// Draws the picture in small with a frame and marker dots, and turns clicks into scene points.
// setPicture sets the two scales between picture and navigator pixels; setItems, translate and
// askToCentre convert through them, so the picture comes first. scaled sizes the frame and
// translate then places it by that size, so a new zoom needs scaled before translate. A null
// picture takes everything but the toggle back to the start through reset.
CThumbnail::CThumbnail(QWidget* parent) : QWidget(parent) {
    reset();
}

CThumbnail::~CThumbnail() = default;

void CThumbnail::reset() {
    setFixedSize(kFoldedSize, kFoldedSize);
    m_width = kWidth;
    m_height = kHeight;
    m_picture = QPixmap();
    m_ratio = 1;
    m_xScale = 1;
    m_yScale = 1;
    setWholeFrame();
    m_offset = QPoint();
    m_dots.clear();
    // Built on the first call only, so a later reset keeps its checked state, which setPicture
    // reads to reopen the navigator.
    if (m_toggle == nullptr) {
        m_toggle = new QToolButton(this);
        m_toggle->setCheckable(true);
        m_toggle->setChecked(false);
        m_toggle->setFixedSize(kFoldedSize, kFoldedSize);
        m_toggle->setStyleSheet(
            QStringLiteral("QToolButton{border:0px;background-image:url(:/images/topleft.png)}"
                           "QToolButton:checked{background-image:url(:/images/bottomright.png)}"));
        m_toggle->setWindowOpacity(0.8);
        connect(m_toggle, &QToolButton::clicked, this, &CThumbnail::showHide);
    }
}

void CThumbnail::setWholeFrame() {
    m_frame[0] = QPoint(0, 0);
    m_frame[1] = QPoint(m_width, 0);
    m_frame[2] = QPoint(m_width, m_height);
    m_frame[3] = QPoint(0, m_height);
}

void CThumbnail::setPicture(const QPixmap& picture) {
    if (picture.isNull()) {
        reset();
        return;
    }
    // The picture is stretched to fill the area, hence a scale for each axis: 4000 x 1500 in 200 x
    // 150 gives 0.05 across and 0.1 down.
    m_picture = picture.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_xScale = double(m_width) / picture.width();
    m_yScale = double(m_height) / picture.height();
    // A map shown before its picture came folded the navigator: it opens again as its toggle
    // says, so that the toggle and what is shown agree.
    if (m_toggle->isChecked()) {
        showHide(true);
    }
}

// Changes the height alone; the scales and the frame follow at the next setPicture and scaled, so
// the aspect is set before them.
void CThumbnail::setAspect(double heightPerWidth) {
    if (!std::isfinite(heightPerWidth) || heightPerWidth <= 0) {
        return;
    }
    // A view far wider than high would leave no picture row: the scales to and from the
    // picture would be zero and infinite.
    const double height = m_width * heightPerWidth;
    if (height < 1 || height > kMaxAreaHeight) {
        return;
    }
    m_height = static_cast<int>(height);
}

void CThumbnail::scaled(double ratio) {
    if (m_picture.isNull() || !std::isfinite(ratio)) {
        return;
    }
    m_ratio = ratio;
    // Below 1 the whole picture fits in the view, so the frame surrounds it all; at 2 a 200 x 150
    // area gets a frame of 100 x 75.
    if (ratio < 1) {
        setWholeFrame();
        return;
    }
    const int w = qRound(m_width / ratio);
    const int h = qRound(m_height / ratio);
    m_frame[0] = QPoint(0, 0);
    m_frame[1] = QPoint(w, 0);
    m_frame[2] = QPoint(w, h);
    m_frame[3] = QPoint(0, h);
}

void CThumbnail::translate(int x, int y) {
    if (m_ratio < 1 || m_picture.isNull()) {
        m_offset = QPoint();
    } else {
        // Centres the frame on the scene point. With both scales 0.05 and a 100 x 75 frame, (2000,
        // 1500) becomes (100, 75), less 50 and 37: offset (50, 38).
        m_offset = QPoint(qRound(x * m_xScale) - m_frame[2].x() / 2,
                          qRound(y * m_yScale) - m_frame[2].y() / 2);
    }
    update();
}

void CThumbnail::translate(QPoint point) {
    translate(point.x(), point.y());
}

void CThumbnail::setItems(const QMap<QString, QGraphicsWidget*>& items) {
    m_dots.clear();
    for (QGraphicsWidget* item : items) {
        if (item == nullptr) {
            continue;
        }
        const QPoint at = item->pos().toPoint();
        m_dots.append(QPoint(qRound(at.x() * m_xScale), qRound(at.y() * m_yScale)));
    }
}

void CThumbnail::updateItems(QMap<QString, QGraphicsWidget*>& items) {
    setItems(items);
    update();
}

void CThumbnail::showHide(bool open) {
    if (open) {
        // One pixel more each way, because the outline's right and bottom edges are drawn at
        // m_width and m_height themselves.
        setFixedSize(m_width + 1, m_height + 1);
    } else {
        setFixedSize(kFoldedSize, kFoldedSize);
        hide();
        show();
    }
}

// The reverse of the scaling in translate: at a scale of 0.05 a click at (50, 75) asks for scene
// point (1000, 1500).
void CThumbnail::askToCentre(const QPoint& position) {
    if (m_xScale <= 0 || m_yScale <= 0) {
        return;
    }
    emit translateto(QPoint(qRound(position.x() / m_xScale), qRound(position.y() / m_yScale)));
}

void CThumbnail::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        askToCentre(event->pos());
    }
}

void CThumbnail::mouseMoveEvent(QMouseEvent* event) {
    // A move event reports no single button, so the held ones are tested; dragging keeps the view
    // following.
    if (event->buttons() & Qt::LeftButton) {
        askToCentre(event->pos());
    }
}

void CThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.save();
    if (!m_picture.isNull()) {
        painter.drawPixmap(QRect(0, 0, m_width, m_height), m_picture);
    }
    painter.translate(m_offset);
    painter.setPen(Qt::green);
    painter.drawPolygon(m_frame, 4);
    // Takes back the frame's offset: the dots are already in the navigator's own coordinates.
    painter.restore();
    painter.setPen(QPen(Qt::red, 3));
    for (const QPoint& dot : m_dots) {
        painter.drawEllipse(dot, 3, 3);
    }
}

// Folding and opening change the size, so the corner position is worked out again here; a resize
// of the parent alone does not come through this handler.
void CThumbnail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (auto* view = qobject_cast<QAbstractScrollArea*>(parentWidget())) {
        move(view->viewport()->width() - width(), view->viewport()->height() - height());
    }
}

#include "moc_Thumbnail.cpp"
