#pragma once
// How drawn text reads on the screen: the contrast of its ink to its background, and whether a
// widget draws a text at all, from pictures of it (a screen grab or QWidget::grab()).

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>

namespace sendral::test {

// The relative luminance of a colour (sRGB, as contrast guidelines define it).
inline double relativeLuminance(const QColor& colour) {
    auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// The contrast ratio of two colours: 1 for equal ones, 21 for black on white; 4.5 is the least
// that body text should have.
inline double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text drawn in an area: between the area's commonest colour (its
// background) and the colour in it farthest from that in luminance (the core of the glyphs).
// 1 when the area holds one colour only.
inline double inkContrast(const QImage& image, const QRect& area) {
    const QRect inside = area.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    if (counts.isEmpty()) {
        return 1.0;
    }
    QRgb background = counts.constBegin().key();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (it.value() > counts.value(background)) {
            background = it.key();
        }
    }
    double best = 1.0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        best = std::max(best, contrastRatio(QColor(background), QColor(it.key())));
    }
    return best;
}

// The commonest colour of an area (its background).
inline QRgb commonestColour(const QImage& image, const QRect& area) {
    const QRect inside = area.intersected(image.rect());
    QHash<QRgb, int> counts;
    QRgb best = 0;
    int most = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const int n = ++counts[image.pixel(x, y)];
            if (n > most) {
                most = n;
                best = image.pixel(x, y);
            }
        }
    }
    return best;
}

// The bounding box of the ink drawn in an area: of every pixel that stands off the area's
// commonest colour by at least the contrast given. Empty when the area holds no ink.
inline QRect inkBounds(const QImage& image, const QRect& area, double leastContrast = 1.5) {
    const QRect inside = area.intersected(image.rect());
    const QColor background(commonestColour(image, inside));
    QRect ink;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (contrastRatio(background, QColor(image.pixel(x, y))) >= leastContrast) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

// The ink box of a text drawn whole on one line in a font (black on white), at the origin of a
// picture with room around it: what a widget that shows the text uncut draws, give or take a
// pixel of smoothing.
inline QRect wholeTextInk(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    QImage picture(metrics.horizontalAdvance(text) + 20, metrics.height() + 10,
                   QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(10, 5 + metrics.ascent(), text);
    }
    return inkBounds(picture, picture.rect());
}

// How many pixels of an area differ between two pictures of one widget (a text drawn in one
// and not in the other).
inline int changedPixels(const QImage& a, const QImage& b, const QRect& area) {
    const QRect inside = area.intersected(a.rect()).intersected(b.rect());
    int changed = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return changed;
}

// Whether a dialog title bar (CDialogTitle) draws its title: its picture with the title differs
// from one without it where the title goes. The title is given back.
template <typename Bar>
bool drawsItsTitle(Bar* bar) {
    const auto title = bar->title();
    const QImage with = bar->grab().toImage();
    bar->setTitle({});
    const QImage without = bar->grab().toImage();
    bar->setTitle(title);
    const qreal scale = with.devicePixelRatio();
    const QRect room = bar->titleRect();
    return !title.isEmpty() &&
           changedPixels(with, without, QRect(room.topLeft() * scale, room.size() * scale)) > 10;
}

}  // namespace sendral::test
