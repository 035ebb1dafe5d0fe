// Reading and writing the alarm documents' times, periods and small attributes.

#include "common/xml/AlarmCommon.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/xml/XmlText.h"

// Converts what the alarm documents share between XML attributes and plain fields: times, the two
// periods, bytes and numbers. ReadPeriods takes its texts apart with ReadTime, and WritePeriods
// builds them with FormatTime and SetNumber. A missing attribute is reported by a code or by
// false, and the target keeps its value. The table ties each kind to its element name, so the
// documents' readers and writers loop over the same list.
const AlarmKindName kAlarmKindsInWriteOrder[5] = {
    {kAlarmMotion, "MotionDetect"},     {kAlarmVideoLost, "VideoLost"},
    {kAlarmVideoAnalysis, "VAnalyze"},  {kAlarmExternal, "ExternalAlarm"},
    {kAlarmVideoCover, "VideoShelter"},
};

namespace alarmxml {
namespace {

constexpr int kMissingNumber = -301;
constexpr int kMissingText = -302;

}  // namespace

void ReadTime(const char* text, int32_t* hour, int32_t* minute) {
    if (!text)
        return;
    const char* colon = std::strchr(text, ':');
    // "07:30" has its colon at offset 2 and is read; "007:30" has it at offset 3 and is ignored.
    if (!colon || colon - text > 2)
        return;
    const std::string before(text, static_cast<std::size_t>(colon - text));
    const int32_t h = xmltext::ReadInt32(before.c_str());
    // A negative hour would print as "-01", three characters before the colon, which reads back
    // as no time at all: it is taken as no time now.
    if (h < 0)
        return;
    *hour = h;
    *minute = xmltext::ReadInt32(colon + 1);
}

void FormatTime(int32_t hour, int32_t minute, char (&out)[32]) {
    std::snprintf(out, sizeof out, "%.2d:%.2d", hour, minute);
}

int ReadPeriods(const TiXmlElement* periods, AlarmPeriod (&out)[2], bool readSchemeId) {
    if (!periods)
        return 0;
    const TiXmlElement* e = periods->FirstChildElement("Period");
    // Further Period elements are ignored; with fewer than two, the remaining entries keep their
    // values.
    for (int i = 0; i < 2 && e; ++i, e = e->NextSiblingElement("Period")) {
        const char* begin = e->Attribute("begintime");
        if (!begin)
            return kMissingText;
        const char* end = e->Attribute("endtime");
        if (!end)
            return kMissingText;
        const char* scheme = readSchemeId ? e->Attribute("schemeId") : nullptr;
        if (readSchemeId && !scheme)
            return kMissingNumber;
        // Stored only after the attributes were found, so a failing Period leaves its own entry
        // untouched, while the one before it stays read.
        ReadTime(begin, &out[i].beginHour, &out[i].beginMinute);
        ReadTime(end, &out[i].endHour, &out[i].endMinute);
        if (readSchemeId)
            out[i].schemeId = static_cast<int32_t>(xmltext::ReadUInt32(scheme));
    }
    return 0;
}

void WritePeriods(TiXmlElement* parent, const AlarmPeriod (&periods)[2]) {
    auto* list = new TiXmlElement("AlarmPeriod");
    // The parent owns the list from here on, as the list owns each Period linked below.
    parent->LinkEndChild(list);
    for (const AlarmPeriod& p : periods) {
        auto* e = new TiXmlElement("Period");
        char time[32];
        FormatTime(p.beginHour, p.beginMinute, time);
        e->SetAttribute("begintime", time);
        FormatTime(p.endHour, p.endMinute, time);
        e->SetAttribute("endtime", time);
        // The cast mirrors the unsigned read: a scheme id of -1 is written as 4294967295.
        SetNumber(e, "schemeId", static_cast<uint32_t>(p.schemeId));
        list->LinkEndChild(e);
    }
}

// Leaves the value alone when the attribute is missing. The cut keeps the low eight bits, so "300"
// gives 44.
bool ReadByte(const TiXmlElement& e, const char* name, uint8_t* value) {
    const char* text = e.Attribute(name);
    if (!text)
        return false;
    *value = static_cast<uint8_t>(xmltext::ReadInt32(text));
    return true;
}

void SetNumber(TiXmlElement* e, const char* name, long long value) {
    e->SetAttribute(name, std::to_string(value).c_str());
}

}  // namespace alarmxml
