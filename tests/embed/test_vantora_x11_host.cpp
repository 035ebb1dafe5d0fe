// libVantora.so inside a host without Qt on a real X server (Xvfb): the host makes its window
// with xcb, runs a GLib main loop, loads the library by path and drives it through its exports,
// and a person's clicks and keys come through XTest. What the test reads is what the X server
// holds: the window tree, properties, focus, pixels, and the events the host's own handler got.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "embed/Vantora.h"
#include "tests/support/EmbeddedUi.h"
#include "tests/support/StderrCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestHost.h"
#include "tools/platform-sim/app/SimPlatform.h"

namespace {

using sendral::test::drawnColumn;
using sendral::test::greyColumns;
using sendral::test::Shot;
using sendral::test::StderrCapture;
using sendral::test::tabIcons;
using sendral::test::X11TestHost;

HWND asHwnd(xcb_window_t window) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
}

// The host's process: a private application folder, the simulated platform, the host window,
// and the library loaded by path with its three exports bound by name. The phases below run in
// order, as one host's life.
class VantoraX11Host : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.Made());
        setenv("SENDRAL_HOME", m_temp.File("home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_temp.File("xdg").c_str(), 1);
        ASSERT_TRUE(m_platform.Start());
        ASSERT_TRUE(m_host.connected());
        ASSERT_TRUE(m_host.createWindow(1000, 800));
        m_library = dlopen(VANTORA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
        m_show = reinterpret_cast<int (*)(HWND)>(dlsym(m_library, "ShowDialog"));
        m_destroy = reinterpret_cast<int (*)()>(dlsym(m_library, "DestroyDialog"));
        m_resize = reinterpret_cast<int (*)()>(dlsym(m_library, "resize"));
        ASSERT_TRUE(m_show && m_destroy && m_resize);
    }
    void TearDown() override { m_platform.Stop(); }

    // Loading ran nothing: the first ShowDialog makes the application. The embedding window is
    // a child of the host window, the login dialog a top-level window of its own.
    void showInHost();
    // Enter with every field empty opens a modal warning box: while it shows, the host gets no
    // click; after it, the host's handler gets the click again.
    void modalBoxShieldsTheHost();
    // The login typed as a person types it; resize() then fits the interface to the resized
    // host, with the main window at 7:5 and three tabs.
    void logInAndFit();
    // Real keys across the border: focus the host hands over for Tab lands on the first
    // control, for Shift+Tab on the last; Tab past the last control (Shift+Tab before the
    // first) hands the X focus back to the host.
    void tabCrossesTheBorder();
    // A click into the interface gives it the keys and leaves its focus where it was: only a
    // focus the host hands over moves it to the first control.
    void clickIntoTheInterfaceKeepsItsFocus();
    // A box the interface opens without a parent (the restart prompt after a locked user) stays
    // in front of the host's top level and shields the host like the others.
    void boxWithoutAParentShieldsTheHost();
    // A host window that is no top level: the interface goes inside it, its modal box stays in
    // front of the host's top level and shields the nested window. The host moving
    // the interface back (ShowDialog) from inside the box's loop closes the box; the new
    // interface comes once that loop has returned.
    void nestedHostWindow();
    // The focus the host had when the interface came goes back to that window when the login
    // dialog leaves, while the window still exists; a window gone by then gives its place to
    // the host window, without an X error.
    void savedFocusComesBack();
    // The host destroys its window (the interface's window goes with it) before it calls
    // DestroyDialog: no X error, no crash, and a new interface comes as usual.
    void hostWindowGoesFirst();
    // DestroyDialog, then the host's window goes: no X error on either side.
    void destroyWithoutErrors();

    sendral::test::TempFolder m_temp{"vantora-x11"};
    StderrCapture m_errors{m_temp.File("stderr.txt")};
    CSimPlatform m_platform{SimPlatformOptions{}};
    X11TestHost m_host;
    void* m_library = nullptr;
    int (*m_show)(HWND) = nullptr;
    int (*m_destroy)() = nullptr;
    int (*m_resize)() = nullptr;
    xcb_window_t m_embedding = 0;
    xcb_window_t m_dialog = 0;

    // The shown input-only window over the host window; 0 for none.
    xcb_window_t shieldOver(xcb_window_t host) {
        for (xcb_window_t w : m_host.children(host)) {
            if (m_host.inputOnly(w) && m_host.viewable(w)) {
                return w;
            }
        }
        return 0;
    }
};

void VantoraX11Host::showInHost() {
    auto* application = static_cast<void**>(dlsym(m_library, "_ZN16QCoreApplication4selfE"));
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(*application, nullptr);
    ASSERT_EQ(m_show(asHwnd(m_host.window())), 0);
    EXPECT_NE(*application, nullptr);
    ASSERT_TRUE(m_host.runUntil([&] {
        const auto inside = m_host.children(m_host.window());
        m_embedding = inside.size() == 1 ? inside[0] : 0;
        return m_embedding != 0 && m_host.viewable(m_embedding);
    }));
    EXPECT_EQ(m_host.parentOf(m_embedding), m_host.window());
    // It fills the host window (1000 x 800) before the host calls resize().
    int ex = 0, ey = 0, ew = 0, eh = 0;
    EXPECT_TRUE(m_host.runUntil([&] {
        m_host.geometry(m_embedding, &ex, &ey, &ew, &eh);
        return ex == 0 && ey == 0 && ew == 1000 && eh == 800;
    })) << ex
        << "," << ey << " " << ew << "x" << eh;
    ASSERT_TRUE(m_host.runUntil([&] {
        const auto shown = m_host.otherTopLevels();
        m_dialog = shown.size() == 1 ? shown[0] : 0;
        return m_dialog != 0;
    }));
}

void VantoraX11Host::modalBoxShieldsTheHost() {
    // The host grows without calling resize(): a point of its own, which its own handler
    // serves, lies beside the interface.
    m_host.resizeWindow(1100, 900);
    int ex = 0, ey = 0, ew = 0, eh = 0;
    m_host.geometry(m_embedding, &ex, &ey, &ew, &eh);
    const int freeX = 1095, freeY = 895;
    ASSERT_TRUE(freeX >= ex + ew || freeY >= ey + eh) << ew << "x" << eh;
    const auto shielded = [&] {
        for (xcb_window_t w : m_host.children(m_host.window())) {
            if (m_host.inputOnly(w) && m_host.viewable(w)) {
                return true;
            }
        }
        return false;
    };
    // The box runs a loop of its own until it closes, so these steps run from a GLib source
    // inside that loop.
    xcb_window_t box = 0;
    const int pressesBefore = m_host.buttonPresses();
    const std::string stuck = m_host.runSteps({
        {"the dialog has the keys", nullptr,
         [&] {
             m_host.setFocus(m_dialog);
             m_host.key(XK_Return);
         }},
        {"a warning box shows",
         [&] {
             for (xcb_window_t w : m_host.otherTopLevels()) {
                 box = w != m_dialog ? w : box;
             }
             return box != 0;
         },
         [&] { EXPECT_EQ(m_host.transientFor(box), m_host.window()); }},
        {"the host is shielded", shielded,
         [&] {
             m_host.click(m_host.window(), freeX, freeY);
             EXPECT_EQ(m_host.buttonPresses(), pressesBefore);
             m_host.setFocus(box);
             m_host.key(XK_Return);
         }},
        {"the box is gone and the shield with it",
         [&] { return !m_host.viewable(box) && !shielded(); },
         [&] { m_host.click(m_host.window(), freeX, freeY); }},
        {"the host's handler has the click",
         [&] { return m_host.buttonPresses() == pressesBefore + 1; }, nullptr},
    });
    EXPECT_EQ(stuck, "");
}

void VantoraX11Host::logInAndFit() {
    sendral::test::typeLogin(m_host, m_dialog, m_platform.Cms().Port());
    ASSERT_TRUE(m_host.runUntil([&] { return !m_host.viewable(m_dialog); }));
    m_host.resizeWindow(1400, 800);
    ASSERT_EQ(m_resize(), 0);
    int ex = 0, ey = 0, ew = 0, eh = 0;
    EXPECT_TRUE(m_host.runUntil([&] {
        m_host.geometry(m_embedding, &ex, &ey, &ew, &eh);
        return ex == 0 && ey == 0 && ew == 1400 && eh == 800;
    })) << ex
        << "," << ey << " " << ew << "x" << eh;
    // 1400 x 800 is wider than 7:5: the main window is 1120 x 800 from x = 140, grey beside it,
    // and its tabs painted.
    Shot shot;
    EXPECT_TRUE(m_host.runUntil([&] {
        shot = m_host.shoot(m_host.window());
        return shot.width == 1400 && greyColumns(shot, 0, 140) && greyColumns(shot, 1260, 1400) &&
               drawnColumn(shot, 140) && drawnColumn(shot, 1259) && drawnColumn(shot, 700) &&
               tabIcons(shot, 140, 700) > 0;
    }));
    // The embedded main window has three tabs: live view, playback, control panel.
    EXPECT_EQ(tabIcons(shot, 140, 700), 3);
    if (const char* folder = std::getenv("WALL_SHOT_DIR")) {
        std::system((std::string("mkdir -p '") + folder + "'").c_str());
        shot.save(std::string(folder) + "/vantora_host.ppm");
    }
}

void VantoraX11Host::tabCrossesTheBorder() {
    // Whether Qt has a focus window: it has seen the X focus come in, or go. The host has no Qt
    // of its own to ask; it asks the library's.
    const auto qtFocusWindow =
        reinterpret_cast<void* (*)()>(dlsym(m_library, "_ZN15QGuiApplication11focusWindowEv"));
    ASSERT_NE(qtFocusWindow, nullptr);
    struct Case {
        const char* name;
        bool shiftIn;  // the host hands the focus on for Shift+Tab
    };
    // The focus comes in from the host, then one key in the other direction must give it back:
    // only from the first control (Shift+Tab) or the last (Tab) does one key leave. Each row
    // starts where the row before left the interface's focus, at the other end, so a focus that
    // did not move on coming in would not leave by one key.
    const Case cases[] = {
        {"Tab in lands on the first control, Shift+Tab gives it back", false},
        {"Shift+Tab in lands on the last control, Tab gives it back", true},
        {"Tab in lands on the first control again", false},
    };
    m_host.setFocus(m_host.window());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_host.runUntil([&] { return qtFocusWindow() == nullptr; }));
        if (c.shiftIn) {
            m_host.holdKey(XK_Shift_L, true);
        }
        // The host's own Tab handler gives its embedded window the focus.
        m_host.setFocus(m_embedding);
        // Qt has read the focus-in (and the Shift held with it) before Shift changes.
        ASSERT_TRUE(m_host.runUntil([&] { return qtFocusWindow() != nullptr; }));
        m_host.holdKey(XK_Shift_L, !c.shiftIn);
        m_host.key(XK_Tab);
        m_host.holdKey(XK_Shift_L, false);
        EXPECT_TRUE(m_host.runUntil([&] { return m_host.focus() == m_host.window(); }))
            << "focus on " << m_host.focus();
    }
}

void VantoraX11Host::clickIntoTheInterfaceKeepsItsFocus() {
    // Qt's focus window and focus widget, asked of the library's Qt (the host has none).
    const auto qtFocusWindow =
        reinterpret_cast<void* (*)()>(dlsym(m_library, "_ZN15QGuiApplication11focusWindowEv"));
    const auto qtFocusWidget =
        reinterpret_cast<void* (*)()>(dlsym(m_library, "_ZN12QApplication11focusWidgetEv"));
    ASSERT_TRUE(qtFocusWindow && qtFocusWidget);
    const auto hostHasTheFocus = [&] {
        m_host.setFocus(m_host.window());
        return m_host.runUntil([&] { return qtFocusWindow() == nullptr; });
    };
    // Tab in from the host: the first control; Tab: the second.
    ASSERT_TRUE(hostHasTheFocus());
    m_host.setFocus(m_embedding);
    ASSERT_TRUE(m_host.runUntil([&] { return qtFocusWidget() != nullptr; }));
    void* const first = qtFocusWidget();
    m_host.key(XK_Tab);
    ASSERT_TRUE(m_host.runUntil([&] { return qtFocusWidget() != first; }));
    void* const second = qtFocusWidget();
    ASSERT_NE(second, nullptr);
    // The host takes the focus itself, then a person clicks the grey beside the main window.
    ASSERT_TRUE(hostHasTheFocus());
    m_host.click(m_embedding, 70, 400);
    EXPECT_TRUE(m_host.runUntil([&] { return m_host.focus() == m_embedding; }));
    EXPECT_TRUE(m_host.runUntil([&] { return qtFocusWidget() != nullptr; }));
    EXPECT_EQ(qtFocusWidget(), second) << "first control: " << (qtFocusWidget() == first);
    ASSERT_TRUE(hostHasTheFocus());
}

void VantoraX11Host::boxWithoutAParentShieldsTheHost() {
    const auto before = m_host.otherTopLevels();
    ASSERT_EQ(m_platform.Cms().PushFunMessage(2, 0), 1);
    xcb_window_t box = 0;
    const std::string stuck = m_host.runSteps({
        {"the prompt shows",
         [&] {
             for (xcb_window_t w : m_host.otherTopLevels()) {
                 if (std::find(before.begin(), before.end(), w) == before.end()) {
                     box = w;
                 }
             }
             return box != 0;
         },
         [&] {
             // The shield and the transient hint come before the box is mapped.
             EXPECT_NE(shieldOver(m_host.window()), 0u);
             EXPECT_EQ(m_host.transientFor(box), m_host.window());
             // Escape: Cancel, no restart.
             m_host.setFocus(box);
             m_host.key(XK_Escape);
         }},
        {"the prompt is gone and the shield with it",
         [&] { return !m_host.viewable(box) && shieldOver(m_host.window()) == 0; }, nullptr},
    });
    EXPECT_EQ(stuck, "");
}

void VantoraX11Host::nestedHostWindow() {
    xcb_window_t outer = 0;
    const xcb_window_t nested = m_host.createNestedWindow(700, 500, &outer);
    ASSERT_NE(nested, 0u);
    ASSERT_EQ(m_show(asHwnd(nested)), 0);
    xcb_window_t embedding = 0;
    xcb_window_t dialog = 0;
    ASSERT_TRUE(m_host.runUntil([&] {
        const auto inside = m_host.children(nested);
        embedding = inside.size() == 1 ? inside[0] : 0;
        const auto shown = m_host.otherTopLevels();
        dialog = shown.size() == 1 ? shown[0] : 0;
        return embedding != 0 && m_host.viewable(embedding) && dialog != 0;
    }));
    // The first interface left the first host window.
    EXPECT_TRUE(m_host.children(m_host.window()).empty());
    const auto shieldOf = [&](xcb_window_t host) {
        for (xcb_window_t w : m_host.children(host)) {
            if (m_host.inputOnly(w) && m_host.viewable(w)) {
                return w;
            }
        }
        return xcb_window_t{0};
    };
    xcb_window_t box = 0;
    const std::string stuck = m_host.runSteps({
        {"the dialog has the keys", nullptr,
         [&] {
             m_host.setFocus(dialog);
             m_host.key(XK_Return);
         }},
        {"a warning box shows over the nested window",
         [&] {
             for (xcb_window_t w : m_host.otherTopLevels()) {
                 box = w != dialog ? w : box;
             }
             return box != 0 && shieldOf(nested) != 0;
         },
         [&] {
             EXPECT_EQ(m_host.transientFor(box), outer);
             // Runs inside the box's loop.
             EXPECT_EQ(m_show(asHwnd(m_host.window())), 0);
         }},
        {"the box is gone", [&] { return !m_host.viewable(box); }, nullptr},
    });
    EXPECT_EQ(stuck, "");
    // The new interface in the first host window, nothing left in the nested one.
    ASSERT_TRUE(m_host.runUntil([&] {
        const auto inside = m_host.children(m_host.window());
        return inside.size() == 1 && m_host.viewable(inside[0]) &&
               m_host.children(nested).empty() && m_host.otherTopLevels().size() == 1;
    }));
    m_embedding = m_host.children(m_host.window()).at(0);
    // The host's resize() found no interface while the former one was leaving: the new one
    // fills its host window all the same.
    int hostWidth = 0;
    int hostHeight = 0;
    int x = 0;
    int y = 0;
    m_host.geometry(m_host.window(), &x, &y, &hostWidth, &hostHeight);
    EXPECT_TRUE(m_host.runUntil([&] {
        int width = 0;
        int height = 0;
        m_host.geometry(m_embedding, &x, &y, &width, &height);
        return width == hostWidth && height == hostHeight;
    })) << "host "
        << hostWidth << "x" << hostHeight;
    m_host.destroyOther(outer);
}

void VantoraX11Host::savedFocusComesBack() {
    struct Case {
        const char* name;
        bool controlGoes;  // the host's control that had the focus is destroyed meanwhile
    };
    const Case cases[] = {
        {"the control is still there", false},
        {"the control is gone", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const xcb_window_t control = m_host.createChildWindow(m_host.window(), 900, 700, 80, 40);
        ASSERT_NE(control, 0u);
        m_host.setFocus(control);
        ASSERT_EQ(m_host.focus(), control);
        // A fresh interface notes the control as the host's focus.
        ASSERT_EQ(m_show(asHwnd(m_host.window())), 0);
        xcb_window_t dialog = 0;
        ASSERT_TRUE(m_host.runUntil([&] {
            const auto shown = m_host.otherTopLevels();
            dialog = shown.size() == 1 ? shown[0] : 0;
            return dialog != 0;
        }));
        if (c.controlGoes) {
            m_host.destroyOther(control);
        }
        // Escape hides the login dialog: the focus goes back to the host.
        m_host.setFocus(dialog);
        m_host.key(XK_Escape);
        const xcb_window_t expected = c.controlGoes ? m_host.window() : control;
        EXPECT_TRUE(m_host.runUntil([&] {
            return !m_host.viewable(dialog) && m_host.focus() == expected;
        })) << "focus on "
            << m_host.focus();
        if (!c.controlGoes) {
            m_host.destroyOther(control);
        }
    }
    m_host.settle();
    EXPECT_EQ(m_host.errors(), 0);
    std::fflush(stderr);
    const std::string text = sendral::test::ReadFile(m_temp.File("stderr.txt"));
    EXPECT_EQ(text.find("XCB error"), std::string::npos) << text;
}

void VantoraX11Host::hostWindowGoesFirst() {
    struct Case {
        const char* name;
        bool underBox;  // the host acts from inside the loop of a modal box of the interface
    };
    const Case cases[] = {
        {"login dialog shown", false},
        {"modal box shown over a shielded host", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xcb_window_t outer = 0;
        const xcb_window_t nested = m_host.createNestedWindow(700, 500, &outer);
        ASSERT_NE(nested, 0u);
        ASSERT_EQ(m_show(asHwnd(nested)), 0);
        xcb_window_t dialog = 0;
        xcb_window_t embedding = 0;
        ASSERT_TRUE(m_host.runUntil([&] {
            const auto inside = m_host.children(nested);
            const auto shown = m_host.otherTopLevels();
            dialog = shown.size() == 1 ? shown[0] : 0;
            embedding = inside.size() == 1 ? inside[0] : 0;
            return embedding != 0 && m_host.viewable(embedding) && dialog != 0;
        }));
        const auto hostGoesThenDestroyDialog = [&] {
            m_host.destroyOther(outer);
            EXPECT_EQ(m_destroy(), 0);
        };
        if (c.underBox) {
            xcb_window_t box = 0;
            const std::string stuck = m_host.runSteps({
                {"the dialog has the keys", nullptr,
                 [&] {
                     m_host.setFocus(dialog);
                     m_host.key(XK_Return);
                 }},
                {"a warning box shows over the shielded host",
                 [&] {
                     for (xcb_window_t w : m_host.otherTopLevels()) {
                         box = w != dialog ? w : box;
                     }
                     for (xcb_window_t w : m_host.children(nested)) {
                         if (box != 0 && m_host.inputOnly(w) && m_host.viewable(w)) {
                             return true;
                         }
                     }
                     return false;
                 },
                 hostGoesThenDestroyDialog},
                {"the box is gone", [&] { return !m_host.viewable(box); }, nullptr},
            });
            EXPECT_EQ(stuck, "");
        } else {
            hostGoesThenDestroyDialog();
        }
        EXPECT_TRUE(m_host.runUntil([&] { return m_host.otherTopLevels().empty(); }));
        EXPECT_EQ(m_resize(), -1);
    }
    // A new interface (without a host) makes Qt read everything its connection was sent before.
    ASSERT_EQ(m_show(nullptr), 0);
    EXPECT_TRUE(m_host.runUntil([&] { return !m_host.otherTopLevels().empty(); }));
    EXPECT_EQ(m_destroy(), 0);
    m_host.settle();
    EXPECT_EQ(m_host.errors(), 0);
    std::fflush(stderr);
    const std::string text = sendral::test::ReadFile(m_temp.File("stderr.txt"));
    EXPECT_EQ(text.find("XCB error"), std::string::npos) << text;
}

void VantoraX11Host::destroyWithoutErrors() {
    EXPECT_EQ(m_destroy(), 0);
    EXPECT_TRUE(m_host.children(m_host.window()).empty());
    m_host.destroyWindow();
    // A new interface (without a host) makes Qt read everything its connection was sent before.
    ASSERT_EQ(m_show(nullptr), 0);
    EXPECT_TRUE(m_host.runUntil([&] { return !m_host.otherTopLevels().empty(); }));
    EXPECT_EQ(m_destroy(), 0);
    m_host.settle();
    EXPECT_EQ(m_host.errors(), 0);
    const std::string text = m_errors.restore();
    EXPECT_EQ(text.find("XCB error"), std::string::npos) << text;
}

TEST_F(VantoraX11Host, EmbedsTheInterfaceInAHostWithoutQt) {
    ASSERT_NO_FATAL_FAILURE(showInHost());
    ASSERT_NO_FATAL_FAILURE(modalBoxShieldsTheHost());
    ASSERT_NO_FATAL_FAILURE(logInAndFit());
    ASSERT_NO_FATAL_FAILURE(tabCrossesTheBorder());
    ASSERT_NO_FATAL_FAILURE(clickIntoTheInterfaceKeepsItsFocus());
    ASSERT_NO_FATAL_FAILURE(boxWithoutAParentShieldsTheHost());
    ASSERT_NO_FATAL_FAILURE(nestedHostWindow());
    ASSERT_NO_FATAL_FAILURE(savedFocusComesBack());
    ASSERT_NO_FATAL_FAILURE(hostWindowGoesFirst());
    destroyWithoutErrors();
}

}  // namespace
