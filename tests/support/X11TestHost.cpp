// The Qt-free test host: an xcb window, a GLib loop, its own event handler, XTest input.

#include "tests/support/X11TestHost.h"

#include <X11/keysym.h>
#include <glib-unix.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "embed/XcbAtom.h"

namespace sendral::test {

namespace {

// Frees an xcb reply when it goes out of scope: xcb hands replies over as malloc'ed memory that
// the caller owns. A null reply means the request failed (the window may be gone), so test the
// object before using ->. Do not copy one, as both copies would free the same reply.
template <typename Reply>
struct Owned {
    Reply* reply;
    ~Owned() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

}  // namespace

// Each pixel 0x00RRGGBB goes out as three bytes: 0x00123456 becomes 12 34 56. The result is that
// of fclose, which writes out what stdio still buffers and so can fail even after a good open.
bool Shot::save(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    for (uint32_t p : pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                      static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, file);
    }
    return std::fclose(file) == 0;
}

X11TestHost::X11TestHost() {
    m_c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, and that object still has to be
    // disconnected. The early return leaves the display and the source unset, which the destructor
    // checks for, and connected() is false.
    if (xcb_connection_has_error(m_c)) {
        xcb_disconnect(m_c);
        m_c = nullptr;
        return;
    }
    m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    m_display = XOpenDisplay(nullptr);
    m_source = g_unix_fd_add(xcb_get_file_descriptor(m_c), G_IO_IN, &X11TestHost::onEvents, this);
}

X11TestHost::~X11TestHost() {
    // The watch goes first: it holds `this` and the descriptor that xcb_disconnect closes.
    if (m_source) {
        g_source_remove(m_source);
    }
    if (m_display) {
        XCloseDisplay(m_display);
    }
    if (m_c) {
        xcb_disconnect(m_c);
    }
}

gboolean X11TestHost::onEvents(gint, GIOCondition, gpointer self) {
    static_cast<X11TestHost*>(self)->readEvents();
    return G_SOURCE_CONTINUE;
}

// The host's own handler: it counts pointer presses on its window and the errors it is sent.
void X11TestHost::readEvents() {
    // Takes every queued event, not one per wake-up: xcb may already have read several from the
    // socket, and the descriptor would not become readable again for them.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
        // The top bit marks an event that another client sent with SendEvent; without it both
        // kinds fall into the same case.
        switch (event->response_type & 0x7f) {
            // Type 0 is an error of a request that has no reply. Errors of the queries below do
            // not come here: they show as a null reply.
            case 0:
                ++m_errors;
                break;
            case XCB_BUTTON_PRESS:
                if (reinterpret_cast<xcb_button_press_event_t*>(event)->event == m_window) {
                    ++m_buttonPresses;
                }
                break;
            case XCB_MAP_NOTIFY:
                if (reinterpret_cast<xcb_map_notify_event_t*>(event)->window == m_window) {
                    m_mapped = true;
                }
                break;
            default:
                break;
        }
        std::free(event);
    }
}

bool X11TestHost::createWindow(int width, int height) {
    m_window = xcb_generate_id(m_c);
    // The values must follow the order of their mask bits, lowest first: back pixel, then event
    // mask. Structure notify brings the map event that sets m_mapped; without it the wait below
    // would last until the limit.
    const uint32_t values[] = {m_screen->white_pixel, XCB_EVENT_MASK_BUTTON_PRESS |
                                                          XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                                          XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_screen->root, 0, 0,
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_map_window(m_c, m_window);
    // Sends the buffered requests now, since the loop that follows only reads from this
    // connection.
    xcb_flush(m_c);
    return runUntil([this] { return m_mapped; });
}

// The outer window is 40 larger each way, which leaves a border of 20 on every side: an inner 300
// x 200 gets an outer 340 x 240. The outer one is mapped first because a child is viewable only
// when all its ancestors are mapped, and it is remembered so that otherTopLevels() leaves it out.
xcb_window_t X11TestHost::createNestedWindow(int width, int height, xcb_window_t* outer) {
    *outer = xcb_generate_id(m_c);
    const uint32_t back[] = {m_screen->white_pixel};
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, *outer, m_screen->root, 0, 0,
                      static_cast<uint16_t>(width + 40), static_cast<uint16_t>(height + 40), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL,
                      back);
    xcb_map_window(m_c, *outer);
    m_outer.push_back(*outer);
    return createChildWindow(*outer, 20, 20, width, height);
}

xcb_window_t X11TestHost::createChildWindow(xcb_window_t parent, int x, int y, int width,
                                            int height) {
    const xcb_window_t child = xcb_generate_id(m_c);
    const uint32_t back[] = {m_screen->white_pixel};
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, child, parent, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      m_screen->root_visual, XCB_CW_BACK_PIXEL, back);
    xcb_map_window(m_c, child);
    settle();
    // This window selects no events, so its state is asked of the server instead of waiting for a
    // map event. Inside a parent that is not viewable this runs to the limit and gives 0.
    return runUntil([&] { return viewable(child); }) ? child : 0;
}

void X11TestHost::destroyOther(xcb_window_t window) {
    xcb_destroy_window(m_c, window);
    settle();
}

void X11TestHost::resizeWindow(int width, int height) {
    const uint32_t size[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    xcb_configure_window(m_c, m_window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    settle();
}

void X11TestHost::destroyWindow() {
    xcb_destroy_window(m_c, m_window);
    // Cleared before settle(), so that events of the old window read there are no longer counted.
    m_window = 0;
    settle();
}

// Each round dispatches whatever is ready without blocking, then sleeps a millisecond; WaitUntil
// does not sleep itself when it is given a poll function. The condition is checked before the
// first round, so one that already holds runs no events.
bool X11TestHost::runUntil(const std::function<bool()>& condition) {
    return WaitUntil(condition, [] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(1000);
    });
}

namespace {

// What runSteps() shares with its timer callback: `next` is the step being waited for, `stuck` the
// name of the one that ran out of time, and `deadline` the limit of the current step, set anew as
// each step starts its action.
struct Script {
    std::vector<X11TestHost::Step> steps;
    size_t next = 0;
    std::string stuck;
    std::chrono::steady_clock::time_point deadline;
};

// Runs at most one step per tick. Say step 0 opens a modal dialog and step 1 closes it: `next`
// becomes 1, the action enters the dialog's loop, the timer ticks in there and runs step 1, `next`
// becomes 2, the dialog closes and step 0's action returns.
gboolean runScriptStep(gpointer data) {
    auto* script = static_cast<Script*>(data);
    // A nested loop can go on ticking after the last step or after a timeout, so the callback has
    // to do nothing then.
    if (script->next >= script->steps.size() || !script->stuck.empty()) {
        return G_SOURCE_CONTINUE;
    }
    const X11TestHost::Step& step = script->steps[script->next];
    if (step.ready && !step.ready()) {
        if (std::chrono::steady_clock::now() > script->deadline) {
            // A step's name must not be empty, because an empty `stuck` means that nothing timed
            // out.
            script->stuck = step.what;
        }
        return G_SOURCE_CONTINUE;
    }
    // The next step may run inside this one's action (a nested loop).
    ++script->next;
    // Set before the action, since the next step may be waiting inside it.
    script->deadline = std::chrono::steady_clock::now() + WaitLimit();
    if (step.act) {
        step.act();
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

std::string X11TestHost::runSteps(std::vector<Step> steps) {
    Script script;
    script.steps = std::move(steps);
    script.deadline = std::chrono::steady_clock::now() + WaitLimit();
    GSource* source = g_timeout_source_new(1);
    // GLib otherwise holds a source back while its own callback runs, and the steps meant for a
    // nested loop would never come.
    g_source_set_can_recurse(source, TRUE);
    g_source_set_callback(source, &runScriptStep, &script, nullptr);
    g_source_attach(source, nullptr);
    while (script.next < script.steps.size() && script.stuck.empty()) {
        // May block, as the 1 ms timer wakes it and the loop condition is then looked at again.
        g_main_context_iteration(nullptr, TRUE);
    }
    // The source points at `script` on this stack frame, so it must be gone before the return.
    // Destroying detaches it from the loop; the unref gives up our own reference.
    g_source_destroy(source);
    g_source_unref(source);
    return script.stuck;
}

// The order matters. XSync makes the server finish the faked input first; the round trip on the
// host's connection then brings in the events this caused there. They now sit in xcb's queue,
// where the watch may not notice them, so they are read directly before the loop runs dry.
void X11TestHost::settle() {
    XSync(m_display, False);
    std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    readEvents();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

std::vector<xcb_window_t> X11TestHost::children(xcb_window_t window) {
    Owned<xcb_query_tree_reply_t> tree{
        xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr)};
    if (!tree) {
        return {};
    }
    const xcb_window_t* first = xcb_query_tree_children(tree.reply);
    // Copied out before `tree` frees the reply that `first` points into.
    return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.reply));
}

// The root has no parent, so it gives 0 just as a failed query does.
xcb_window_t X11TestHost::parentOf(xcb_window_t window) {
    Owned<xcb_query_tree_reply_t> tree{
        xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr)};
    return tree ? tree->parent : 0;
}

bool X11TestHost::viewable(xcb_window_t window) {
    Owned<xcb_get_window_attributes_reply_t> a{
        xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr)};
    // Viewable means that the window and all its ancestors are mapped; a mapped child of an
    // unmapped parent is not.
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool X11TestHost::inputOnly(xcb_window_t window) {
    Owned<xcb_get_window_attributes_reply_t> a{
        xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr)};
    return a && a->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
}

void X11TestHost::geometry(xcb_window_t window, int* x, int* y, int* width, int* height) {
    Owned<xcb_get_geometry_reply_t> g{
        xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr)};
    *x = g ? g->x : 0;
    *y = g ? g->y : 0;
    *width = g ? g->width : 0;
    *height = g ? g->height : 0;
}

xcb_window_t X11TestHost::transientFor(xcb_window_t window) {
    Owned<xcb_get_property_reply_t> p{xcb_get_property_reply(
        m_c,
        xcb_get_property(m_c, 0, window, xcbatom::intern(m_c, "WM_TRANSIENT_FOR"), XCB_ATOM_WINDOW,
                         0, 1),
        nullptr)};
    // One 32-bit item was asked for. A missing property, or one of another type, comes back with
    // no value and gives 0.
    if (!p || xcb_get_property_value_length(p.reply) < 4) {
        return 0;
    }
    return *static_cast<xcb_window_t*>(xcb_get_property_value(p.reply));
}

xcb_window_t X11TestHost::focus() {
    Owned<xcb_get_input_focus_reply_t> f{
        xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)};
    return f ? f->focus : 0;
}

// The window must be viewable, or the server answers with an error, which errors() then counts.
void X11TestHost::setFocus(xcb_window_t window) {
    xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    settle();
}

std::vector<xcb_window_t> X11TestHost::otherTopLevels() {
    std::vector<xcb_window_t> found;
    for (xcb_window_t w : children(m_screen->root)) {
        const bool outer = std::find(m_outer.begin(), m_outer.end(), w) != m_outer.end();
        if (w != m_window && !outer && viewable(w)) {
            found.push_back(w);
        }
    }
    return found;
}

// XTest takes root coordinates: with the window at (100, 50) of the root, (10, 20) becomes (110,
// 70). The server presses whatever lies on top at that point, which need not be `window`.
void X11TestHost::click(xcb_window_t window, int x, int y) {
    Owned<xcb_translate_coordinates_reply_t> at{xcb_translate_coordinates_reply(
        m_c,
        xcb_translate_coordinates(m_c, window, m_screen->root, static_cast<int16_t>(x),
                                  static_cast<int16_t>(y)),
        nullptr)};
    if (!at) {
        return;
    }
    XTestFakeMotionEvent(m_display, -1, at->dst_x, at->dst_y, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    settle();
}

// Only waits for the server and does not run the loop: the program sees the key once the caller
// settles or runs the loop.
void X11TestHost::key(KeySym key) {
    const KeyCode code = XKeysymToKeycode(m_display, key);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    XSync(m_display, False);
}

// The key stays down at the server until a second call releases it.
void X11TestHost::holdKey(KeySym key, bool down) {
    XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), down ? True : False,
                      CurrentTime);
    XSync(m_display, False);
}

void X11TestHost::typeText(const std::string& text) {
    for (char ch : text) {
        // Digits, small letters and the full stop: their keysyms are their codes.
        key(static_cast<KeySym>(static_cast<unsigned char>(ch)));
    }
    settle();
}

// The server refuses a window that is not viewable or reaches off the screen; the shot is then 0 x
// 0 with no pixels.
Shot X11TestHost::shoot(xcb_window_t window) {
    Shot shot;
    int x = 0, y = 0;
    geometry(window, &x, &y, &shot.width, &shot.height);
    Owned<xcb_get_image_reply_t> image{xcb_get_image_reply(
        m_c,
        xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                      static_cast<uint16_t>(shot.width), static_cast<uint16_t>(shot.height), ~0u),
        nullptr)};
    const size_t count = static_cast<size_t>(shot.width) * shot.height;
    // A 24-bit screen sends 32 bits a pixel.
    if (!image || xcb_get_image_data_length(image.reply) < static_cast<int>(count * 4)) {
        shot.width = shot.height = 0;
        return shot;
    }
    const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.reply));
    shot.pixels.assign(data, data + count);
    for (uint32_t& p : shot.pixels) {
        // The top byte is padding with no set value; cleared, equal colours compare equal.
        p &= 0xffffff;
    }
    return shot;
}

}  // namespace sendral::test
