// Draws the video wall's pictures (window buttons, PTZ direction cursors, tab arrows) into
// client/wall/images. The pictures are committed; run this after changing a drawing:
//   make_wall_icons <source>/client/wall/images
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Paints each picture with code and writes it as a PNG into the folder given on the command line.
// Every drawing is a function that works on a unit square, and one shared routine sets up the
// image, scales the painter to the pixel size and saves the result. The main function runs through
// the buttons, the cursors and the tab arrows and turns any failed save into the exit code.
const QColor kInk(0x33, 0x33, 0x33);
const QColor kOn(0x2E, 0x9B, 0x3A);
const QColor kRecord(0xD8, 0x32, 0x2C);
const QColor kCursor(0xF5, 0xF5, 0xF5);
const QColor kCursorEdge(0x20, 0x20, 0x20);

using Draw = std::function<void(QPainter&)>;  // painter on a 1 x 1 square

// Returns false when the file could not be written. The file type comes from the suffix of the
// name.
bool save(const QString& folder, const QString& name, int w, int h, const Draw& draw) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is drawn over it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale too: 0.08 on an 18 pixel picture is about 1.4 pixels. On a picture that is
    // not square, shapes are stretched.
    p.scale(w, h);
    draw(p);
    // The painter has to let go of the image before it is saved.
    p.end();
    return image.save(folder + "/" + name);
}

void speaker(QPainter& p, const QColor& c, bool on) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF() << QPointF(0.15, 0.38) << QPointF(0.32, 0.38) << QPointF(0.55, 0.18)
                              << QPointF(0.55, 0.82) << QPointF(0.32, 0.62) << QPointF(0.15, 0.62));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, 0.08));
    if (on) {
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from the right.
        // Starting at -60 and spanning 120 ends at +60, a sound wave open towards the speaker.
        p.drawArc(QRectF(0.45, 0.3, 0.3, 0.4), -60 * 16, 120 * 16);
    } else {
        p.drawLine(QPointF(0.65, 0.35), QPointF(0.88, 0.65));
        p.drawLine(QPointF(0.88, 0.35), QPointF(0.65, 0.65));
    }
}

// A transparent fill leaves only the outlined ring, the "off" form of the button.
void dot(QPainter& p, const QColor& fill) {
    p.setPen(QPen(kInk, 0.06));
    p.setBrush(fill);
    p.drawEllipse(QRectF(0.22, 0.22, 0.56, 0.56));
}

// A PTZ cursor: an arrow from the centre at `degrees` (0 = right, counter-clockwise, y up), or a
// ring for the centre.
Draw ptzCursor(int degrees) {
    // The angle is captured by value because the drawing runs after this function has returned.
    return [degrees](QPainter& p) {
        p.setPen(QPen(kCursorEdge, 0.05));
        p.setBrush(kCursor);
        if (degrees < 0) {
            p.drawEllipse(QRectF(0.3, 0.3, 0.4, 0.4));
            return;
        }
        QPolygonF arrow;
        arrow << QPointF(0.9, 0.5) << QPointF(0.6, 0.2) << QPointF(0.6, 0.38) << QPointF(0.15, 0.38)
              << QPointF(0.15, 0.62) << QPointF(0.6, 0.62) << QPointF(0.6, 0.8);
        QTransform t;
        // The steps apply to a point in reverse: centre to the origin, turn, move back. The angle
        // is negated since a positive rotation looks clockwise with y pointing down. For 90, the
        // tip (0.9, 0.5) lands on (0.5, 0.1), at the top.
        t.translate(0.5, 0.5);
        t.rotate(-degrees);
        t.translate(-0.5, -0.5);
        p.drawPolygon(t.map(arrow));
    };
}

Draw tabArrow(bool right) {
    return [right](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        if (right) {
            p.drawPolygon(QPolygonF()
                          << QPointF(0.3, 0.3) << QPointF(0.75, 0.5) << QPointF(0.3, 0.7));
        } else {
            p.drawPolygon(QPolygonF()
                          << QPointF(0.7, 0.3) << QPointF(0.25, 0.5) << QPointF(0.7, 0.7));
        }
    };
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_wall_icons <images folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    bool ok = true;
    // Unlike &&, this operator still evaluates the right side after a failure, so the remaining
    // pictures are drawn anyway.
    ok &= save(folder, "unaudio.png", 18, 18, [](QPainter& p) { speaker(p, kInk, false); });
    ok &= save(folder, "audio.png", 18, 18, [](QPainter& p) { speaker(p, kOn, true); });
    ok &= save(folder, "stop.png", 18, 18, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRect(QRectF(0.28, 0.28, 0.44, 0.44));
    });
    ok &= save(folder, "unrecord.png", 18, 18, [](QPainter& p) { dot(p, Qt::transparent); });
    ok &= save(folder, "record.png", 18, 18, [](QPainter& p) { dot(p, kRecord); });
    ok &= save(folder, "snapshot.png", 18, 18, [](QPainter& p) {
        p.setPen(QPen(kInk, 0.07));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(0.12, 0.3, 0.76, 0.5), 0.08, 0.08);
        p.drawEllipse(QRectF(0.38, 0.4, 0.24, 0.3));
        p.drawLine(QPointF(0.35, 0.3), QPointF(0.42, 0.2));
        p.drawLine(QPointF(0.42, 0.2), QPointF(0.58, 0.2));
        p.drawLine(QPointF(0.58, 0.2), QPointF(0.65, 0.3));
    });
    const struct {
        const char* name;
        // Counter-clockwise from the right, so 90 is up and 135 is up and to the left; a negative
        // value selects the centre mark.
        int degrees;
    } cursors[] = {{"ptzcenter.png", -1},    {"ptzup.png", 90},      {"ptzdown.png", 270},
                   {"ptzleft.png", 180},     {"ptzright.png", 0},    {"ptzleftup.png", 135},
                   {"ptzleftdown.png", 225}, {"ptzrightup.png", 45}, {"ptzrightdown.png", 315}};
    for (const auto& c : cursors) {
        ok &= save(folder, c.name, 32, 32, ptzCursor(c.degrees));
    }
    ok &= save(folder, "arrowLeft.png", 15, 22, tabArrow(false));
    ok &= save(folder, "arrowRight.png", 15, 22, tabArrow(true));
    // 1 means at least one picture was not saved, as opposed to 2 for a wrong call.
    return ok ? 0 : 1;
}
