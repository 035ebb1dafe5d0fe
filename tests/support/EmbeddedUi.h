// What the tests of the embedded user interface on an X server share: the login typed as a
// person types it, and what a screenshot shows of the embedding window and the main window in it.
#pragma once

#include <X11/keysym.h>

#include <string>

#include "tests/support/X11TestHost.h"

namespace sendral::test {

// The embedding window's grey, beside the main window.
inline constexpr Rgb kEmbeddingGrey{66, 66, 66};

// Gives the login dialog the keys and types the platform's address, its port and the user,
// then Return.
inline void typeLogin(X11TestHost& host, xcb_window_t dialog, int port) {
    host.setFocus(dialog);
    host.typeText("127.0.0.1");
    host.key(XK_Tab);
    host.typeText(std::to_string(port));
    host.key(XK_Tab);
    host.typeText("admin");
    host.key(XK_Tab);
    host.typeText("admin");
    host.key(XK_Return);
}

// Whether the columns [from, to) of the picture are the embedding window's grey from top to
// bottom.
inline bool greyColumns(const Shot& shot, int from, int to) {
    for (int x = from; x < to; ++x) {
        for (int y = 0; y < shot.height; y += 7) {
            if (!(shot.at(x, y) == kEmbeddingGrey)) {
                return false;
            }
        }
    }
    return true;
}

// Whether some pixel of the column differs from the grey (the main window is drawn there).
inline bool drawnColumn(const Shot& shot, int x) {
    for (int y = 0; y < shot.height; ++y) {
        if (!(shot.at(x, y) == kEmbeddingGrey)) {
            return true;
        }
    }
    return false;
}

// Whether some pixel of row y between the columns from and to differs from the grey.
inline bool drawnRow(const Shot& shot, int y, int from, int to) {
    for (int x = from; x < to; ++x) {
        if (!(shot.at(x, y) == kEmbeddingGrey)) {
            return true;
        }
    }
    return false;
}

// The icons in the top bar's icon row (rows 4 to 21 of the main window) between the columns
// left and right, where the tabs are: runs of columns with light pixels, apart by more than 8.
inline int tabIcons(const Shot& shot, int left, int right) {
    int icons = 0;
    int lastLight = -100;
    for (int x = left; x < right; ++x) {
        bool light = false;
        for (int y = 4; y < 22 && !light; ++y) {
            const Rgb p = shot.at(x, y);
            light = p.r > 170 && p.g > 170 && p.b > 170;
        }
        if (light) {
            icons += x - lastLight > 8 ? 1 : 0;
            lastLight = x;
        }
    }
    return icons;
}

}  // namespace sendral::test
