// libVantora.so in a host without an X server to reach: ShowDialog reports it instead of Qt
// ending the host's process, and the library stays usable for the calls that need no display.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>

#include "embed/Vantora.h"

namespace {

TEST(VantoraNoDisplay, ShowDialogFailsInsteadOfEndingTheHost) {
    // The xcb platform as a host on X11 has it, with no server named.
    unsetenv("DISPLAY");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    void* library = dlopen(VANTORA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto show = reinterpret_cast<int (*)(HWND)>(dlsym(library, "ShowDialog"));
    auto destroy = reinterpret_cast<int (*)()>(dlsym(library, "DestroyDialog"));
    auto fit = reinterpret_cast<int (*)()>(dlsym(library, "resize"));
    ASSERT_TRUE(show && destroy && fit);
    auto* application = static_cast<void**>(dlsym(library, "_ZN16QCoreApplication4selfE"));
    ASSERT_NE(application, nullptr);

    EXPECT_EQ(show(nullptr), -1);
    EXPECT_EQ(show(reinterpret_cast<HWND>(uintptr_t{0x400001})), -1);
    EXPECT_EQ(*application, nullptr);
    EXPECT_EQ(fit(), -1);
    EXPECT_EQ(destroy(), 0);
}

}  // namespace
