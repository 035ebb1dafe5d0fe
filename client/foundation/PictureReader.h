#pragma once
// Reading a picture file (a map's, a picture record's): its format from its first bytes, its
// size from its head, and its pixels, only in the four raster formats and within a pixel bound.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

// The results of reading a picture; the picture maps' download results go on from these.
enum PictureReadResult {
    kPicDownloaded = 0,  // read (for a download: the picture lies under its name)
    // The body does not read as a picture (a page of the server's, a cut picture).
    kPicNotPicture = -13,
    // The body is longer than a download's byte bound, or the picture has more pixels than
    // its bound.
    kPicTooLarge = -14,
    // Not the picture's fault: the process (or the system) is out of file descriptors, a
    // downloaded picture could not be read back, or there is no memory for its pixels.
    kPicNoDescriptors = -15,
    kPicFileNotRead = -16,
    kPicNoMemory = -17,
    // The picture was no longer wanted: never told to the operator.
    kPicGivenUp = -18,
};

namespace picturefile {

// The most pixels a picture may have: 8192 x 8192.
constexpr qint64 kMaxPicturePixels = 8192LL * 8192;

// The formats a picture may have. Anything else (SVG, pages, other formats) is none,
// whatever the file's name says.
enum class Format { None, Png, Jpeg, Bmp, Gif };

// The format that a file's first bytes show (at least 8 of them for PNG); None when they show
// none of the four.
Format formatOf(const QByteArray& head);
// The reader's name of a format ("png", "jpeg", "bmp", "gif"); empty for None.
QByteArray formatName(Format format);

// A picture file as its head describes it. result is a PictureReadResult: kPicDownloaded, or
// kPicNotPicture, kPicTooLarge (more than maxPixels; a pixel read at more than 32 bits counts
// as many times more), kPicNoDescriptors, kPicFileNotRead.
struct Head {
    int result = 0;
    Format format = Format::None;
    QSize size;
};

// Reads the head of the file at path: its format by content, then its size through the reader
// of that format alone. Nothing is decoded. Any thread.
Head readHead(const QString& path, qint64 maxPixels);

// A decoded picture, in a format a pixmap takes without converting it (RGB32, or ARGB32
// premultiplied when the picture has transparency), or the PictureReadResult of its failure:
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
