#pragma once
// What the embedding window asks of the X server about a host window it does not own: its size,
// its top-level window, the keyboard focus, and an input-only shield over it.

#include <QSize>
#include <QWindow>

// Every function uses Qt's own X connection and does nothing (or gives an empty answer) when Qt
// does not run on X11 or the window is 0. GUI thread only.
namespace x11host {

// Whether Qt runs on an X server (the xcb platform).
bool available();

// The window's size as the X server has it now; empty when unknown.
QSize windowSize(WId window);

// The window's top-level window: the highest ancestor below the root that a window manager
// manages (it carries WM_STATE), else the ancestor right below the root; 0 when unknown.
WId topLevelOf(WId window);

// Gives the X keyboard focus to the window (reverting to its parent when it goes away). A window
// that is gone is no error.
void giveFocus(WId window);

// Whether the window still exists and is `ancestor` or lies inside it. Asking about a window
// that is gone is no error.
bool isWithin(WId window, WId ancestor);

// The window that has the X keyboard focus; 0 for none, the pointer's window or the root.
WId focusedWindow();

// Sends what Qt's connection holds back to the X server now. A host's loop may destroy its
// window before Qt's loop would have sent a request about a child of it.
void flush();

// Waits until the X server has handled everything Qt's connection asked so far. Before a host
// destroys a window Qt reparented or destroyed a child of, so that the server sees Qt's requests
// first.
void sync();

// Raises the window above its siblings.
void raise(WId window);

// Whether the window exists on the X server now (a round trip). Asking about a window that is
// gone is no error.
bool exists(WId window);

// The windows of Qt's from `top` down (itself and its native descendants) that the X server has
// destroyed while Qt still holds them (a host destroyed the window they were inside) get a bare
// stand-in: an unmapped window of the root with the same id. Qt's own requests on them when they
// end (unmap, reparent, destroy) then find a window instead of raising X errors.
void standInForGone(QWindow* top);
// From now on, a window of Qt's own that the X server destroys while Qt still holds it gets such
// a stand-in as soon as Qt's connection hears of it. Once per process is enough.
void watchDestroyedWindows();
// Qt's connection hears of a destroyed window only when Qt reads its events, behind what its loop
// does first (a drawing that is due, a timer): what Qt sends about the window meanwhile would
// raise X errors. So the library hears of the destruction of `window` (Qt's own, with its native
// descendants) on a connection of its own as well, read at a higher priority than Qt's in the
// GLib loop: the stand-ins are there before Qt's loop does anything else.
void watchForGone(QWindow* window);
// Gives the windows watchForGone() watches their stand-ins now, where the X server has
// destroyed them: for a caller about to draw into them or ask about them outside a turn of the
// loop.
void standInForHeardGone();

// A mapped input-only window over the whole of `host`, on top of its children, that takes the
// pointer's events under `host` (and keys only where the focus follows the pointer: keys go to
// the focus window, wherever the pointer is); 0 when it could not be made. Remove it with
// removeShield().
WId addShield(WId host);
void removeShield(WId shield);

}  // namespace x11host
