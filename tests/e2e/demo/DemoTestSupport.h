#pragma once
// What the demo test reads off the X server: the test pattern's colour bars found in a
// screenshot, and the program's top-level windows, which it closes as a window manager does.

#include <QImage>
#include <QList>
#include <QRect>

#include <cstdint>
#include <vector>

namespace demotest {

// Every place where the picture shows the test pattern: the span of its seven bars across and
// the rows they were found on (one rectangle per shown picture).
QList<QRect> findTestPatterns(const QImage& screen);
// Where the picture shows the icon drawn unscaled (its opaque pixels, within a small
// tolerance), left to right and top to bottom.
QList<QPoint> findIcon(const QImage& screen, const QImage& icon);

// The viewable top-level windows whose WM_CLASS names the program.
std::vector<uint32_t> programWindows(const char* programClass);
// Asks the program's main window (its largest viewable top-level window) to close
// (WM_DELETE_WINDOW), as a person closing it through the window manager. Returns once the
// display has passed the request on; false when the display cannot be reached, refuses the
// request or the program shows no window.
bool closeMainWindow(const char* programClass);

}  // namespace demotest
