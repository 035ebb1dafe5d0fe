// The arming schedule's records and the "AlarmEnable" document read and written.

#include "common/xml/AlarmEnable.h"

#include <tinyxml.h>

#include <cstring>
#include <iterator>

#include "common/xml/XmlText.h"

using alarmxml::ReadByte;
using alarmxml::SetNumber;

namespace {

// Holds the arming state as records and converts it to and from XML. The document object keeps the
// kind enables in a map and owns the device records, each with fixed arrays for its inputs and
// channels. Reading takes the kinds first, then files every device through AddDevice and fills it
// from its flag strings and Channel elements. Writing walks the same structure and leaves out
// channels with nothing armed. The codes below tell which part was missing; what was stored before
// a failure stays.
constexpr int kNoRoot = -201;
constexpr int kNoByType = -202;
constexpr int kNoByDevice = -203;
constexpr int kNoKind = -301;
constexpr int kMissingNumber = -401;
constexpr int kMissingText = -402;

// Reads a flag string: character i (i < 32) arms entry i unless it is '0'.
void ReadFlags(const char* text, uint8_t* flags) {
    // "001" arms entry 2 only. Entries beyond the end of the text are not touched, so the caller
    // has to clear the array first.
    for (int i = 0; i < 32 && text[i] != '\0'; ++i) flags[i] = text[i] != '0' ? 1 : 0;
}

// The 32 flags as "0"/"1", ending after the last "1" ("0" when there is none).
std::string FlagText(const uint8_t* flags) {
    std::string text;
    for (int i = 0; i < 32; ++i) text.push_back(flags[i] ? '1' : '0');
    // Entries 0 and 2 set give "101". With none set, the cut to one character leaves "0", so the
    // attribute is not empty.
    const std::size_t last = text.find_last_of('1');
    text.resize(last == std::string::npos ? 1 : last + 1);
    return text;
}

}  // namespace

// ---- AlarmEnableDevice ------------------------------------------------------------------------

AlarmEnableDevice::AlarmEnableDevice(const char* id) {
    xmltext::CopyField(m_id, id);
    // The index is the record's own position, one less than the num in the document.
    for (int i = 0; i < kChannels; ++i) m_channels[i].index = static_cast<uint8_t>(i);
}

uint8_t AlarmEnableDevice::GetOutside(int input) const {
    return input >= 0 && input < kInputs ? m_outside[input] : 0;
}

void AlarmEnableDevice::SetOutside(int input, uint8_t armed) {
    if (input >= 0 && input < kInputs)
        m_outside[input] = armed;
}

uint8_t AlarmEnableDevice::GetExTime(int input) const {
    return input >= 0 && input < kInputs ? m_exTime[input] : 0;
}

void AlarmEnableDevice::SetExTime(int input, uint8_t night) {
    if (input >= 0 && input < kInputs)
        m_exTime[input] = night;
}

// Points into the device's own array, so the result can be edited in place and lasts only as long
// as the device.
AlarmEnableChannel* AlarmEnableDevice::GetChannel(int index) {
    return index >= 0 && index < kChannels ? &m_channels[index] : nullptr;
}

const AlarmEnableChannel* AlarmEnableDevice::GetChannel(int index) const {
    return index >= 0 && index < kChannels ? &m_channels[index] : nullptr;
}

// Copies the id along with everything else, which suits copies that are filed under the source's
// id, as the document's CopyFrom does.
int AlarmEnableDevice::CopyFrom(const AlarmEnableDevice* source) {
    if (!source)
        return -1;
    *this = *source;
    return 0;
}

// The caller owns the copy; the document's CopyFrom hands it on to its map.
AlarmEnableDevice* AlarmEnableDevice::Clone() const {
    auto* copy = new AlarmEnableDevice(m_id);
    copy->CopyFrom(this);
    return copy;
}

// ---- XMLAlarmEnableParser ---------------------------------------------------------------------

XMLAlarmEnableParser::XMLAlarmEnableParser() = default;

// -401 and -402 do not count here: they are returned only once the root and ByType have been
// found.
bool XMLAlarmEnableParser::UnreadableForm(int code) {
    return code == xmldoc::kBadInput || code == kNoRoot || code == kNoByType ||
           code == kNoByDevice || code == kNoKind;
}

xmlmerge::Rules XMLAlarmEnableParser::MergeRules() {
    // A later device record of one id replaces the earlier; so does a later channel of one num.
    static const xmlmerge::Rule kRules[] = {
        {"Device", "id", xmlmerge::Repeats::LastRead, false},
        {"Channel", "num", xmlmerge::Repeats::LastRead, false},
    };
    return {kRules, std::size(kRules)};
}
XMLAlarmEnableParser::~XMLAlarmEnableParser() = default;

// Looks the kind up without inserting it, so a kind that was not set reads as 0 and adds no entry.
uint8_t XMLAlarmEnableParser::GetTypeEnable(uint8_t kind) const {
    auto it = m_kinds.find(kind);
    return it == m_kinds.end() ? 0 : it->second;
}

// The id is cut like the stored one before the lookup, so an overlong id still finds its record.
AlarmEnableDevice* XMLAlarmEnableParser::FindDevice(const char* id) const {
    return id ? m_devices.Find(xmltext::FieldText(id, AlarmEnableDevice::kIdSize)) : nullptr;
}

AlarmEnableDevice* XMLAlarmEnableParser::AddDevice(const char* id) {
    if (!id)
        return nullptr;
    // The key is the cut id: two ids that agree in their first 31 bytes share one record, and the
    // later one replaces the earlier.
    m_devices.Remove(xmltext::FieldText(id, AlarmEnableDevice::kIdSize));
    auto* device = new AlarmEnableDevice(id);
    // The map owns the record from here on; the returned pointer is for filling it in.
    m_devices.Add(xmltext::FieldText(id, AlarmEnableDevice::kIdSize), device);
    return device;
}

int XMLAlarmEnableParser::RemoveDevice(const char* id) {
    return id ? m_devices.Remove(xmltext::FieldText(id, AlarmEnableDevice::kIdSize)) : -1;
}

int XMLAlarmEnableParser::CopyFrom(const XMLAlarmEnableParser* other) {
    if (!other)
        return -1;
    // Without this return, Clear below would empty the source before its devices were cloned.
    if (other == this)
        return 0;
    m_kinds = other->m_kinds;
    m_devices.Clear();
    // Each device is cloned, so both documents own separate records and can be edited
    // independently.
    for (const auto& [id, device] : other->m_devices.items()) m_devices.Add(id, device->Clone());
    return 0;
}

XMLAlarmEnableParser* XMLAlarmEnableParser::Clone() const {
    auto* copy = new XMLAlarmEnableParser;
    copy->CopyFrom(this);
    return copy;
}

namespace {

// Collects the nine attributes before it stores any, so a channel with one missing leaves its
// record as it was. The order of kNames fixes which v[i] goes to which field below; both must
// change together.
int ReadChannel(const TiXmlElement& e, AlarmEnableDevice* device) {
    static const char* const kNames[] = {"num",      "motion",    "lost",
                                         "cover",    "anylize",   "motionTime",
                                         "lostTime", "coverTime", "alizeTime"};
    uint8_t v[9];
    for (int i = 0; i < 9; ++i) {
        if (!ReadByte(e, kNames[i], &v[i]))
            return kMissingNumber;
    }
    // num is 1-based: 1 goes to index 0 and 32 to index 31. A num of 0 or 33 is skipped without an
    // error, and reading goes on with the next channel.
    AlarmEnableChannel* c = v[0] >= 1 && v[0] <= 32 ? device->GetChannel(v[0] - 1) : nullptr;
    if (!c)
        return 0;
    c->motion = v[1];
    c->lost = v[2];
    c->cover = v[3];
    c->anylize = v[4];
    c->motionTime = v[5];
    c->lostTime = v[6];
    c->coverTime = v[7];
    c->alizeTime = v[8];
    return 0;
}

}  // namespace

int XMLAlarmEnableParser::FromXml(TiXmlNode* document) {
    const TiXmlElement* root = document ? document->FirstChildElement("AlarmEnable") : nullptr;
    if (!root)
        return kNoRoot;
    const TiXmlElement* byType = root->FirstChildElement("ByType");
    if (!byType)
        return kNoByType;
    for (const AlarmKindName& k : kAlarmKindsInWriteOrder) {
        const TiXmlElement* e = byType->FirstChildElement(k.element);
        if (!e) {
            // VideoShelter may be missing; its enable value then stays as it was. Any other
            // missing kind ends the read.
            if (k.kind == kAlarmVideoCover)
                continue;
            return kNoKind;
        }
        uint8_t enable = 0;
        if (!ReadByte(*e, "enable", &enable))
            return kMissingNumber;
        // Stored at once, so the kinds read so far remain changed when a later kind or ByDevice is
        // missing.
        m_kinds[k.kind] = enable;
    }
    const TiXmlElement* byDevice = root->FirstChildElement("ByDevice");
    if (!byDevice)
        return kNoByDevice;
    for (const TiXmlElement* d = byDevice->FirstChildElement("Device"); d;
         d = d->NextSiblingElement("Device")) {
        const char* id = d->Attribute("id");
        if (!id)
            return kMissingText;
        uint8_t harddisk = 0;
        if (!ReadByte(*d, "harddisk", &harddisk))
            return kMissingNumber;
        const char* outside = d->Attribute("outside");
        if (!outside)
            return kMissingText;
        const char* exTime = d->Attribute("exTime");
        if (!exTime)
            return kMissingText;
        // The record is made only after the device's attributes were found, so an incomplete
        // Device neither adds a record nor replaces one. A failing Channel below leaves the device
        // filed with the channels read up to it.
        AlarmEnableDevice* device = AddDevice(id);
        device->SetHarddisk(harddisk);
        uint8_t flags[32] = {};
        ReadFlags(outside, flags);
        for (int i = 0; i < 32; ++i) device->SetOutside(i, flags[i]);
        // Needed because ReadFlags stops at the end of its text: after outside "001", an exTime of
        // "0" would otherwise keep entry 2 set.
        std::memset(flags, 0, sizeof flags);
        ReadFlags(exTime, flags);
        for (int i = 0; i < 32; ++i) device->SetExTime(i, flags[i]);
        for (const TiXmlElement* c = d->FirstChildElement("Channel"); c;
             c = c->NextSiblingElement("Channel")) {
            if (const int rc = ReadChannel(*c, device))
                return rc;
        }
    }
    return 0;
}

int XMLAlarmEnableParser::ToXml(TiXmlNode* document) const {
    if (!document)
        return kNoRoot;
    document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("AlarmEnable");
    document->LinkEndChild(root);
    auto* byType = new TiXmlElement("ByType");
    root->LinkEndChild(byType);
    // Writes every kind, with 0 for one that was not set, because FromXml rejects a document that
    // lacks one of the required kinds.
    for (const AlarmKindName& k : kAlarmKindsInWriteOrder) {
        auto* e = new TiXmlElement(k.element);
        SetNumber(e, "enable", GetTypeEnable(k.kind));
        byType->LinkEndChild(e);
    }
    auto* byDevice = new TiXmlElement("ByDevice");
    root->LinkEndChild(byDevice);
    for (const auto& [key, device] : m_devices.items()) {
        auto* d = new TiXmlElement("Device");
        d->SetAttribute("id", device->GetId());
        SetNumber(d, "harddisk", device->GetHarddisk());
        uint8_t flags[32];
        for (int i = 0; i < 32; ++i) flags[i] = device->GetOutside(i);
        d->SetAttribute("outside", FlagText(flags).c_str());
        for (int i = 0; i < 32; ++i) flags[i] = device->GetExTime(i);
        d->SetAttribute("exTime", FlagText(flags).c_str());
        for (int i = 0; i < AlarmEnableDevice::kChannels; ++i) {
            const AlarmEnableChannel& c = *device->GetChannel(i);
            // A period value alone does not get a channel written: with motion 0 and motionTime 1
            // and nothing else armed, it is left out.
            if (!c.motion && !c.lost && !c.cover && !c.anylize)
                continue;
            auto* e = new TiXmlElement("Channel");
            SetNumber(e, "num", i + 1);
            SetNumber(e, "motion", c.motion);
            SetNumber(e, "lost", c.lost);
            SetNumber(e, "cover", c.cover);
            SetNumber(e, "anylize", c.anylize);
            SetNumber(e, "motionTime", c.motionTime);
            SetNumber(e, "lostTime", c.lostTime);
            SetNumber(e, "coverTime", c.coverTime);
            SetNumber(e, "alizeTime", c.alizeTime);
            d->LinkEndChild(e);
        }
        byDevice->LinkEndChild(d);
    }
    return 0;
}
