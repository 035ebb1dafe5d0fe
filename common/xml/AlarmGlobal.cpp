#include "common/xml/AlarmGlobal.h"

#include <tinyxml.h>

#include "common/xml/XmlText.h"

using alarmxml::ReadByte;
using alarmxml::SetNumber;

namespace {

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

TiXmlElement* ValueElement(const char* name, int value) {
    auto* e = new TiXmlElement(name);
    SetNumber(e, "value", value);
    return e;
}

}  // namespace

void AlarmNotice::SetFile(const char* path) {
    if (path)
        xmltext::CopyField(file, path);
}

XMLAlarmGlobalParser::XMLAlarmGlobalParser() {
    for (uint8_t kind : kNoticeKinds) {
        auto notice = std::make_unique<AlarmNotice>();
        notice->kind = kind;
        notices_[kind] = std::move(notice);
    }
}

XMLAlarmGlobalParser::~XMLAlarmGlobalParser() = default;

AlarmNotice* XMLAlarmGlobalParser::FindNotice(uint8_t kind) const {
    auto it = notices_.find(kind);
    return it == notices_.end() ? nullptr : it->second.get();
}

void XMLAlarmGlobalParser::SetShell(const char* text) {
    xmltext::CopyField(shell_, text);
}

void XMLAlarmGlobalParser::SetCmdline(const char* text) {
    xmltext::CopyField(cmdline_, text);
}

AlarmPeriod* XMLAlarmGlobalParser::GetPeriod(int index) {
    return index == 0 || index == 1 ? &periods_[index] : nullptr;
}

int XMLAlarmGlobalParser::CopyNotices(const XMLAlarmGlobalParser* other) {
    if (!other)
        return -1;
    for (const AlarmKindName& k : kAlarmKindsInWriteOrder) {
        AlarmNotice* mine = FindNotice(k.kind);
        const AlarmNotice* theirs = other->FindNotice(k.kind);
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
    CopyNotices(other);
    videoStay_ = other->videoStay_;
    alarmStay_ = other->alarmStay_;
    playSoundLoop_ = other->playSoundLoop_;
    autoSelWnd_ = other->autoSelWnd_;
    changeWndNum_ = other->changeWndNum_;
    coverPrevious_ = other->coverPrevious_;
    shellExecute_ = other->shellExecute_;
    xmltext::CopyField(shell_, other->shell_);
    xmltext::CopyField(cmdline_, other->cmdline_);
    periods_[0] = other->periods_[0];
    periods_[1] = other->periods_[1];
    return 0;
}

XMLAlarmGlobalParser* XMLAlarmGlobalParser::Clone() const {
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
    struct Value {
        const char* element;
        int* target;
        bool required;
    } values[] = {
        {"VideoStay", &videoStay_, true},          {"AlarmStay", &alarmStay_, true},
        {"PlaySoundLoop", &playSoundLoop_, false}, {"AutoSelWnd", &autoSelWnd_, false},
        {"ChangeWndNum", &changeWndNum_, false},   {"CoverPrevious", &coverPrevious_, false},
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
    if (const TiXmlElement* shell = other->FirstChildElement("ShellExecute")) {
        const char* enable = shell->Attribute("enable");
        if (!enable)
            return kMissingNumber;
        shellExecute_ = xmltext::ReadInt32(enable);
        const char* path = shell->Attribute("shell");
        if (!path)
            return kMissingText;
        SetShell(path);
        const char* cmdline = shell->Attribute("cmdline");
        if (!cmdline)
            return kMissingText;
        SetCmdline(cmdline);
    }
    return alarmxml::ReadPeriods(root->FirstChildElement("AlarmPeriod"), periods_, false);
}

int XMLAlarmGlobalParser::ToXml(TiXmlNode* document) const {
    if (!document)
        return kNoRoot;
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
        e->SetAttribute("file", n->file);
        notice->LinkEndChild(e);
    }
    auto* other = new TiXmlElement("Other");
    root->LinkEndChild(other);
    other->LinkEndChild(ValueElement("VideoStay", videoStay_));
    other->LinkEndChild(ValueElement("AlarmStay", alarmStay_));
    other->LinkEndChild(ValueElement("PlaySoundLoop", playSoundLoop_));
    other->LinkEndChild(ValueElement("AutoSelWnd", autoSelWnd_));
    other->LinkEndChild(ValueElement("ChangeWndNum", changeWndNum_));
    other->LinkEndChild(ValueElement("CoverPrevious", coverPrevious_));
    auto* shell = new TiXmlElement("ShellExecute");
    SetNumber(shell, "enable", shellExecute_);
    shell->SetAttribute("shell", shell_);
    shell->SetAttribute("cmdline", cmdline_);
    other->LinkEndChild(shell);
    alarmxml::WritePeriods(root, periods_);
    return 0;
}
