// GoogleTest main for tests of widgets on the real SDK (monitor-plan actions, the live wall, the
// cruise dialog): a widget application, offscreen unless a platform is set, and the SDK's media
// parts installed as the shared library installs them.
#include <gtest/gtest.h>

#include <QApplication>

#include "sdk/media/MediaCoreParts.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    InstallCoreParts(MediaCoreParts());
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    InstallCoreParts(CoreParts{});
    return result;
}
