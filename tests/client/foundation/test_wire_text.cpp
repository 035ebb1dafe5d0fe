// GB18030 wire text to and from Qt text, whole and in fixed fields.

#include <gtest/gtest.h>

#include "client/foundation/WireText.h"

TEST(WireText, Gb18030BytesBothWays) {
    const struct {
        const char* utf8;
        QByteArray gb;
    } cases[] = {
        {"abc 123", QByteArray("abc 123")},
        {"中", QByteArray("\xD6\xD0")},
        {"测试通道", QByteArray("\xB2\xE2\xCA\xD4\xCD\xA8\xB5\xC0")},
        {"\xC2\x80", QByteArray("\x81\x30\x81\x30")},          // U+0080: a four-byte sequence
        {"\xF0\xA0\x80\x80", QByteArray("\x95\x32\x82\x36")},  // U+20000, outside the BMP
        {"", QByteArray()},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.utf8);
        EXPECT_EQ(toGb18030(text).toHex(), c.gb.toHex()) << c.utf8;
        EXPECT_EQ(fromGb18030(c.gb), text) << c.utf8;
    }
}

TEST(WireText, FixedFieldStopsAtTerminatorOrFieldEnd) {
    const char field[8] = {'\xD6', '\xD0', 'A', '\0', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(fromGb18030(field, 8), QString::fromUtf8("中A"));
    const char full[4] = {'a', 'b', 'c', 'd'};  // no terminator: read exactly four bytes
    EXPECT_EQ(fromGb18030(full, 4), QStringLiteral("abcd"));
    EXPECT_EQ(fromGb18030(full, 2), QStringLiteral("ab"));
    EXPECT_EQ(fromGb18030(nullptr, 4), QString());
    EXPECT_EQ(fromGb18030(full, 0), QString());
}
