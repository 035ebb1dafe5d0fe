// GoogleTest main for the picture-map view: a widget application, offscreen unless a platform
// is set (the screen check runs under Xvfb).
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/QtTestEnvironment.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    sendral::test::PrepareQtTestEnvironment();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
