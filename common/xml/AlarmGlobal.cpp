// The global alarm settings' records and the "AlarmGlobal" document read and written.

#include "common/xml/AlarmGlobal.h"

#include <tinyxml.h>

#include "common/xml/XmlText.h"

using alarmxml::ReadByte;
using alarmxml::SetNumber;

namespace {

// Keeps the global alarm settings and converts them to and from XML. The constructor makes one
// notice record per kind, and reading and copying fill those records rather than replace them, so
// code here may use them unchecked after that. FromXml goes through Notice, Other and AlarmPeriod
// in that order and writes straight into the members, so a failure leaves the earlier parts
// applied. ToXml writes the same three sections, including the elements that are optional on
// reading.
constexpr int kNoRoot = -201;
constexpr int kNoNotice = -202;
constexpr int kNoNoticeKind = -203;
constexpr int kNoOther = -204;
constexpr int kNoStay = -205;
constexpr int kMissingNumber = -301;
constexpr int kMissingText = -302;

// The kinds in the order the constructor creates their records.
constexpr uint8_t kNoticeKinds[] = {kAlarmMotion, kAlarmVideoLost, kAlarmExternal, kAlarmVideoCover,
                                    kAlarmVideoAnalysis};

// Checks the three attributes before storing them, so an incomplete element leaves the notice
// unchanged. The record must exist; FromXml passes those the constructor made.
int ReadNotice(const TiXmlElement& e, AlarmNotice* notice) {
    uint8_t sound = 0;
    uint8_t view = 0;
    if (!ReadByte(e, "sound", &sound) || !ReadByte(e, "view", &view))
        return kMissingNumber;
    const char* file = e.Attribute("file");
    if (!file)
        return kMissingText;
    notice->sound = sound;
    notice->view = view;
    notice->SetFile(file);
    return 0;
}

// `value` of the element, as atoi reads it; false when missing.
bool ReadValue(const TiXmlElement& e, int* value) {
    const char* text = e.Attribute("value");
    if (!text)
        return false;
    *value = xmltext::ReadInt32(text);
    return true;
}

// The caller has to link the new element into a document, which then owns it.
TiXmlElement* ValueElement(const char* name, int value) {
    auto* e = new TiXmlElement(name);
    SetNumber(e, "value", value);
    return e;
}

}  // namespace

void AlarmNotice::SetFile(const char* path) {
    // A null path keeps the present file.
    if (path)
        xmltext::CopyField(file, path);
}

bool XMLAlarmGlobalParser::UnreadableForm(int code) {
    // The codes are negative, so this is the range from -205 to -201 and takes in the three
    // between. -301 and -302 fall outside it; a new code for a missing section has to stay within
    // the range.
    return code == xmldoc::kBadInput || (code <= kNoRoot && code >= kNoStay);
}

xmlmerge::Rules XMLAlarmGlobalParser::MergeRules() {
    // Every element it reads is the first of its name: matched in order.
    return {nullptr, 0};
}

XMLAlarmGlobalParser::XMLAlarmGlobalParser() {
    // These are the five kinds of kAlarmKindsInWriteOrder in another order. A kind added there
    // needs a record here too, since FromXml passes the looked-up record on without a null check.
    for (uint8_t kind : kNoticeKinds) {
        auto notice = std::make_unique<AlarmNotice>();
        notice->kind = kind;
        m_notices[kind] = std::move(notice);
    }
}

XMLAlarmGlobalParser::~XMLAlarmGlobalParser() = default;

AlarmNotice* XMLAlarmGlobalParser::FindNotice(uint8_t kind) const {
    auto it = m_notices.find(kind);
    return it == m_notices.end() ? nullptr : it->second.get();
}

void XMLAlarmGlobalParser::SetShell(const char* text) {
    xmltext::CopyField(m_shell, text);
}

void XMLAlarmGlobalParser::SetCmdline(const char* text) {
    xmltext::CopyField(m_cmdline, text);
}

// The period is edited in place through the pointer; an index other than 0 or 1 gives null.
AlarmPeriod* XMLAlarmGlobalParser::GetPeriod(int index) {
    return index == 0 || index == 1 ? &m_periods[index] : nullptr;
}

int XMLAlarmGlobalParser::CopyNotices(const XMLAlarmGlobalParser* other) {
    if (!other)
        return -1;
    // Copies the values into the existing records, so pointers obtained from FindNotice stay
    // valid. The kind is not copied, as both records were looked up by the same one.
    for (const AlarmKindName& k : kAlarmKindsInWriteOrder) {
        AlarmNotice* mine = FindNotice(k.kind);
        const AlarmNotice* theirs = other->FindNotice(k.kind);
        // The two are the same record when a document is copied from itself; skipping it avoids
        // copying a text onto itself.
        if (!mine || !theirs || mine == theirs)
            continue;
        mine->sound = theirs->sound;
        mine->view = theirs->view;
        xmltext::CopyField(mine->file, theirs->file);
    }
    return 0;
}

int XMLAlarmGlobalParser::CopyFrom(const XMLAlarmGlobalParser* other) {
    if (!other)
        return -1;
    // The result can be ignored: its only failure is a null source, which was ruled out above.
    CopyNotices(other);
    m_videoStay = other->m_videoStay;
    m_alarmStay = other->m_alarmStay;
    m_playSoundLoop = other->m_playSoundLoop;
    m_autoSelWnd = other->m_autoSelWnd;
    m_changeWndNum = other->m_changeWndNum;
    m_coverPrevious = other->m_coverPrevious;
    m_shellExecute = other->m_shellExecute;
    xmltext::CopyField(m_shell, other->m_shell);
    xmltext::CopyField(m_cmdline, other->m_cmdline);
    m_periods[0] = other->m_periods[0];
    m_periods[1] = other->m_periods[1];
    return 0;
}

XMLAlarmGlobalParser* XMLAlarmGlobalParser::Clone() const {
    // The constructor already gives the copy its notice records, which CopyFrom needs as targets.
    // The caller owns the result.
    auto* copy = new XMLAlarmGlobalParser;
    copy->CopyFrom(this);
    return copy;
}

int XMLAlarmGlobalParser::FromXml(TiXmlNode* document) {
    const TiXmlElement* root = document ? document->FirstChildElement("AlarmGlobal") : nullptr;
    if (!root)
        return kNoRoot;
    const TiXmlElement* notice = root->FirstChildElement("Notice");
    if (!notice)
        return kNoNotice;
    for (const AlarmKindName& k : kAlarmKindsInWriteOrder) {
        const TiXmlElement* e = notice->FirstChildElement(k.element);
        if (!e) {
            // A document without VideoShelter is accepted, and that notice keeps its present
            // values.
            if (k.kind == kAlarmVideoCover)
                continue;
            return kNoNoticeKind;
        }
        if (const int rc = ReadNotice(*e, FindNotice(k.kind)))
            return rc;
    }
    const TiXmlElement* other = root->FirstChildElement("Other");
    if (!other)
        return kNoOther;
    // Ties each element to the member it fills. Without VideoStay the read ends with -205; without
    // PlaySoundLoop that setting keeps its value. An element that is present but has no value
    // attribute gives -301, whether it is required or not.
    struct Value {
        const char* element;
        int* target;
        bool required;
    } values[] = {
        {"VideoStay", &m_videoStay, true},          {"AlarmStay", &m_alarmStay, true},
        {"PlaySoundLoop", &m_playSoundLoop, false}, {"AutoSelWnd", &m_autoSelWnd, false},
        {"ChangeWndNum", &m_changeWndNum, false},   {"CoverPrevious", &m_coverPrevious, false},
    };
    for (const Value& v : values) {
        const TiXmlElement* e = other->FirstChildElement(v.element);
        if (!e) {
            if (v.required)
                return kNoStay;
            continue;
        }
        if (!ReadValue(*e, v.target))
            return kMissingNumber;
    }
    // Optional as a whole, but once present it needs its three attributes. Each is stored as it is
    // found: without cmdline the result is -302, with enable and shell already taken over.
    if (const TiXmlElement* shell = other->FirstChildElement("ShellExecute")) {
        const char* enable = shell->Attribute("enable");
        if (!enable)
            return kMissingNumber;
        m_shellExecute = xmltext::ReadInt32(enable);
        const char* path = shell->Attribute("shell");
        if (!path)
            return kMissingText;
        SetShell(path);
        const char* cmdline = shell->Attribute("cmdline");
        if (!cmdline)
            return kMissingText;
        SetCmdline(cmdline);
    }
    // A document without AlarmPeriod is accepted and leaves the periods alone. Scheme ids are not
    // read here, so a Period without one is no error and the ids in memory stay. The -302 that
    // ReadPeriods may return has the same meaning as kMissingText here.
    return alarmxml::ReadPeriods(root->FirstChildElement("AlarmPeriod"), m_periods, false);
}

int XMLAlarmGlobalParser::ToXml(TiXmlNode* document) const {
    if (!document)
        return kNoRoot;
    // Checked before anything is linked, so a failure leaves the caller's document as it was, and
    // the loop below can use each record without a check.
    for (const AlarmKindName& k : kAlarmKindsInWriteOrder) {
        if (!FindNotice(k.kind))
            return kNoRoot;
    }
    document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("AlarmGlobal");
    document->LinkEndChild(root);
    auto* notice = new TiXmlElement("Notice");
    root->LinkEndChild(notice);
    for (const AlarmKindName& k : kAlarmKindsInWriteOrder) {
        const AlarmNotice* n = FindNotice(k.kind);
        auto* e = new TiXmlElement(k.element);
        SetNumber(e, "sound", n->sound);
        SetNumber(e, "view", n->view);
        // The attribute holds its own copy of the text, so the document does not depend on the
        // notice afterwards.
        e->SetAttribute("file", n->file);
        notice->LinkEndChild(e);
    }
    auto* other = new TiXmlElement("Other");
    root->LinkEndChild(other);
    // The six values are written whether or not the text read had them, so reading the result back
    // does not depend on values already in memory.
    other->LinkEndChild(ValueElement("VideoStay", m_videoStay));
    other->LinkEndChild(ValueElement("AlarmStay", m_alarmStay));
    other->LinkEndChild(ValueElement("PlaySoundLoop", m_playSoundLoop));
    other->LinkEndChild(ValueElement("AutoSelWnd", m_autoSelWnd));
    other->LinkEndChild(ValueElement("ChangeWndNum", m_changeWndNum));
    other->LinkEndChild(ValueElement("CoverPrevious", m_coverPrevious));
    auto* shell = new TiXmlElement("ShellExecute");
    SetNumber(shell, "enable", m_shellExecute);
    shell->SetAttribute("shell", m_shell);
    shell->SetAttribute("cmdline", m_cmdline);
    other->LinkEndChild(shell);
    alarmxml::WritePeriods(root, m_periods);
    return 0;
}
