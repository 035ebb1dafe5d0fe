// The control's window messages and its scriptable member.

#include "browser/BrovaneCtrl.h"

#include "browser/DeviceConfigDlg.h"
#include "browser/XcbWindow.h"
#include "embed/Vantora.h"

namespace {

HWND asHwnd(xcb_window_t window) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
}

}  // namespace

bool CBrovaneCtrl::createDialogIfNone() {
    CDeviceConfigDlg& dialog = deviceConfigDlg();
    if (dialog.GetSafeHwnd()) {
        return false;
    }
    // A refused window leaves none: the interface then shows as a window of its own.
    dialog.Create(m_connection, m_hWnd);
    ShowDialog(asHwnd(dialog.GetSafeHwnd()));
    return true;
}

void CBrovaneCtrl::fitDialog() {
    CDeviceConfigDlg& dialog = deviceConfigDlg();
    const sendral::brovane::Rect rect = sendral::brovane::clientRect(m_connection, m_hWnd);
    // A window the server does not know has no size to take: a window of 0 x 0 is refused.
    if (dialog.GetSafeHwnd() && rect.width > 0 && rect.height > 0) {
        dialog.MoveWindow(rect);
        // The interface reads its host window's size itself.
        resize();
    }
}

int CBrovaneCtrl::OnCreate() {
    createDialogIfNone();
    return 0;
}

int CBrovaneCtrl::OnSize(int, int) {
    createDialogIfNone();
    fitDialog();
    return 0;
}

// The interface goes first: its windows are children of the dialog's, and Qt destroys them
// itself. With the dialog's window destroyed first, Qt would tear down widgets whose windows
// the server no longer has.
int CBrovaneCtrl::OnDestroy() {
    DestroyDialog();
    deviceConfigDlg().DestroyWindow();
    return 0;
}

long CBrovaneCtrl::ShowDeviceConfig() {
    // After a control's destroy took the dialog, a dialog made now covers this control too.
    if (createDialogIfNone()) {
        fitDialog();
    }
    deviceConfigDlg().ShowWindow();
    return 0;
}
