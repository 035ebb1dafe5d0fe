#pragma once
// Rows of an item view whose names are longer than their room, as their picture shows them: a
// name the view cuts ends before the cell's edge (the view marks the cut), and names alike but
// for their ends still read apart.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QImage>
#include <QModelIndex>
#include <QRect>

#include "tests/support/TextInk.h"

namespace sendral::test {

// The ink of a cell: its pixels that stand off its commonest colour, white on black, so that
// rows of different backgrounds (alternating, selected) compare by their text alone.
inline QImage inkMask(const QImage& picture, const QRect& cell) {
    const QColor background(commonestColour(picture, cell));
    QImage mask(cell.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            const QColor p(picture.pixel(cell.left() + x, cell.top() + y));
            mask.setPixelColor(x, y, contrastRatio(background, p) >= 2.0 ? Qt::white : Qt::black);
        }
    }
    return mask;
}

// The two rows' cells (at a and b) on the view's picture: both are drawn, each narrower than its
// text drawn whole (so the view cut it), off the cell's right edge, and their ink differs in
// more than a glyph's edge.
inline ::testing::AssertionResult cutNamesReadApart(QAbstractItemView* view, const QModelIndex& a,
                                                    const QModelIndex& b) {
    view->scrollTo(a);
    // From the window: a view without a background of its own shows what is under it.
    QWidget* window = view->window();
    const QImage picture =
        window->grab(QRect(view->viewport()->mapTo(window, QPoint(0, 0)), view->viewport()->size()))
            .toImage();
    const qreal scale = picture.devicePixelRatio();
    QImage cells[2];
    const QModelIndex rows[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        const QRect cell = view->visualRect(rows[i]).intersected(view->viewport()->rect());
        const QString text = rows[i].data().toString();
        const QRect inPicture(cell.topLeft() * scale, cell.size() * scale);
        const QRect ink = inkBounds(picture, inPicture);
        if (cell.isEmpty() || ink.isEmpty()) {
            return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" not drawn";
        }
        if (wholeTextInk(view->font(), text).width() * scale <= inPicture.width()) {
            return ::testing::AssertionFailure()
                   << "\"" << text.toStdString() << "\" fits its cell " << cell.width() << " wide";
        }
        if (ink.right() >= inPicture.right() - 1) {
            return ::testing::AssertionFailure()
                   << "\"" << text.toStdString() << "\" runs into its cell's edge";
        }
        cells[i] = inkMask(picture, inPicture);
    }
    int differ = 0;
    for (int y = 0; y < qMin(cells[0].height(), cells[1].height()); ++y) {
        for (int x = 0; x < qMin(cells[0].width(), cells[1].width()); ++x) {
            differ += cells[0].pixel(x, y) != cells[1].pixel(x, y) ? 1 : 0;
        }
    }
    if (differ < 12) {
        return ::testing::AssertionFailure()
               << "\"" << a.data().toString().toStdString() << "\" and \""
               << b.data().toString().toStdString() << "\" read the same (" << differ
               << " pixels of ink differ)";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace sendral::test
