// The environment every Qt test program sets up before its application object.
#pragma once

#include <QtGlobal>

#include "client/foundation/AppFolders.h"

namespace sendral::test {

// Test discovery and direct runs happen without CTest's environment: never need a display, and
// read the resources of the source tree (installed programs never do), unless told otherwise.
inline void PrepareQtTestEnvironment() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (!qEnvironmentVariableIsSet(kSourceResourcesEnv)) {
        qputenv(kSourceResourcesEnv, "1");
    }
}

}  // namespace sendral::test
