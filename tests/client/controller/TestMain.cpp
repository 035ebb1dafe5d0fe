// GoogleTest main with the application object that the controller's models, pixmaps and queued
// signals need, and the SDK's media parts installed as the shared library installs them.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "sdk/media/MediaCoreParts.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    InstallCoreParts(MediaCoreParts());
    QGuiApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    InstallCoreParts(CoreParts{});
    return result;
}
