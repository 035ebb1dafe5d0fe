// The picture-map document's fetch from block 2: what reaches the receiver for each answer of
// the SDK's two calls.
#include "client/controller/EmapBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the SDK answers: the length told first, then the bytes the second call copies and
// the number it returns.
struct FetchCase {
    const char* name;
    int toldLength;
    std::string held;
    int secondReturns;
    int expectedResult;
    std::vector<std::string> expectedDocuments;
    int expectedCalls;
};

class EmapBlockTest : public ::testing::TestWithParam<FetchCase> {};

TEST_P(EmapBlockTest, HandsOnOnlyAWholeBoundedDocument) {
    const FetchCase& c = GetParam();
    std::vector<int> sizes;
    std::vector<std::string> documents;
    const int result = emapblock::fetch(
        [&](char* buffer, int size) {
            sizes.push_back(size);
            if (buffer == nullptr) {
                return c.toldLength;
            }
            std::memcpy(buffer, c.held.data(), std::min<size_t>(c.held.size(), size_t(size)));
            return c.secondReturns;
        },
        [&](char* text) { documents.emplace_back(text); });
    EXPECT_EQ(result, c.expectedResult);
    EXPECT_EQ(documents, c.expectedDocuments);
    ASSERT_EQ(static_cast<int>(sizes.size()), c.expectedCalls);
    if (c.expectedCalls == 2) {
        EXPECT_EQ(sizes[1], c.toldLength);  // the buffer asked for is the length told
    }
}

const int kCap = emapblock::kMaxDocumentBytes;

INSTANTIATE_TEST_SUITE_P(
    Answers, EmapBlockTest,
    ::testing::Values(FetchCase{"Whole", 7, "<Maps/>", 7, 1, {"<Maps/>"}, 2},
                      FetchCase{"NoneHeld", 0, "", 0, 0, {}, 1},
                      FetchCase{"NotLoggedIn", -51, "", 0, 0, {}, 1},
                      FetchCase{"LongerThanTheCap", kCap + 1, "", 0, 0, {}, 1},
                      FetchCase{"AtTheCap",
                                kCap,
                                std::string(size_t(kCap), 'x'),
                                kCap,
                                1,
                                {std::string(size_t(kCap), 'x')},
                                2},
                      // The block grew between the calls: the SDK copied nothing.
                      FetchCase{"GrewMeanwhile", 7, "", 0, 0, {}, 2},
                      // The block shrank: the SDK copied a shorter document.
                      FetchCase{"ShrankMeanwhile", 7, "<M/>", 4, 0, {}, 2}),
    [](const ::testing::TestParamInfo<FetchCase>& info) { return std::string(info.param.name); });

}  // namespace
