#pragma once
// Named alarm schemes with an id counter and the day and night periods, each pointing to a
// scheme by id: the document "AlarmScheme", the one alarm document on the virtual base.
//
//   <AlarmScheme>
//       <AlarmPeriod><Period begintime="07:00" endtime="19:00" schemeId="1" /> ...</AlarmPeriod>
//       <Schemes idCreator="2"><Scheme id="1" name="work" /> ...</Schemes>
//
// Reading removes nothing: schemes read are filed beside those present (one per id). A text
// without AlarmPeriod or Schemes reads as having none. Not thread-safe.

#include <cstdint>
#include <string>

#include "common/xml/AlarmCommon.h"
#include "common/xml/OwningMap.h"
#include "common/xml/XmlDocument.h"

struct AlarmSchemeItem {
    int32_t id = 0;
    std::string name;
};

class XMLAlarmSchemeParser : public XMLParserBase {
public:
    XMLAlarmSchemeParser();
    ~XMLAlarmSchemeParser() override;
    XMLAlarmSchemeParser(const XMLAlarmSchemeParser&) = delete;
    XMLAlarmSchemeParser& operator=(const XMLAlarmSchemeParser&) = delete;

    // 0; -201 no root, -301 a missing number, -302 a missing text; schemes read before a
    // failure stay.
    int FromXml(TiXmlNode* document) override;
    int ToXml(TiXmlNode* document) const override;  // 0

    AlarmPeriod* GetPeriod(int index);  // 0 or 1, else null
    AlarmSchemeItem* FindScheme(uint32_t id) const;
    // Files a new scheme under idCreator + 1 (replacing one there); null for a null name.
    AlarmSchemeItem* AddScheme(const char* name);
    int RemoveScheme(uint32_t id);  // -1 when there is none
    void ClearSchemes() { m_schemes.Clear(); }
    int GetSchemeCount() const { return m_schemes.Count(); }
    AlarmSchemeItem* GetFirstScheme() { return m_schemes.First(); }
    AlarmSchemeItem* GetNextScheme() { return m_schemes.Next(); }
    uint32_t GetIdCreator() const { return m_idCreator; }
    int CopyFrom(const XMLAlarmSchemeParser* other);  // -1 for null
    XMLAlarmSchemeParser* Clone() const;

private:
    void File(uint32_t id, const std::string& name);

    AlarmPeriod m_periods[2];
    OwningMap<uint32_t, AlarmSchemeItem> m_schemes;
    uint32_t m_idCreator = 0;
};
