// The X server calls of the embedding window on a host window: size, top level, focus, shield.

#include "embed/X11Host.h"

#include <glib.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QX11Info>

#include <cstdlib>
#include <vector>

#include "embed/XcbAtom.h"

namespace x11host {

namespace {

xcb_connection_t* connection() {
    return available() ? QX11Info::connection() : nullptr;
}

bool hasProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    if (property == XCB_ATOM_NONE) {
        return false;
    }
    xcb_generic_error_t* error = nullptr;  // a window that is gone has no properties
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_ATOM_ANY, 0, 0), &error);
    std::free(error);
    const bool present = reply && reply->type != XCB_ATOM_NONE;
    std::free(reply);
    return present;
}

// The parent of the window (0 at the root or when unknown) and the root. A window that is gone
// gives 0, and its error comes back here instead of to Qt's event handling.
xcb_window_t parentOf(xcb_connection_t* c, xcb_window_t window, xcb_window_t* root) {
    xcb_generic_error_t* error = nullptr;
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(c, xcb_query_tree(c, window), &error);
    std::free(error);
    if (!reply) {
        return 0;
    }
    *root = reply->root;
    const xcb_window_t parent = reply->parent;
    std::free(reply);
    return parent == *root ? 0 : parent;
}

}  // namespace

bool available() {
    return QGuiApplication::platformName() == QLatin1String("xcb") && QX11Info::connection();
}

QSize windowSize(WId window) {
    xcb_connection_t* c = connection();
    if (!c || window == 0) {
        return {};
    }
    // A host window that is gone gives no size; its error comes back here, not to Qt.
    xcb_generic_error_t* error = nullptr;
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, static_cast<xcb_window_t>(window)), &error);
    std::free(error);
    QSize size;
    if (reply) {
        size = QSize(reply->width, reply->height);
    }
    std::free(reply);
    return size;
}

WId topLevelOf(WId window) {
    xcb_connection_t* c = connection();
    if (!c || window == 0) {
        return 0;
    }
    const xcb_atom_t wmState = xcbatom::intern(c, "WM_STATE", xcbatom::Lookup::kExisting);
    xcb_window_t root = 0;
    xcb_window_t current = static_cast<xcb_window_t>(window);
    xcb_window_t managed = 0;
    for (xcb_window_t parent = parentOf(c, current, &root); true;
         parent = parentOf(c, current, &root)) {
        if (hasProperty(c, current, wmState)) {
            managed = current;
        }
        if (parent == 0) {
            break;
        }
        current = parent;
    }
    return root == 0 ? 0 : (managed != 0 ? managed : current);
}

void giveFocus(WId window) {
    xcb_connection_t* c = connection();
    if (!c || window == 0) {
        return;
    }
    // Checked: the window may go before the server handles the request.
    xcb_void_cookie_t set = xcb_set_input_focus_checked(
        c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window), XCB_CURRENT_TIME);
    std::free(xcb_request_check(c, set));
}

bool isWithin(WId window, WId ancestor) {
    xcb_connection_t* c = connection();
    if (!c || window == 0 || ancestor == 0) {
        return false;
    }
    xcb_window_t root = 0;
    for (xcb_window_t w = static_cast<xcb_window_t>(window); w != 0; w = parentOf(c, w, &root)) {
        // A window that is gone has no parent: the walk ends there.
        if (w == static_cast<xcb_window_t>(ancestor)) {
            return true;
        }
    }
    return false;
}

WId focusedWindow() {
    xcb_connection_t* c = connection();
    if (!c) {
        return 0;
    }
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    WId focus = reply ? reply->focus : 0;
    std::free(reply);
    // XCB_NONE (0) and PointerRoot (1) name no window; the root has the focus only while it
    // reverts from a window that went.
    return focus > 1 && focus != QX11Info::appRootWindow() ? focus : 0;
}

void flush() {
    if (xcb_connection_t* c = connection()) {
        xcb_flush(c);
    }
}

void sync() {
    if (xcb_connection_t* c = connection()) {
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
}

void raise(WId window) {
    xcb_connection_t* c = connection();
    if (!c || window == 0) {
        return;
    }
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    // A window that is gone is not raised, and its error is not Qt's.
    std::free(
        xcb_request_check(c, xcb_configure_window_checked(c, static_cast<xcb_window_t>(window),
                                                          XCB_CONFIG_WINDOW_STACK_MODE, &above)));
}

bool exists(WId window) {
    xcb_connection_t* c = connection();
    if (!c || window == 0) {
        return false;
    }
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(window)), &error);
    std::free(error);
    const bool found = reply != nullptr;
    std::free(reply);
    return found;
}

namespace {

// A window of Qt's own (not a host's window Qt only knows of) that Qt still holds.
bool heldByQt(const QWindow* window) {
    return window->type() != Qt::ForeignWindow && window->handle() != nullptr;
}

// The id is Qt's connection's own and free again since the window went: it may be used for a
// window anew. Override-redirect: no window manager takes it should Qt map it.
void standIn(xcb_connection_t* c, WId window) {
    const uint32_t overrideRedirect[] = {1};
    std::free(xcb_request_check(
        c, xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, static_cast<xcb_window_t>(window),
                                     static_cast<xcb_window_t>(QX11Info::appRootWindow()), -1, -1,
                                     1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                                     XCB_CW_OVERRIDE_REDIRECT, overrideRedirect)));
}

// Stands in for a window of Qt's as soon as Qt's connection hears that it was destroyed while
// Qt still holds it: what Qt draws into it or asks of it until it lets it go finds a window.
class DestroyedWindowWatch : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) {
            return false;
        }
        const xcb_window_t gone =
            reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
        for (QWindow* window : QGuiApplication::allWindows()) {
            if (heldByQt(window) && window->winId() == gone) {
                standIn(connection(), gone);
                break;
            }
        }
        return false;
    }
};

}  // namespace

void standInForGone(QWindow* top) {
    xcb_connection_t* c = connection();
    if (!c || !top || !top->handle()) {
        return;
    }
    for (QWindow* window : QGuiApplication::allWindows()) {
        if ((window == top || top->isAncestorOf(window)) && heldByQt(window) &&
            !exists(window->winId())) {
            standIn(c, window->winId());
        }
    }
}

void watchDestroyedWindows() {
    static bool watching = false;
    if (!watching && connection()) {
        watching = true;
        // Lives as long as Qt's application, which is never deleted while the library is loaded.
        QCoreApplication::instance()->installNativeEventFilter(new DestroyedWindowWatch);
    }
}

namespace {

// The library's own X connection, which hears only of the destruction of the windows it watches.
// It is read as a GLib source of a higher priority than Qt's, and on demand. Lives as long as the
// process (the library stays loaded). GUI thread only.
class GoneWatch {
public:
    static GoneWatch* instance() {
        static GoneWatch* watch = open();
        return watch;
    }

    void watch(xcb_window_t window) {
        const uint32_t mask[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        // A window that is gone already comes back as an error on this connection only.
        xcb_change_window_attributes(m_c, window, XCB_CW_EVENT_MASK, mask);
        xcb_flush(m_c);
    }

    // Reads what came so far without waiting, and stands in for each window of Qt's it heard
    // was destroyed.
    void readHeard() {
        if (broken()) {
            return;
        }
        std::vector<xcb_window_t> gone;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
            if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
                gone.push_back(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
            }
            std::free(event);
        }
        for (xcb_window_t window : gone) {
            for (QWindow* held : QGuiApplication::allWindows()) {
                if (heldByQt(held) && held->winId() == window) {
                    standInForGone(held);
                    break;
                }
            }
        }
    }

    bool broken() const { return xcb_connection_has_error(m_c) != 0; }

private:
    struct Source {
        GSource base;
        GoneWatch* watch;
    };

    explicit GoneWatch(xcb_connection_t* c) : m_c(c) {
        static GSourceFuncs funcs = {
            [](GSource*, gint* timeout) {
                *timeout = -1;
                return FALSE;
            },
            nullptr,  // the descriptor alone says when there is something to read
            [](GSource* source, GSourceFunc, gpointer) {
                GoneWatch* watch = reinterpret_cast<Source*>(source)->watch;
                watch->readHeard();
                // A connection the server closed reads as ready for ever: at this priority it
                // would starve the loop.
                return gboolean(watch->broken() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE);
            },
            nullptr,
            nullptr,
            nullptr};
        GSource* source = g_source_new(&funcs, sizeof(Source));
        reinterpret_cast<Source*>(source)->watch = this;
        g_source_add_unix_fd(source, xcb_get_file_descriptor(c), G_IO_IN);
        // Before Qt's sources (posted events, timers, its X events), which run at the default
        // priority: a turn of the loop that finds something here runs only this.
        g_source_set_priority(source, G_PRIORITY_HIGH);
        g_source_attach(source, g_main_context_default());
        g_source_unref(source);
    }

    static GoneWatch* open() {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return nullptr;
        }
        return new GoneWatch(c);
    }

    xcb_connection_t* m_c;
};

}  // namespace

void watchForGone(QWindow* window) {
    if (!connection() || !window || !window->handle()) {
        return;
    }
    if (GoneWatch* watch = GoneWatch::instance()) {
        watch->watch(static_cast<xcb_window_t>(window->winId()));
    }
}

void standInForHeardGone() {
    if (!connection()) {
        return;
    }
    if (GoneWatch* watch = GoneWatch::instance()) {
        watch->readHeard();
    }
}

WId addShield(WId host) {
    xcb_connection_t* c = connection();
    if (!c || host == 0) {
        return 0;
    }
    const xcb_window_t shield = xcb_generate_id(c);
    // Larger than any host window: the host clips it to its own area, whatever size it takes.
    constexpr uint16_t kCover = 32767;
    const uint32_t mask = XCB_CW_OVERRIDE_REDIRECT | XCB_CW_DONT_PROPAGATE;
    const uint32_t values[] = {1, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                      XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                      XCB_EVENT_MASK_POINTER_MOTION};
    xcb_void_cookie_t made = xcb_create_window_checked(
        c, 0, shield, static_cast<xcb_window_t>(host), 0, 0, kCover, kCover, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, mask, values);
    if (xcb_generic_error_t* error = xcb_request_check(c, made)) {
        std::free(error);
        return 0;
    }
    xcb_map_window(c, shield);
    raise(shield);
    return shield;
}

void removeShield(WId shield) {
    xcb_connection_t* c = connection();
    if (!c || shield == 0) {
        return;
    }
    // The shield went along when the host destroyed its window: that error is not Qt's either.
    std::free(
        xcb_request_check(c, xcb_destroy_window_checked(c, static_cast<xcb_window_t>(shield))));
}

}  // namespace x11host
