// The picture-map document's values: positions, the picture base and the failure texts.
#include "embed/picturemaps/view/MapDocument.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <string>

#include "embed/picturemaps/HTTPFileProcessor.h"
#include "embed/picturemaps/PicFileDownload.h"

namespace {

struct PosCase {
    const char* text;  // null: the attribute is missing
    QPoint expected;
};

TEST(MapDocument, ReadsPositions) {
    const PosCase cases[] = {
        {"120:45", QPoint(120, 45)},
        {"7", QPoint(7, 7)},
        {"abc", QPoint(0, 0)},
        // Each side is a number as a whole or 0: no digits are picked out of other text.
        {"12px:3", QPoint(0, 3)},
        {"12px", QPoint(0, 0)},
        {"1.5:2", QPoint(0, 2)},
        {"0x10:2", QPoint(0, 2)},
        {"1:2:3", QPoint(1, 0)},
        {"-5:4", QPoint(0, 4)},
        {"\xB2\xE3:2", QPoint(0, 2)},
        {" 12 : 3 ", QPoint(12, 3)},
        {":9", QPoint(0, 9)},
        {"5:", QPoint(5, 0)},
        {"", QPoint(0, 0)},
        {nullptr, QPoint(0, 0)},
        // Beyond an unsigned number: not a number. Beyond an int: held far outside any picture.
        {"99999999999999:1", QPoint(0, 1)},
        {"3000000000:1", QPoint(1 << 30, 1)},
    };
    for (const PosCase& c : cases) {
        EXPECT_EQ(mapdocument::parsePos(c.text), c.expected) << (c.text ? c.text : "(missing)");
    }
}

struct BaseCase {
    const char* imgRoot;
    QByteArray expected;
};

TEST(MapDocument, PictureBaseTurnsOnlyBackslashes) {
    const BaseCase cases[] = {
        {"http://10.0.0.5:8080/maps/", "http://10.0.0.5:8080/maps/"},
        {"http:\\\\10.0.0.5:8080\\maps\\", "http://10.0.0.5:8080/maps/"},
        {"http://h:1/a b/%20/", "http://h:1/a b/%20/"},
        // A GB18030 character whose trailing byte is a backslash keeps it.
        {"http://h:1/\x95\x5C/", "http://h:1/\x95\x5C/"},
        {"http://h:1/\x81\\", "http://h:1/\x81\\"},
        {"http://h:1/\x81\x81\\", "http://h:1/\x81\x81/"},
        // Four-byte characters, a lead byte without its second byte, and bytes that are not
        // GB18030 at all stay byte for byte; the backslashes after them turn.
        {"http://h:1/\x81\x30\x81\x30\\", "http://h:1/\x81\x30\x81\x30/"},
        {"http://h:1/\x81\x7F\\", "http://h:1/\x81\x7F/"},
        {"http://h:1/\x80\xFF/a\\b", "http://h:1/\x80\xFF/a/b"},
        {"http://h:1/x\x81", "http://h:1/x\x81"},
        {"", ""},
        {nullptr, ""},
    };
    for (const BaseCase& c : cases) {
        EXPECT_EQ(mapdocument::pictureBase(c.imgRoot), c.expected)
            << (c.imgRoot ? c.imgRoot : "(missing)");
    }
}

TEST(MapDocument, FindsThePictureEntryOfAMapId) {
    TiXmlDocument doc;
    doc.Parse(
        "<Images><a id=\"m1\" image=\"one\"/><b id=\"m2\" image=\"two\"/>"
        "<c id=\"m2\" image=\"three\"/></Images>",
        nullptr, TIXML_ENCODING_LEGACY);
    TiXmlElement* images = doc.RootElement();
    ASSERT_NE(mapdocument::findImage(images, QStringLiteral("m2")), nullptr);
    EXPECT_STREQ(mapdocument::findImage(images, QStringLiteral("m2"))->Attribute("image"), "two");
    EXPECT_EQ(mapdocument::findImage(images, QStringLiteral("m3")), nullptr);
    EXPECT_EQ(mapdocument::findImage(nullptr, QStringLiteral("m1")), nullptr);
}

TEST(MapDocument, EveryDownloadResultHasItsText) {
    const std::pair<int, const char*> cases[] = {
        {kPicDownloaded, ""},
        {kPicTimedOut, "Tip.Download map file timeout!"},
        {kPicFileNotOpened, "Tip.Open map file failed!"},
        {kPicNotPicture, "Tip.Map file is not a picture!"},
        {kPicTooLarge, "Tip.Map file too large!"},
        {kPicNoThread, "Tip.Map file no thread!"},
        {kDownloadOtherServer, "Tip.Http file other server!"},
        {kDownloadNotSent, "Tip.Http file send failed!"},
        {kDownloadNoServer, "Tip.Connect web server failed!"},
        {kDownloadBadUrl, "Tip.Http file invalid url!"},
        {kPicServerFailed, "Tip.Http file invalid url!"},
        {-7, "Tip.Download map file unknown failed!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mapdocument::downloadFailureKey(c.first), QLatin1String(c.second)) << c.first;
    }
}

}  // namespace
