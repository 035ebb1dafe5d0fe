#pragma once
// The arming schedule of the alarms, the document "AlarmEnable": a global enable value per
// alarm kind, and per device which external inputs and which channel detections are armed and
// in which period of the day (0 day, 1 night).
//
//   <AlarmEnable>
//       <ByType><MotionDetect enable="1" /> ... <VideoShelter enable="0" /></ByType>
//       <ByDevice>
//           <Device id="car-1" harddisk="0" outside="001" exTime="0">
//               <Channel num="1" motion="1" lost="0" cover="0" anylize="0" motionTime="0" ... />
//
// Reading deletes the device records first (after the text parsed); the kind enables are
// overwritten by the kinds the text holds. Not thread-safe.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "common/xml/AlarmCommon.h"
#include "common/xml/OwningMap.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlMerge.h"

struct AlarmEnableChannel {
    uint8_t index = 0;  // 0-based
    uint8_t motion = 0;
    uint8_t motionTime = 0;
    uint8_t lost = 0;
    uint8_t lostTime = 0;
    uint8_t cover = 0;
    uint8_t coverTime = 0;
    uint8_t anylize = 0;
    uint8_t alizeTime = 0;
};

// One device's armed inputs and channels.
class AlarmEnableDevice {
public:
    static constexpr int kInputs = 32;
    static constexpr int kChannels = 32;

    // Ids are kept to 31 bytes; longer ones are cut, and the cut id is the record's key.
    static constexpr std::size_t kIdSize = 32;

    explicit AlarmEnableDevice(const char* id);

    const char* GetId() const { return m_id; }
    uint8_t GetHarddisk() const { return m_harddisk; }
    void SetHarddisk(uint8_t value) { m_harddisk = value; }
    // Input 0..31: armed (1) or not; its period (0 day, 1 night). Out of range: 0 / nothing.
    uint8_t GetOutside(int input) const;
    void SetOutside(int input, uint8_t armed);
    uint8_t GetExTime(int input) const;
    void SetExTime(int input, uint8_t night);
    // The channel record of index 0..31, null outside.
    AlarmEnableChannel* GetChannel(int index);
    const AlarmEnableChannel* GetChannel(int index) const;

    int CopyFrom(const AlarmEnableDevice* source);  // -1 for null
    AlarmEnableDevice* Clone() const;

private:
    char m_id[kIdSize] = {};
    uint8_t m_harddisk = 0;
    uint8_t m_outside[kInputs] = {};
    uint8_t m_exTime[kInputs] = {};
    AlarmEnableChannel m_channels[kChannels];
};

class XMLAlarmEnableParser : public XmlDocument<XMLAlarmEnableParser> {
public:
    static constexpr bool kEmptiesBeforeRead = true;

    XMLAlarmEnableParser();
    ~XMLAlarmEnableParser();
    XMLAlarmEnableParser(const XMLAlarmEnableParser&) = delete;
    XMLAlarmEnableParser& operator=(const XMLAlarmEnableParser&) = delete;

    // 0; -201 no root, -202 no ByType, -203 no ByDevice, -301 a kind element missing, -401 a
    // missing number, -402 a missing text. Devices read before the failure stay.
    int FromXml(TiXmlNode* document);
    int ToXml(TiXmlNode* document) const;  // 0
    // How its elements are matched when edits are written over the text read.
    static xmlmerge::Rules MergeRules();
    // Whether Parse's code says the text is in a form this reader cannot read at all (not XML,
    // another root, a required part missing), rather than read in part up to a record.
    static bool UnreadableForm(int code);

    uint8_t GetTypeEnable(uint8_t kind) const;
    void SetTypeEnable(uint8_t kind, uint8_t enable) { m_kinds[kind] = enable; }
    AlarmEnableDevice* FindDevice(const char* id) const;
    // A new record filed under `id`, replacing one filed there; null for a null id.
    AlarmEnableDevice* AddDevice(const char* id);
    int RemoveDevice(const char* id);  // -1 when there is none
    int GetDeviceCount() const { return m_devices.Count(); }
    AlarmEnableDevice* GetFirstDevice() { return m_devices.First(); }
    AlarmEnableDevice* GetNextDevice() { return m_devices.Next(); }
    void Clear() { m_devices.Clear(); }
    int CopyFrom(const XMLAlarmEnableParser* other);  // -1 for null
    XMLAlarmEnableParser* Clone() const;

private:
    std::map<uint8_t, uint8_t> m_kinds;
    OwningMap<std::string, AlarmEnableDevice> m_devices;
};
