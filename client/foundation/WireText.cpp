// The GB18030 conversions of wire and document text, with zero-ended fixed fields.

#include "client/foundation/WireText.h"

#include <QTextCodec>

#include <cstring>

namespace {

QTextCodec* gb18030Codec() {
    static QTextCodec* const codec = QTextCodec::codecForName("GB18030");
    return codec;
}

}  // namespace

QByteArray toGb18030(const QString& text) {
    return gb18030Codec()->fromUnicode(text);
}

QByteArray toGb18030Field(const QString& text, int maxBytes) {
    QByteArray bytes = toGb18030(text);
    if (bytes.size() <= maxBytes) {
        return bytes;
    }
    // Drop whole characters (a surrogate pair is one) from the end until the rest fits.
    int length = text.size();
    while (length > 0 && bytes.size() > maxBytes) {
        length -= length >= 2 && text.at(length - 1).isLowSurrogate() &&
                          text.at(length - 2).isHighSurrogate()
                      ? 2
                      : 1;
        bytes = toGb18030(text.left(length));
    }
    return bytes;
}

QString fromGb18030(const QByteArray& bytes) {
    return gb18030Codec()->toUnicode(bytes);
}

QString fromGb18030(const char* field, int maxBytes) {
    if (field == nullptr || maxBytes <= 0) {
        return QString();
    }
    const void* end = std::memchr(field, '\0', static_cast<size_t>(maxBytes));
    const int length =
        end != nullptr ? static_cast<int>(static_cast<const char*>(end) - field) : maxBytes;
    // Plain ASCII, most ids and titles, reads the same in GB18030 and in Latin-1: no codec.
    bool ascii = true;
    for (int i = 0; ascii && i < length; ++i) {
        ascii = static_cast<unsigned char>(field[i]) < 0x80;
    }
    if (ascii) {
        return QString::fromLatin1(field, length);
    }
    return gb18030Codec()->toUnicode(field, length);
}
