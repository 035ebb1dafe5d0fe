// The process's one child dialog and its window.

#include "browser/DeviceConfigDlg.h"

namespace {

// The dialog's face colour, seen only before the user interface covers it.
constexpr uint32_t kDialogFace = 0xf0f0f0;

CDeviceConfigDlg g_dialog;

}  // namespace

CDeviceConfigDlg& deviceConfigDlg() {
    return g_dialog;
}

bool CDeviceConfigDlg::Create(xcb_connection_t* connection, xcb_window_t parent) {
    m_connection = connection;
    m_hWnd = sendral::brovane::createChild(connection, parent,
                                           {0, 0, kTemplateWidth, kTemplateHeight}, kDialogFace);
    return m_hWnd != 0;
}

void CDeviceConfigDlg::MoveWindow(const sendral::brovane::Rect& rect) {
    if (m_hWnd) {
        sendral::brovane::move(m_connection, m_hWnd, rect);
    }
}

void CDeviceConfigDlg::ShowWindow() {
    if (m_hWnd) {
        sendral::brovane::show(m_connection, m_hWnd);
    }
}

void CDeviceConfigDlg::DestroyWindow() {
    if (m_hWnd) {
        sendral::brovane::destroy(m_connection, m_hWnd);
        m_hWnd = 0;
    }
}
