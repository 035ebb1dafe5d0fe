#pragma once
// The little of a window system that the control and its dialog need, over the container's xcb
// connection: child windows, their client rectangles, moving, showing and destroying them.

#include <xcb/xcb.h>

namespace sendral::brovane {

// A window's rectangle in its parent's coordinates.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Makes an unmapped child window of `parent` filled with `background` (0x00RRGGBB) and waits
// until the server has it, so that another connection (the embedded interface's) may use it at
// once. 0 when the server refused it.
xcb_window_t createChild(xcb_connection_t* c, xcb_window_t parent, const Rect& rect,
                         uint32_t background);

// The window's client rectangle: (0, 0, width, height) as the server has it; all 0 when the
// window is unknown.
Rect clientRect(xcb_connection_t* c, xcb_window_t window);

// Moves and sizes the window and waits until the server has done it (the server repaints what
// it uncovers).
void move(xcb_connection_t* c, xcb_window_t window, const Rect& rect);

void show(xcb_connection_t* c, xcb_window_t window);

// Destroys the window and its children and waits until the server has done it.
void destroy(xcb_connection_t* c, xcb_window_t window);

}  // namespace sendral::brovane
