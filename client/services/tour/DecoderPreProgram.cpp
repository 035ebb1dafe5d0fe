// The pre-program store: reading and printing the PPRPROGRAM document, creating and removing.

#include "client/services/tour/DecoderPreProgram.h"

#include <QMutexLocker>

#include <climits>
#include <iterator>
#include <memory>
#include <vector>

#include <tinyxml.h>

#include "client/foundation/WireText.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlText.h"

namespace {

constexpr int kNoRoot = -201;
constexpr int kMissingNumber = -401;
constexpr int kMissingText = -402;

constexpr char kRoot[] = "PPRPROGRAM";
constexpr char kProgram[] = "PROGRAM";
constexpr char kWindow[] = "WND";
constexpr char kGlobal[] = "GLOBAL";

// A number attribute read as the documents always were (unsigned decimal into 32 bits); false
// when the attribute is missing.
bool readNumber(const TiXmlElement* element, const char* name, int* value) {
    const char* text = element->Attribute(name);
    if (!text)
        return false;
    *value = static_cast<int>(xmltext::ReadUInt32(text));
    return true;
}

// The id after `id` in the document's 32-bit numbering, wrapping as the unsigned text does.
int followingId(int id) {
    return static_cast<int>(static_cast<quint32>(id) + 1u);
}

// One WND into a new record; 0 or the code of the first missing attribute.
int readWindow(const TiXmlElement* element, PreProgramWnd* window) {
    const char* devID = element->Attribute("devID");
    if (!devID)
        return kMissingText;
    window->devID = fromGb18030(QByteArray(devID));
    int edges[4];
    const char* names[4] = {"left", "top", "right", "bottom"};
    for (int i = 0; i < 4; ++i) {
        if (!readNumber(element, names[i], &edges[i]))
            return kMissingNumber;
    }
    window->rect.setCoords(edges[0], edges[1], edges[2], edges[3]);
    return 0;
}

}  // namespace

CXmlDecoderPreProgramManager::CXmlDecoderPreProgramManager() = default;

CXmlDecoderPreProgramManager::~CXmlDecoderPreProgramManager() {
    clear();
}

int CXmlDecoderPreProgramManager::loadFromString(const char* text) {
    if (!text) {
        m_lastError = "Invalid Param";
        return xmldoc::kBadInput;
    }
    TiXmlDocument doc;
    if (!xmldoc::ParseXmlText(doc, text)) {
        m_lastError = "Document Parse Data Failed, Maybe Invalid XML Format";
        return xmldoc::kFileOrPrintFailed;
    }
    return fromXml(&doc);
}

int CXmlDecoderPreProgramManager::saveToString(char* buffer, int size, int* length) {
    if (!buffer) {
        m_lastError = "Invalid Param";
        return xmldoc::kBadInput;
    }
    TiXmlDocument doc;
    const int built = toXml(&doc);
    if (built < 0) {
        m_lastError = "Packet XML Failed";
        return built;
    }
    int printed = 0;
    if (!PrintXmlToBuffer(doc, buffer, size, &printed)) {
        m_lastError = "Document to String Failed";
        return xmldoc::kFileOrPrintFailed;
    }
    if (length)
        *length = printed;
    return 0;
}

bool CXmlDecoderPreProgramManager::unreadableForm(int code) {
    return code == xmldoc::kBadInput || code == xmldoc::kFileOrPrintFailed || code == kNoRoot;
}

xmlmerge::Rules CXmlDecoderPreProgramManager::mergeRules() {
    // A later pre-program of one id replaces the earlier; every window is read, in order.
    static const xmlmerge::Rule kRules[] = {
        {kProgram, "id", xmlmerge::Repeats::LastRead, false},
        {kWindow, "devID", xmlmerge::Repeats::Each, false},
    };
    return {kRules, std::size(kRules)};
}

int CXmlDecoderPreProgramManager::printWhole(std::string* text) const {
    TiXmlDocument doc;
    toXml(&doc);
    const int length = PrintedXmlLength(doc);
    if (length == INT_MAX)
        return xmldoc::kFileOrPrintFailed;
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    int printed = 0;
    if (!PrintXmlToBuffer(doc, buffer.data(), length + 1, &printed))
        return xmldoc::kFileOrPrintFailed;
    text->assign(buffer.data(), static_cast<size_t>(printed));
    return 0;
}

int CXmlDecoderPreProgramManager::stopRead(int code) {
    m_incompleteCode = code;
    return code;
}

void CXmlDecoderPreProgramManager::store(PreProgram* program) {
    // A later PROGRAM with the same id wins; the one it replaces is freed, not leaked.
    PreProgram* replaced = m_programs.value(program->id);
    m_programs.insert(program->id, program);
    delete replaced;
}

int CXmlDecoderPreProgramManager::fromXml(TiXmlNode* document) {
    TiXmlElement* root = document ? document->FirstChildElement(kRoot) : nullptr;
    if (!root)
        return kNoRoot;
    for (TiXmlElement* element = root->FirstChildElement(kProgram); element;
         element = element->NextSiblingElement(kProgram)) {
        auto program = std::make_unique<PreProgram>();
        int used = 0;
        if (!readNumber(element, "id", &program->id))
            return stopRead(kMissingNumber);
        const char* name = element->Attribute("name");
        if (!name)
            return stopRead(kMissingText);
        if (!readNumber(element, "used", &used))
            return stopRead(kMissingNumber);
        if (!*name) {
            // The read ends here as it always has, but what follows is not in the store.
            stopRead(kMissingText);
            return 0;
        }
        program->name = fromGb18030(QByteArray(name));
        program->used = used != 0;
        for (TiXmlElement* wnd = element->FirstChildElement(kWindow); wnd;
             wnd = wnd->NextSiblingElement(kWindow)) {
            auto window = std::make_unique<PreProgramWnd>();
            const int result = readWindow(wnd, window.get());
            if (result < 0)
                return stopRead(result);
            program->windows.append(window.release());
        }
        store(program.release());
        const TiXmlElement* global = root->FirstChildElement(kGlobal);
        if (!global) {
            m_nextProgramId = 1;
        } else if (!readNumber(global, "index", &m_nextProgramId)) {
            return stopRead(kMissingNumber);
        }
    }
    return 0;
}

int CXmlDecoderPreProgramManager::toXml(TiXmlNode* document) const {
    document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement(kRoot);
    document->LinkEndChild(root);
    for (const PreProgram* program : m_programs) {
        auto* element = new TiXmlElement(kProgram);
        element->SetAttribute("id", program->id);
        element->SetAttribute("name", toGb18030(program->name).constData());
        element->SetAttribute("used", program->used ? 1 : 0);
        for (const PreProgramWnd* window : program->windows) {
            if (!window || window->rect.isNull() || window->devID.isEmpty())
                continue;
            auto* wnd = new TiXmlElement(kWindow);
            wnd->SetAttribute("devID", toGb18030(window->devID).constData());
            wnd->SetAttribute("left", window->rect.left());
            wnd->SetAttribute("top", window->rect.top());
            wnd->SetAttribute("right", window->rect.right());
            wnd->SetAttribute("bottom", window->rect.bottom());
            element->LinkEndChild(wnd);
        }
        root->LinkEndChild(element);
    }
    auto* global = new TiXmlElement(kGlobal);
    global->SetAttribute("index", m_nextProgramId);
    root->LinkEndChild(global);
    return 0;
}

bool CXmlDecoderPreProgramManager::hasProgramName(const QString& name) {
    QMutexLocker locker(&m_lock);
    for (const PreProgram* program : qAsConst(m_programs)) {
        if (program->name == name)
            return true;
    }
    return false;
}

PreProgram* CXmlDecoderPreProgramManager::createProgram(const QString& name) {
    QString candidate = name;
    for (int counter = 1; hasProgramName(candidate); ++counter)
        candidate = QStringLiteral("%1 %2").arg(name, QString::number(counter));  // one pass
    auto* program = new PreProgram;
    program->name = candidate;
    QMutexLocker locker(&m_lock);
    // The document's index may lie at or below a stored id; an id in use is never given again.
    // It may also be the largest number: the count goes on as the document's unsigned 32-bit
    // numbers do, past it to the most negative id, never by a signed overflow.
    while (m_programs.contains(m_nextProgramId)) m_nextProgramId = followingId(m_nextProgramId);
    program->id = m_nextProgramId;
    m_nextProgramId = followingId(m_nextProgramId);
    m_programs.insert(program->id, program);
    return program;
}

bool CXmlDecoderPreProgramManager::removeProgram(int id) {
    QMutexLocker locker(&m_lock);
    PreProgram* program = m_programs.take(id);
    if (!program)
        return false;
    delete program;
    return true;
}

void CXmlDecoderPreProgramManager::clear() {
    qDeleteAll(m_programs);
    m_programs.clear();
    m_incompleteCode = 0;
}
