// A picture file: format by content, head, and decoding with the format's reader alone.

#include "client/foundation/PictureReader.h"

#include <errno.h>

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <utility>

namespace picturefile {

namespace {

// The first bytes of each format. A BMP's "BM" is followed by its file header, so its info
// header's size is checked too: two letters alone start many a text.
bool startsWith(const QByteArray& head, const char* magic, int length) {
    return head.size() >= length && std::equal(magic, magic + length, head.constData());
}

bool isBmp(const QByteArray& head) {
    if (!startsWith(head, "BM", 2) || head.size() < 18) {
        return false;
    }
    const auto byte = [&](int at) { return static_cast<unsigned char>(head[at]); };
    const unsigned infoSize = byte(14) | byte(15) << 8 | byte(16) << 16 | unsigned(byte(17)) << 24;
    return infoSize == 12 || infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 ||
           infoSize == 108 || infoSize == 124;
}

constexpr int kHeadBytes = 32;

// The file, read through one of the four readers and only while decoding is not cancelled: a
// cancelled decoding fails at its next read.
class CancellableFile : public QFile {
public:
    CancellableFile(const QString& path, const std::atomic<bool>* cancel)
        : QFile(path), m_cancel(cancel) {}

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (m_cancel != nullptr && m_cancel->load()) {
            return -1;
        }
        return QFile::readData(data, maxSize);
    }

private:
    const std::atomic<bool>* m_cancel;
};

// Opens the file and reads its head; the result says why it could not.
Head openHead(QFile& file, qint64 maxPixels, QImageReader& reader) {
    Head head;
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        head.result = openFailure(errno);
        return head;
    }
    head.format = formatOf(file.peek(kHeadBytes));
    if (head.format == Format::None) {
        head.result = kPicNotPicture;
        return head;
    }
    reader.setDevice(&file);
    reader.setFormat(formatName(head.format));
    reader.setAutoDetectImageFormat(false);  // this format's reader, never another
    reader.setDecideFormatFromContent(false);
    head.size = reader.size();
    // A picture of more than 32 bits a pixel (a PNG of 16 bits a channel) is read at its depth
    // before it is converted: its pixels count as many times more as it has bits.
    const qint64 depth =
        std::max<qint64>(32, QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel());
    if (!head.size.isValid() || head.size.isEmpty()) {
        head.result = kPicNotPicture;
    } else if (qint64(head.size.width()) * head.size.height() * depth / 32 > maxPixels) {
        head.result = kPicTooLarge;
    } else {
        head.result = kPicDownloaded;
    }
    return head;
}

}  // namespace

Format formatOf(const QByteArray& head) {
    if (startsWith(head, "\x89PNG\r\n\x1a\n", 8)) {
        return Format::Png;
    }
    if (startsWith(head, "\xFF\xD8\xFF", 3)) {
        return Format::Jpeg;
    }
    if (startsWith(head, "GIF87a", 6) || startsWith(head, "GIF89a", 6)) {
        return Format::Gif;
    }
    return isBmp(head) ? Format::Bmp : Format::None;
}

QByteArray formatName(Format format) {
    switch (format) {
        case Format::Png:
            return QByteArrayLiteral("png");
        case Format::Jpeg:
            return QByteArrayLiteral("jpeg");
        case Format::Bmp:
            return QByteArrayLiteral("bmp");
        case Format::Gif:
            return QByteArrayLiteral("gif");
        case Format::None:
            break;
    }
    return QByteArray();
}

int openFailure(int error) {
    return error == EMFILE || error == ENFILE ? kPicNoDescriptors : kPicFileNotRead;
}

Head readHead(const QString& path, qint64 maxPixels) {
    QFile file(path);
    QImageReader reader;
    return openHead(file, maxPixels, reader);
}

Decoded decode(const QString& path, qint64 maxPixels, const std::atomic<bool>* cancel) {
    CancellableFile file(path, cancel);
    QImageReader reader;
    const Head head = openHead(file, maxPixels, reader);
    Decoded decoded;
    const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
    if (head.result != kPicDownloaded) {
        decoded.result = cancelled() ? kPicGivenUp : head.result;
        return decoded;
    }
    if (!reader.read(&decoded.image) || decoded.image.isNull()) {
        decoded.image = QImage();
        if (cancelled()) {
            decoded.result = kPicGivenUp;
        } else {
            // The head was sound: a picture that cannot be made in memory is told as that.
            const QImage room(head.size, QImage::Format_ARGB32);
            decoded.result = room.isNull() ? kPicNoMemory : kPicNotPicture;
        }
        return decoded;
    }
    // Converted here, so that the GUI thread's pixmap takes the pixels as they are.
    const QImage::Format wanted = decoded.image.hasAlphaChannel()
                                      ? QImage::Format_ARGB32_Premultiplied
                                      : QImage::Format_RGB32;
    if (decoded.image.format() != wanted) {
        decoded.image = std::move(decoded.image).convertToFormat(wanted);
        if (decoded.image.isNull()) {
            decoded.result = kPicNoMemory;
            return decoded;
        }
    }
    decoded.result = kPicDownloaded;
    return decoded;
}

}  // namespace picturefile
