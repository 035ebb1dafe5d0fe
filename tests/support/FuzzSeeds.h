// Running a fuzz driver's seeds as an ordinary test: every file of the seed folder through the
// driver's own checks.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace sendral::test {

using FuzzDriver = int (*)(const uint8_t* data, size_t size);

// Feeds every seed file of folder to driver, expecting 0 from each (a failed check inside the
// driver stops the program). Returns how many seeds ran.
inline int RunFuzzSeeds(const std::filesystem::path& folder, FuzzDriver driver) {
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(driver(bytes.data(), bytes.size()), 0);
        ++seeds;
    }
    return seeds;
}

}  // namespace sendral::test
