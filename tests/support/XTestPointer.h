#pragma once
// A person's pointer (and keys) at the X server, for Qt programs under Xvfb: moves, presses,
// releases and key strokes faked through XTest on a connection of its own, so that the window
// system decides where they land (input regions, stacking, drag and drop between windows), as it
// does for a real mouse.

// Xlib's own header stays out of the tests (its macros clash with Qt's names): the display is
// its opaque structure.
struct _XDisplay;

namespace sendral::test {

class XTestPointer {
public:
    XTestPointer();
    ~XTestPointer();
    XTestPointer(const XTestPointer&) = delete;
    XTestPointer& operator=(const XTestPointer&) = delete;

    // Whether the X server (DISPLAY) and its XTest extension answered.
    bool connected() const { return m_display != nullptr; }
    // Moves the pointer to (x, y) of the screen; each call is one motion the server reports.
    void moveTo(int x, int y);
    void press(int button = 1);
    void release(int button = 1);
    // Press and release where the pointer is.
    void click(int button = 1);
    // Presses and releases the key of the X key name ("Up", "Return") on the keyboard: it goes
    // where the window system sends keys (a menu that grabbed the keyboard, the focused window).
    void tapKey(const char* keyName);

private:
    void sync();
    _XDisplay* m_display = nullptr;
};

}  // namespace sendral::test
