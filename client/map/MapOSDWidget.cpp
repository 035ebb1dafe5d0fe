// The map's text strip: what it holds and how it paints it.
#include "client/map/MapOSDWidget.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include "client/foundation/PlainToolTip.h"

namespace {

const QColor kTextColour(251, 145, 1);
constexpr int kDetailFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QString significant6(double value) {
    return QString::number(value, 'g', 6);
}

}  // namespace

CMapOSDWidget::CMapOSDWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MapOsd"));
}

CMapOSDWidget::~CMapOSDWidget() = default;

// Only stores the values; no repaint is requested here, so the caller has to see to one.
void CMapOSDWidget::setPosition(double latitude, double longitude, double speed) {
    m_latitude = latitude;
    m_longitude = longitude;
    m_speed = speed;
    m_hasPosition = true;
}

void CMapOSDWidget::clear() {
    m_name.clear();
    m_address.clear();
    m_message.clear();
    m_latitude = 0;
    m_longitude = 0;
    m_speed = 0;
    m_hasPosition = false;
}

QString CMapOSDWidget::detailText() const {
    if (!m_message.isEmpty()) {
        return m_message;
    }
    if (!m_hasPosition) {
        return QString();
    }
    // One arg() call with all four strings fills the places in a single pass, so a "%2" inside the
    // address stays as text. Longitude comes before latitude.
    return QStringLiteral("%1(%2 %3)\n%4km/h")
        .arg(m_address, significant6(m_longitude), significant6(m_latitude), significant6(m_speed));
}

void CMapOSDWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The shift puts the name's baseline at y 15, above the detail area that starts at 20. It is
    // undone before clipping because the detail rectangles are in the strip's own coordinates.
    painter.translate(0, 5);
    painter.setFont(boldFont());
    painter.setPen(kTextColour);
    painter.drawText(5, 10, m_name);
    painter.translate(0, -5);
    painter.setClipRect(detailArea());
    if (!m_message.isEmpty()) {
        // The message wraps inside the strip's right and bottom edges.
        style()->drawItemText(&painter, detailArea(), kDetailFlags, palette(), true, m_message,
                              QPalette::NoRole);
        return;
    }
    const QFontMetrics metrics(boldFont());
    const QStringList lines = detailText().split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QRect rect = detailLineRect(i);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop,
                         metrics.elidedText(lines[i], Qt::ElideRight, rect.width()));
    }
}

QFont CMapOSDWidget::boldFont() const {
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

QRect CMapOSDWidget::detailArea() const {
    // A strip of 200 by 60 gives an area of 190 by 40 at (5, 20). The lower bound of 0 keeps the
    // size from going negative in a strip smaller than its margins.
    return QRect(5, 20, qMax(0, width() - 10), qMax(0, height() - 20));
}

QRect CMapOSDWidget::detailLineRect(int line) const {
    const int spacing = QFontMetrics(boldFont()).lineSpacing();
    const QRect area = detailArea();
    return QRect(area.left(), area.top() + line * spacing, area.width(), spacing);
}

bool CMapOSDWidget::detailFits() const {
    const QFontMetrics metrics(boldFont());
    if (!m_message.isEmpty()) {
        // Measured with the same bold font, area and flags that painting uses, so the text wraps
        // here as it does on screen.
        return detailArea().contains(metrics.boundingRect(detailArea(), kDetailFlags, m_message));
    }
    const QStringList lines = detailText().split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // A line fails either by being wider than the area, where painting would cut it short, or
        // by its rectangle reaching below the area, where the clip would cut it.
        if (metrics.horizontalAdvance(lines[i]) > detailArea().width() ||
            !detailArea().contains(detailLineRect(i))) {
            return false;
        }
    }
    return true;
}

bool CMapOSDWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (detailFits()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(),
                               plainToolTip(m_name + QLatin1Char('\n') + detailText()), this);
        }
        // The event counts as handled even when the text fits, so QWidget's own tool tip handling
        // does not run.
        return true;
    }
    return QWidget::event(event);
}
