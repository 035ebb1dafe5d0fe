// The map view's balloon block and its hold on the floating video box.

#include "client/map/MapBalloon.h"

#include <cmath>

#include "client/map/MapDisplayBox.h"

namespace mapballoon {
namespace {

// Six digits in all, not six decimals: 116.397428 becomes 116.397.
QString number6(double value) {
    return QString::number(value, 'g', 6);
}

}  // namespace

// The sent letter wins even over a contrary sign; without a usable one, zero counts as negative,
// so 0.0 gives W or S.
QString letter(char sent, double value, char positive, char negative) {
    if (sent == positive || sent == negative) {
        return QString(QLatin1Char(sent));
    }
    return QString(QLatin1Char(value > 0 ? positive : negative));
}

QString positionBlock(const QString& name, char longitudeLetter, double longitude,
                      char latitudeLetter, double latitude, double speed) {
    // One arg call fills all the places in a single pass, so a "%2" inside the name stays text.
    // fabs drops the sign because the letter carries it: -73.5 with no letter sent reads W73.5.
    return QStringLiteral(
               "<div height=\"80\" width=\"80\"><div>%1</div><div>%2%3, %4%5</div>"
               "<div>%6km/h</div></div>")
        .arg(name.toHtmlEscaped(), letter(longitudeLetter, longitude, 'E', 'W'),
             number6(std::fabs(longitude)), letter(latitudeLetter, latitude, 'N', 'S'),
             number6(std::fabs(latitude)), number6(speed));
}

}  // namespace mapballoon

MapBalloonBox::MapBalloonBox(CMapDisplayBox* box) : m_box(box) {}

MapBalloonBox::~MapBalloonBox() = default;

CMapDisplayBox* MapBalloonBox::box() const {
    return m_box;
}

// The QPointer turns null when the box is destroyed, but m_open stays set, hence both tests.
bool MapBalloonBox::carries() const {
    return m_open && m_box;
}

bool MapBalloonBox::claimedBy(const QObject* opener, const QObject* self) {
    if (opener == self) {
        return false;
    }
    // Cleared whether or not it was set, so true doesn't mean this view had the box open.
    m_open = false;
    return true;
}
