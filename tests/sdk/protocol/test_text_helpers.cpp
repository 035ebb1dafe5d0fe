// The bounded text routines, one table of values and bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sdk/protocol/base/TextHelpers.h"

namespace {

// Result and destination of one call, printed as "result|destination".
std::string Out(int result, const char* destination) {
    // Joining both into one text lets a table row check the return value and the written text in a
    // single comparison, as in "3|abc".
    return std::to_string(result) + "|" + destination;
}

// The call is stored and not its result, so each row runs inside the loop that compares it and a
// failure is named by its row.
struct Case {
    const char* what;
    std::function<std::string()> run;
    std::string expected;
};

// Runs a writer into a 64-byte destination prefilled with "untouched".
std::string IntoBuffer(const std::function<int(char*)>& write) {
    // The filling tells two outcomes apart: a routine that writes an empty text gives "0|", one
    // that leaves the destination alone gives "0|untouched". Bounds passed by the rows may not
    // exceed these 64 bytes.
    char dst[64] = "untouched";
    const int result = write(dst);
    return Out(result, dst);
}

// Index of what a finder of CR LF sequences found in text (its whole length searched), or -1.
std::string At(const char* (*find)(const char*, size_t), const char* text) {
    // The finders take a length and need no terminator; the row "within length" calls one directly
    // to pass a length that ends between CR and LF.
    const char* hit = find(text, std::strlen(text));
    return std::to_string(hit != nullptr ? hit - text : -1);
}

TEST(TextHelpers, Table) {
    // Longer than the bound of 8 in its row, which leaves 7 characters and the terminator. The
    // row's lambda refers to it, so it must live until the loop has run.
    const std::string twenty(20, 'a');
    // Positions count from 0 but occurrences from 1: the second blank of "a b c" is at 3, and
    // asking for occurrence 0 finds nothing. In "a\r\nb\r\r\n\r\nc" the lone CR at 4 does not
    // start a match, so the blank line is found at 5.
    const std::vector<Case> cases = {
        {"FindChar first", [] { return std::to_string(FindChar('b', "abcb")); }, "1"},
        {"FindChar none", [] { return std::to_string(FindChar('z', "abc")); }, "-1"},
        {"FindChar empty", [] { return std::to_string(FindChar('a', "")); }, "-1"},
        {"FindNthChar n=2", [] { return std::to_string(FindNthChar(' ', "a b c", 2)); }, "3"},
        {"FindNthChar n=3", [] { return std::to_string(FindNthChar(' ', "a b c", 3)); }, "-1"},
        {"FindNthChar n=0", [] { return std::to_string(FindNthChar(' ', "a b c", 0)); }, "-1"},
        {"FindString", [] { return std::to_string(FindString("\r\n\r\n", "ab\r\nc\r\n\r\n")); },
         "5"},
        {"FindString none", [] { return std::to_string(FindString("xy", "abc")); }, "-1"},
        {"FindLineBreak past a lone CR", [] { return At(FindLineBreak, "a\rb\r\nc"); }, "3"},
        {"FindLineBreak CR at the end", [] { return At(FindLineBreak, "ab\r"); }, "-1"},
        {"FindLineBreak within length",
         [] { return std::to_string(FindLineBreak("ab\r\n", 3) == nullptr); }, "1"},
        {"FindBlankLine after lines", [] { return At(FindBlankLine, "a\r\nb\r\r\n\r\nc"); }, "5"},
        {"FindBlankLine at the start", [] { return At(FindBlankLine, "\r\n\r\n"); }, "0"},
        {"FindBlankLine cut short", [] { return At(FindBlankLine, "a\r\n\r"); }, "-1"},
        {"FindBlankLine none", [] { return At(FindBlankLine, "a\n\nb\r\nc"); }, "-1"},
        {"ParseDecimal 0042", [] { return std::to_string(ParseDecimal("0042")); }, "42"},
        {"ParseDecimal empty", [] { return std::to_string(ParseDecimal("")); }, "0"},
        {"ParseDecimal INT32_MAX", [] { return std::to_string(ParseDecimal("2147483647")); },
         "2147483647"},
        {"ParseDecimal overflow", [] { return std::to_string(ParseDecimal("2147483648")); }, "-1"},
        {"ParseDecimal many digits",
         [] { return std::to_string(ParseDecimal("99999999999999999999999")); }, "-1"},
        {"ParseDecimal stops at non-digit", [] { return std::to_string(ParseDecimal("12ab")); },
         "12"},
        {"CopyString size 8 of 20",
         [&] { return IntoBuffer([&](char* d) { return CopyString(8, twenty.c_str(), d); }); },
         "7|aaaaaaa"},
        {"CopyString null source",
         [] { return IntoBuffer([](char* d) { return CopyString(8, nullptr, d); }); }, "0|"},
        {"CopyString null destination",
         [] { return std::to_string(CopyString(8, "abc", nullptr)); }, "0"},
        {"CopyStringN count 3",
         [] { return IntoBuffer([](char* d) { return CopyStringN(3, 64, "abcdef", d); }); },
         "3|abc"},
        {"CopyStringN size 1",
         [] { return IntoBuffer([](char* d) { return CopyStringN(3, 1, "abcdef", d); }); }, "0|"},
        {"CopyStringN size bound",
         [] { return IntoBuffer([](char* d) { return CopyStringN(10, 4, "abcdef", d); }); },
         "3|abc"},
        {"CopyUntil stop char",
         [] { return IntoBuffer([](char* d) { return CopyUntil("ab:cd\r\n", ':', d, 64); }); },
         "0|ab"},
        {"CopyUntil CR LF first",
         [] { return IntoBuffer([](char* d) { return CopyUntil("ab\r\ncd:", ':', d, 64); }); },
         "0|ab"},
        {"CopyUntil neither",
         [] { return IntoBuffer([](char* d) { return CopyUntil("abcd", ':', d, 3); }); }, "0|ab"},
        {"GetToken 2nd",
         [] {
             // Tokens count from 1, so the second one lies between the first and the second blank.
             return IntoBuffer(
                 [](char* d) { return GetToken(64, 2, d, "GET /x HTTP/1.1\r\n", ' '); });
         },
         "0|/x"},
        {"GetToken 3rd ends at CR LF",
         [] {
             // No blank follows the third token; it ends at the line break, and the header line
             // after it is not touched.
             return IntoBuffer(
                 [](char* d) { return GetToken(64, 3, d, "GET /x HTTP/1.1\r\nA: b", ' '); });
         },
         "0|HTTP/1.1"},
        {"GetToken too few separators gives first",
         [] {
             // The fourth token would need three blanks, but the first line has one. Those on the
             // second line do not count, and the answer is the first token with result 0, so a
             // caller can't tell this case from the result alone.
             return IntoBuffer(
                 [](char* d) { return GetToken(64, 4, d, "GET /x\r\nA b c d", ' '); });
         },
         "0|GET"},
        {"CopyAfter",
         [] { return IntoBuffer([](char* d) { return CopyAfter("Name: value", ':', d, 64); }); },
         "0| value"},
        {"CopyAfter absent",
         [] { return IntoBuffer([](char* d) { return CopyAfter("Name value", ':', d, 64); }); },
         "0|untouched"},
        {"GetHeaderName",
         [] { return IntoBuffer([](char* d) { return GetHeaderName("CSeq: 7", d); }); }, "0|CSeq"},
        {"GetHeaderName no colon",
         [] { return IntoBuffer([](char* d) { return GetHeaderName("CSeq 7", d); }); },
         "-1|untouched"},
        {"CopyHead",
         [] { return IntoBuffer([](char* d) { return CopyHead("A\r\n\r\nbody", d, 64); }); },
         "0|A\r\n\r\n"},
        {"CopyHead at index 0",
         [] { return IntoBuffer([](char* d) { return CopyHead("\r\n\r\nbody", d, 64); }); },
         "-1|untouched"},
        {"CopyHead bounded by length",
         [] { return IntoBuffer([](char* d) { return CopyHead("A\r\n\r\n", d, 64, 4); }); },
         "-1|untouched"},
        {"CopyHead bounded by size",
         [] { return IntoBuffer([](char* d) { return CopyHead("ABCDEF\r\n\r\n", d, 4); }); },
         "0|ABC"},
        {"TrimString blanks",
         [] {
             // An array and not a literal, because trimming may write into the text and a string
             // literal must not be changed.
             char t[] = "  \tx y\r\n";
             return std::string(TrimString(t));
         },
         "x y"},
        {"TrimString all blank",
         [] {
             // With nothing but blanks, trimming from both ends must stop at the empty text and
             // not run past the start.
             char t[] = "   ";
             return std::string(TrimString(t));
         },
         ""},
        {"TrimString keeps VT",
         [] {
             // The two ends treat control characters differently: the vertical tab in front stays,
             // while the form feed and the backspace at the end are removed.
             char t[] = "\vx\f\b";
             return std::string(TrimString(t));
         },
         "\vx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(), c.expected) << c.what;
    }
}

// The result is the number of characters really added, so a caller can see from a smaller number
// that the text was cut.
TEST(TextHelpers, AppendStringNeverWritesPastThePacket) {
    // Guard bytes after the packet catch a write past its last byte.
    std::vector<char> memory(kPacketBufferSize + 16, 'G');
    char* packet = memory.data();
    // The packet is filled to its last usable character, with the terminator in the final byte, so
    // nothing more can be added.
    std::memset(packet, 'x', kPacketBufferSize - 1);
    packet[kPacketBufferSize - 1] = '\0';
    EXPECT_EQ(AppendString(packet, "more"), 0);  // already holds 9215 characters

    // The terminator now sits three bytes before the end. Two characters fit there and the last
    // byte stays for the new terminator, so "abcd" is cut to "ab" and 2 is returned.
    packet[kPacketBufferSize - 3] = '\0';  // room for two
    EXPECT_EQ(AppendString(packet, "abcd"), 2);
    EXPECT_EQ(std::string(packet + kPacketBufferSize - 3), "ab");

    // Without a terminator the search for the end has to stop at the packet size. The packet
    // counts as full, and its last byte becomes the terminator.
    std::memset(packet, 'x', kPacketBufferSize);  // not terminated at all
    EXPECT_EQ(AppendString(packet, "a"), 0);
    EXPECT_EQ(packet[kPacketBufferSize - 1], '\0');
    for (int i = 0; i < 16; ++i) {
        // Checked after the three calls, so a stray byte from one of them is found here.
        EXPECT_EQ(memory[kPacketBufferSize + i], 'G');
    }

    char small[kPacketBufferSize] = "head ";
    EXPECT_EQ(AppendString(small, "line\r\n"), 6);
    EXPECT_STREQ(small, "head line\r\n");
}

TEST(TextHelpers, FormattedTextHoldsA64BitValue) {
    CFormattedText text;
    EXPECT_EQ(text.TakeString(), "");
    // The lowest 64-bit value is the longest text there is: 19 digits and the sign make 20
    // characters.
    EXPECT_EQ(text.Format(INT64_MIN), 20);
    EXPECT_EQ(text.TakeString(), "-9223372036854775808");
    text.Format(1234567890123LL);
    // The shorter number must replace the longer one completely, with no digits of the earlier
    // text left behind it.
    EXPECT_EQ(text.TakeString(), "1234567890123");
    // After Free the object reads like a new one, with length 0 and an empty text, and may still
    // be asked.
    text.Free();
    EXPECT_EQ(text.Length(), 0);
    EXPECT_EQ(text.TakeString(), "");
}

}  // namespace
