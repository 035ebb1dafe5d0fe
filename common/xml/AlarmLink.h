#pragma once
// What the client does when a device raises an alarm of a kind: the document "AlarmLink". Per
// device and kind: resume the running task, notify, show or pop up video, the sound to play,
// the cameras to show (policies: window and preset) and the actions to run on cameras.
//
//   <AlarmLink>
//       <AlarmDevice id="car-1">
//           <MotionDetect resumeTask="0" notice="1" view="1" popVideo="0" soundFile="a.wav">
//               <Policy cameraId="car-1-1" window="0" prePoint="255" stay="10" />
//               <Action cameraId="car-1-2" action="1" auto="0" stay="10" />
//
// Reading deletes the device records first (after the text parsed). Not thread-safe.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/xml/AlarmCommon.h"
#include "common/xml/OwningMap.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlMerge.h"

struct AlarmLinkPolicy {
    static constexpr uint8_t kNoPreset = 255;  // prePoint when no preset was chosen

    char cameraId[32] = {};
    uint8_t prePoint = kNoPreset;
    uint8_t window = 0;
    uint16_t stay = 10;
};

struct AlarmLinkAction {
    char cameraId[32] = {};
    uint8_t action = 0;
    uint8_t autoRun = 0;  // the "auto" attribute
    uint16_t stay = 10;
};

// The settings of one kind of one device. Policies and actions are found by cameraId: the first
// entry whose id equals the text byte for byte.
class AlarmLinkType {
public:
    explicit AlarmLinkType(uint8_t kind) : kind(kind) {}

    uint8_t kind;
    uint8_t resumeTask = 0;
    uint8_t notice = 0;
    uint8_t view = 0;
    uint8_t popVideo = 0;
    char soundFile[256] = {};

    void SetSoundFile(const char* path);  // at most 255 bytes; null empties it

    bool HasPolicy(const char* cameraId) const;
    int GetPolicy(const char* cameraId, AlarmLinkPolicy* out) const;  // -1 when none
    int AddPolicy(const AlarmLinkPolicy& policy);                     // 0
    int SetPolicy(const char* cameraId, const AlarmLinkPolicy& policy);
    int RemovePolicy(const char* cameraId);
    void ClearPolicies();
    int GetFirstPolicy(AlarmLinkPolicy* out) const;  // -1 when empty
    int GetNextPolicy(AlarmLinkPolicy* out) const;   // -1 at the end
    int GetPolicyCount() const { return static_cast<int>(m_policies.size()); }

    bool HasAction(const char* cameraId) const;
    int GetAction(const char* cameraId, AlarmLinkAction* out) const;
    int AddAction(const AlarmLinkAction& action);
    int SetAction(const char* cameraId, const AlarmLinkAction& action);
    int RemoveAction(const char* cameraId);
    void ClearActions();
    int GetFirstAction(AlarmLinkAction* out) const;
    int GetNextAction(AlarmLinkAction* out) const;
    int GetActionCount() const { return static_cast<int>(m_actions.size()); }

    bool IsEmpty() const;
    int CopyFrom(const AlarmLinkType* other);  // -1 for null
    AlarmLinkType* Clone() const;

private:
    std::vector<AlarmLinkPolicy> m_policies;
    // Index of the entry the walk copies next; -1 at the end. The writer walks the lists of a
    // const document, so the cursors are mutable.
    mutable std::size_t m_policyCursor = static_cast<std::size_t>(-1);
    std::vector<AlarmLinkAction> m_actions;
    mutable std::size_t m_actionCursor = static_cast<std::size_t>(-1);
};

class AlarmLinkDevice {
public:
    // Ids are kept to 31 bytes; longer ones are cut, and the cut id is the record's key.
    static constexpr std::size_t kIdSize = 32;

    explicit AlarmLinkDevice(const char* id);

    const char* GetId() const { return m_id; }
    bool HasType(uint8_t kind) const { return m_types.Find(kind) != nullptr; }
    AlarmLinkType* FindType(uint8_t kind) const { return m_types.Find(kind); }
    AlarmLinkType* AddType(uint8_t kind);  // replaces one filed under the kind
    int RemoveType(uint8_t kind) { return m_types.Remove(kind); }
    // True when no alarm kind is left.
    bool IsEmpty() const { return m_types.Count() == 0; }
    void Clear() { m_types.Clear(); }
    int CopyFrom(const AlarmLinkDevice* other);  // -1 for null
    AlarmLinkDevice* Clone() const;

private:
    char m_id[kIdSize] = {};
    OwningMap<uint8_t, AlarmLinkType> m_types;
};

class XMLAlarmLinkParser : public XmlDocument<XMLAlarmLinkParser> {
public:
    static constexpr bool kEmptiesBeforeRead = true;

    XMLAlarmLinkParser();
    ~XMLAlarmLinkParser();
    XMLAlarmLinkParser(const XMLAlarmLinkParser&) = delete;
    XMLAlarmLinkParser& operator=(const XMLAlarmLinkParser&) = delete;

    // 0; -201 no root, -401 a missing number, -402 a missing text. Records added before the
    // failure stay.
    int FromXml(TiXmlNode* document);
    // 0. Walks the lists with their cursors, which stand at the end afterwards.
    int ToXml(TiXmlNode* document) const;
    // How its elements are matched when edits are written over the text read.
    static xmlmerge::Rules MergeRules();
    // Whether Parse's code says the text is in a form this reader cannot read at all (not XML,
    // another root, a required part missing), rather than read in part up to a record.
    static bool UnreadableForm(int code);

    bool HasDevice(const char* id) const { return FindDevice(id) != nullptr; }
    AlarmLinkDevice* FindDevice(const char* id) const;
    AlarmLinkDevice* AddDevice(const char* id);  // null for a null id
    int RemoveDevice(const char* id);            // -1 when there is none
    void Clear() { m_devices.Clear(); }
    int GetDeviceCount() const { return m_devices.Count(); }
    int CopyFrom(const XMLAlarmLinkParser* other);  // -1 for null
    XMLAlarmLinkParser* Clone() const;

private:
    OwningMap<std::string, AlarmLinkDevice> m_devices;
};
