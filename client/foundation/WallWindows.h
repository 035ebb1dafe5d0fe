#pragma once
// A video wall's windows, and the display that shows the window records' messages, as code
// below the pages (the controller) reaches them through the object registry, without linking the
// wall's widgets.

#include <QString>

// What the controller asks of a wall it cannot include: the window at an index, a text over a
// window, how many windows to show. A wall (or one page of it) hands itself to the registry with
// registerObject(name, wall, windows); findWallWindows(name) gives it back.
// GUI thread only, called directly. The registry does not own it: the wall takes it back with
// unregisterWallWindows() first thing in its destructor, so a caller uses what it found at once
// and keeps no copy.
class IWallWindows {
public:
    virtual ~IWallWindows() = default;

    // The render window at that index of the wall; null when there is none.
    virtual void* windowAt(int index) const = 0;
    // Draws the text over that window (empty clears it); nothing for a window it does not hold.
    virtual void showMessageIn(void* window, const QString& text) = 0;
    // Shows that many windows on the wall's current page (a page of a wall leaves the count to
    // its wall).
    virtual void showWindowCount(int count) = 0;
};

// Where a window record's message goes: the live page's display box draws it over the window.
// The display hands itself to the registry with registerWindowNotices() (the one registered last
// is the one told) and takes itself back with unregisterWindowNotices() first thing in its
// destructor. GUI thread only, called directly; the registry does not own it.
class IWindowNotices {
public:
    virtual ~IWindowNotices() = default;

    // Shows the text over the window (empty clears it).
    virtual void showWindowNotice(void* window, const QString& text) = 0;
};
