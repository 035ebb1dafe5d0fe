// The picture-map document's fetch from block 2: what reaches the receiver for each answer of
// the SDK's two calls.
#include "client/controller/documents/EmapBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the SDK answers: the length told first, then the bytes the second call copies and
// the number it returns.
// A document at the cap is made when its case runs, not when the cases are registered: every
// start of the program registers them, whichever test it runs.
struct FetchCase {
    const char* name;
    int toldLength;
    std::string held;
    int secondReturns;
    int expectedResult;
    bool handedOn;  // the receiver gets the held document
    int expectedCalls;
    size_t heldXs = 0;  // when set, the document held is that many 'x' instead

    std::string document() const { return heldXs > 0 ? std::string(heldXs, 'x') : held; }
};

class EmapBlockTest : public ::testing::TestWithParam<FetchCase> {};

TEST_P(EmapBlockTest, HandsOnOnlyAWholeBoundedDocument) {
    const FetchCase& c = GetParam();
    const std::string held = c.document();
    std::vector<int> sizes;
    std::vector<std::string> documents;
    const int result = emapblock::fetch(
        [&](char* buffer, int size) {
            sizes.push_back(size);
            if (buffer == nullptr) {
                return c.toldLength;
            }
            std::memcpy(buffer, held.data(), std::min<size_t>(held.size(), size_t(size)));
            return c.secondReturns;
        },
        [&](char* text) { documents.emplace_back(text); });
    EXPECT_EQ(result, c.expectedResult);
    EXPECT_EQ(documents, c.handedOn ? std::vector<std::string>{held} : std::vector<std::string>{});
    ASSERT_EQ(static_cast<int>(sizes.size()), c.expectedCalls);
    if (c.expectedCalls == 2) {
        EXPECT_EQ(sizes[1], c.toldLength);  // the buffer asked for is the length told
    }
}

const int kCap = emapblock::kMaxDocumentBytes;

INSTANTIATE_TEST_SUITE_P(
    Answers, EmapBlockTest,
    ::testing::Values(FetchCase{"Whole", 7, "<Maps/>", 7, 1, true, 2},
                      FetchCase{"NoneHeld", 0, "", 0, 0, false, 1},
                      FetchCase{"NotLoggedIn", -51, "", 0, 0, false, 1},
                      FetchCase{"LongerThanTheCap", kCap + 1, "", 0, 0, false, 1},
                      FetchCase{"AtTheCap", kCap, "", kCap, 1, true, 2, size_t(kCap)},
                      // The block grew between the calls: the SDK copied nothing.
                      FetchCase{"GrewMeanwhile", 7, "", 0, 0, false, 2},
                      // The block shrank: the SDK copied a shorter document.
                      FetchCase{"ShrankMeanwhile", 7, "<M/>", 4, 0, false, 2}),
    [](const ::testing::TestParamInfo<FetchCase>& info) { return std::string(info.param.name); });

}  // namespace
