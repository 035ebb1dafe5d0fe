// The alarm link records (kinds, policies, actions) and the "AlarmLink" document read and written.

#include "common/xml/AlarmLink.h"

#include <tinyxml.h>

#include <cstring>
#include <iterator>

#include "common/xml/ListCursor.h"
#include "common/xml/XmlText.h"

using alarmxml::ReadByte;
using alarmxml::SetNumber;

namespace {

// ToXml also returns this code for a null document. UnreadableForm counts it as a text that cannot
// be read at all, unlike the two codes below, which stop a read part way.
constexpr int kNoRoot = -201;
constexpr int kMissingNumber = -401;
constexpr int kMissingText = -402;

// Scans from the front and returns the first match, so a second entry of the same camera stays
// hidden until the first is removed. A null id matches nothing. The pointer goes into the vector:
// adding or erasing an entry can invalidate it.
template <class Entry>
Entry* FindEntry(std::vector<Entry>& list, const char* cameraId) {
    for (Entry& e : list) {
        if (cameraId && std::strcmp(e.cameraId, cameraId) == 0)
            return &e;
    }
    return nullptr;
}

template <class Entry>
const Entry* FindEntry(const std::vector<Entry>& list, const char* cameraId) {
    // The cast only lets both overloads share one loop. The search writes nothing and the result
    // is const again.
    return FindEntry(const_cast<std::vector<Entry>&>(list), cameraId);
}

using listcursor::kEnd;

// The cursors hold the index of the entry that GetNext... copies next (kEnd once a walk has run
// past the last entry or found the list empty; entries added later do not revive it). Removing
// an entry before that index keeps the walk on course.
template <class Entry>
int RemoveEntry(std::vector<Entry>& list, std::size_t* next, const char* cameraId) {
    Entry* e = FindEntry(list, cameraId);
    if (!e)
        return -1;
    // The index has to be taken before the erase, because the erase moves the later entries and
    // invalidates e.
    const std::size_t i = static_cast<std::size_t>(e - list.data());
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    // With three entries and the cursor at 2, removing entry 0 moves the one still to be copied to
    // index 1. Without the adjustment the walk would pass over it.
    listcursor::AfterRemoval(next, i);
    return 0;
}

template <class Entry>
int NextEntry(const std::vector<Entry>& list, std::size_t* next, Entry* out) {
    // After the last of three entries was copied the index is 3. The size test catches that and
    // turns it into kEnd, so an entry appended afterwards is not picked up by the finished walk.
    if (*next == kEnd || *next >= list.size()) {
        *next = kEnd;
        return -1;
    }
    // The cursor moves on before out is tested, so a call with a null out returns -1 and still
    // uses up one entry.
    const Entry& entry = list[(*next)++];
    if (!out)
        return -1;
    *out = entry;
    return 0;
}

// Restarts the walk. For an empty list the cursor goes straight to kEnd, and NextEntry then
// reports -1.
template <class Entry>
int FirstEntry(const std::vector<Entry>& list, std::size_t* next, Entry* out) {
    *next = list.empty() ? kEnd : 0;
    return NextEntry(list, next, out);
}

// Byte of a number read as atoi does; the stay is cut to 16 bits.
uint16_t ReadStay(const char* text) {
    // The cast keeps the value modulo 65536: 65546 becomes 10 and -1 becomes 65535.
    return static_cast<uint16_t>(xmltext::ReadInt32(text));
}

}  // namespace

// ---- AlarmLinkType ----------------------------------------------------------------------------

void AlarmLinkType::SetSoundFile(const char* path) {
    xmltext::CopyField(soundFile, path);
}

bool AlarmLinkType::HasPolicy(const char* cameraId) const {
    return FindEntry(m_policies, cameraId) != nullptr;
}

// The result is a copy, so changing it does not touch the record; SetPolicy writes it back. -1
// stands for a null out as well as for an unknown camera.
int AlarmLinkType::GetPolicy(const char* cameraId, AlarmLinkPolicy* out) const {
    const AlarmLinkPolicy* p = FindEntry(m_policies, cameraId);
    if (!p || !out)
        return -1;
    *out = *p;
    return 0;
}

// Does not look for an entry of the same camera. The reader depends on this to keep each Policy
// element, also two of one camera.
int AlarmLinkType::AddPolicy(const AlarmLinkPolicy& policy) {
    m_policies.push_back(policy);
    return 0;
}

// Overwrites the whole entry, including its cameraId, so a policy carrying another id renames the
// entry. Its place in the list stays, which is why the cursor needs no adjustment.
int AlarmLinkType::SetPolicy(const char* cameraId, const AlarmLinkPolicy& policy) {
    AlarmLinkPolicy* p = FindEntry(m_policies, cameraId);
    if (!p)
        return -1;
    *p = policy;
    return 0;
}

// Takes out the first match only; a further entry of the same camera then becomes the one that
// lookups find.
int AlarmLinkType::RemovePolicy(const char* cameraId) {
    return RemoveEntry(m_policies, &m_policyCursor, cameraId);
}

void AlarmLinkType::ClearPolicies() {
    m_policies.clear();
    // An index kept from the old list could land in the middle of entries added later. With kEnd,
    // GetNextPolicy returns -1 until GetFirstPolicy starts a new walk.
    m_policyCursor = kEnd;
}

// The cursor belongs to the record, not to the caller: two walks over the policies of one record
// disturb each other. Actions have their own cursor, so a policy walk and an action walk can be
// mixed.
int AlarmLinkType::GetFirstPolicy(AlarmLinkPolicy* out) const {
    return FirstEntry(m_policies, &m_policyCursor, out);
}

int AlarmLinkType::GetNextPolicy(AlarmLinkPolicy* out) const {
    return NextEntry(m_policies, &m_policyCursor, out);
}

bool AlarmLinkType::HasAction(const char* cameraId) const {
    return FindEntry(m_actions, cameraId) != nullptr;
}

int AlarmLinkType::GetAction(const char* cameraId, AlarmLinkAction* out) const {
    const AlarmLinkAction* a = FindEntry(m_actions, cameraId);
    if (!a || !out)
        return -1;
    *out = *a;
    return 0;
}

int AlarmLinkType::AddAction(const AlarmLinkAction& action) {
    m_actions.push_back(action);
    return 0;
}

// As with SetPolicy, the entry keeps its place but takes over the cameraId of the given action.
int AlarmLinkType::SetAction(const char* cameraId, const AlarmLinkAction& action) {
    AlarmLinkAction* a = FindEntry(m_actions, cameraId);
    if (!a)
        return -1;
    *a = action;
    return 0;
}

int AlarmLinkType::RemoveAction(const char* cameraId) {
    return RemoveEntry(m_actions, &m_actionCursor, cameraId);
}

void AlarmLinkType::ClearActions() {
    m_actions.clear();
    m_actionCursor = kEnd;
}

int AlarmLinkType::GetFirstAction(AlarmLinkAction* out) const {
    return FirstEntry(m_actions, &m_actionCursor, out);
}

int AlarmLinkType::GetNextAction(AlarmLinkAction* out) const {
    return NextEntry(m_actions, &m_actionCursor, out);
}

// The kind does not count. A new field that holds a setting has to be added here and in CopyFrom.
bool AlarmLinkType::IsEmpty() const {
    return m_policies.empty() && m_actions.empty() && !resumeTask && !notice && !view &&
           !popVideo && soundFile[0] == '\0';
}

int AlarmLinkType::CopyFrom(const AlarmLinkType* other) {
    if (!other)
        return -1;
    // Copying a record onto itself leaves even its running walks alone, which the code below would
    // end.
    if (other == this)
        return 0;
    kind = other->kind;
    resumeTask = other->resumeTask;
    notice = other->notice;
    view = other->view;
    popVideo = other->popVideo;
    m_policies = other->m_policies;
    m_actions = other->m_actions;
    // The cursors are not taken from the other record; a walk begins again with GetFirstPolicy or
    // GetFirstAction.
    m_policyCursor = m_actionCursor = kEnd;
    std::memcpy(soundFile, other->soundFile, sizeof soundFile);
    return 0;
}

AlarmLinkType* AlarmLinkType::Clone() const {
    auto* copy = new AlarmLinkType(kind);
    copy->CopyFrom(this);
    return copy;
}

// ---- AlarmLinkDevice --------------------------------------------------------------------------

AlarmLinkDevice::AlarmLinkDevice(const char* id) {
    xmltext::CopyField(m_id, id);
}

// The new record starts from its defaults, and nothing of a replaced one carries over. Removing
// first means that Add does not meet a key already in use.
AlarmLinkType* AlarmLinkDevice::AddType(uint8_t kind) {
    m_types.Remove(kind);
    auto* type = new AlarmLinkType(kind);
    m_types.Add(kind, type);
    return type;
}

int AlarmLinkDevice::CopyFrom(const AlarmLinkDevice* other) {
    if (!other)
        return -1;
    // Without this test, Clear would empty the very map the loop below is to clone from.
    if (other == this)
        return 0;
    m_types.Clear();
    // The id is taken over too. If this device is filed in a document, its key there does not
    // change with it.
    std::memcpy(m_id, other->m_id, sizeof m_id);
    for (const auto& [kind, type] : other->m_types.items()) m_types.Add(kind, type->Clone());
    return 0;
}

AlarmLinkDevice* AlarmLinkDevice::Clone() const {
    auto* copy = new AlarmLinkDevice(m_id);
    copy->CopyFrom(this);
    return copy;
}

// ---- XMLAlarmLinkParser -----------------------------------------------------------------------

XMLAlarmLinkParser::XMLAlarmLinkParser() = default;

bool XMLAlarmLinkParser::UnreadableForm(int code) {
    return code == xmldoc::kBadInput || code == kNoRoot;
}

xmlmerge::Rules XMLAlarmLinkParser::MergeRules() {
    // A later device record of one id replaces the earlier; every policy and action is read,
    // also two of one camera. Of two elements of one kind the reader takes the first (the
    // rules' default: matched in order).
    static const xmlmerge::Rule kRules[] = {
        {"AlarmDevice", "id", xmlmerge::Repeats::LastRead, false},
        {"Policy", "cameraId", xmlmerge::Repeats::Each, false},
        {"Action", "cameraId", xmlmerge::Repeats::Each, false},
    };
    // The table is handed over by address and length, so it is static to outlive the call.
    return {kRules, std::size(kRules)};
}
XMLAlarmLinkParser::~XMLAlarmLinkParser() = default;

// The id is cut exactly as AddDevice cuts it, so a 40-byte id finds the device filed under its
// first 31 bytes. Two ids that agree in those 31 bytes are one device.
AlarmLinkDevice* XMLAlarmLinkParser::FindDevice(const char* id) const {
    return id ? m_devices.Find(xmltext::FieldText(id, AlarmLinkDevice::kIdSize)) : nullptr;
}

// A device already filed under the cut id is replaced by one without kinds, not merged. That is
// how the last of several AlarmDevice elements with one id wins.
AlarmLinkDevice* XMLAlarmLinkParser::AddDevice(const char* id) {
    if (!id)
        return nullptr;
    m_devices.Remove(xmltext::FieldText(id, AlarmLinkDevice::kIdSize));
    auto* device = new AlarmLinkDevice(id);
    m_devices.Add(xmltext::FieldText(id, AlarmLinkDevice::kIdSize), device);
    return device;
}

int XMLAlarmLinkParser::RemoveDevice(const char* id) {
    return id ? m_devices.Remove(xmltext::FieldText(id, AlarmLinkDevice::kIdSize)) : -1;
}

int XMLAlarmLinkParser::CopyFrom(const XMLAlarmLinkParser* other) {
    if (!other)
        return -1;
    // Clearing first would lose the devices when the source is this same document.
    if (other == this)
        return 0;
    m_devices.Clear();
    for (const auto& [id, device] : other->m_devices.items()) m_devices.Add(id, device->Clone());
    return 0;
}

XMLAlarmLinkParser* XMLAlarmLinkParser::Clone() const {
    auto* copy = new XMLAlarmLinkParser;
    copy->CopyFrom(this);
    return copy;
}

namespace {

// The values a kind element carries over to the next kind of the same device.
struct Working {
    uint8_t resumeTask = 0;
    uint8_t notice = 0;
    uint8_t view = 0;
    uint8_t popVideo = 0;
};

int ReadPolicies(const TiXmlElement& kindElement, AlarmLinkType* type) {
    for (const TiXmlElement* e = kindElement.FirstChildElement("Policy"); e;
         e = e->NextSiblingElement("Policy")) {
        const char* camera = e->Attribute("cameraId");
        if (!camera)
            return kMissingText;
        // Declared inside the loop, so no value passes from one Policy to the next, unlike the
        // Working values of the kinds.
        AlarmLinkPolicy policy;
        const char* stay = nullptr;
        // All three attributes are required, also stay, although the record has a default of 10
        // for it. An entry is added only once it is complete.
        if (!ReadByte(*e, "window", &policy.window) ||
            !ReadByte(*e, "prePoint", &policy.prePoint) || !(stay = e->Attribute("stay")))
            return kMissingNumber;
        xmltext::CopyField(policy.cameraId, camera);
        policy.stay = ReadStay(stay);
        type->AddPolicy(policy);
    }
    // Actions are read after all policies, so a faulty Policy leaves the kind without actions. How
    // the two were interleaved in the text is not kept.
    for (const TiXmlElement* e = kindElement.FirstChildElement("Action"); e;
         e = e->NextSiblingElement("Action")) {
        const char* camera = e->Attribute("cameraId");
        if (!camera)
            return kMissingText;
        AlarmLinkAction action;
        const char* stay = nullptr;
        if (!ReadByte(*e, "auto", &action.autoRun) || !ReadByte(*e, "action", &action.action) ||
            !(stay = e->Attribute("stay")))
            return kMissingNumber;
        xmltext::CopyField(action.cameraId, camera);
        action.stay = ReadStay(stay);
        type->AddAction(action);
    }
    return 0;
}

int ReadKind(const TiXmlElement& e, uint8_t kind, Working* w, AlarmLinkDevice* device) {
    if (!ReadByte(e, "resumeTask", &w->resumeTask) || !ReadByte(e, "notice", &w->notice) ||
        !ReadByte(e, "view", &w->view))
        return kMissingNumber;
    ReadByte(e, "popVideo", &w->popVideo);  // absent: the previous kind's value stays
    // Filed only after the required numbers were found: a kind lacking one of them is not added.
    // If a Policy or Action fails later, the kind stays with the entries read so far.
    AlarmLinkType* type = device->AddType(kind);
    type->resumeTask = w->resumeTask;
    type->notice = w->notice;
    type->view = w->view;
    type->popVideo = w->popVideo;
    // The sound is not carried over from the previous kind; without the attribute the new record's
    // empty name stands.
    if (const char* sound = e.Attribute("soundFile"))
        type->SetSoundFile(sound);
    return ReadPolicies(e, type);
}

}  // namespace

// Clears nothing itself, so called on its own it adds to the devices already held. The first error
// ends the whole read, and later devices are not looked at.
int XMLAlarmLinkParser::FromXml(TiXmlNode* document) {
    const TiXmlElement* root = document ? document->FirstChildElement("AlarmLink") : nullptr;
    if (!root)
        return kNoRoot;
    for (const TiXmlElement* d = root->FirstChildElement("AlarmDevice"); d;
         d = d->NextSiblingElement("AlarmDevice")) {
        const char* id = d->Attribute("id");
        if (!id)
            return kMissingText;
        AlarmLinkDevice* device = AddDevice(id);
        // Fresh for each device, so the first kind found starts from zeros and nothing leaks in
        // from the device before.
        Working working;
        // Goes by the table, not by the order of the text: the "previous kind" for popVideo is the
        // one before it in the table. If that one has popVideo 1 and this element lacks it, this
        // kind gets 1 too. Elements with names outside the table are ignored.
        for (const AlarmKindName& k : kAlarmKindsInWriteOrder) {
            const TiXmlElement* e = d->FirstChildElement(k.element);
            if (!e)
                continue;
            if (const int rc = ReadKind(*e, k.kind, &working, device))
                return rc;
        }
    }
    return 0;
}

int XMLAlarmLinkParser::ToXml(TiXmlNode* document) const {
    if (!document)
        return kNoRoot;
    document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("AlarmLink");
    // LinkEndChild passes ownership to the tree, so the elements made here are not deleted in this
    // function.
    document->LinkEndChild(root);
    for (const auto& [key, device] : m_devices.items()) {
        auto* d = new TiXmlElement("AlarmDevice");
        d->SetAttribute("id", device->GetId());
        root->LinkEndChild(d);
        for (const AlarmKindName& k : kAlarmKindsInWriteOrder) {
            const AlarmLinkType* type = device->FindType(k.kind);
            if (!type)
                continue;
            auto* e = new TiXmlElement(k.element);
            SetNumber(e, "resumeTask", type->resumeTask);
            SetNumber(e, "notice", type->notice);
            SetNumber(e, "view", type->view);
            // Written even when 0, because the reader would fill a missing popVideo from the
            // previous kind.
            SetNumber(e, "popVideo", type->popVideo);
            // Leaving out an empty name loses nothing, since the reader gives a kind without the
            // attribute an empty one.
            if (type->soundFile[0])
                e->SetAttribute("soundFile", type->soundFile);
            d->LinkEndChild(e);
            AlarmLinkPolicy policy;
            for (int rc = type->GetFirstPolicy(&policy); rc == 0;
                 rc = type->GetNextPolicy(&policy)) {
                auto* p = new TiXmlElement("Policy");
                p->SetAttribute("cameraId", policy.cameraId);
                SetNumber(p, "window", policy.window);
                SetNumber(p, "prePoint", policy.prePoint);
                SetNumber(p, "stay", policy.stay);
                e->LinkEndChild(p);
            }
            AlarmLinkAction action;
            for (int rc = type->GetFirstAction(&action); rc == 0;
                 rc = type->GetNextAction(&action)) {
                auto* a = new TiXmlElement("Action");
                a->SetAttribute("cameraId", action.cameraId);
                SetNumber(a, "action", action.action);
                SetNumber(a, "auto", action.autoRun);
                SetNumber(a, "stay", action.stay);
                e->LinkEndChild(a);
            }
        }
    }
    return 0;
}
