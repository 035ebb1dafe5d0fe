// The browser control on a real X server (Xvfb), hosted by the container as a script drives it,
// with the real libVantora.so and the simulated platform: what the control asks of the embedded
// interface and when, and what the X server then holds (window tree, geometry, pixels). A
// person's keys come through XTest.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/Brovane.h"
#include "browser/host/BrovaneContainer.h"
#include "browser/host/ContainerScript.h"
#include "embed/Vantora.h"
#include "embed/XcbAtom.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/support/EmbeddedUi.h"
#include "tests/support/StderrCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestHost.h"
#include "tools/platform-sim/app/SimPlatform.h"

namespace {

// What the control asked of the embedded interface, in order.
enum class Export { ShowDialog, DestroyDialog, Resize };
struct Call {
    Export what;
    xcb_window_t host;  // ShowDialog's window
    bool dialogThere;   // DestroyDialog: whether the server still had the dialog's window
};

// The program defines the three functions that libBrovane.so imports, and exports them, so the
// dynamic linker binds the control's calls here before libVantora.so: each call is written down,
// then passed on to the library.
struct Probe {
    std::vector<Call> calls;
    xcb_connection_t* container = nullptr;
    xcb_window_t dialog = 0;
    int (*show)(HWND) = nullptr;
    int (*destroy)() = nullptr;
    int (*resize)() = nullptr;

    size_t count(Export what) const {
        size_t n = 0;
        for (const Call& call : calls) {
            n += call.what == what ? 1 : 0;
        }
        return n;
    }
};
Probe g_probe;

// Waits until the server has handled everything asked so far on `c`.
void sync(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Whether the server has the window, once it has handled all the container asked for.
bool windowThere(xcb_connection_t* c, xcb_window_t window) {
    sync(c);
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error);
    std::free(error);
    std::free(a);
    return a != nullptr;
}

}  // namespace

extern "C" {

VANTORA_API int ShowDialog(HWND host) {
    g_probe.dialog = static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(host));
    g_probe.calls.push_back({Export::ShowDialog, g_probe.dialog, true});
    return g_probe.show(host);
}

VANTORA_API int DestroyDialog(void) {
    g_probe.calls.push_back(
        {Export::DestroyDialog, 0, windowThere(g_probe.container, g_probe.dialog)});
    return g_probe.destroy();
}

VANTORA_API int resize(void) {
    g_probe.calls.push_back({Export::Resize, 0, true});
    return g_probe.resize();
}

}  // extern "C"

namespace {

using sendral::test::drawnColumn;
using sendral::test::drawnRow;
using sendral::test::greyColumns;
using sendral::test::Shot;
using sendral::test::tabIcons;
using sendral::test::X11TestHost;

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Geometry& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// One process of the container: a private application folder, the simulated platform, the
// container with its page window, and an observer of the X server with XTest input.
class BrovaneHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.Made());
        setenv("SENDRAL_HOME", m_temp.File("home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_temp.File("xdg").c_str(), 1);
        ASSERT_TRUE(m_platform.Start());
        ASSERT_TRUE(m_x.connected());
        void* vantora = dlopen(VANTORA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(vantora, nullptr) << dlerror();
        g_probe = Probe{};
        g_probe.show = reinterpret_cast<int (*)(HWND)>(dlsym(vantora, "ShowDialog"));
        g_probe.destroy = reinterpret_cast<int (*)()>(dlsym(vantora, "DestroyDialog"));
        g_probe.resize = reinterpret_cast<int (*)()>(dlsym(vantora, "resize"));
        ASSERT_TRUE(g_probe.show && g_probe.destroy && g_probe.resize);
        ASSERT_EQ(m_container.open(1200, 900), "");
        g_probe.container = m_container.connection();
        ASSERT_TRUE(m_x.runUntil([&] { return m_x.viewable(m_container.pageWindow()); }));
    }
    void TearDown() override {
        while (m_container.controls() > 0) {
            m_container.destroyControl();
        }
        m_platform.Stop();
    }

    // Runs one line of the script; fails the test unless it ends as expected.
    std::string run(const std::string& line, ScriptStatus expected = ScriptStatus::Done) {
        const ScriptOutcome outcome = runScriptLine(m_container, line);
        EXPECT_EQ(outcome.status, expected) << line << ": " << outcome.text;
        // What the container asked is done before the observer looks.
        sync(m_container.connection());
        m_x.settle();
        return outcome.text;
    }

    Geometry geometry(xcb_window_t window) {
        Geometry g;
        m_x.geometry(window, &g.x, &g.y, &g.width, &g.height);
        return g;
    }
    // The dialog: the one child of the control's window that the control made.
    xcb_window_t dialogOf(xcb_window_t control) {
        const auto inside = m_x.children(control);
        return inside.size() == 1 ? inside[0] : 0;
    }
    // The embedding window inside the dialog.
    xcb_window_t embeddingIn(xcb_window_t dialog) {
        for (xcb_window_t w : m_x.children(dialog)) {
            if (!m_x.inputOnly(w)) {
                return w;
            }
        }
        return 0;
    }
    // The interface's own top-level window (its login dialog), once it shows.
    xcb_window_t waitForLoginDialog() {
        xcb_window_t found = 0;
        m_x.runUntil([&] {
            for (xcb_window_t w : m_x.otherTopLevels()) {
                found = w != m_container.pageWindow() ? w : found;
            }
            return found != 0;
        });
        return found;
    }
    size_t logs(int operation) { return m_platform.Cms().Log().Count(operation); }

    sendral::test::TempFolder m_temp{"brovane-host"};
    sendral::test::StderrCapture m_stderr{m_temp.File("stderr.txt")};
    CSimPlatform m_platform{SimPlatformOptions{}};
    X11TestHost m_x;
    CBrovaneContainer m_container{BROVANE_LIBRARY_PATH};
};

// A page's life with one control: created, sized, shown, logged in to by a person, asked to
// close, destroyed.
TEST_F(BrovaneHost, OneControlFromCreationToDestruction) {
    run("create");
    const xcb_window_t control = m_container.controlWindow();
    const xcb_window_t dialog = dialogOf(control);
    ASSERT_NE(dialog, 0u);
    ASSERT_EQ(g_probe.count(Export::ShowDialog), 1u);
    EXPECT_EQ(g_probe.calls[0].host, dialog);
    const xcb_window_t login = waitForLoginDialog();
    ASSERT_NE(login, 0u);
    // The dialog covers the control; the interface fills the dialog.
    xcb_window_t embedding = 0;
    ASSERT_TRUE(m_x.runUntil([&] { return (embedding = embeddingIn(dialog)) != 0; }));
    const Geometry initial{0, 0, CBrovaneContainer::kControlWidth,
                           CBrovaneContainer::kControlHeight};
    EXPECT_TRUE(geometry(dialog) == initial);

    const size_t resizes = g_probe.count(Export::Resize);
    run("size 980 500");
    EXPECT_TRUE(geometry(dialog) == (Geometry{0, 0, 980, 500}));
    EXPECT_EQ(g_probe.count(Export::Resize), resizes + 1);
    EXPECT_TRUE(m_x.runUntil([&] { return geometry(embedding) == (Geometry{0, 0, 980, 500}); }));

    // The dialog is made hidden until a script shows it.
    EXPECT_FALSE(m_x.viewable(dialog));
    EXPECT_EQ(run("invoke ShowDeviceConfig"), "ShowDeviceConfig: 0");
    EXPECT_TRUE(m_x.runUntil([&] { return m_x.viewable(embedding); }));

    sendral::test::typeLogin(m_x, login, m_platform.Cms().Port());
    ASSERT_TRUE(m_x.runUntil([&] { return !m_x.viewable(login); }));
    EXPECT_EQ(logs(CYQOP_cuLogin), 1u);
    // The main window at 7:5 in the middle of the control at (20, 20) of the page: 700 x 500
    // from x = 140 of the control, grey beside it, its top and bottom rows drawn, its three tabs
    // drawn; the page white around and below.
    const int at = CBrovaneContainer::kFirstControlAt;
    Shot page, inControl;
    EXPECT_TRUE(m_x.runUntil([&] {
        page = m_x.shoot(m_container.pageWindow());
        if (page.width != 1200 || page.height != 900) {
            return false;
        }
        inControl = page.part(at, at, 980, 500);
        return greyColumns(inControl, 0, 140) && greyColumns(inControl, 840, 980) &&
               drawnColumn(inControl, 140) && drawnColumn(inControl, 839) &&
               drawnRow(inControl, 0, 140, 840) && drawnRow(inControl, 499, 140, 840) &&
               tabIcons(inControl, 140, 490) == 3;
    }));
    const sendral::test::Rgb white{255, 255, 255};
    EXPECT_TRUE(page.at(at - 1, at + 10) == white && page.at(at + 980, at + 10) == white &&
                page.at(at + 10, at + 500) == white);
    for (int x = at + 140; x < at + 840; ++x) {
        ASSERT_TRUE(page.at(x, at + 500) == white) << "below the main window at x = " << x;
    }
    if (const char* folder = std::getenv("WALL_SHOT_DIR")) {
        std::system((std::string("mkdir -p '") + folder + "'").c_str());
        page.save(std::string(folder) + "/brovane_host.ppm");
    }

    // A close request changes nothing.
    const size_t callsBefore = g_probe.calls.size();
    run("close");
    EXPECT_EQ(m_container.controlWindow(), control);
    EXPECT_TRUE(m_x.viewable(control));
    EXPECT_EQ(dialogOf(control), dialog);
    EXPECT_TRUE(m_x.viewable(embedding));
    EXPECT_EQ(g_probe.calls.size(), callsBefore);
    EXPECT_EQ(logs(CYQOP_cuLogout), 0u);

    // Destroyed: the interface goes while its dialog is still there, then the windows go,
    // without an X error on either connection; the platform sees the logout.
    run("destroy");
    ASSERT_EQ(g_probe.count(Export::DestroyDialog), 1u);
    EXPECT_TRUE(g_probe.calls.back().what == Export::DestroyDialog);
    EXPECT_TRUE(g_probe.calls.back().dialogThere);
    EXPECT_TRUE(m_x.children(m_container.pageWindow()).empty());
    EXPECT_TRUE(m_x.runUntil([&] { return logs(CYQOP_cuLogout) == 1; }));
    m_x.settle();
    EXPECT_EQ(m_container.errors(), 0);
    EXPECT_EQ(m_x.errors(), 0);
    const std::string text = m_stderr.restore();
    EXPECT_EQ(text.find("XCB error"), std::string::npos) << text;
}

// Every control of the process shares the one dialog: a second control does not start the
// interface again but moves the dialog to its own size; after a destroy the next control makes
// the dialog anew.
TEST_F(BrovaneHost, ControlsShareTheOneDialog) {
    run("create");
    const xcb_window_t first = m_container.controlWindow();
    const xcb_window_t dialog = dialogOf(first);
    ASSERT_NE(dialog, 0u);
    run("create");
    const xcb_window_t second = m_container.controlWindow();
    EXPECT_EQ(g_probe.count(Export::ShowDialog), 1u);
    EXPECT_TRUE(m_x.children(second).empty());
    const size_t resizes = g_probe.count(Export::Resize);
    run("size 640 480");
    EXPECT_EQ(dialogOf(first), dialog);
    EXPECT_TRUE(geometry(dialog) == (Geometry{0, 0, 640, 480}));
    EXPECT_EQ(g_probe.count(Export::Resize), resizes + 1);
    const xcb_window_t login = waitForLoginDialog();
    ASSERT_NE(login, 0u);
    sendral::test::typeLogin(m_x, login, m_platform.Cms().Port());
    ASSERT_TRUE(m_x.runUntil([&] { return logs(CYQOP_cuLogin) == 1; }));

    // The second control goes and takes the dialog's window with it; the first stays empty.
    // No X error on either connection; the platform sees the logout.
    run("destroy");
    EXPECT_EQ(g_probe.count(Export::DestroyDialog), 1u);
    EXPECT_TRUE(g_probe.calls.back().dialogThere);
    EXPECT_EQ(m_container.controlWindow(), first);
    EXPECT_TRUE(m_x.children(first).empty());
    EXPECT_TRUE(m_x.runUntil([&] { return logs(CYQOP_cuLogout) == 1; }));
    m_x.settle();
    EXPECT_EQ(m_container.errors(), 0);
    EXPECT_EQ(m_x.errors(), 0);
    EXPECT_EQ(m_stderr.restore().find("XCB error"), std::string::npos);

    run("create");
    const xcb_window_t third = m_container.controlWindow();
    const xcb_window_t again = dialogOf(third);
    ASSERT_NE(again, 0u);
    ASSERT_EQ(g_probe.count(Export::ShowDialog), 2u);
    EXPECT_EQ(g_probe.dialog, again);
    EXPECT_NE(waitForLoginDialog(), 0u);
    m_x.settle();
    EXPECT_EQ(m_container.errors(), 0);
}

// A control left without the dialog by another's destroy makes it anew when a script shows it:
// a second interface in a new dialog that covers this control, shown.
TEST_F(BrovaneHost, ShowDeviceConfigMakesTheDialogAnew) {
    run("create");
    const xcb_window_t first = m_container.controlWindow();
    const xcb_window_t dialog = dialogOf(first);
    ASSERT_NE(dialog, 0u);
    run("create");
    run("destroy");
    ASSERT_TRUE(m_x.children(first).empty());
    ASSERT_EQ(g_probe.count(Export::ShowDialog), 1u);

    EXPECT_EQ(run("invoke ShowDeviceConfig"), "ShowDeviceConfig: 0");
    ASSERT_EQ(g_probe.count(Export::ShowDialog), 2u);
    const xcb_window_t again = dialogOf(first);
    ASSERT_NE(again, 0u);
    EXPECT_NE(again, dialog);
    EXPECT_EQ(g_probe.dialog, again);
    EXPECT_TRUE(geometry(again) == (Geometry{0, 0, CBrovaneContainer::kControlWidth,
                                             CBrovaneContainer::kControlHeight}));
    EXPECT_TRUE(m_x.viewable(again));
    xcb_window_t embedding = 0;
    EXPECT_TRUE(m_x.runUntil([&] {
        embedding = embeddingIn(again);
        return embedding != 0 && m_x.viewable(embedding);
    }));
    m_x.settle();
    EXPECT_EQ(m_container.errors(), 0);
}

// What reaches the container's connection while a command waits for the server is handled when
// the command ends: an X error of an unchecked request is counted, and a request to close the
// page ends it.
TEST_F(BrovaneHost, ContainerHandlesWhatARoundTripRead) {
    run("create");
    bool closed = false;
    m_container.setOnPageClosed([&closed] { closed = true; });

    // A window no one made: the server answers with an error, read by the round trip after it.
    xcb_connection_t* c = m_container.connection();
    const uint32_t width = 100;
    xcb_configure_window(c, xcb_generate_id(c), XCB_CONFIG_WINDOW_WIDTH, &width);
    sync(c);
    EXPECT_EQ(m_container.errors(), 1);

    // The window system asks the page to close; the container's next command reads the request
    // on its way to its own replies.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = m_container.pageWindow();
    message.type = xcbatom::intern(m_x.connection(), "WM_PROTOCOLS");
    message.data.data32[0] = xcbatom::intern(m_x.connection(), "WM_DELETE_WINDOW");
    xcb_send_event(m_x.connection(), 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    sync(m_x.connection());
    runScriptLine(m_container, "size 640 480");
    EXPECT_TRUE(closed);
    EXPECT_EQ(m_container.errors(), 1);
}

// A control whose window the server does not know takes no size: the dialog stays where it is
// and the interface is not asked to follow.
TEST_F(BrovaneHost, ControlOfAnUnknownWindowLeavesTheDialog) {
    run("create");
    const xcb_window_t dialog = dialogOf(m_container.controlWindow());
    ASSERT_NE(dialog, 0u);
    const Geometry before = geometry(dialog);
    void* library = dlopen(BROVANE_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto* newControl =
        reinterpret_cast<decltype(&BrovaneNewControl)>(dlsym(library, "BrovaneNewControl"));
    auto* message = reinterpret_cast<decltype(&BrovaneMessage)>(dlsym(library, "BrovaneMessage"));
    auto* deleteControl =
        reinterpret_cast<decltype(&BrovaneDeleteControl)>(dlsym(library, "BrovaneDeleteControl"));
    ASSERT_TRUE(newControl && message && deleteControl);

    xcb_connection_t* c = m_container.connection();
    BrovaneControl* stray = newControl(c, xcb_generate_id(c));
    const size_t resizes = g_probe.count(Export::Resize);
    message(stray, BROVANE_SIZE, 300, 200);
    deleteControl(stray);
    dlclose(library);
    sync(c);
    m_x.settle();
    EXPECT_TRUE(geometry(dialog) == before);
    EXPECT_EQ(g_probe.count(Export::Resize), resizes);
    EXPECT_EQ(m_container.errors(), 0);
}

// What a script can and cannot call, and the lines the container refuses.
TEST_F(BrovaneHost, ScriptCallsShowDeviceConfigAlone) {
    struct Row {
        const char* line;
        ScriptStatus status;
        const char* text;
    };
    const Row before[] = {
        {"invoke ShowDeviceConfig", ScriptStatus::Failed, "no control"},
        {"size 300 200", ScriptStatus::Failed, "no control"},
        {"destroy", ScriptStatus::Failed, "no control"},
    };
    for (const Row& row : before) {
        EXPECT_EQ(run(row.line, row.status), row.text) << row.line;
    }
    run("create");
    const Row rows[] = {
        {"invoke ShowDeviceConfig", ScriptStatus::Done, "ShowDeviceConfig: 0"},
        {"invoke showdeviceconfig", ScriptStatus::Done, "showdeviceconfig: 0"},
        {"invoke ShowDeviceConfig now", ScriptStatus::Failed,
         "ShowDeviceConfig: wrong number of arguments"},
        {"invoke Login 127.0.0.1 6000 sn admin admin 0", ScriptStatus::Failed,
         "Login: no such member"},
        {"invoke SetLanguage en", ScriptStatus::Failed, "SetLanguage: no such member"},
        {"invoke", ScriptStatus::Failed, "wrong number of words for invoke"},
        {"size 0 200", ScriptStatus::Failed, "size wants a width and a height in pixels"},
        {"size 300 2x", ScriptStatus::Failed, "size wants a width and a height in pixels"},
        {"size 300", ScriptStatus::Failed, "wrong number of words for size"},
        {"resize 300 200", ScriptStatus::Failed, "unknown command: resize"},
        {"# a comment", ScriptStatus::Done, ""},
        {"", ScriptStatus::Done, ""},
        {"quit", ScriptStatus::Quit, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(run(row.line, row.status), row.text) << row.line;
    }
    // The members ran once: the dialog shows, its interface made by the one ShowDialog.
    EXPECT_EQ(g_probe.count(Export::ShowDialog), 1u);
    EXPECT_TRUE(m_x.viewable(dialogOf(m_container.controlWindow())));
}

}  // namespace
