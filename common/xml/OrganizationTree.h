#pragma once
// The organisation tree as the logged-in user sees it: departments nested in departments, and
// under them devices (vehicle recorders) with camera channels, alarm inputs and alarm outputs,
// video decoders, servers and domains, with the user's rights on each device. The SDK and the
// client share these classes; "Organization" XML (CYQOrganization's document operations) is its
// text form.
//
// A plain data structure: every node owns its children and destroys them with itself; there is
// no locking (a tree is used by one thread at a time). Texts are zero-terminated 8-bit bytes in
// fixed arrays, cut when longer, never refused. Every child map enumerates in key order: text
// keys byte by byte, department ids and indexes numerically.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/xml/NodeArena.h"
#include "common/xml/OwningMap.h"
#include "common/xml/XmlDocument.h"

class CYQXmlNode;
class CYQOrganization;
class CYQDepartment;
class CYQDevice;
class CYQChannel;
class CYQAlarm;
class CYQAlarmout;
class CYQDecoder;
class CYQDomain;
class CYQServer;

// The user's rights on one device, decoder or server: a flag per right code and a 32-channel
// mask for each code that carries a channel list. 9001 governs live video, 9002 playback, 9007
// whether a channel's alarm input is listed; the others are carried without interpretation.
struct CYQRights {
    // Flag order; the device model numbers the rights 1 to 10 in this order.
    static constexpr int kFlagCodes[10] = {9001, 9003, 9004, 9002, 9005,
                                           9006, 9007, 9008, 9009, 9010};
    // Codes with a channel list, in mask order.
    static constexpr int kListCodes[8] = {9001, 9002, 9003, 9004, 9007, 9008, 9009, 9010};
    static constexpr int kChannels = 32;

    int hasRights = 0;  // 1 when the rights text held at least one entry
    int flags[10] = {};
    unsigned char channels[8][kChannels] = {};  // byte n-1 is 1 when channel n is listed

    static int FlagSlot(int code);  // index into flags, or -1
    static int ListSlot(int code);  // index into channels, or -1

    bool Has(int code) const;
    bool HasChannel(int code, int channel) const;  // channel 1..32
    void Set(int code);
    void SetChannel(int code, int channel);  // ignored outside 1..32 or for a flag-only code

    // ORs the other record's flags and masks into this one.
    void Merge(const CYQRights& other);

    // Fills the record from the "rights" text: entries separated by '$', each a code with an
    // optional ':' and a comma-separated channel list. Resets the record first.
    void Parse(const char* text);
    // The same from the `length` bytes at `text` (no terminator needed past them).
    void Parse(const char* text, std::size_t length);
    // The written form: "9001:1,2,5$9002:3$9005"; empty without flags.
    std::string Format() const;
};

// Base of every node: its kind, its parent and five owning child maps.
class CYQXmlNode {
public:
    enum Kind {
        kOrganization = 0,
        kDepartment = 1,
        kDevice = 2,  // devices and decoders
        kChannel = 3,
        kAlarm = 4,
        kServer = 5,
        kDomain = 6,
        kAlarmout = 7,
    };

    using DepartmentMap = OwningMap<uint32_t, CYQDepartment>;
    using DeviceMap = OwningMap<std::string, CYQDevice>;
    using ServerMap = OwningMap<std::string, CYQServer>;
    using DomainMap = OwningMap<std::string, CYQDomain>;
    using DecoderMap = OwningMap<std::string, CYQDecoder>;

    CYQXmlNode(int kind, CYQXmlNode* parent);
    virtual ~CYQXmlNode();
    CYQXmlNode(const CYQXmlNode&) = delete;
    CYQXmlNode& operator=(const CYQXmlNode&) = delete;

    // Nodes made while a text is read come from the reading's blocks (see NodeArena.h); every
    // node is still freed on its own with delete.
    static void* operator new(std::size_t size) { return nodearena::Allocate(size); }
    static void operator delete(void* node) noexcept { nodearena::Release(node); }

    int GetKind() const { return m_kind; }
    CYQXmlNode* GetParent() const { return m_parent; }
    void SetParent(CYQXmlNode* parent) { m_parent = parent; }

    // One family per child map. AddX takes the node and sets its parent (0), or returns -1 for a
    // null node or key or a key already present (the node then stays the caller's). RemoveX
    // destroys the child (0) or returns -1. GetFirstX/GetNextX enumerate with the map's cursor.
#define CYQ_CHILD_FAMILY(X, KeyArg)       \
    int Add##X(KeyArg key, CYQ##X* node); \
    int Remove##X(KeyArg key);            \
    CYQ##X* Find##X(KeyArg key) const;    \
    int Get##X##Count() const;            \
    CYQ##X* GetFirst##X();                \
    CYQ##X* GetNext##X();
    CYQ_CHILD_FAMILY(Department, uint32_t)
    CYQ_CHILD_FAMILY(Device, const char*)
    CYQ_CHILD_FAMILY(Server, const char*)
    CYQ_CHILD_FAMILY(Domain, const char*)
    CYQ_CHILD_FAMILY(Decoder, const char*)
#undef CYQ_CHILD_FAMILY

    // Destroys every child (departments, devices, decoders, servers, domains) and empties the maps.
    void ClearChildren();
    // True when all five maps are empty.
    bool IsEmpty() const;
    // Replaces the children by clones of the source's children; -1 for a null source.
    int CopyChildren(const CYQXmlNode* source);
    // Replaces the children by the source's own children, which the source no longer holds;
    // their parent becomes this node. Nothing is copied.
    void TakeChildren(CYQXmlNode& source);

    // Read-only views for walkers that must not move the cursors.
    const DepartmentMap::Items& Departments() const;
    const DeviceMap::Items& Devices() const;
    const ServerMap::Items& Servers() const;
    const DomainMap::Items& Domains() const;
    const DecoderMap::Items& Decoders() const;

private:
    struct Children;
    Children& MutableChildren();

    int m_kind;
    CYQXmlNode* m_parent;
    std::unique_ptr<Children> m_children;  // made on the first Add: leaf nodes stay small
};

// Index maps (0-based int keys) of devices, decoders and servers, with the same results as the
// child families, plus ClearXs.
#define CYQ_INDEX_FAMILY(X, member)                     \
    int Add##X(int index, CYQ##X* node) {               \
        if (member.Add(index, node) != 0)               \
            return -1;                                  \
        node->SetParent(this);                          \
        return 0;                                       \
    }                                                   \
    int Remove##X(int index) {                          \
        return member.Remove(index);                    \
    }                                                   \
    CYQ##X* Find##X(int index) const {                  \
        return member.Find(index);                      \
    }                                                   \
    int Get##X##Count() const {                         \
        return member.Count();                          \
    }                                                   \
    CYQ##X* GetFirst##X() {                             \
        return member.First();                          \
    }                                                   \
    CYQ##X* GetNext##X() {                              \
        return member.Next();                           \
    }                                                   \
    void Clear##X##s() {                                \
        member.Clear();                                 \
    }                                                   \
    const OwningMap<int, CYQ##X>::Items& X##s() const { \
        return member.items();                          \
    }

struct CYQDepartmentFields {
    uint32_t id = 0;
    char type[32] = {};
    char name[256] = {};
    char coding[32] = {};
};

class CYQDepartment : public CYQXmlNode, public CYQDepartmentFields {
public:
    explicit CYQDepartment(CYQXmlNode* parent = nullptr) : CYQXmlNode(kDepartment, parent) {}
    CYQDepartment* Clone() const;
};

struct CYQChannelFields {
    int index = 0;  // 0-based
    int type = 0;   // 1 marks the channel kind the device model shows as node type 5
    char id[32] = {};
    char camera[32] = {};
    char title[256] = {};
};

class CYQChannel : public CYQXmlNode, public CYQChannelFields {
public:
    explicit CYQChannel(CYQXmlNode* parent = nullptr) : CYQXmlNode(kChannel, parent) {}
    CYQChannel* Clone() const;
};

struct CYQAlarmFields {
    int index = 0;
    char title[256] = {};
    int alertGrade = 0;
    int alertType = 0;
};

class CYQAlarm : public CYQXmlNode, public CYQAlarmFields {
public:
    explicit CYQAlarm(CYQXmlNode* parent = nullptr) : CYQXmlNode(kAlarm, parent) {}
    CYQAlarm* Clone() const;
};

struct CYQAlarmoutFields {
    int alertDev = 0;
    int alertType = 0;
    int index = 0;
    char title[256] = {};
};

class CYQAlarmout : public CYQXmlNode, public CYQAlarmoutFields {
public:
    explicit CYQAlarmout(CYQXmlNode* parent = nullptr) : CYQXmlNode(kAlarmout, parent) {}
    CYQAlarmout* Clone() const;
};

struct CYQDeviceFields {
    char id[32] = {};
    char title[256] = {};
    char desc[256] = {};
    char ip[256] = {};  // host names and IPv6 addresses: see OrgDialect for the cut
    char type[32] = {};
    char manufacturer[64] = {};  // a number as text; the client tests 0, 1, 2 and 30
    char model[32] = {};
    int channelCount = 0;   // XML "channel"
    int alarmOutCount = 0;  // XML "alertout"
    CYQRights rights;
    int port = 0;
    char user[64] = {};
    char password[64] = {};
    int alarmInCount = 0;  // XML "alert"
    char coding[32] = {};
    int typeId = 0;  // XML "typeid": 2 shows as a single node, 5 is always served by the server
};

class CYQDevice : public CYQXmlNode, public CYQDeviceFields {
public:
    explicit CYQDevice(CYQXmlNode* parent = nullptr) : CYQXmlNode(kDevice, parent) {}
    CYQDevice* Clone() const;

    CYQ_INDEX_FAMILY(Channel, m_channels)
    CYQ_INDEX_FAMILY(Alarm, m_alarms)
    CYQ_INDEX_FAMILY(Alarmout, m_alarmouts)

private:
    OwningMap<int, CYQChannel> m_channels;
    OwningMap<int, CYQAlarm> m_alarms;
    OwningMap<int, CYQAlarmout> m_alarmouts;
};

struct CYQDecoderFields {
    char id[32] = {};
    char title[256] = {};
    char ip[64] = {};
    char type[32] = {};
    int channelCount = 0;
    CYQRights rights;
    char user[64] = {};
    char password[64] = {};
    char coding[32] = {};
};

class CYQDecoder : public CYQXmlNode, public CYQDecoderFields {
public:
    explicit CYQDecoder(CYQXmlNode* parent = nullptr) : CYQXmlNode(kDevice, parent) {}
    CYQDecoder* Clone() const;

    CYQ_INDEX_FAMILY(Channel, m_channels)

private:
    OwningMap<int, CYQChannel> m_channels;
};

struct CYQServerFields {
    char id[32] = {};
    char type[32] = {};
    char title[256] = {};
    char desc[256] = {};
    CYQRights rights;
    int channelCount = 0;
    char coding[32] = {};
    int typeId = 0;
};

class CYQServer : public CYQXmlNode, public CYQServerFields {
public:
    explicit CYQServer(CYQXmlNode* parent = nullptr) : CYQXmlNode(kServer, parent) {}
    CYQServer* Clone() const;

    CYQ_INDEX_FAMILY(Channel, m_channels)

private:
    OwningMap<int, CYQChannel> m_channels;
};

#undef CYQ_INDEX_FAMILY

struct CYQDomainFields {
    char id[32] = {};
    char title[256] = {};
    char desc[256] = {};
};

class CYQDomain : public CYQXmlNode, public CYQDomainFields {
public:
    explicit CYQDomain(CYQXmlNode* parent = nullptr) : CYQXmlNode(kDomain, parent) {}
    CYQDomain* Clone() const;
};

// How a tree reads and writes "Organization" XML. The client reads the text the SDK prints; the
// SDK reads the server's text, which leaves out more:
//  - kSdk reads and writes the root's organisation id (right after grade);
//  - kSdk reads a missing grade, department id, device or decoder channel count, Channel, Alarm
//    or Alarmout num, or Alarmout alertdev/alerttype as 0 (a missing num gives index -1);
//  - a device's ip keeps 63 bytes for kClient and 255 for kSdk; a decoder's keeps 63.
enum class OrgDialect { kClient, kSdk };

// The root of an organisation tree and its "Organization" document.
class CYQOrganization : public CYQXmlNode, public XmlDocument<CYQOrganization> {
public:
    static constexpr bool kEmptiesBeforeRead = false;  // callers read into a new tree
    // Deepest Department nesting that reading accepts; a deeper one ends the read with -1.
    static constexpr int kMaxDepartmentDepth = 64;

    explicit CYQOrganization(OrgDialect dialect = OrgDialect::kClient);

    OrgDialect GetDialect() const { return m_dialect; }

    // Copies grade, modifiedTime and id, then CopyChildren; -1 for a null source.
    int CopyFrom(const CYQOrganization* source);
    // CopyFrom without copying nodes: the numbers are copied, the children taken (TakeChildren).
    void TakeFrom(CYQOrganization& source);

    // The text wrapper of FromXml with the same results. Into an empty tree, a text in the plain
    // form (see XmlPullReader.h) is read straight into the nodes without building a TinyXML
    // document, which a large organisation would need several times its text for; any other
    // text, and every text read into a tree that holds nodes, goes through TinyXML and FromXml.
    // The nodes read come from blocks of their own (a nodearena::Batch).
    int Parse(const char* text);

    // Reads the first "Organization" element under the document node into this tree (which is
    // not emptied first): 0, -1 (no root, a missing rights attribute, a failed device Channel,
    // Departments nested too deep), -401 (a missing number), -402 (a missing text). What was read
    // before the failing element stays; the failing element's node is destroyed. The Department
    // and Device elements read are removed from the document as they are read.
    int FromXml(TiXmlNode* document);
    // Appends the declaration and the Organization element; 0.
    int ToXml(TiXmlNode* document) const;
    // The text and codes of XmlDocument's Print and PrintLength over ToXml's document, byte for
    // byte, written straight from the nodes without building the document.
    int Print(char* out, int size, int* length) const;
    int PrintLength(int* length) const;

    int32_t grade = 0;
    uint64_t modifiedTime = 0;
    uint32_t id = 1;  // the organisation id; read and written by the SDK's dialect only

private:
    OrgDialect m_dialect;
};

// Merges the source's children into the target: departments present in both (same id) merge
// recursively, absent ones are not taken; a device, decoder or server present in both gets the
// union of both rights and keeps its other fields, an absent one is added as a clone; domains are
// not merged. The source is not changed. 0, or -1 for a null argument.
int mergeNode(CYQXmlNode* target, const CYQXmlNode* source);
// The target takes the larger grade (signed) and modifiedTime, then mergeNode of the roots.
int mergeOrganization(CYQOrganization* target, const CYQOrganization* source);

// Reads a text in the plain form (see XmlPullReader.h) into the empty tree `org` without a TinyXML
// document, with the results FromXml would give; false, with part of the text read, where the
// text leaves the plain form or FromXml would answer with a failure code. CYQOrganization::Parse
// then empties the tree and reads the text through TinyXML.
bool readPlainOrganization(CYQOrganization& org, const char* text);
