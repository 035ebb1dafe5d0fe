// libVantora.so inside a host without Qt on a real X server (Xvfb): the host makes its window
// with xcb, runs a GLib main loop, loads the library by path and drives it through its exports,
// and a person's clicks and keys come through XTest. What the test reads is what the X server
// holds: the window tree, properties, focus, pixels, and the events the host's own handler got.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <cstdio>
#include <string>

#include "embed/Vantora.h"
#include "tests/embed/X11TestHost.h"
#include "tests/support/TempFolder.h"
#include "tools/platform-sim/app/SimPlatform.h"

namespace {

using sendral::test::Rgb;
using sendral::test::Shot;
using sendral::test::X11TestHost;

// What the process writes to its standard error, kept in a file (Qt reports the X errors of its
// own connection there).
class StderrCapture {
public:
    explicit StderrCapture(const std::string& path) : m_path(path) {
        std::fflush(stderr);
        m_saved = dup(2);
        FILE* file = std::fopen(path.c_str(), "w");
        if (file) {
            dup2(fileno(file), 2);
            std::fclose(file);
        }
    }
    ~StderrCapture() { restore(); }
    std::string restore() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, 2);
            close(m_saved);
            m_saved = -1;
        }
        return sendral::test::ReadFile(m_path);
    }

private:
    std::string m_path;
    int m_saved = -1;
};

// The embedding window's grey, beside the main window.
const Rgb kEmbeddingGrey{66, 66, 66};

// Whether the columns [from, to) of the picture are the embedding window's grey from top to
// bottom.
bool greyColumns(const Shot& shot, int from, int to) {
    for (int x = from; x < to; ++x) {
        for (int y = 0; y < shot.height; y += 7) {
            if (!(shot.at(x, y) == kEmbeddingGrey)) {
                return false;
            }
        }
    }
    return true;
}

// Whether some pixel of the column differs from the grey (the main window is drawn there).
bool drawnColumn(const Shot& shot, int x) {
    for (int y = 0; y < shot.height; ++y) {
        if (!(shot.at(x, y) == kEmbeddingGrey)) {
            return true;
        }
    }
    return false;
}

// The icons in the top bar's icon row (rows 4 to 21 of the main window) over the left half of the
// main window, where the tabs are: runs of columns with light pixels, apart by more than 8.
int tabIcons(const Shot& shot, int left, int right) {
    int icons = 0;
    int lastLight = -100;
    for (int x = left; x < right; ++x) {
        bool light = false;
        for (int y = 4; y < 22 && !light; ++y) {
            const Rgb p = shot.at(x, y);
            light = p.r > 170 && p.g > 170 && p.b > 170;
        }
        if (light) {
            icons += x - lastLight > 8 ? 1 : 0;
            lastLight = x;
        }
    }
    return icons;
}

struct Exports {
    int (*show)(HWND) = nullptr;
    int (*destroy)() = nullptr;
    int (*resize)() = nullptr;
};

HWND asHwnd(xcb_window_t window) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
}

TEST(VantoraX11Host, EmbedsTheInterfaceInAHostWithoutQt) {
    sendral::test::TempFolder temp("vantora-x11");
    ASSERT_TRUE(temp.Made());
    StderrCapture errors(temp.File("stderr.txt"));
    setenv("SENDRAL_HOME", temp.File("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", temp.File("xdg").c_str(), 1);
    CSimPlatform platform{SimPlatformOptions{}};
    ASSERT_TRUE(platform.Start());
    X11TestHost host;
    ASSERT_TRUE(host.connected());
    ASSERT_TRUE(host.createWindow(1000, 800));

    // Loading runs nothing: no Qt application until the first ShowDialog.
    void* library = dlopen(VANTORA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    Exports lib;
    lib.show = reinterpret_cast<int (*)(HWND)>(dlsym(library, "ShowDialog"));
    lib.destroy = reinterpret_cast<int (*)()>(dlsym(library, "DestroyDialog"));
    lib.resize = reinterpret_cast<int (*)()>(dlsym(library, "resize"));
    ASSERT_TRUE(lib.show && lib.destroy && lib.resize);
    auto* application = static_cast<void**>(dlsym(library, "_ZN16QCoreApplication4selfE"));
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(*application, nullptr);

    ASSERT_EQ(lib.show(asHwnd(host.window())), 0);
    EXPECT_NE(*application, nullptr);

    // The embedding window is a child of the host window; the login dialog a top-level window.
    xcb_window_t embedding = 0;
    ASSERT_TRUE(host.runUntil([&] {
        const auto inside = host.children(host.window());
        embedding = inside.size() == 1 ? inside[0] : 0;
        return embedding != 0 && host.viewable(embedding);
    }));
    EXPECT_EQ(host.parentOf(embedding), host.window());
    xcb_window_t dialog = 0;
    ASSERT_TRUE(host.runUntil([&] {
        const auto shown = host.otherTopLevels();
        dialog = shown.size() == 1 ? shown[0] : 0;
        return dialog != 0;
    }));
    int ex = 0, ey = 0, ew = 0, eh = 0;
    host.geometry(embedding, &ex, &ey, &ew, &eh);
    // A point of the host that its own handler serves: outside the embedding window.
    const int freeX = 995, freeY = 795;
    ASSERT_TRUE(freeX >= ex + ew || freeY >= ey + eh) << ew << "x" << eh;

    // Enter with every field empty opens a modal warning box: while it shows, the host gets no
    // click; after it, the host's handler gets the click again. The box runs a loop of its own
    // until it closes, so these steps run from a GLib source inside that loop.
    xcb_window_t box = 0;
    const auto shielded = [&] {
        for (xcb_window_t w : host.children(host.window())) {
            if (host.inputOnly(w) && host.viewable(w)) {
                return true;
            }
        }
        return false;
    };
    const int pressesBefore = host.buttonPresses();
    const std::string stuck = host.runSteps({
        {"the dialog has the keys", nullptr,
         [&] {
             host.setFocus(dialog);
             host.key(XK_Return);
         }},
        {"a warning box shows",
         [&] {
             for (xcb_window_t w : host.otherTopLevels()) {
                 box = w != dialog ? w : box;
             }
             return box != 0;
         },
         [&] { EXPECT_EQ(host.transientFor(box), host.window()); }},
        {"the host is shielded", shielded,
         [&] {
             host.click(host.window(), freeX, freeY);
             EXPECT_EQ(host.buttonPresses(), pressesBefore);
             host.setFocus(box);
             host.key(XK_Return);
         }},
        {"the box is gone and the shield with it",
         [&] { return !host.viewable(box) && !shielded(); },
         [&] { host.click(host.window(), freeX, freeY); }},
        {"the host's handler has the click",
         [&] { return host.buttonPresses() == pressesBefore + 1; }, nullptr},
    });
    ASSERT_EQ(stuck, "");

    // The login typed as a person types it; the main window then fills the host at 7:5.
    host.setFocus(dialog);
    host.typeText("127.0.0.1");
    host.key(XK_Tab);
    host.typeText(std::to_string(platform.Cms().Port()));
    host.key(XK_Tab);
    host.typeText("admin");
    host.key(XK_Tab);
    host.typeText("admin");
    host.key(XK_Return);
    ASSERT_TRUE(host.runUntil([&] { return !host.viewable(dialog); }));
    host.resizeWindow(1400, 800);
    ASSERT_EQ(lib.resize(), 0);
    EXPECT_TRUE(host.runUntil([&] {
        host.geometry(embedding, &ex, &ey, &ew, &eh);
        return ex == 0 && ey == 0 && ew == 1400 && eh == 800;
    })) << ex
        << "," << ey << " " << ew << "x" << eh;
    // 1400 x 800 is wider than 7:5: the main window is 1120 x 800 from x = 140, grey beside it,
    // and its tabs painted.
    Shot shot;
    EXPECT_TRUE(host.runUntil([&] {
        shot = host.shoot(host.window());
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

    // Tab past the last control hands the X focus back to the host.
    host.setFocus(embedding);
    for (int i = 0; i < 400; ++i) {
        host.key(XK_Tab);
    }
    EXPECT_TRUE(host.runUntil([&] { return host.focus() == host.window(); }));

    // DestroyDialog, then the host's window goes: no X error on either side. A new interface
    // (without a host) makes Qt read everything its connection was sent before.
    EXPECT_EQ(lib.destroy(), 0);
    EXPECT_TRUE(host.children(host.window()).empty());
    host.destroyWindow();
    ASSERT_EQ(lib.show(nullptr), 0);
    EXPECT_TRUE(host.runUntil([&] { return !host.otherTopLevels().empty(); }));
    EXPECT_EQ(lib.destroy(), 0);
    host.settle();
    EXPECT_EQ(host.errors(), 0);
    const std::string text = errors.restore();
    EXPECT_EQ(text.find("XCB error"), std::string::npos) << text;
    platform.Stop();
}

}  // namespace
