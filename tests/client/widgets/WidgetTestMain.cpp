// GoogleTest entry point for widget tests: one QApplication for the whole program, on the
// offscreen platform unless the environment names another (the screenshot test runs on xcb),
// real message boxes, and the UI texts and default skin of the source tree with a temporary
// application folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "client/foundation/InitLanguage.h"
#include "client/foundation/widgets/FoundationWidgets.h"
#include "tests/support/QtTestEnvironment.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    sendral::test::PrepareQtTestEnvironment();
    QApplication app(argc, argv);
    startFoundationWidgets();
    QTemporaryDir home;
    CInitLanguage::instance()->init(home.path());
    const int result = RUN_ALL_TESTS();
    CInitLanguage::release();
    stopFoundationWidgets();
    return result;
}
