#pragma once
// Where alarm pop-ups go on the screen and which pop-up an alarm takes: the picture-map dialog's
// rules without widgets.

#include <QMap>
#include <QPoint>
#include <QRect>
#include <QString>

namespace alarmpopups {

constexpr int kPopupWidth = 400;
constexpr int kPopupHeight = 300;

// The 400-pixel columns of a screen that wide; at least one, so that a narrow screen still
// stacks its pop-ups in one column.
int columnCount(int screenWidth);

// The top-left corner of alarm pop-up `number` on the screen `screen` (its geometry in global
// coordinates): a grid of 400 x 300 cells from the screen's top-left corner, filled row by row,
// each row one pixel lower than the cell height would put it.
QPoint placement(const QRect& screen, int number);

// What an alarm that begins does with the pop-ups.
struct Choice {
    enum Kind {
        kNothing,   // a pop-up already plays the channel
        kExisting,  // play in pop-up `number`, which exists
        kCreate,    // create pop-up `number` and play in it
    };
    Kind kind = kNothing;
    int number = -1;
};

// The pop-up for a beginning alarm of `channelId`. `popups` maps each existing pop-up's number to
// the channel it plays (empty: free). The first free pop-up in ascending number wins; when none
// is free, the pop-up numbered `rotation` is switched when it exists, else it is created and
// `rotation` moves on to the next number, back to 0 once it reaches or passes `maxCount` (so a
// count lowered below the rotation still wraps).
Choice choosePopup(const QMap<int, QString>& popups, const QString& channelId, int* rotation,
                   int maxCount);

}  // namespace alarmpopups
