// The map's text strip: what it holds and how it paints it.
#include "client/map/MapOSDWidget.h"

#include <QPainter>
#include <QStyle>

namespace {

const QColor kTextColour(251, 145, 1);

QString significant6(double value) {
    return QString::number(value, 'g', 6);
}

}  // namespace

CMapOSDWidget::CMapOSDWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MapOsd"));
}

CMapOSDWidget::~CMapOSDWidget() = default;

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
    return QStringLiteral("%1(%2 %3)\n%4km")
        .arg(m_address, significant6(m_longitude), significant6(m_latitude), significant6(m_speed));
}

void CMapOSDWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.translate(0, 5);
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(kTextColour);
    painter.drawText(5, 10, m_name);
    if (m_message.isEmpty()) {
        const QRect area(5, 15, width(), height());
        style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                              palette(), true, detailText(), QPalette::NoRole);
    } else {
        painter.drawText(5, 25, m_message);
    }
}
