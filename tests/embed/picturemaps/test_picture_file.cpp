// A map's picture file: its format judged by its bytes, never by its name; an SVG never reaches
// a decoder (nor the files it names); failures that are not the picture's told as what they are.
#include "client/foundation/PictureReader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "embed/picturemaps/PicFileDownload.h"
#include "tests/support/TempFolder.h"

namespace {

using picturefile::Format;
using sendral::test::TempFolder;
using sendral::test::WriteFile;

// A 1 x 1 GIF of one red pixel (Qt writes no GIF).
const char kRedGif[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00!\xf9\x04\x00\x00\x00\x00\x00"
    ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";

std::string written(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

std::string red(const char* format) {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    return written(image, format);
}

// An SVG that draws the picture at markerPath: a decoder of SVG opens that file.
std::string svgNaming(const std::string& markerPath) {
    return "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"64\" height=\"64\"><image x=\"0\" "
           "y=\"0\" width=\"64\" height=\"64\" xlink:href=\"" +
           markerPath + "\"/></svg>";
}

struct FormatCase {
    const char* name;
    std::string bytes;
    Format format;
};

TEST(PictureFileFormat, TheFirstBytesDecideAndOnlyTheFourFormatsAMapNeedsAreTaken) {
    const FormatCase cases[] = {
        {"png", red("PNG"), Format::Png},
        {"jpeg", red("JPG"), Format::Jpeg},
        {"bmp", red("BMP"), Format::Bmp},
        {"gif", std::string(kRedGif, sizeof kRedGif - 1), Format::Gif},
        {"svg", svgNaming("/etc/passwd"), Format::None},
        {"bare svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", Format::None},
        {"page", "<html><body>503</body></html>", Format::None},
        {"text starting BM", "BMW service page, please log in", Format::None},
        {"tiff", std::string("II*\0\x08\0\0\0", 8), Format::None},
        {"webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), Format::None},
        {"png cut in its signature", "\x89PNG\r\n", Format::None},
        {"empty", "", Format::None},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(picturefile::formatOf(QByteArray::fromStdString(c.bytes)), c.format) << c.name;
    }
}

class PictureFileTest : public ::testing::Test {
protected:
    QString file(const std::string& name, const std::string& bytes) {
        EXPECT_TRUE(WriteFile(home.File(name), bytes));
        return QString::fromStdString(home.File(name));
    }
    TempFolder home;
};

// Whatever the name, the bytes decide: a PNG named ".svg" is decoded, in a format a pixmap
// takes as it is; each of the four formats gives its pixels.
TEST_F(PictureFileTest, EachFormatDecodesByItsBytesWhateverItsName) {
    const struct {
        const char* name;
        std::string bytes;
        QSize size;
    } cases[] = {
        {"map.svg", red("PNG"), {3, 2}},
        {"map.png", red("BMP"), {3, 2}},
        {"map.gif", red("JPG"), {3, 2}},
        {"map.jpg", std::string(kRedGif, sizeof kRedGif - 1), {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const picturefile::Decoded decoded =
            picturefile::decode(file(c.name, c.bytes), CPicFileDownload::kMaxPicturePixels);
        ASSERT_EQ(decoded.result, kPicDownloaded);
        EXPECT_EQ(decoded.image.size(), c.size);
        EXPECT_TRUE(decoded.image.format() == QImage::Format_RGB32 ||
                    decoded.image.format() == QImage::Format_ARGB32_Premultiplied);
        const QColor pixel = decoded.image.pixelColor(0, 0);
        EXPECT_GT(pixel.red(), 200);
        EXPECT_LT(pixel.green() + pixel.blue(), 60);
    }
}

// An SVG under a picture's name, drawing a local file: refused by its head and by the decoder,
// and the local file is never opened (inotify sees every open of it).
TEST_F(PictureFileTest, AnSvgUnderAPicturesNameIsRefusedAndOpensNoFileItNames) {
    const std::string marker = home.File("marker.png");
    ASSERT_TRUE(WriteFile(marker, red("PNG")));
    const QString svg = file("map.png", svgNaming(marker));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, marker.c_str(), IN_OPEN | IN_ACCESS), 0);

    EXPECT_EQ(picturefile::readHead(svg, CPicFileDownload::kMaxPicturePixels).result,
              kPicNotPicture);
    const picturefile::Decoded decoded =
        picturefile::decode(svg, CPicFileDownload::kMaxPicturePixels);
    EXPECT_EQ(decoded.result, kPicNotPicture);
    EXPECT_TRUE(decoded.image.isNull());

    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the file the SVG names was opened";
    ::close(watch);
}

TEST_F(PictureFileTest, APictureOverThePixelBoundIsTooLargeFromItsHead) {
    QImage wide(100, 10, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    const QString path = file("wide.png", written(wide, "PNG"));
    EXPECT_EQ(picturefile::readHead(path, 999).result, kPicTooLarge);
    EXPECT_EQ(picturefile::decode(path, 999).result, kPicTooLarge);
    const picturefile::Head head = picturefile::readHead(path, 1000);
    EXPECT_EQ(head.result, kPicDownloaded);
    EXPECT_EQ(head.size, QSize(100, 10));
    // 16 bits a channel: read at 64 bits a pixel, it counts twice.
    QImage deep(25, 20, QImage::Format_RGBA64);
    deep.fill(Qt::blue);
    const QString deepPath = file("deep.png", written(deep, "PNG"));
    EXPECT_EQ(picturefile::readHead(deepPath, 999).result, kPicTooLarge);
    EXPECT_EQ(picturefile::decode(deepPath, 999).result, kPicTooLarge);
    EXPECT_EQ(picturefile::decode(deepPath, 1000).result, kPicDownloaded);
}

TEST_F(PictureFileTest, ACancelledDecodeIsGivenUp) {
    const std::atomic<bool> cancel{true};
    EXPECT_EQ(
        picturefile::decode(file("a.png", red("PNG")), CPicFileDownload::kMaxPicturePixels, &cancel)
            .result,
        kPicGivenUp);
}

// With every file descriptor taken, a sound picture is told as that, never as "not a picture".
TEST_F(PictureFileTest, NoDescriptorLeftIsToldAsThatNotAsNoPicture) {
    const QString path = file("a.png", red("PNG"));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 512);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> taken;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
        taken.push_back(fd);
    }
    const int head = picturefile::readHead(path, CPicFileDownload::kMaxPicturePixels).result;
    const int decoded = picturefile::decode(path, CPicFileDownload::kMaxPicturePixels).result;
    for (int fd : taken) {
        ::close(fd);
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(head, kPicNoDescriptors);
    EXPECT_EQ(decoded, kPicNoDescriptors);
    EXPECT_EQ(picturefile::readHead(path, CPicFileDownload::kMaxPicturePixels).result,
              kPicDownloaded);
}

}  // namespace
