// libVantora.so in a Qt host whose application has no widgets (a QGuiApplication or a
// QCoreApplication, named by the first argument): ShowDialog says -1 and builds nothing instead
// of ending the host's process, and the host's own loop runs on.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

#include "embed/Vantora.h"

namespace {

TEST(VantoraWidgetlessHost, ShowDialogSaysNoAndTheHostRunsOn) {
    void* library = dlopen(VANTORA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto show = reinterpret_cast<int (*)(HWND)>(dlsym(library, "ShowDialog"));
    auto destroy = reinterpret_cast<int (*)()>(dlsym(library, "DestroyDialog"));
    auto fit = reinterpret_cast<int (*)()>(dlsym(library, "resize"));
    ASSERT_TRUE(show && destroy && fit);
    const QObjectList before = QCoreApplication::instance()->children();

    EXPECT_EQ(show(nullptr), -1);
    EXPECT_EQ(show(reinterpret_cast<HWND>(uintptr_t{0x400001})), -1);
    EXPECT_EQ(fit(), -1);
    EXPECT_EQ(destroy(), 0);
    // Nothing of the interface was made under the host's application.
    EXPECT_EQ(QCoreApplication::instance()->children(), before);
    // The host's loop runs and ends as the host says.
    QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 7);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const bool gui = argc > 1 && std::string(argv[1]) == "gui";
    std::unique_ptr<QCoreApplication> app(gui ? new QGuiApplication(argc, argv)
                                              : new QCoreApplication(argc, argv));
    return RUN_ALL_TESTS();
}
