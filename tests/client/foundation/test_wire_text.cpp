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

TEST(WireText, FieldFormKeepsWholeCharactersThatFit) {
    const struct {
        const char* utf8;
        int maxBytes;
        QByteArray gb;
    } cases[] = {
        {"abc", 3, QByteArray("abc")},
        {"abcd", 3, QByteArray("abc")},
        {"a中", 2, QByteArray("a")},  // the 2-byte character does not fit whole
        {"a中", 3, QByteArray("a\xD6\xD0")},
        {"ab\xF0\xA0\x80\x80", 5, QByteArray("ab")},  // a surrogate pair, 4 bytes, goes whole
        {"ab\xF0\xA0\x80\x80", 6, QByteArray("ab\x95\x32\x82\x36")},
        {"中", 0, QByteArray()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toGb18030Field(QString::fromUtf8(c.utf8), c.maxBytes).toHex(), c.gb.toHex())
            << c.utf8 << " in " << c.maxBytes;
    }
    // 32 CJK characters take 64 bytes: a 63-byte field keeps 31 of them.
    const QString cjk = QString(32, QChar(0x4E2D));
    EXPECT_EQ(toGb18030(cjk).size(), 64);
    EXPECT_EQ(fromGb18030(toGb18030Field(cjk, 63)), QString(31, QChar(0x4E2D)));
}
