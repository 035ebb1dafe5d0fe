#pragma once
// The container that stands in for a web page: a page window of its own on an xcb connection,
// controls of libBrovane.so in child windows of it, and their window messages passed on. It
// runs inside a GLib main loop (the default context), which runs the embedded interface's Qt
// too.

#include <glib.h>
#include <xcb/xcb.h>

#include <functional>
#include <string>
#include <vector>

#include "browser/Brovane.h"

class CBrovaneContainer {
public:
    // Where the next control goes in the page, and its size before a script sizes it.
    static constexpr int kFirstControlAt = 20;
    static constexpr int kControlStep = 40;
    static constexpr int kControlWidth = 700;
    static constexpr int kControlHeight = 500;

    explicit CBrovaneContainer(std::string libraryPath);
    ~CBrovaneContainer();
    CBrovaneContainer(const CBrovaneContainer&) = delete;
    CBrovaneContainer& operator=(const CBrovaneContainer&) = delete;

    // Connects to the X server, loads the library and shows the page window. Empty when ready,
    // else why not.
    std::string open(int pageWidth, int pageHeight);
    // Called (from the loop) when the window manager closes the page window.
    void setOnPageClosed(std::function<void()> onClosed) { m_onPageClosed = std::move(onClosed); }

    // Every command works on the current control: the newest one still there. False when there
    // is none (createControl: when the server refused the window).
    bool createControl();
    bool sizeControl(int width, int height);
    // Passes a close request on; the window goes only when the control leaves it to the page.
    bool closeControl();
    bool destroyControl();
    // A BrovaneInvokeResult, with `*result` set on BROVANE_INVOKED; -1 when there is no control.
    int invoke(const std::string& name, const std::vector<std::string>& args, long* result);

    xcb_connection_t* connection() const { return m_c; }
    xcb_window_t pageWindow() const { return m_page; }
    // The current control's window, 0 when there is none.
    xcb_window_t controlWindow() const;
    size_t controls() const { return m_controls.size(); }
    // X errors the server sent the container, counting those a round trip has already read.
    int errors();

private:
    struct Control {
        xcb_window_t window;
        BrovaneControl* control;
    };
    struct Library {
        BrovaneControl* (*newControl)(xcb_connection_t*, xcb_window_t) = nullptr;
        int (*message)(BrovaneControl*, int, int, int) = nullptr;
        int (*invoke)(BrovaneControl*, const char*, int, const char* const*, long*) = nullptr;
        void (*deleteControl)(BrovaneControl*) = nullptr;
    };

    std::string loadLibrary();
    void createPage(int width, int height);
    static gboolean onEvents(gint fd, GIOCondition condition, gpointer self);
    void readEvents();
    void readQueuedEvents();
    void handle(const xcb_generic_event_t* event);

    std::string m_libraryPath;
    void* m_handle = nullptr;
    Library m_library;
    xcb_connection_t* m_c = nullptr;
    xcb_screen_t* m_screen = nullptr;
    xcb_window_t m_page = 0;
    xcb_atom_t m_deleteWindow = 0;
    guint m_source = 0;
    std::vector<Control> m_controls;
    int m_errors = 0;
    std::function<void()> m_onPageClosed;
};
