#pragma once
// A host program without Qt, as an embedding host is: an X11 window of its own made with xcb,
// a GLib main loop that runs everything (the library's Qt among it), its own handler of the
// window's pointer events, fake input through XTest on a second connection, and reads of what
// the X server holds (window tree, properties, focus, pixels).

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <glib.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/WaitUntil.h"

namespace sendral::test {

// One pixel of a screenshot.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// A 24-bit picture of a window, as the X server has it.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row
    Rgb at(int x, int y) const {
        const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
        return {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
    }
    // The rectangle (x, y, width, height) of the picture, which must lie inside it.
    Shot part(int x, int y, int w, int h) const {
        Shot inner;
        inner.width = w;
        inner.height = h;
        for (int row = y; row < y + h; ++row) {
            const auto from = pixels.begin() + static_cast<long>(row) * width + x;
            inner.pixels.insert(inner.pixels.end(), from, from + w);
        }
        return inner;
    }
    // Writes the picture as a binary PPM; false when the file cannot be written.
    bool save(const std::string& path) const;
};

class X11TestHost {
public:
    X11TestHost();
    ~X11TestHost();

    bool connected() const { return m_c != nullptr && m_display != nullptr; }
    xcb_connection_t* connection() const { return m_c; }
    xcb_window_t window() const { return m_window; }

    // Makes, maps and waits for the host window (a top-level window of the root).
    bool createWindow(int width, int height);
    void resizeWindow(int width, int height);
    void destroyWindow();
    // A second host window that is no top level: a child at (20, 20) of a top-level window of
    // its own (`outer`), both mapped. 0 when it could not be made. Destroy it with `outer`.
    xcb_window_t createNestedWindow(int width, int height, xcb_window_t* outer);
    // A mapped window of the host's own inside `parent` (a control of the host program, say).
    // 0 when it could not be made. Destroy it with destroyOther().
    xcb_window_t createChildWindow(xcb_window_t parent, int x, int y, int width, int height);
    void destroyOther(xcb_window_t window);

    // Runs the GLib loop (and so the library's Qt) until the condition holds, within the shared
    // limit.
    bool runUntil(const std::function<bool()>& condition);
    // One step of a script: it waits (within the shared limit) until `ready` holds (no `ready`:
    // at once), then runs `act`.
    struct Step {
        const char* what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // Runs the steps in order from a GLib source that may run inside nested loops too (a modal
    // Qt dialog runs one until it closes, so the steps that close it must run in there). The
    // name of the step that never became ready, or empty when all ran.
    std::string runSteps(std::vector<Step> steps);

    // Runs the loop until the X server has handled everything asked so far, on both connections,
    // and the host has read the events that came of it.
    void settle();

    // What the host's own handler saw on its window.
    int buttonPresses() const { return m_buttonPresses; }
    int errors() const { return m_errors; }

    // The window tree and what the server holds of a window.
    std::vector<xcb_window_t> children(xcb_window_t window);
    xcb_window_t parentOf(xcb_window_t window);
    bool viewable(xcb_window_t window);
    bool inputOnly(xcb_window_t window);
    // x, y relative to the parent, width, height; all 0 when unknown.
    void geometry(xcb_window_t window, int* x, int* y, int* width, int* height);
    xcb_window_t transientFor(xcb_window_t window);
    xcb_window_t focus();
    void setFocus(xcb_window_t window);
    // Viewable top-level windows (children of the root) other than the host's own, in stacking
    // order, lowest first.
    std::vector<xcb_window_t> otherTopLevels();

    // Fake input, as a person at the X server gives it.
    void click(xcb_window_t window, int x, int y);
    void key(KeySym key);
    // Presses (down) or releases a key alone, as a finger holding Shift does.
    void holdKey(KeySym key, bool down);
    void typeText(const std::string& text);

    Shot shoot(xcb_window_t window);

private:
    static gboolean onEvents(gint fd, GIOCondition condition, gpointer self);
    void readEvents();

    xcb_connection_t* m_c = nullptr;
    xcb_screen_t* m_screen = nullptr;
    xcb_window_t m_window = 0;
    std::vector<xcb_window_t> m_outer;  // the top levels of nested host windows
    Display* m_display = nullptr;       // the XTest connection
    guint m_source = 0;
    int m_buttonPresses = 0;
    int m_errors = 0;
    bool m_mapped = false;
};

}  // namespace sendral::test
