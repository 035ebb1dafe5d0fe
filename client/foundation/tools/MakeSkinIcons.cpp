// Draws the pictures of the default skin ("icon" and "image" under resources/skin/Rovana).
// The pictures are committed; run this after changing a drawing:
//   make_skin_icons <resources>/skin/Rovana
#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Draws small pictures from vector shapes and saves them as PNG files below the folder named on
// the command line. The shape functions, ptzPad apart, paint in units of a square from (0, 0) at
// the top left to (1, 1) at the bottom right. Two tables pair file names with drawings; render
// makes a transparent image, scales its painter to those units and calls the drawing. main goes
// through the icon table, then the strip table, whose pictures come out in two colours, then the
// splash picture, and ends with code 1 at the first one that cannot be saved.
const QColor kInk(0xE6, 0xEC, 0xF2);
const QColor kAccent(0x3D, 0x9B, 0xE9);
const QColor kOnline(0x3C, 0xC8, 0x5A);
const QColor kOffline(0x8A, 0x8F, 0x96);
const QColor kAlarm(0xE5, 0x48, 0x3B);
const QColor kWarn(0xF2, 0xB1, 0x34);

using Draw = std::function<void(QPainter&, double)>;  // painter on a unit square scaled to size

// The width is in units of the square and scales with the picture: 0.12 on a 23-pixel icon is
// about 2.8 pixels. The round caps reach half the width beyond a line's ends, so strokes must keep
// that distance from the border.
QPen pen(const QColor& c, double width) {
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void cross(QPainter& p, const QColor& c) {
    p.setPen(pen(c, 0.12));
    p.drawLine(QPointF(0.28, 0.28), QPointF(0.72, 0.72));
    p.drawLine(QPointF(0.72, 0.28), QPointF(0.28, 0.72));
}

// The width is a parameter because small icons need a heavier stroke, 0.16 on 12 pixels being
// about 2, while the signs inside the iris and focus pictures are drawn thinner, with 0.08.
void plusSign(QPainter& p, const QColor& c, double w = 0.12) {
    p.setPen(pen(c, w));
    p.drawLine(QPointF(0.25, 0.5), QPointF(0.75, 0.5));
    p.drawLine(QPointF(0.5, 0.25), QPointF(0.5, 0.75));
}

void minusSign(QPainter& p, const QColor& c, double w = 0.12) {
    p.setPen(pen(c, w));
    p.drawLine(QPointF(0.25, 0.5), QPointF(0.75, 0.5));
}

// x0 is the left edge and x1 the right one in both directions; the flag only chooses which of them
// carries the tip. Leaves the painter without a pen and with the brush set, so a caller that draws
// lines afterwards must set its pen again.
void triangle(QPainter& p, const QColor& c, double x0, double x1, bool right = true) {
    QPolygonF t;
    if (right) {
        t << QPointF(x0, 0.25) << QPointF(x1, 0.5) << QPointF(x0, 0.75);
    } else {
        t << QPointF(x1, 0.25) << QPointF(x0, 0.5) << QPointF(x1, 0.75);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(t);
}

void camera(QPainter& p, const QColor& body, const QColor& lamp) {
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(0.1, 0.3, 0.58, 0.4), 0.08, 0.08);
    QPolygonF lens;
    // The lens starts on the body's right edge, at 0.1 + 0.58 = 0.68, so the two read as one
    // shape.
    lens << QPointF(0.68, 0.42) << QPointF(0.92, 0.3) << QPointF(0.92, 0.7) << QPointF(0.68, 0.58);
    p.drawPolygon(lens);
    p.setBrush(lamp);
    // On a 16-pixel icon the lamp is about two pixels across; its colour alone tells the connected
    // camera from the disconnected one when the body is the same.
    p.drawEllipse(QPointF(0.24, 0.42), 0.06, 0.06);
}

void recorder(QPainter& p, const QColor& lamp) {
    // The painter is still set to this outline pen after the body, so it is switched off before
    // the lamp and the slot are drawn.
    p.setPen(pen(kInk, 0.06));
    p.setBrush(QColor(0x44, 0x4C, 0x56));
    p.drawRoundedRect(QRectF(0.08, 0.3, 0.84, 0.4), 0.06, 0.06);
    p.setPen(Qt::NoPen);
    p.setBrush(lamp);
    p.drawEllipse(QPointF(0.25, 0.5), 0.07, 0.07);
    p.setBrush(kInk);
    p.drawRect(QRectF(0.45, 0.46, 0.36, 0.08));
}

void dome(QPainter& p, const QColor& lamp, bool ring) {
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(QRectF(0.15, 0.25, 0.7, 0.12));
    // QPainter counts angles in sixteenths of a degree, counter-clockwise from three o'clock. From
    // 180 over 180 degrees is therefore the lower half of the ellipse, here from y 0.45 to 0.8.
    p.drawChord(QRectF(0.22, 0.1, 0.56, 0.7), 180 * 16, 180 * 16);
    p.setBrush(lamp);
    p.drawEllipse(QPointF(0.5, 0.55), 0.1, 0.1);
    if (ring) {
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(kWarn, 0.07));
        // 300 degrees from 30 leave the ring open by 60 degrees on its right side.
        p.drawArc(QRectF(0.08, 0.08, 0.84, 0.84), 30 * 16, 300 * 16);
    }
}

void building(QPainter& p, int floors, double width) {
    const double left = 0.5 - width / 2;
    // The ground line is at 0.88 and a floor takes 0.17, so five floors reach up to 0.03; a sixth
    // would leave the square.
    const double top = 0.88 - floors * 0.17;
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRect(QRectF(left, top, width, 0.88 - top));
    p.setBrush(kInk);
    for (int f = 0; f < floors; ++f) {
        // A window is drawn only while it keeps a margin to the right wall: a width of 0.4 gets
        // two windows a floor, 0.56 three and 0.72 four.
        for (double x = left + 0.08; x + 0.08 < left + width; x += 0.16) {
            p.drawRect(QRectF(x, top + 0.05 + f * 0.17, 0.07, 0.07));
        }
    }
}

// The split's cells as lines one pixel wide on whole pixels (no smoothing), so that even the
// 8 x 8 grid of a 20-pixel icon shows its lines instead of a pale blur.
void grid(QPainter& p, int cells) {
    // The smallest square that holds the cells: 64 gives 8 a side, and a number that is no square
    // is rounded up.
    int side = 1;
    while (side * side < cells) {
        ++side;
    }
    // m11 is the horizontal scale, which holds for both axes because render scales them alike and
    // nothing is rotated here.
    const double px = 1.0 / p.transform().m11();  // one pixel in the painter's units
    // Moves a coordinate to the centre of the pixel it falls in: with 20 pixels, 0.1 lies at pixel
    // 2 and becomes 0.125, which is 2.5 in pixels.
    const auto snap = [px](double v) { return std::floor(v / px) * px + px / 2; };
    QPen line(kInk, 1.0);
    // A cosmetic pen keeps its width in pixels; otherwise a width of 1.0 would be as broad as the
    // whole picture.
    line.setCosmetic(true);
    p.setPen(line);
    p.setRenderHint(QPainter::Antialiasing, false);
    const double step = 0.8 / side;
    for (int i = 0; i <= side; ++i) {
        const double at = snap(0.1 + i * step);
        p.drawLine(QPointF(at, snap(0.1)), QPointF(at, snap(0.9)));
        p.drawLine(QPointF(snap(0.1), at), QPointF(snap(0.9), at));
    }
    // Put back as render had set it, for whatever is drawn next with the same painter.
    p.setRenderHint(QPainter::Antialiasing, true);
}

// Two arrows chasing each other round a circle: a tour that comes round again.
void cycleArrows(QPainter& p, const QColor& c) {
    p.setPen(pen(c, 0.09));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(0.2, 0.2, 0.6, 0.6);
    // Each arc spans 130 degrees and the second starts 180 after the first, which leaves two gaps
    // of 50 degrees for the arrowheads.
    p.drawArc(ring, 30 * 16, 130 * 16);
    p.drawArc(ring, 210 * 16, 130 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Arrowheads at the arcs' ends (160 and 340 degrees), pointing along the turn.
    p.drawPolygon(QPolygonF() << QPointF(0.12, 0.36) << QPointF(0.32, 0.36) << QPointF(0.2, 0.52));
    p.drawPolygon(QPolygonF() << QPointF(0.88, 0.64) << QPointF(0.68, 0.64) << QPointF(0.8, 0.48));
}

void gear(QPainter& p, const QColor& c) {
    p.setPen(pen(c, 0.12));
    for (int i = 0; i < 8; ++i) {
        // Saved and restored for each tooth, so that the rotations do not add up.
        p.save();
        p.translate(0.5, 0.5);
        p.rotate(i * 45.0);
        // The ring below has radius 0.22 and a pen of 0.12, so it ends at 0.28, exactly where the
        // teeth begin.
        p.drawLine(QPointF(0, 0.28), QPointF(0, 0.38));
        p.restore();
    }
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0.5, 0.5), 0.22, 0.22);
}

void pin(QPainter& p, const QColor& c) {
    QPainterPath path;
    path.moveTo(0.5, 0.92);
    // The two curves mirror each other about x = 0.5 and meet at the tip and the top. They do not
    // reach their control points: the left one goes out to about 0.275, not 0.2, which is the
    // width the pin really has.
    path.cubicTo(0.2, 0.55, 0.2, 0.1, 0.5, 0.1);
    path.cubicTo(0.8, 0.1, 0.8, 0.55, 0.5, 0.92);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(0.5, 0.36), 0.1, 0.1);
}

void bell(QPainter& p, const QColor& c) {
    QPainterPath path;
    path.moveTo(0.2, 0.72);
    path.cubicTo(0.3, 0.6, 0.25, 0.2, 0.5, 0.18);
    path.cubicTo(0.75, 0.2, 0.7, 0.6, 0.8, 0.72);
    // Closes the outline with the straight rim at y = 0.72; the clapper, centred at 0.8 with
    // radius 0.08, just touches it.
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
    p.drawEllipse(QPointF(0.5, 0.8), 0.08, 0.08);
}

void monitor(QPainter& p, const QColor& c) {
    p.setPen(pen(c, 0.08));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.12, 0.18, 0.76, 0.5), 0.05, 0.05);
    p.drawLine(QPointF(0.5, 0.68), QPointF(0.5, 0.82));
    p.drawLine(QPointF(0.32, 0.84), QPointF(0.68, 0.84));
}

void circleArrows(QPainter& p, const QColor& c) {
    p.setPen(pen(c, 0.1));
    p.setBrush(Qt::NoBrush);
    // From 100 degrees over 250 the arc ends at 350, leaving the upper right open.
    p.drawArc(QRectF(0.2, 0.2, 0.6, 0.6), 100 * 16, 250 * 16);
    // Comes last, since triangle switches the pen off and sets a brush.
    triangle(p, c, 0.42, 0.62);
}

void envelope(QPainter& p) {
    p.setPen(pen(kInk, 0.07));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.14, 0.26, 0.72, 0.48));
    // The flap is an open line from corner to corner through a point below the middle; a polyline
    // is never filled.
    p.drawPolyline(QPolygonF() << QPointF(0.14, 0.26) << QPointF(0.5, 0.55) << QPointF(0.86, 0.26));
}

void lock(QPainter& p, const QColor& c) {
    p.setPen(pen(c, 0.09));
    p.setBrush(Qt::NoBrush);
    // From 0 over 180 degrees is the upper half of the ellipse, the shackle.
    p.drawArc(QRectF(0.3, 0.14, 0.4, 0.44), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(0.22, 0.42, 0.56, 0.44), 0.06, 0.06);
}

void person(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(0.5, 0.32), 0.16, 0.16);
    // The box reaches down to 1.15, outside the square, but only its upper half is drawn, from
    // 0.55 to 0.85.
    p.drawChord(QRectF(0.18, 0.55, 0.64, 0.6), 0, 180 * 16);
}

void globe(QPainter& p, const QColor& c) {
    p.setPen(pen(c, 0.06));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0.5, 0.5), 0.34, 0.34);
    // As high as the outer circle but narrower, it reads as a meridian; the line below is the
    // equator.
    p.drawEllipse(QPointF(0.5, 0.5), 0.14, 0.34);
    p.drawLine(QPointF(0.16, 0.5), QPointF(0.84, 0.5));
}

void plug(QPainter& p, const QColor& c) {
    p.setPen(pen(c, 0.08));
    p.drawLine(QPointF(0.4, 0.15), QPointF(0.4, 0.35));
    p.drawLine(QPointF(0.6, 0.15), QPointF(0.6, 0.35));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Drawn after the prongs, so that it covers their round lower ends.
    p.drawRoundedRect(QRectF(0.28, 0.35, 0.44, 0.3), 0.08, 0.08);
    p.drawRect(QRectF(0.46, 0.65, 0.08, 0.22));
}

void speaker(QPainter& p, bool on) {
    QPolygonF body;
    body << QPointF(0.15, 0.4) << QPointF(0.3, 0.4) << QPointF(0.5, 0.22) << QPointF(0.5, 0.78)
         << QPointF(0.3, 0.6) << QPointF(0.15, 0.6);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawPolygon(body);
    p.setBrush(Qt::NoBrush);
    if (on) {
        p.setPen(pen(kAccent, 0.07));
        // A negative start angle lies below three o'clock: from -60 over 120 degrees the wave is
        // even about the horizontal.
        p.drawArc(QRectF(0.4, 0.3, 0.3, 0.4), -60 * 16, 120 * 16);
        p.drawArc(QRectF(0.35, 0.18, 0.5, 0.64), -60 * 16, 120 * 16);
    } else {
        p.setPen(pen(kAlarm, 0.08));
        p.drawLine(QPointF(0.6, 0.38), QPointF(0.84, 0.62));
        p.drawLine(QPointF(0.84, 0.38), QPointF(0.6, 0.62));
    }
}

// Takes its place as a rectangle, because the logo, the wide logo and the splash picture put it at
// different spots. All radii are shares of the width, so the rectangle should be a square.
void emblem(QPainter& p, const QRectF& r) {
    QRadialGradient g(r.center(), r.width() / 2);
    // In QColor's percentages, 130 is 30 percent brighter and 150 divides the brightness by 1.5.
    g.setColorAt(0, kAccent.lighter(130));
    g.setColorAt(1, kAccent.darker(150));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(r);
    p.setBrush(kInk);
    p.drawEllipse(r.center(), r.width() * 0.18, r.width() * 0.18);
    p.setBrush(kAccent.darker(200));
    p.drawEllipse(r.center(), r.width() * 0.08, r.width() * 0.08);
}

void magnifier(QPainter& p, bool enlarge) {
    p.setPen(pen(kInk, 0.08));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0.42, 0.42), 0.26, 0.26);
    p.drawLine(QPointF(0.62, 0.62), QPointF(0.86, 0.86));
    p.drawLine(QPointF(0.3, 0.42), QPointF(0.54, 0.42));
    // Both signs share the horizontal stroke; enlarging adds only the vertical one, crossing it at
    // the centre of the glass.
    if (enlarge) {
        p.drawLine(QPointF(0.42, 0.3), QPointF(0.42, 0.54));
    }
}

void iris(QPainter& p, bool open) {
    p.setPen(pen(kInk, 0.07));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0.5, 0.5), 0.38, 0.38);
    open ? plusSign(p, kInk, 0.08) : minusSign(p, kInk, 0.08);
}

void focus(QPainter& p, bool far) {
    p.setPen(pen(kInk, 0.07));
    // Two opposite corners of a frame. No brush needs clearing, as polylines are not filled.
    p.drawPolyline(QPolygonF() << QPointF(0.12, 0.32) << QPointF(0.12, 0.12)
                               << QPointF(0.32, 0.12));
    p.drawPolyline(QPolygonF() << QPointF(0.88, 0.68) << QPointF(0.88, 0.88)
                               << QPointF(0.68, 0.88));
    far ? plusSign(p, kInk, 0.08) : minusSign(p, kInk, 0.08);
}

// The PTZ direction pad's picture, in the pad's own pixels (94 x 91, the ring of radius 46 and
// the centre of radius 20 around (46, 46)): a ring cut into eight sectors, each with an arrow
// pointing its way, and the centre disc. The sector buttons lie transparent over it.
void ptzPad(QPainter& p, const QColor& ink) {
    // Throws away render's centring and scaling, so everything below is in pixels and fits only an
    // image of the pad's own size. Smoothing stays on, since it is not part of the transform.
    p.resetTransform();
    const QPointF centre(46, 46);
    QRadialGradient ring(centre, 46);
    // 0.4 of 46 is 18.4 pixels, just under the centre disc's edge, so the whole gradient falls on
    // the visible ring.
    ring.setColorAt(0.4, QColor(0x3A, 0x4A, 0x5A));
    ring.setColorAt(1.0, QColor(0x24, 0x30, 0x3C));
    p.setPen(pen(QColor(0x55, 0x66, 0x7A), 1.0));
    p.setBrush(ring);
    // Half a pixel less than 46, so that the one-pixel outline ends at 46.
    p.drawEllipse(centre, 45.5, 45.5);
    for (int k = 0; k < 8; ++k) {  // sector edges at 22.5 + k * 45 degrees
        const double a = (22.5 + 45.0 * k) * M_PI / 180.0;
        // Angles here run clockwise from the top, and y grows downwards: 0 degrees gives (0, -1),
        // up, and 90 gives (1, 0), right.
        const QPointF dir(std::sin(a), -std::cos(a));
        p.drawLine(centre + 20 * dir, centre + 45.5 * dir);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (int k = 0; k < 8; ++k) {  // an arrow in the middle of each sector, pointing outwards
        // Multiples of 45 lie midway between the sector edges drawn above.
        const double a = 45.0 * k * M_PI / 180.0;
        const QPointF dir(std::sin(a), -std::cos(a));
        // The direction turned by a quarter, to spread the arrow's base to both sides.
        const QPointF side(-dir.y(), dir.x());
        const QPointF tip = centre + 39 * dir;
        const QPointF base = centre + 30 * dir;
        // For the upward arrow, k = 0, this gives the tip (46, 7) and the base corners (51, 16)
        // and (41, 16).
        p.drawPolygon(QPolygonF() << tip << base + 5 * side << base - 5 * side);
    }
    p.setPen(pen(QColor(0x55, 0x66, 0x7A), 1.0));
    p.setBrush(QColor(0x1C, 0x26, 0x30));
    // With its outline the disc reaches radius 20, where the sector lines begin.
    p.drawEllipse(centre, 19.5, 19.5);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(centre, 4, 4);
}

// One picture: its file name without the ending, its size in pixels, and its drawing. render
// passes the shorter side in pixels as the second argument; the drawings in the table below ignore
// it.
struct Icon {
    const char* name;
    int width;
    int height;
    Draw draw;
};

// The names go into the file names exactly as spelt. After renaming or removing an entry, the
// picture written earlier stays in the folder until it is deleted by hand.
const Icon kIcons[] = {
    // Title bars.
    {"close", 23, 23, [](QPainter& p, double) { cross(p, kInk); }},
    {"closebutton", 16, 16, [](QPainter& p, double) { cross(p, kInk); }},
    {"darkclosebutton", 16, 16, [](QPainter& p, double) { cross(p, kOffline); }},
    {"minimum", 23, 23, [](QPainter& p, double) { minusSign(p, kInk, 0.1); }},
    {"maximum", 23, 23,
     [](QPainter& p, double) {
         p.setPen(pen(kInk, 0.09));
         // Each icon gets a new painter, whose brush is still none, so the square stays hollow.
         p.drawRect(QRectF(0.27, 0.27, 0.46, 0.46));
     }},
    {"normal", 23, 23,
     [](QPainter& p, double) {
         p.setPen(pen(kInk, 0.08));
         p.drawRect(QRectF(0.24, 0.36, 0.38, 0.38));
         // The window behind, only as far as the front one leaves it visible: an open line that
         // starts on the front square's top edge and ends on its right edge.
         p.drawPolyline(QPolygonF()
                        << QPointF(0.38, 0.36) << QPointF(0.38, 0.24) << QPointF(0.76, 0.24)
                        << QPointF(0.76, 0.62) << QPointF(0.62, 0.62));
     }},
    {"convert", 23, 23,
     [](QPainter& p, double) {
         triangle(p, kInk, 0.55, 0.85);
         // The left arrow points left and the right one right, away from each other.
         triangle(p, kInk, 0.15, 0.45, false);
     }},
    {"logo", 48, 48, [](QPainter& p, double) { emblem(p, QRectF(0.08, 0.08, 0.84, 0.84)); }},
    {"logos", 175, 56, [](QPainter& p, double) { emblem(p, QRectF(0.1, 0.1, 0.8, 0.8)); }},
    // Login form.
    {"1", 36, 36, [](QPainter& p, double) { person(p, kInk); }},
    {"3", 36, 36, [](QPainter& p, double) { plug(p, kInk); }},
    {"4", 36, 36, [](QPainter& p, double) { lock(p, kInk); }},
    {"5", 36, 36, [](QPainter& p, double) { globe(p, kInk); }},
    {"pwd", 20, 20, [](QPainter& p, double) { lock(p, kWarn); }},
    {"mail", 20, 20, [](QPainter& p, double) { envelope(p); }},
    // Main tabs and tiles.
    {"realplay", 24, 24, [](QPainter& p, double) { camera(p, kInk, kOnline); }},
    {"playback", 24, 24, [](QPainter& p, double) { circleArrows(p, kInk); }},
    {"emap", 24, 24, [](QPainter& p, double) { pin(p, kAccent); }},
    {"map", 20, 20, [](QPainter& p, double) { pin(p, kAccent); }},
    {"mapb", 48, 48, [](QPainter& p, double) { pin(p, kAccent); }},
    {"controlpanel", 24, 24,
     [](QPainter& p, double) {
         p.setPen(pen(kInk, 0.08));
         for (int i = 0; i < 3; ++i) {
             const double y = 0.25 + i * 0.25;
             p.drawLine(QPointF(0.15, y), QPointF(0.85, y));
             p.setBrush(kAccent);
             // The knobs sit at 0.3, 0.5 and 0.7, one step further right on each line. They keep
             // the ink pen as their outline.
             p.drawEllipse(QPointF(0.3 + i * 0.2, y), 0.07, 0.07);
         }
     }},
    {"localconfig", 24, 24, [](QPainter& p, double) { gear(p, kInk); }},
    {"config", 13, 13, [](QPainter& p, double) { gear(p, kInk); }},
    {"configb", 48, 48, [](QPainter& p, double) { gear(p, kAccent); }},
    {"decorder", 24, 24, [](QPainter& p, double) { monitor(p, kInk); }},
    {"decorderb", 48, 48, [](QPainter& p, double) { monitor(p, kAccent); }},
    {"tour", 24, 24, [](QPainter& p, double) { cycleArrows(p, kInk); }},
    {"tourb", 48, 48, [](QPainter& p, double) { cycleArrows(p, kAccent); }},
    {"alarm", 24, 24, [](QPainter& p, double) { bell(p, kInk); }},
    {"alarmb", 48, 48, [](QPainter& p, double) { bell(p, kAlarm); }},
    // Playback bar.
    {"play", 24, 24, [](QPainter& p, double) { triangle(p, kInk, 0.3, 0.75); }},
    {"pause", 24, 24,
     [](QPainter& p, double) {
         p.setPen(Qt::NoPen);
         p.setBrush(kInk);
         p.drawRect(QRectF(0.3, 0.25, 0.13, 0.5));
         p.drawRect(QRectF(0.57, 0.25, 0.13, 0.5));
     }},
    {"stop", 24, 24,
     [](QPainter& p, double) {
         p.setPen(Qt::NoPen);
         p.setBrush(kInk);
         p.drawRect(QRectF(0.28, 0.28, 0.44, 0.44));
     }},
    {"fast", 24, 24,
     [](QPainter& p, double) {
         // The two triangles share x = 0.5, so the first one's tip touches the second one's base.
         triangle(p, kInk, 0.15, 0.5);
         triangle(p, kInk, 0.5, 0.85);
     }},
    {"slow", 24, 24,
     [](QPainter& p, double) {
         triangle(p, kInk, 0.15, 0.5, false);
         triangle(p, kInk, 0.5, 0.85, false);
     }},
    {"preone", 24, 24,
     [](QPainter& p, double) {
         p.setPen(pen(kInk, 0.09));
         // The bar is drawn before the triangle, which would switch its pen off.
         p.drawLine(QPointF(0.25, 0.25), QPointF(0.25, 0.75));
         triangle(p, kInk, 0.32, 0.75, false);
     }},
    {"nextone", 24, 24,
     [](QPainter& p, double) {
         p.setPen(pen(kInk, 0.09));
         p.drawLine(QPointF(0.75, 0.25), QPointF(0.75, 0.75));
         // The mirror image of "preone": 0.25 to 0.68 here is 0.32 to 0.75 there.
         triangle(p, kInk, 0.25, 0.68);
     }},
    {"voice", 32, 32, [](QPainter& p, double) { speaker(p, true); }},
    {"novoice", 32, 32, [](QPainter& p, double) { speaker(p, false); }},
    // PTZ panel.
    {"image_enlarg", 16, 16, [](QPainter& p, double) { magnifier(p, true); }},
    {"image_narrow", 16, 16, [](QPainter& p, double) { magnifier(p, false); }},
    {"iris_enlarg", 16, 16, [](QPainter& p, double) { iris(p, true); }},
    {"iris_narrow", 16, 16, [](QPainter& p, double) { iris(p, false); }},
    {"focus_enlarg", 16, 16, [](QPainter& p, double) { focus(p, true); }},
    {"focus_narrow", 16, 16, [](QPainter& p, double) { focus(p, false); }},
    {"preset_jump", 12, 12,
     [](QPainter& p, double) {
         triangle(p, kInk, 0.1, 0.55);
         // triangle has left the painter without a pen, so only the colour changes for the dot.
         p.setBrush(kAccent);
         p.drawEllipse(QPointF(0.75, 0.5), 0.15, 0.15);
     }},
    {"plus", 12, 12, [](QPainter& p, double) { plusSign(p, kInk, 0.16); }},
    {"reduce", 12, 12, [](QPainter& p, double) { minusSign(p, kInk, 0.16); }},
    {"ptz_start", 12, 12, [](QPainter& p, double) { triangle(p, kOnline, 0.2, 0.85); }},
    {"ptz_stop", 12, 12,
     [](QPainter& p, double) {
         p.setPen(Qt::NoPen);
         p.setBrush(kAlarm);
         p.drawRect(QRectF(0.22, 0.22, 0.56, 0.56));
     }},
    {"ptz_pad", 94, 91, [](QPainter& p, double) { ptzPad(p, kInk); }},
    {"ptz_pad_off", 94, 91, [](QPainter& p, double) { ptzPad(p, kOffline); }},
    {"arrow_left", 8, 16, [](QPainter& p, double) { triangle(p, kInk, 0.1, 0.9, false); }},
    // A closed branch of the trees: its rows lie to the right of the arrow.
    {"arrow_right", 8, 16, [](QPainter& p, double) { triangle(p, kInk, 0.1, 0.9); }},
    // The tick of a ticked check box, drawn over the selection colour.
    {"check", 12, 12,
     [](QPainter& p, double) {
         p.setPen(pen(Qt::white, 0.16));
         p.setBrush(Qt::NoBrush);
         p.drawPolyline(QPolygonF({{0.2, 0.52}, {0.42, 0.74}, {0.8, 0.28}}));
     }},
    // Split tool bar.
    {"1s", 20, 20, [](QPainter& p, double) { grid(p, 1); }},
    {"4s", 20, 20, [](QPainter& p, double) { grid(p, 4); }},
    {"9s", 20, 20, [](QPainter& p, double) { grid(p, 9); }},
    {"16s", 20, 20, [](QPainter& p, double) { grid(p, 16); }},
    {"25s", 20, 20, [](QPainter& p, double) { grid(p, 25); }},
    {"36s", 20, 20, [](QPainter& p, double) { grid(p, 36); }},
    {"64s", 20, 20, [](QPainter& p, double) { grid(p, 64); }},
    {"alls", 20, 20,
     [](QPainter& p, double) {
         p.setPen(pen(kInk, 0.08));
         const QPointF corners[] = {{0.15, 0.15}, {0.85, 0.15}, {0.85, 0.85}, {0.15, 0.85}};
         for (const QPointF& c : corners) {
             // The sign turns each stroke inwards: from the corner at 0.85 it runs back to 0.63.
             const double dx = c.x() < 0.5 ? 0.22 : -0.22;
             const double dy = c.y() < 0.5 ? 0.22 : -0.22;
             p.drawLine(c, c + QPointF(dx, 0));
             p.drawLine(c, c + QPointF(0, dy));
         }
     }},
    // Device tree.
    {"skyscraper", 16, 16, [](QPainter& p, double) { building(p, 5, 0.4); }},
    {"multiplayer", 16, 16, [](QPainter& p, double) { building(p, 4, 0.56); }},
    {"foreignfloor", 16, 16, [](QPainter& p, double) { building(p, 3, 0.72); }},
    {"logcabin", 16, 16, [](QPainter& p, double) { building(p, 2, 0.72); }},
    {"DVRConnected", 16, 16, [](QPainter& p, double) { recorder(p, kOnline); }},
    {"DVRDisConnected", 16, 16, [](QPainter& p, double) { recorder(p, kOffline); }},
    {"IPC", 16, 16, [](QPainter& p, double) { dome(p, kOnline, false); }},
    {"IPCDiscon", 16, 16, [](QPainter& p, double) { dome(p, kOffline, false); }},
    {"ReIPC", 16, 16, [](QPainter& p, double) { dome(p, kOnline, true); }},
    {"CameraConnected", 16, 16, [](QPainter& p, double) { camera(p, kInk, kOnline); }},
    {"CamearDisconnected", 16, 16, [](QPainter& p, double) { camera(p, kInk, kOffline); }},
    {"CameraDisconnected1", 16, 16, [](QPainter& p, double) { camera(p, kOffline, kOffline); }},
    {"AlarmCameraConnected", 16, 16, [](QPainter& p, double) { bell(p, kAlarm); }},
    {"AlarmCamearDisconnected", 16, 16, [](QPainter& p, double) { bell(p, kOffline); }},
};

// A pencil over a line: the fence's devices are edited.
void pencil(QPainter& p, const QColor& c) {
    // The thick pen draws the pencil, the thinner one below the line it writes on.
    p.setPen(pen(c, 0.1));
    p.drawLine(QPointF(0.3, 0.7), QPointF(0.7, 0.3));
    p.drawLine(QPointF(0.22, 0.8), QPointF(0.3, 0.7));
    p.setPen(pen(c, 0.06));
    p.drawLine(QPointF(0.45, 0.8), QPointF(0.8, 0.8));
}

// The fence list's tool strip ("image" folder): each picture and, under the pointer, the same in
// the accent colour ("refresh2").
struct StripImage {
    // Unlike an Icon, the drawing takes its colour as an argument, because main draws each picture
    // twice. The size is the same for all of them.
    const char* name;
    std::function<void(QPainter&, const QColor&)> draw;
};
const StripImage kStripImages[] = {
    {"refresh", [](QPainter& p, const QColor& c) { circleArrows(p, c); }},
    {"modify", [](QPainter& p, const QColor& c) { pencil(p, c); }},
    {"add", [](QPainter& p, const QColor& c) { plusSign(p, c); }},
    {"remove", [](QPainter& p, const QColor& c) { minusSign(p, c); }},
};
constexpr int kStripSide = 25;

QImage render(const Icon& icon) {
    QImage image(icon.width, icon.height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = qMin(icon.width, icon.height);
    // Centres the square on the longer side: an 8 x 16 arrow is drawn 8 x 8, moved down by 4
    // pixels.
    painter.translate((icon.width - side) / 2.0, (icon.height - side) / 2.0);
    // Only the 175 x 56 "logos" is that wide. Its square starts at the left edge instead of the
    // middle, and x may run up to 175 / 56, about 3.1 units.
    if (icon.width > 2 * icon.height) {
        painter.resetTransform();  // wide pictures lay out on their height
    }
    painter.scale(side, side);
    icon.draw(painter, side);
    return image;
}

QImage splash() {
    QImage image(480, 270, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, image.height());
    back.setColorAt(0, QColor(0x22, 0x30, 0x3E));
    back.setColorAt(1, QColor(0x10, 0x16, 0x1C));
    // Covers every pixel with opaque colours, so no clearing is needed here. It must come before
    // the scaling, as the rectangle is in pixels.
    painter.fillRect(image.rect(), back);
    // Both axes are scaled by the height, which keeps the emblem round. The picture is then about
    // 1.78 units wide, and the emblem runs from pixel 189 to 324.
    painter.scale(image.height(), image.height());
    emblem(painter, QRectF(0.7, 0.25, 0.5, 0.5));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <skin folder>\n", argv[0]);
        return 2;
    }
    const QString skin = QString::fromLocal8Bit(argv[1]);
    // The result is not looked at: an existing folder is fine, and when one cannot be made, the
    // first save into it fails and ends the run.
    QDir().mkpath(skin + "/icon");
    QDir().mkpath(skin + "/image");
    for (const Icon& icon : kIcons) {
        if (!render(icon).save(skin + "/icon/" + icon.name + ".png")) {
            std::fprintf(stderr, "cannot write %s\n", icon.name);
            return 1;
        }
    }
    for (const StripImage& picture : kStripImages) {
        // The suffix goes behind the name: "refresh" gives refresh.png in the ink colour and
        // refresh2.png in the accent colour.
        const struct {
            const char* suffix;
            QColor colour;
        } looks[] = {{"", kInk}, {"2", kAccent}};
        for (const auto& look : looks) {
            // Wrapped as an Icon so that render serves both tables. The drawing refers to picture
            // and look, which outlive it, as it is used only within this pass of the loop.
            const Icon icon{picture.name, kStripSide, kStripSide,
                            [&](QPainter& p, double) { picture.draw(p, look.colour); }};
            const QString file = skin + "/image/" + picture.name + look.suffix + ".png";
            if (!render(icon).save(file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                return 1;
            }
        }
    }
    return splash().save(skin + "/image/SplashScreenPic.png") ? 0 : 1;
}
