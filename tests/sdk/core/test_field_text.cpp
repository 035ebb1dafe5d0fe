// The fixed-field text routines at the boundary lengths: cut to fit, cut and zero the rest,
// and refuse what does not fit whole.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sdk/core/bus/FieldText.h"

namespace {

// A filler that is neither zero nor a character of the test texts, so an untouched byte can be
// told from a copied one, a terminator or a cleared one.
constexpr char kStale = '#';  // what a field held before

struct CutCase {
    const char* text;    // null: no text
    size_t max;          // the caller's limit
    const char* stored;  // what the 8-byte field reads afterwards
};

TEST(FieldText, CutToFitKeepsWhatFitsAndTerminates) {
    const CutCase cases[] = {
        {nullptr, 7, ""},
        {"", 7, ""},
        {"abcdef", 7, "abcdef"},
        {"abcdefg", 7, "abcdefg"},
        {"abcdefgh", 7, "abcdefg"},
        {"abcdefghijk", 7, "abcdefg"},
        {"abcdef", 3, "abc"},
        {"abcdef", 0, ""},
        {"abcdefghij", 100, "abcdefg"},
    };
    // The field is refilled for each case, so bytes left by a longer text cannot pass for the
    // result of a shorter one.
    for (const CutCase& c : cases) {
        char field[8];
        memset(field, kStale, sizeof field);
        fieldtext::CutToFit(field, c.text, c.max);
        const size_t n = strlen(c.stored);
        EXPECT_EQ(std::string(field), c.stored) << (c.text ? c.text : "(null)") << " max " << c.max;
        // The terminator sits at index n, so the untouched tail starts at n + 1. For "abcdef" with
        // max 3, n is 3 and bytes 4 to 7 must still read '#'.
        for (size_t i = n + 1; i < sizeof field; ++i) {
            EXPECT_EQ(field[i], kStale) << "the bytes after the terminator stay";
        }
    }
}

TEST(FieldText, CutToFitZeroedClearsEveryByteAfterTheText) {
    const char* texts[] = {nullptr, "", "abc", "abcdefg", "abcdefgh", "abcdefghijk"};
    for (const char* text : texts) {
        char field[8];
        memset(field, kStale, sizeof field);
        fieldtext::CutToFitZeroed(field, text);
        // Eight bytes hold seven characters and the terminator, hence the cut at 7. A null text is
        // expected to give the same field as an empty one.
        const std::string expected = std::string(text ? text : "").substr(0, 7);
        EXPECT_EQ(std::string(field), expected);
        // Starts at the terminator itself: for "abc", bytes 3 to 7 must all be zero.
        for (size_t i = expected.size(); i < sizeof field; ++i) {
            EXPECT_EQ(field[i], '\0') << (text ? text : "(null)") << " byte " << i;
        }
    }
}

TEST(FieldText, CopyWholeRefusesTextLongerThanTheLimitOrTheField) {
    struct WholeCase {
        size_t length;
        size_t max;
        bool copied;
    };
    // With max 100 the field size decides: 7 characters fit beside the terminator, 8 do not. With
    // max 3 the caller's limit decides, although 4 characters would fit the field.
    const WholeCase cases[] = {
        {0, 7, true},  {7, 7, true},   {8, 7, false},   {3, 3, true},
        {4, 3, false}, {7, 100, true}, {8, 100, false},
    };
    // Longer than any length in the table, so the length argument and not the terminator must end
    // the copy.
    const char text[] = "abcdefghij";
    for (const WholeCase& c : cases) {
        char field[8];
        memset(field, kStale, sizeof field);
        EXPECT_EQ(fieldtext::CopyWhole(field, text, c.length, c.max), c.copied)
            << "length " << c.length << " max " << c.max;
        if (c.copied) {
            EXPECT_EQ(std::string(field), std::string(text, c.length));
        } else {
            // A refused field holds no terminator, so the string is built from an explicit size
            // instead of being read as C text.
            EXPECT_EQ(std::string(field, sizeof field), std::string(sizeof field, kStale))
                << "a refused text leaves the field as it was";
        }
    }
}

TEST(FieldText, LocalPathMustFitWhole) {
    // The limit counts the terminator, so the longest usable path has one character less than
    // kLocalPathBytes.
    const std::string longest(kLocalPathBytes - 1, 'p');
    const std::string tooLong(kLocalPathBytes, 'p');
    EXPECT_TRUE(IsUsableLocalPath(longest.c_str()));
    EXPECT_FALSE(IsUsableLocalPath(tooLong.c_str()));
    EXPECT_FALSE(IsUsableLocalPath(""));
    EXPECT_FALSE(IsUsableLocalPath(nullptr));
}

}  // namespace
