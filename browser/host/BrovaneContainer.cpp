// The page stand-in: its window, its controls' windows and the messages it passes on.

#include "browser/host/BrovaneContainer.h"

#include <dlfcn.h>
#include <glib-unix.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "embed/XcbAtom.h"

namespace {

// Plays the page around the control library: it connects to the X server, binds the library's
// functions, shows a page window and drives controls in child windows of it. The commands need an
// open that succeeded, since they use its connection and the bound functions. Controls are kept as
// a stack, and the commands act on the newest. X events arrive through a GLib watch on the socket
// or, after a command's round trips, from xcb's queue. Both ways end in one handler, which counts
// errors and notices the page's close request.
constexpr uint32_t kPageBackground = 0xffffff;
constexpr uint32_t kControlBackground = 0x808080;

}  // namespace

CBrovaneContainer::CBrovaneContainer(std::string libraryPath)
    : m_libraryPath(std::move(libraryPath)) {}

CBrovaneContainer::~CBrovaneContainer() {
    // The owner's loop may be gone already.
    m_onPageClosed = nullptr;
    // Each pass removes one control, newest first. This has to come before the disconnect, because
    // destroying a control still sends requests on the connection.
    while (!m_controls.empty()) {
        destroyControl();
    }
    // The watch goes before the disconnect closes the descriptor it watches. It is 0 when open
    // failed early.
    if (m_source) {
        g_source_remove(m_source);
    }
    if (m_c) {
        xcb_disconnect(m_c);
    }
    // The library stays: the interface it loaded keeps Qt and its X connection in the process.
}

std::string CBrovaneContainer::open(int pageWidth, int pageHeight) {
    m_c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even on failure, and that object must be disconnected too.
    // Clearing the pointer keeps the destructor and errors() from using it.
    if (xcb_connection_has_error(m_c)) {
        xcb_disconnect(m_c);
        m_c = nullptr;
        return "cannot connect to the X server";
    }
    m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    // Loading comes before the watch and the page window, so a failure here leaves only the
    // connection for the destructor to close.
    const std::string loaded = loadLibrary();
    if (!loaded.empty()) {
        return loaded;
    }
    m_source =
        g_unix_fd_add(xcb_get_file_descriptor(m_c), G_IO_IN, &CBrovaneContainer::onEvents, this);
    createPage(pageWidth, pageHeight);
    return {};
}

std::string CBrovaneContainer::loadLibrary() {
    // RTLD_NOW makes unresolved symbols fail here, where they can be reported, and not at a later
    // call.
    m_handle = dlopen(m_libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        return dlerror();
    }
    // Takes the function's type from the pointer it fills, so one lambda serves every signature. A
    // null from dlsym counts as missing.
    const auto bind = [this](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(m_handle, name));
        return fn != nullptr;
    };
    if (!bind(m_library.newControl, "BrovaneNewControl") ||
        !bind(m_library.message, "BrovaneMessage") || !bind(m_library.invoke, "BrovaneInvoke") ||
        !bind(m_library.deleteControl, "BrovaneDeleteControl")) {
        return m_libraryPath + " lacks the control's exports";
    }
    return {};
}

void CBrovaneContainer::createPage(int width, int height) {
    m_page = xcb_generate_id(m_c);
    // Background before event mask, as the mask's bits are ordered.
    const uint32_t values[] = {kPageBackground, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_page, m_screen->root, 0, 0,
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char title[] = "brovane-host";
    // The length leaves out the terminating zero: 12 bytes for this title.
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_page, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    // With this atom listed in WM_PROTOCOLS, a window manager asks for the close by a client
    // message instead of cutting the connection. The atom is kept so that handle can recognise
    // that message.
    m_deleteWindow = xcbatom::intern(m_c, "WM_DELETE_WINDOW");
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_page, xcbatom::intern(m_c, "WM_PROTOCOLS"),
                        XCB_ATOM_ATOM, 32, 1, &m_deleteWindow);
    xcb_map_window(m_c, m_page);
    xcb_flush(m_c);
}

gboolean CBrovaneContainer::onEvents(gint, GIOCondition, gpointer self) {
    static_cast<CBrovaneContainer*>(self)->readEvents();
    return G_SOURCE_CONTINUE;
}

void CBrovaneContainer::readEvents() {
    // Reads until nothing is left: one read of the socket can bring in several events, and the
    // watch does not fire for those already in memory. Each event is the caller's to free.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
        handle(event);
        std::free(event);
    }
}

// Every round trip on the connection (the container's own and the control's) reads what came
// before its reply into xcb's queue, where the socket's watch no longer sees it: each command
// ends by handling those.
void CBrovaneContainer::readQueuedEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_c)) {
        handle(event);
        std::free(event);
    }
}

void CBrovaneContainer::handle(const xcb_generic_event_t* event) {
    // The top bit marks events made by SendEvent, as a window manager's close message is: 161
    // becomes 33, XCB_CLIENT_MESSAGE. Type 0 is an error to an unchecked request.
    const uint8_t type = event->response_type & 0x7f;
    if (type == 0) {
        ++m_errors;
    } else if (type == XCB_CLIENT_MESSAGE) {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (message->window == m_page && message->data.data32[0] == m_deleteWindow &&
            m_onPageClosed) {
            m_onPageClosed();
        }
    }
}

int CBrovaneContainer::errors() {
    // Looks only at what is already in memory, so the call does not read the socket. After a
    // failed connect there is no queue to look at.
    if (m_c) {
        readQueuedEvents();
    }
    return m_errors;
}

xcb_window_t CBrovaneContainer::controlWindow() const {
    return m_controls.empty() ? 0 : m_controls.back().window;
}

// As a window system does: the window exists, the control hears of its creation, then of its
// size, then it is shown.
bool CBrovaneContainer::createControl() {
    // Controls step down the page's diagonal: with two present, the next goes to 20 + 40 * 2 = 100
    // in both directions. A destroyed control's place is used again.
    const int at = kFirstControlAt + kControlStep * static_cast<int>(m_controls.size());
    const xcb_window_t window = xcb_generate_id(m_c);
    const uint32_t values[] = {kControlBackground};
    // A refusal is returned to the check below and so does not add to m_errors.
    const xcb_void_cookie_t made = xcb_create_window_checked(
        m_c, XCB_COPY_FROM_PARENT, window, m_page, static_cast<int16_t>(at),
        static_cast<int16_t>(at), kControlWidth, kControlHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
    if (xcb_generic_error_t* error = xcb_request_check(m_c, made)) {
        std::free(error);
        readQueuedEvents();
        return false;
    }
    // The control is made only after the server has accepted its window.
    m_controls.push_back({window, m_library.newControl(m_c, window)});
    m_library.message(m_controls.back().control, BROVANE_CREATE, 0, 0);
    m_library.message(m_controls.back().control, BROVANE_SIZE, kControlWidth, kControlHeight);
    xcb_map_window(m_c, window);
    xcb_flush(m_c);
    readQueuedEvents();
    return true;
}

bool CBrovaneContainer::sizeControl(int width, int height) {
    if (m_controls.empty()) {
        return false;
    }
    const uint32_t size[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    // An unchecked request: if the server refuses the size, the error ends up in m_errors and the
    // command still returns true.
    xcb_configure_window(m_c, m_controls.back().window,
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    // The control reads its new size from the server.
    std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    m_library.message(m_controls.back().control, BROVANE_SIZE, width, height);
    readQueuedEvents();
    return true;
}

bool CBrovaneContainer::closeControl() {
    if (m_controls.empty()) {
        return false;
    }
    // 0 means that the control leaves the close to its container. True is returned either way, as
    // it only says that there was a control to ask.
    if (!m_library.message(m_controls.back().control, BROVANE_CLOSE, 0, 0)) {
        destroyControl();
    }
    readQueuedEvents();
    return true;
}

// The control hears of it while its window and the windows inside are still there.
bool CBrovaneContainer::destroyControl() {
    if (m_controls.empty()) {
        return false;
    }
    // Copied because pop_back ends the element. From here on the list no longer names this
    // control, even while the library handles the message.
    const Control control = m_controls.back();
    m_controls.pop_back();
    m_library.message(control.control, BROVANE_DESTROY, 0, 0);
    xcb_destroy_window(m_c, control.window);
    xcb_flush(m_c);
    // Comes last, as the library wants the window gone before its control is deleted.
    m_library.deleteControl(control.control);
    readQueuedEvents();
    return true;
}

int CBrovaneContainer::invoke(const std::string& name, const std::vector<std::string>& args,
                              long* result) {
    if (m_controls.empty()) {
        return -1;
    }
    // The pointers borrow the strings in args, so they hold for this call only.
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    const int outcome = m_library.invoke(m_controls.back().control, name.c_str(),
                                         static_cast<int>(argv.size()), argv.data(), result);
    readQueuedEvents();
    return outcome;
}
