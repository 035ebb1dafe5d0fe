// Matrix devices from the site's list file appended to an organisation text.

#include "client/controller/MatrixDevices.h"

#include <tinyxml.h>

#include <QFile>

#include <cstring>

#include "common/xml/XmlDocument.h"

namespace matrixdevices {

namespace {

// The site's list as a parsed tree; false when the file does not open or is not XML.
bool loadList(const QString& path, TiXmlDocument& list) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    return xmldoc::ParseXmlText(list, bytes.constData());
}

}  // namespace

bool appendTo(const char* organisation, const QString& listPath, char* out, int length) {
    if (!out || length <= 0) {
        return false;
    }
    std::memset(out, 0, static_cast<size_t>(length));
    TiXmlDocument doc;
    if (!xmldoc::ParseXmlText(doc, organisation)) {
        return false;
    }
    TiXmlElement* root = doc.RootElement();
    TiXmlElement* target = root ? root->FirstChildElement() : nullptr;
    TiXmlDocument list;
    const TiXmlElement* listRoot = loadList(listPath, list) ? list.RootElement() : nullptr;
    if (target && listRoot) {
        for (const TiXmlElement* e = listRoot->FirstChildElement(); e;
             e = e->NextSiblingElement()) {
            target->InsertEndChild(*e);
        }
    }
    int written = 0;
    if (!PrintXmlToBuffer(doc, out, length, &written)) {
        std::memset(out, 0, static_cast<size_t>(length));
        return false;
    }
    return true;
}

}  // namespace matrixdevices
