// GoogleTest entry point of the map page tests: one QApplication for the program, offscreen
// unless the environment names another platform (the screenshot test runs on xcb), reading the
// resources of the source tree.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/QtTestEnvironment.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    sendral::test::PrepareQtTestEnvironment();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
