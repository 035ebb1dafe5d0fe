// Child windows of the control over the container's xcb connection.

#include "browser/XcbWindow.h"

#include <cstdlib>

namespace sendral::brovane {

namespace {

// Waits until the server has handled everything asked so far on `c`.
void sync(xcb_connection_t* c) {
    // The server handles one connection's requests in order, so a reply to this cheap question
    // means that everything asked before it is done. The reply's content is not used.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace

xcb_window_t createChild(xcb_connection_t* c, xcb_window_t parent, const Rect& rect,
                         uint32_t background) {
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {background};
    // The checked form hands a refusal, such as a width of 0, to xcb_request_check instead of the
    // event queue. That check also waits for the server.
    const xcb_void_cookie_t made = xcb_create_window_checked(
        c, XCB_COPY_FROM_PARENT, window, parent, static_cast<int16_t>(rect.x),
        static_cast<int16_t>(rect.y), static_cast<uint16_t>(rect.width),
        static_cast<uint16_t>(rect.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
        XCB_CW_BACK_PIXEL, values);
    if (xcb_generic_error_t* error = xcb_request_check(c, made)) {
        std::free(error);
        return 0;
    }
    return window;
}

Rect clientRect(xcb_connection_t* c, xcb_window_t window) {
    Rect rect;
    // With no reply the rectangle keeps its zeros, which callers take as unknown.
    if (xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)) {
        rect.width = g->width;
        rect.height = g->height;
        std::free(g);
    }
    return rect;
}

void move(xcb_connection_t* c, xcb_window_t window, const Rect& rect) {
    // The values must stand in the order of the mask's bits: x, y, width, height.
    const uint32_t values[] = {static_cast<uint32_t>(rect.x), static_cast<uint32_t>(rect.y),
                               static_cast<uint32_t>(rect.width),
                               static_cast<uint32_t>(rect.height)};
    xcb_configure_window(c, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    // The interface reads its host's size on another connection, so the change must be done before
    // the caller goes on.
    sync(c);
}

void show(xcb_connection_t* c, xcb_window_t window) {
    // Nothing waits for the mapping, so a flush is enough.
    xcb_map_window(c, window);
    xcb_flush(c);
}

void destroy(xcb_connection_t* c, xcb_window_t window) {
    xcb_destroy_window(c, window);
    sync(c);
}

}  // namespace sendral::brovane
