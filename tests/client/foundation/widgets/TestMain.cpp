// GoogleTest main for the foundation's widget part: the QApplication that widgets need.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/QtTestEnvironment.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    sendral::test::PrepareQtTestEnvironment();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
