#pragma once
/* The exports of libBrovane.so: the browser control as a container drives it. A container makes a
 * control for one of its X11 windows, passes that window's messages on, calls the control's
 * scriptable members by name, and deletes the control after its window went. */

#include <xcb/xcb.h>

/* Marks what the library exports; its version script (Brovane.map) exports exactly these. */
#define BROVANE_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* The messages of a control's window, as the container passes them on. */
enum BrovaneMessageId {
    BROVANE_CREATE = 1, /* the window exists (before it is shown) */
    BROVANE_SIZE = 2,   /* the window has its new size */
    BROVANE_CLOSE = 3,  /* someone asks the window to close */
    BROVANE_DESTROY = 4 /* the window goes: sent before the container destroys it */
};

/* What BrovaneInvoke gives. */
enum BrovaneInvokeResult {
    BROVANE_INVOKED = 0,
    BROVANE_NO_SUCH_MEMBER = 1,  /* the control's method table has no member of that name */
    BROVANE_BAD_PARAM_COUNT = 2, /* the member takes another number of arguments */
};

typedef struct BrovaneControl BrovaneControl;

/* Every function runs on the thread that calls the first one: the thread of the container's
 * loop, which also runs the embedded interface's Qt (a GLib loop). The connection is the
 * container's; the control makes its own child windows on it and flushes what it asks. */

/* A control for `window`, a window of the container on `connection`. No message is sent yet. */
BROVANE_API BrovaneControl* BrovaneNewControl(xcb_connection_t* connection, xcb_window_t window);

/* Passes one message of the control's window on; width and height are read by BROVANE_SIZE
 * only. 1 when the control handled the message itself, 0 when the container's own handling
 * applies (for BROVANE_CLOSE: destroying the window). */
BROVANE_API int BrovaneMessage(BrovaneControl* control, int message, int width, int height);

/* Calls the scriptable member `name` with `argc` text arguments; on BROVANE_INVOKED `*result`
 * holds what the member returned. */
BROVANE_API int BrovaneInvoke(BrovaneControl* control, const char* name, int argc,
                              const char* const* argv, long* result);

/* Deletes a control whose window is gone (after BROVANE_DESTROY). */
BROVANE_API void BrovaneDeleteControl(BrovaneControl* control);

#ifdef __cplusplus
}
#endif
