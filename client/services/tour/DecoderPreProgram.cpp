// The pre-program store: it checks and keeps the text it reads, and prints it or an empty one.

#include "client/services/tour/DecoderPreProgram.h"

#include <tinyxml.h>

#include "common/xml/XmlDocument.h"

CXmlDecoderPreProgramManager::CXmlDecoderPreProgramManager() = default;
CXmlDecoderPreProgramManager::~CXmlDecoderPreProgramManager() = default;

int CXmlDecoderPreProgramManager::loadFromString(const char* text) {
    if (!text)
        return xmldoc::kBadInput;
    TiXmlDocument doc;
    if (!xmldoc::ParseXmlText(doc, text)) {
        m_lastError = doc.Error() ? doc.ErrorDesc() : "Document Parse Data Failed";
        return xmldoc::kFileOrPrintFailed;
    }
    if (!doc.FirstChildElement("PPRPROGRAM"))
        return -201;
    m_text = text;
    return 0;
}

int CXmlDecoderPreProgramManager::saveToString(char* buffer, int size, int* length) {
    if (!buffer)
        return xmldoc::kBadInput;
    TiXmlDocument doc;
    if (m_text.empty() || !xmldoc::ParseXmlText(doc, m_text.c_str())) {
        doc.Clear();
        doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
        doc.LinkEndChild(new TiXmlElement("PPRPROGRAM"));
    }
    int counter = 0;
    return PrintXmlToBuffer(doc, buffer, size, length ? length : &counter)
               ? 0
               : xmldoc::kFileOrPrintFailed;
}
