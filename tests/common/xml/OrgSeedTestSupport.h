#pragma once
// The organisation texts the fuzz driver starts from, read by the tests that hold the readers
// against each other.

#include <string>

#include "tests/support/TempFolder.h"

// The text of the seed `name` (empty when it cannot be read).
inline std::string OrgSeed(const char* name) {
    return sendral::test::ReadFile(std::string(SENDRAL_TEST_SOURCE_DIR) +
                                   "/tests/fuzz/seeds/organization/" + name);
}
