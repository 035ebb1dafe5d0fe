// The alarm schemes and periods, and the "AlarmScheme" document read and written.

#include "common/xml/AlarmScheme.h"

#include <tinyxml.h>

#include "common/xml/XmlText.h"

namespace {

constexpr int kNoRoot = -201;
constexpr int kMissingNumber = -301;
constexpr int kMissingText = -302;

}  // namespace

XMLAlarmSchemeParser::XMLAlarmSchemeParser() = default;
XMLAlarmSchemeParser::~XMLAlarmSchemeParser() = default;

AlarmPeriod* XMLAlarmSchemeParser::GetPeriod(int index) {
    return index == 0 || index == 1 ? &m_periods[index] : nullptr;
}

AlarmSchemeItem* XMLAlarmSchemeParser::FindScheme(uint32_t id) const {
    return m_schemes.Find(id);
}

// Adds or replaces. Because the reader and CopyFrom both come through here, the last of several
// Scheme elements with one id gives the name.
void XMLAlarmSchemeParser::File(uint32_t id, const std::string& name) {
    m_schemes.Remove(id);
    m_schemes.Add(id, new AlarmSchemeItem{static_cast<int32_t>(id), name});
}

AlarmSchemeItem* XMLAlarmSchemeParser::AddScheme(const char* name) {
    if (!name)
        return nullptr;
    // m_idCreator holds the last id given out, so it is raised first: at 5, the new scheme gets 6.
    ++m_idCreator;
    File(m_idCreator, name);
    return m_schemes.Find(m_idCreator);
}

// Leaves m_idCreator as it is, so the removed id is not handed out again by the next AddScheme.
int XMLAlarmSchemeParser::RemoveScheme(uint32_t id) {
    return m_schemes.Remove(id);
}

int XMLAlarmSchemeParser::CopyFrom(const XMLAlarmSchemeParser* other) {
    if (!other)
        return -1;
    // Clear would otherwise drop the schemes that are about to be copied.
    if (other == this)
        return 0;
    m_schemes.Clear();
    // Taken over with the schemes, so both documents go on numbering from the same point.
    m_idCreator = other->m_idCreator;
    m_periods[0] = other->m_periods[0];
    m_periods[1] = other->m_periods[1];
    for (const auto& [id, item] : other->m_schemes.items()) File(id, item->name);
    return 0;
}

XMLAlarmSchemeParser* XMLAlarmSchemeParser::Clone() const {
    auto* copy = new XMLAlarmSchemeParser;
    if (copy->CopyFrom(this) != 0) {
        delete copy;
        return nullptr;
    }
    return copy;
}

int XMLAlarmSchemeParser::FromXml(TiXmlNode* document) {
    const TiXmlElement* root = document ? document->FirstChildElement("AlarmScheme") : nullptr;
    if (!root)
        return kNoRoot;
    // The periods come first; an error in them returns before the schemes or m_idCreator are
    // touched.
    if (const int rc =
            alarmxml::ReadPeriods(root->FirstChildElement("AlarmPeriod"), m_periods, true))
        return rc;
    const TiXmlElement* schemes = root->FirstChildElement("Schemes");
    // A text without Schemes is valid. The schemes and the id counter then keep the values they
    // had.
    if (!schemes)
        return 0;
    const char* idCreator = schemes->Attribute("idCreator");
    if (!idCreator)
        return kMissingNumber;
    // Set before the schemes are read, so it holds the new value even when a faulty Scheme ends
    // the read.
    m_idCreator = xmltext::ReadUInt32(idCreator);
    for (const TiXmlElement* e = schemes->FirstChildElement("Scheme"); e;
         e = e->NextSiblingElement("Scheme")) {
        const char* id = e->Attribute("id");
        if (!id)
            return kMissingNumber;
        const char* name = e->Attribute("name");
        if (!name)
            return kMissingText;
        // Filed at once: if the third Scheme lacks its name, the first two stay.
        File(xmltext::ReadUInt32(id), name);
    }
    return 0;
}

int XMLAlarmSchemeParser::ToXml(TiXmlNode* document) const {
    if (!document)
        return kNoRoot;
    document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("AlarmScheme");
    document->LinkEndChild(root);
    alarmxml::WritePeriods(root, m_periods);
    auto* schemes = new TiXmlElement("Schemes");
    // Has to be saved beside the schemes, as it cannot be derived from them: after 1, 2 and 3 were
    // added and 3 was removed, it is still 3, and the next scheme gets 4.
    alarmxml::SetNumber(schemes, "idCreator", m_idCreator);
    root->LinkEndChild(schemes);
    for (const auto& [id, item] : m_schemes.items()) {
        auto* e = new TiXmlElement("Scheme");
        alarmxml::SetNumber(e, "id", item->id);
        e->SetAttribute("name", item->name.c_str());
        schemes->LinkEndChild(e);
    }
    return 0;
}
