#pragma once
// Reading a map's picture file: its format from its first bytes, its size from its head, and
// its pixels, only in the raster formats a map needs and within the pixel bound.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

namespace picturefile {

// The formats a map's picture may have. Anything else (SVG, pages, other formats) is none,
// whatever the file's name says.
enum class Format { None, Png, Jpeg, Bmp, Gif };

// The format that a file's first bytes show (at least 8 of them for PNG); None when they show
// none of the four.
Format formatOf(const QByteArray& head);
// The reader's name of a format ("png", "jpeg", "bmp", "gif"); empty for None.
QByteArray formatName(Format format);

// A picture file as its head describes it. result is a PicDownloadResult: kPicDownloaded, or
// kPicNotPicture, kPicTooLarge (more than maxPixels), kPicNoDescriptors, kPicFileNotRead.
struct Head {
    int result = 0;
    Format format = Format::None;
    QSize size;
};

// Reads the head of the file at path: its format by content, then its size through the reader
// of that format alone. Nothing is decoded. Any thread.
Head readHead(const QString& path, qint64 maxPixels);

// A decoded picture, in a format a pixmap takes without converting it (RGB32, or ARGB32
// premultiplied when the picture has transparency), or the PicDownloadResult of its failure:
// kPicNotPicture, kPicTooLarge, kPicNoDescriptors, kPicFileNotRead, kPicNoMemory, or
// kPicGivenUp when cancel was set meanwhile.
struct Decoded {
    int result = 0;
    QImage image;
};

// Decodes the file at path with the reader of its format by content alone, never another
// reader, after the head has shown at most maxPixels. cancel (may be null) ends the decoding
// at its next read. Any thread but the GUI thread: a large picture takes a second.
Decoded decode(const QString& path, qint64 maxPixels, const std::atomic<bool>* cancel = nullptr);

// The result for a file that could not be opened or read with errno: kPicNoDescriptors when the
// process (or the system) is out of file descriptors, else kPicFileNotRead.
int openFailure(int error);

}  // namespace picturefile
