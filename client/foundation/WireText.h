#pragma once
// Conversion between Qt text and the GB18030 text of wire messages and stored documents.

#include <QByteArray>
#include <QString>

// The one conversion between Qt text and the legacy 8-bit Chinese text (GB18030 bytes) that the
// platform's wire messages and stored documents carry. Paths and local files are UTF-8 and do
// not go through here. Thread-safe.

// Text -> GB18030 bytes.
QByteArray toGb18030(const QString& text);

// Text -> GB18030 bytes for a field that keeps at most maxBytes bytes: whole characters only,
// as many from the front as fit (a character never loses its trailing bytes).
QByteArray toGb18030Field(const QString& text, int maxBytes);

// GB18030 bytes -> text.
QString fromGb18030(const QByteArray& bytes);

// GB18030 bytes of a fixed-size field -> text: reads at most maxBytes bytes and stops at the
// first zero byte, so a field without a terminator is never read past its end.
QString fromGb18030(const char* field, int maxBytes);
