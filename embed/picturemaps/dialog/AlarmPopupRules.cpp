// Alarm pop-up placement and choice.

#include "embed/picturemaps/dialog/AlarmPopupRules.h"

#include <QtGlobal>

namespace alarmpopups {

// The division rounds down: 1920 / 400 gives 4 columns. A width of 399 gives 0, raised to 1, which
// also keeps placement() from dividing by zero.
int columnCount(int screenWidth) {
    return qMax(1, screenWidth / kPopupWidth);
}

// Example: on a 1920-pixel screen at (0, 0), number 5 falls in column 1 of row 1, at (400, 301).
QPoint placement(const QRect& screen, int number) {
    const int columns = columnCount(screen.width());
    const int column = number % columns;
    const int row = number / columns;
    return QPoint(screen.left() + column * kPopupWidth, screen.top() + 1 + row * kPopupHeight);
}

Choice choosePopup(const QMap<int, QString>& popups, const QString& channelId, int* rotation,
                   int maxCount) {
    Choice choice;
    // This pass must finish before a free pop-up is looked for, since a free one may have a lower
    // number than the one already playing the channel.
    for (auto it = popups.cbegin(); it != popups.cend(); ++it) {
        if (it.value() == channelId) {
            return choice;
        }
    }
    for (auto it = popups.cbegin(); it != popups.cend(); ++it) {
        if (it.value().isEmpty()) {
            choice.kind = Choice::kExisting;
            choice.number = it.key();
            return choice;
        }
    }
    choice.number = *rotation;
    if (popups.contains(*rotation)) {
        choice.kind = Choice::kExisting;
        return choice;
    }
    choice.kind = Choice::kCreate;
    ++*rotation;
    // Example: with maxCount 3, creating number 2 moves the rotation to 3, hence back to 0.
    if (*rotation >= maxCount) {
        *rotation = 0;
    }
    return choice;
}

}  // namespace alarmpopups
