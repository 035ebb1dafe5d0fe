#pragma once
// The control's child dialog: the window that the embedded user interface fills.

#include <xcb/xcb.h>

#include "browser/XcbWindow.h"

// One object for the whole process, shared by every control; only its window comes and goes.
// Its window is made hidden, as a child of the control that makes it, at the size of the
// dialog's template; the controls move it over themselves and show it.
class CDeviceConfigDlg {
public:
    // The dialog's template: 329 x 311 dialog units in an 8-point font, 1.5 x 1.625 pixels a
    // unit.
    static constexpr int kTemplateWidth = 329 * 3 / 2;
    static constexpr int kTemplateHeight = 311 * 13 / 8;

    // Makes the window as a hidden child of `parent`; false when the server refused it (the
    // dialog then has no window).
    bool Create(xcb_connection_t* connection, xcb_window_t parent);
    // The window, or 0 when the dialog has none.
    xcb_window_t GetSafeHwnd() const { return m_hWnd; }
    void MoveWindow(const sendral::brovane::Rect& rect);
    void ShowWindow();
    void DestroyWindow();

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_hWnd = 0;
};

// The one dialog of the process.
CDeviceConfigDlg& deviceConfigDlg();
