// The picture-map document's values: positions, picture base, picture entries, failure texts.

#include "embed/picturemaps/view/MapDocument.h"

#include <tinyxml.h>

#include <cstring>

#include "client/foundation/WireText.h"
#include "embed/picturemaps/HTTPFileProcessor.h"
#include "embed/picturemaps/PicFileDownload.h"

namespace mapdocument {

namespace {

// Larger values stop here: far outside any picture, and never a negative int.
constexpr uint kMaxCoordinate = 1u << 30;

// One coordinate: the whole text as an unsigned decimal number; anything else reads as 0.
int coordinate(const char* text, int length) {
    bool ok = false;
    const uint value = QString::fromLatin1(text, length).toUInt(&ok, 10);
    return ok ? static_cast<int>(qMin(value, kMaxCoordinate)) : 0;
}

bool isGbLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

// The second byte of a two-byte GB18030 character (0x5C among them). A four-byte character
// has digits as its second and fourth bytes, so none of its bytes is taken as a pair's second.
bool isGbTrailByte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

}  // namespace

QPoint parsePos(const char* text) {
    if (text == nullptr) {
        return QPoint();
    }
    const int length = static_cast<int>(std::strlen(text));
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr) {
        const int both = coordinate(text, length);
        return QPoint(both, both);
    }
    const int before = static_cast<int>(colon - text);
    return QPoint(coordinate(text, before), coordinate(colon + 1, length - before - 1));
}

QByteArray pictureBase(const char* imgRoot) {
    if (imgRoot == nullptr) {
        return QByteArray();
    }
    // On the bytes themselves: a decoding round trip would change bytes that are not GB18030,
    // and a double-byte character may end in 0x5C, which is not a backslash then.
    QByteArray base(imgRoot);
    for (int at = 0; at < base.size(); ++at) {
        const auto byte = static_cast<unsigned char>(base.at(at));
        if (isGbLeadByte(byte) && at + 1 < base.size() &&
            isGbTrailByte(static_cast<unsigned char>(base.at(at + 1)))) {
            ++at;  // the character's second byte stays as it is
        } else if (byte == '\\') {
            base[at] = '/';
        }
    }
    return base;
}

TiXmlElement* findImage(TiXmlElement* images, const QString& id) {
    if (images == nullptr) {
        return nullptr;
    }
    const QByteArray key = toGb18030(id);
    for (TiXmlElement* entry = images->FirstChildElement(); entry != nullptr;
         entry = entry->NextSiblingElement()) {
        const char* entryId = entry->Attribute("id");
        if (entryId != nullptr && key == entryId) {
            return entry;
        }
    }
    return nullptr;
}

QString attributeText(const TiXmlElement* element, const char* name) {
    const char* value = element ? element->Attribute(name) : nullptr;
    return value ? fromGb18030(QByteArray(value)) : QString();
}

QString downloadFailureKey(int result) {
    switch (result) {
        case kPicDownloaded:
            return QString();
        case kPicTimedOut:
            return QStringLiteral("Tip.Download map file timeout!");
        case kPicFileNotOpened:
            return QStringLiteral("Tip.Open map file failed!");
        case kPicNotPicture:
            return QStringLiteral("Tip.Map file is not a picture!");
        case kPicTooLarge:
            return QStringLiteral("Tip.Map file too large!");
        case kPicNoDescriptors:
            return QStringLiteral("Tip.Map file no descriptors!");
        case kPicFileNotRead:
            return QStringLiteral("Tip.Read map file failed!");
        case kPicNoMemory:
            return QStringLiteral("Tip.Map file no memory!");
        case kPicNoThread:
            return QStringLiteral("Tip.Map file no thread!");
        case kDownloadOtherServer:
            return QStringLiteral("Tip.Http file other server!");
        case kDownloadNotSent:
            return QStringLiteral("Tip.Http file send failed!");
        case kDownloadNoServer:
            return QStringLiteral("Tip.Connect web server failed!");
        case kDownloadBadUrl:  // also kPicServerFailed
            return QStringLiteral("Tip.Http file invalid url!");
        default:
            return QStringLiteral("Tip.Download map file unknown failed!");
    }
}

}  // namespace mapdocument
