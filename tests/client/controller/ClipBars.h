#pragma once
// Reads the test clip's colour bars back from a picture of a window that plays it.

#include <QColor>
#include <QImage>

#include "tests/platform/players/PlayerTestSupport.h"

namespace cliptest {

// Whether the picture shows the clip's seven colour bars across its top two thirds.
inline bool showsBars(const QImage& picture) {
    if (picture.isNull()) {
        return false;
    }
    const int y = picture.height() * (240 / 3 + 20) / 240;
    for (int bar = 0; bar < 7; ++bar) {
        const QColor c = picture.pixelColor(picture.width() * (2 * bar + 1) / 14, y);
        if (!playertest::Near(playertest::Rgb{c.red(), c.green(), c.blue()},
                              playertest::kBars[bar])) {
            return false;
        }
    }
    return true;
}

}  // namespace cliptest
