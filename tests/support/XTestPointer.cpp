// Faked pointer input through XTest on a connection of its own.

#include "tests/support/XTestPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace sendral::test {

// A server without the XTest extension counts as no connection: the display is closed and left
// null, and the input methods then do nothing.
XTestPointer::XTestPointer() {
    Display* display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (display != nullptr && !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        display = nullptr;
    }
    m_display = display;
}

XTestPointer::~XTestPointer() {
    if (m_display != nullptr) {
        XCloseDisplay(m_display);
    }
}

void XTestPointer::moveTo(int x, int y) {
    if (m_display != nullptr) {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        sync();
    }
}

// The button stays down until release(), so moveTo() calls in between make a drag.
void XTestPointer::press(int button) {
    if (m_display != nullptr) {
        XTestFakeButtonEvent(m_display, static_cast<unsigned>(button), True, CurrentTime);
        sync();
    }
}

void XTestPointer::release(int button) {
    if (m_display != nullptr) {
        XTestFakeButtonEvent(m_display, static_cast<unsigned>(button), False, CurrentTime);
        sync();
    }
}

void XTestPointer::click(int button) {
    press(button);
    release(button);
}

void XTestPointer::tapKey(const char* keyName) {
    if (m_display == nullptr) {
        return;
    }
    // A key symbol that no key of the keyboard carries gives code 0, and nothing is sent.
    const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keyName));
    if (code != 0) {
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        sync();
    }
}

// Returns once the server has processed the input, not once the program under the pointer has
// handled it. Callers check the display first, as this does not.
void XTestPointer::sync() {
    XSync(m_display, False);
}

}  // namespace sendral::test
