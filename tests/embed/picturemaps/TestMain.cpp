// GoogleTest main for the picture download: an application object for queued signals and
// pictures, without windows.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "tests/support/QtTestEnvironment.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    sendral::test::PrepareQtTestEnvironment();
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
