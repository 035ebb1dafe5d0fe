// GoogleTest main for the widget-free foundation: a QGuiApplication (pictures and queued
// signals need one), and no widgets, so that this program proves the part links without them.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "tests/support/QtTestEnvironment.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    sendral::test::PrepareQtTestEnvironment();
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
