// The picture-map document's values: positions, picture base, picture entries, failure texts.

#include "embed/picturemaps/view/MapDocument.h"

#include <tinyxml.h>

#include <cstring>

#include "client/foundation/WireText.h"
#include "embed/picturemaps/HTTPFileProcessor.h"
#include "embed/picturemaps/PicFileDownload.h"

namespace mapdocument {

namespace {

// Larger values stop growing here: far outside any picture, and no overflow.
constexpr int kMaxCoordinate = 1 << 30;

int leadingNumber(const char* text, const char* end) {
    int value = 0;
    for (const char* at = text; at < end && *at >= '0' && *at <= '9'; ++at) {
        value = value * 10 + (*at - '0');
        if (value >= kMaxCoordinate / 10) {
            return kMaxCoordinate;
        }
    }
    return value;
}

}  // namespace

QPoint parsePos(const char* text) {
    if (text == nullptr) {
        return QPoint();
    }
    const char* end = text + std::strlen(text);
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr) {
        const int both = leadingNumber(text, end);
        return QPoint(both, both);
    }
    return QPoint(leadingNumber(text, colon), leadingNumber(colon + 1, end));
}

QByteArray pictureBase(const char* imgRoot) {
    if (imgRoot == nullptr) {
        return QByteArray();
    }
    // Through text, so that a GB18030 trailing byte equal to '\' stays as it is.
    QString base = fromGb18030(QByteArray(imgRoot));
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return toGb18030(base);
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
