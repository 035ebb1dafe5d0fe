#pragma once
// How the controller reaches the video walls, and the display of the window records' messages,
// without linking their widgets.

#include <QString>

#include "client/controller/SdkMetaTypes.h"

// The controller reaches the video walls only through the windows each registered under its
// name in the object registry (client/foundation/WallWindows.h), called directly; it links no
// widgets. Without the wall (never registered, or gone) each call does nothing. GUI thread.

// The render window at that index of the wall registered under the name ("MonitorWnd",
// "AlarmWnd", "DisplayBox"); null when there is no such wall or window.
HWND wallWindowHandle(const QString& wallName, int index);
// Draws the text over that window of the wall (empty clears it); nothing without the wall.
void showWallMessage(const QString& wallName, HWND window, const QString& text);
// Shows that many windows on the wall's current page; nothing without the wall.
void setWallWindowCount(const QString& wallName, int count);
// Shows a window record's message over its window through the display registered for them
// (the live page's display box); nothing without one.
void showWindowNotice(HWND window, const QString& text);
