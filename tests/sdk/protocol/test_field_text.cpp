// The fixed-field text routines at the boundary lengths: cut to fit, cut and zero the rest,
// and refuse what does not fit whole; the pointer forms keep to the size they are given.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "sdk/protocol/base/FieldText.h"

namespace {

// Neither zero nor part of any text used below. A byte that still holds it was not written, and
// one that was cleared cannot be mistaken for it.
constexpr char kStale = '#';  // what a field held before

// One call on an 8-byte field. The limit counts characters without the terminator, so 7 is the
// largest that can matter and anything above it is held back by the field itself.
struct CutCase {
    const char* text;    // null: no text
    size_t max;          // the caller's limit
    const char* stored;  // what the 8-byte field reads afterwards
};

TEST(FieldText, CutToFitKeepsWhatFitsAndTerminates) {
    // The lengths 6, 7, 8 and 11 lie around the 7 characters that fit. The last three rows let the
    // limit decide: 3 cuts early, 0 leaves an empty text, and 100 must not reach beyond the field.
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
    for (const CutCase& c : cases) {
        char field[8];
        // Filled anew for each case, or the bytes of the case before could pass for untouched
        // ones.
        memset(field, kStale, sizeof field);
        fieldtext::CutToFit(field, c.text, c.max);
        const size_t n = strlen(c.stored);
        // The null text is replaced in the message because streaming a null char pointer is
        // undefined.
        EXPECT_EQ(std::string(field), c.stored) << (c.text ? c.text : "(null)") << " max " << c.max;
        // Starts behind the terminator: for "abc" that is index 4, and the bytes 4 to 7 must still
        // hold the filler.
        for (size_t i = n + 1; i < sizeof field; ++i) {
            EXPECT_EQ(field[i], kStale) << "the bytes after the terminator stay";
        }
    }
}

TEST(FieldText, CutToFitZeroedClearsEveryByteAfterTheText) {
    // No text, then lengths 0, 3, 7, 8 and 11, so that the field is empty, partly filled, exactly
    // full and overfull in turn.
    const char* texts[] = {nullptr, "", "abc", "abcdefg", "abcdefgh", "abcdefghijk"};
    for (const char* text : texts) {
        char field[8];
        memset(field, kStale, sizeof field);
        fieldtext::CutToFitZeroed(field, text);
        // The expected text is worked out here: the first 7 characters, with a null text counted
        // as empty, since a string cannot be built from a null pointer.
        const std::string expected = std::string(text ? text : "").substr(0, 7);
        EXPECT_EQ(std::string(field), expected);
        // Starts at the terminator itself, because here everything after the text has to be zero.
        // A full field of 7 characters leaves just byte 7 to check.
        for (size_t i = expected.size(); i < sizeof field; ++i) {
            EXPECT_EQ(field[i], '\0') << (text ? text : "(null)") << " byte " << i;
        }
    }
}

TEST(FieldText, PointerFormsKeepToTheGivenSize) {
    struct SizedCase {
        size_t size;         // the bytes the call may use of the 8-byte buffer
        const char* text;    // null: no text
        size_t max;          // the caller's limit
        const char* stored;  // what the buffer reads afterwards
        bool zeroed;         // CutToFitZeroed, else CutToFit
    };
    // With a size of 5 the text gets 4 characters and a terminator. SIZE_MAX stands for no limit
    // of the caller's own and must not overflow in the size arithmetic. A size of 1 has room for
    // the terminator only.
    const SizedCase cases[] = {
        {5, "abcdefgh", SIZE_MAX, "abcd", false}, {5, "abcdefgh", SIZE_MAX, "abcd", true},
        {5, "abcdefgh", 2, "ab", false},          {5, "abcdefgh", 2, "ab", true},
        {5, nullptr, SIZE_MAX, "", false},        {5, nullptr, SIZE_MAX, "", true},
        {1, "abc", SIZE_MAX, "", true},
    };
    for (const SizedCase& c : cases) {
        // Larger than any size passed, so that a write beyond the given size lands in bytes that
        // are checked.
        char buffer[8];
        memset(buffer, kStale, sizeof buffer);
        if (c.zeroed) {
            fieldtext::CutToFitZeroed(buffer, c.size, c.text, c.max);
        } else {
            fieldtext::CutToFit(buffer, c.size, c.text, c.max);
        }
        const size_t n = strlen(c.stored);
        EXPECT_EQ(std::string(buffer), c.stored) << "size " << c.size << " max " << c.max;
        for (size_t i = n + 1; i < sizeof buffer; ++i) {
            // For "ab" in 5 bytes, the zeroing form must clear bytes 3 and 4 and leave 5 to 7
            // alone, while the plain form leaves all of 3 to 7 alone.
            const char expected = c.zeroed && i < c.size ? '\0' : kStale;
            EXPECT_EQ(buffer[i], expected) << "size " << c.size << " byte " << i;
        }
    }
    char untouched[4];
    memset(untouched, kStale, sizeof untouched);
    // With size 0 there is no room even for a terminator, so the call must leave the buffer alone.
    // The null buffers below are passed with a size of 4, and there it is enough that the calls
    // return.
    fieldtext::CutToFit(untouched, 0, "abc");
    fieldtext::CutToFitZeroed(untouched, 0, "abc");
    fieldtext::CutToFit(nullptr, 4, "abc");
    fieldtext::CutToFitZeroed(nullptr, 4, "abc");
    // Compared by length: the buffer holds no terminator when the calls behave as expected.
    EXPECT_EQ(std::string(untouched, sizeof untouched), std::string(sizeof untouched, kStale))
        << "size 0 writes nothing";
}

TEST(FieldText, CopyWholeRefusesTextLongerThanTheLimitOrTheField) {
    struct WholeCase {
        size_t length;
        size_t max;
        bool copied;
    };
    // Text and terminator must fit together: 7 characters fill the field, 8 do not, even under a
    // limit of 100. With {4, 3} the field has room and the limit alone refuses.
    const WholeCase cases[] = {
        {0, 7, true},  {7, 7, true},   {8, 7, false},   {3, 3, true},
        {4, 3, false}, {7, 100, true}, {8, 100, false},
    };
    // Longer than any length in the table, so the copy has to stop at the length it is given and
    // not at the terminator.
    const char text[] = "abcdefghij";
    for (const WholeCase& c : cases) {
        char field[8];
        memset(field, kStale, sizeof field);
        EXPECT_EQ(fieldtext::CopyWhole(field, text, c.length, c.max), c.copied)
            << "length " << c.length << " max " << c.max;
        if (c.copied) {
            EXPECT_EQ(std::string(field), std::string(text, c.length));
        } else {
            // All 8 bytes are compared, since a refusal must not leave a partial copy or an early
            // terminator behind.
            EXPECT_EQ(std::string(field, sizeof field), std::string(sizeof field, kStale))
                << "a refused text leaves the field as it was";
        }
    }
}

TEST(FieldText, LocalPathMustFitWhole) {
    // kLocalPathBytes includes the terminator, so the longest usable path is one character
    // shorter. It is not enough to fit, though: an empty path and a null one are refused as well.
    const std::string longest(kLocalPathBytes - 1, 'p');
    const std::string tooLong(kLocalPathBytes, 'p');
    EXPECT_TRUE(IsUsableLocalPath(longest.c_str()));
    EXPECT_FALSE(IsUsableLocalPath(tooLong.c_str()));
    EXPECT_FALSE(IsUsableLocalPath(""));
    EXPECT_FALSE(IsUsableLocalPath(nullptr));
}

}  // namespace
