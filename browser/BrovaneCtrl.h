#pragma once
// The browser control: one per window that a container gives it. It fills its window with the
// process's one dialog, hands the dialog's window to the embedded user interface, keeps the
// dialog over its whole client area and removes the interface when its window goes.

#include <xcb/xcb.h>

class CBrovaneCtrl {
public:
    CBrovaneCtrl(xcb_connection_t* connection, xcb_window_t window)
        : m_connection(connection), m_hWnd(window) {}

    // The window's messages. Each returns 0, as the window's handlers do.
    int OnCreate();
    int OnSize(int cx, int cy);
    // A close request is refused: the control's window stays, and the interface in it.
    int OnClose() { return 0; }
    int OnDestroy();

    // The one scriptable member: makes the dialog (and the interface in it) when it has no
    // window yet, then shows the dialog. Always 0.
    long ShowDeviceConfig();

private:
    // Makes the dialog's window as a child of this control and shows the user interface in it,
    // when the dialog has no window.
    // True when it made the dialog now.
    bool createDialogIfNone();
    // Makes the dialog cover the control's window and lets the interface follow.
    void fitDialog();

    xcb_connection_t* m_connection;
    xcb_window_t m_hWnd;
};
