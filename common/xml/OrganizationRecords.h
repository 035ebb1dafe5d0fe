#pragma once
// The organisation as a device model reads it, without building the tree: its departments in id
// order and under each its devices in id order, each device read into a record only when asked.
//
// An organisation text in the plain form (see XmlPullReader.h) is indexed in one pass: a
// department keeps its fields, a device the bytes of its element and a digest of them. A device's
// record (its fields, camera channels and alarm inputs) is decoded from those bytes into buffers
// that the next record reuses. Every field, cut, duplicate and order is what CYQOrganization::Parse
// followed by a walk of the tree's maps gives: departments by id, devices by (cut) id, channels
// and alarm inputs by index, the first in the text of equal keys kept. A text the tree reader
// would answer with a failure code, or one outside the plain form, is refused as a whole; the
// caller then reads it into a CYQOrganization, which decides what it means. A tree can be indexed
// too, so that one walk serves both.
//
// The indexed text must stay alive and unchanged while the index is used. One thread at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "common/xml/OrganizationTree.h"
#include "common/xml/XmlPullReader.h"

// One device as a refresh reads it. The pointers stay valid until the next record is asked for.
struct OrgDeviceRecord {
    const CYQDeviceFields* fields = nullptr;
    std::vector<const CYQChannelFields*> channels;  // index order
    std::vector<const CYQAlarmFields*> alarms;      // index order
};

namespace orgread {
// Decodes a device element that was read whole and checked before straight from its bytes, for
// elements in the simplest form the server writes: no comments, no references in values, every
// child element empty or closed at once. Each field is stored as the pull reader's reading
// stores it, copied once from the text. Anything else is left to that reading (false). Keeps the
// order of the attributes it met last, so that texts written by one program find each rule at
// the first try.
class PlainDeviceDecoder {
public:
    // The element is [begin, end): its fields go to `fields`, its Channel and Alarm children's
    // to the first `channels` and `alarms` entries of the lists (grown as needed), in text order.
    bool Decode(const char* begin, const char* end, CYQDeviceFields& fields,
                std::vector<CYQChannelFields>& channelList, std::size_t& channels,
                std::vector<CYQAlarmFields>& alarmList, std::size_t& alarms);

    // Rule positions by attribute position, as met last: one table per element kind.
    struct Order {
        static constexpr std::size_t kAttributes = 24;
        unsigned char rule[kAttributes] = {};
    };

private:
    Order m_device;
    Order m_channel;
    Order m_alarm;
};
}  // namespace orgread

namespace orgread {
// A Device element checked as the tree reader reads it (attribute rules, references, repeated
// names, each child's required attributes) in one walk over its bytes, for elements in the form
// the server writes: no comments, every child element empty or closed at once, an id without
// references. What it accepts the pull reader accepts, ending at the same byte; anything else
// is left to that reader (null), which decides. Keeps the order of the attribute names it met
// last, so that texts written by one program find each name at the first try.
class PlainDeviceCheck {
public:
    struct Checked {
        std::string_view id;       // the raw value of its "id"
        std::size_t channels = 0;  // its Channel children
    };
    // `begin` is the element's '<' and `textEnd` the text's terminating zero; returns the byte
    // after the element's end. The caller sees to the depth.
    const char* Check(const char* begin, const char* textEnd, Checked& device);

    // Name positions by attribute position, as met last, and the form of the last tag read
    // whole: one per element kind.
    struct Order {
        static constexpr std::size_t kAttributes = 24;
        static constexpr std::size_t kPrefix = 16;
        static constexpr std::size_t kTail = 4;
        unsigned char name[kAttributes] = {};
        // The tag's bytes around its values: before each value (blanks, its name, '=', blanks,
        // the quote), and after the last one through the tag's end.
        bool formed = false;
        bool empty = false;
        std::size_t count = 0;
        std::size_t firstAt = kAttributes;  // the position of the table's first name
        unsigned char prefixLength[kAttributes] = {};
        char prefix[kAttributes][kPrefix] = {};
        std::size_t tailLength = 0;
        char tail[kTail] = {};
    };

private:
    Order m_device;
    Order m_channel;
    Order m_alarm;
    Order m_alarmout;
};
}  // namespace orgread

class OrgRecords {
public:
    struct Device {
        char key[32] = {};                // the id as the tree keys the device
        const CYQDevice* node = nullptr;  // an indexed tree's device, else null
        const char* begin = nullptr;      // an indexed text's Device element
        const char* end = nullptr;
        // Equal digests and sizes, equal records: the element's bytes and its department path
        // for a text, the fields a record holds for a tree (the two never compare equal by
        // design).
        uint64_t digest = 0;
        // The element's size in bytes (0 for a tree's device).
        std::size_t Size() const { return static_cast<std::size_t>(end - begin); }
    };
    struct Department {
        CYQDepartmentFields fields;
        std::vector<Department> departments;  // id order
        std::vector<Device> devices;          // key order
    };

    OrgRecords();
    ~OrgRecords();
    OrgRecords(const OrgRecords&) = delete;
    OrgRecords& operator=(const OrgRecords&) = delete;

    // Indexes a text read as the client reads the SDK's print (OrgDialect::kClient); false, with
    // nothing indexed, for a text that Parse would not read in the plain form without a failure
    // code. A device element whose digest and size `known` accepts was indexed from an earlier
    // text and is not read again: its bytes are the same, so was their reading.
    using Known = std::function<bool(uint64_t digest, std::size_t size)>;
    bool ReadText(const char* text, const Known& known = {});
    // The same for a text whose length the caller knows: `text[size]` is its terminating zero,
    // the first in it (false, with nothing indexed, where that byte is not zero).
    bool ReadText(const char* text, std::size_t size, const Known& known = {});
    // Indexes a tree (which must outlive the index).
    void ReadTree(const CYQOrganization& organization);

    // The top departments (the root's devices are never read, as the tree's walk never did).
    const Department& Root() const { return m_root; }

    // The device's record; for a text, decoded again from its element.
    const OrgDeviceRecord& Record(const Device& device);

    // The Channel elements of the devices the last reading read whole (for a text those whose
    // digest was not known, for a tree every device): at least as many as the camera channels a
    // refresh from this index can add, so that their lookups can be sized once.
    std::size_t ChannelsRead() const { return m_channelsRead; }

    // The digest of a record's fields, as ReadTree gives it.
    static uint64_t FieldDigest(const OrgDeviceRecord& record);

private:
    class TextReader;

    Department m_root;
    std::size_t m_channelsRead = 0;
    OrgDeviceRecord m_record;
    orgread::PlainDeviceDecoder m_plain;
    xmlpull::PullReader m_reader{""};
    // The decoded record's storage, reused from record to record.
    CYQDeviceFields m_fields;
    std::vector<CYQChannelFields> m_channels;
    std::vector<CYQAlarmFields> m_alarms;
};

// Values by the digest and size of the organisation element they were read from (see
// OrgRecords::Device): what a reading's `known` asks and the refresh after it looks up. One flat
// table of open addressing, at most half full, so that a lookup is a probe or two in one array
// rather than a chain of nodes. Values are pointers or the like; a null one is never stored.
template <class Value>
class OrgDigestTable {
public:
    // Empties the table, with room for `count` entries before it grows.
    void Reset(std::size_t count) {
        std::size_t capacity = 16;
        while (capacity < 2 * count) capacity *= 2;
        m_slots.assign(capacity, Slot{});
        m_count = 0;
    }
    // Stores `value` under the digest and size, in place of an equal key's.
    void Insert(uint64_t digest, std::size_t size, Value value) {
        if (2 * (m_count + 1) > m_slots.size())
            Grow();
        Slot& slot = Probe(digest, size);
        m_count += slot.value ? 0 : 1;
        slot = Slot{digest, size, value};
    }
    // The value stored under the digest and size, or a null one.
    Value Find(uint64_t digest, std::size_t size) const {
        return m_slots.empty() ? Value{} : Probe(digest, size).value;
    }
    // Makes room for `count` entries in all, so that inserting up to them does not grow it.
    void Reserve(std::size_t count) {
        if (2 * count > m_slots.size())
            Grow(count);
    }
    // Takes out the entry under the digest and size when it holds `value`. The entries after it
    // in its probe run move back into the hole where it lies on their way, so that every run
    // stays unbroken and no slot needs a mark of its own.
    void Erase(uint64_t digest, std::size_t size, Value value) {
        if (m_slots.empty())
            return;
        Slot* hole = &Probe(digest, size);
        if (!hole->value || hole->value != value)
            return;
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at = static_cast<std::size_t>(hole - m_slots.data());
        for (std::size_t next = (at + 1) & mask; m_slots[next].value; next = (next + 1) & mask) {
            const std::size_t home = static_cast<std::size_t>(m_slots[next].digest) & mask;
            if (((next - home) & mask) >= ((next - at) & mask)) {
                m_slots[at] = m_slots[next];
                at = next;
            }
        }
        m_slots[at] = Slot{};
        --m_count;
    }
    std::size_t Size() const { return m_count; }

private:
    struct Slot {
        uint64_t digest = 0;
        std::size_t size = 0;
        Value value{};
    };
    // The key's slot, or the empty one where it would go (the digest's bits are well mixed).
    const Slot& Probe(uint64_t digest, std::size_t size) const {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(digest) & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (!slot.value || (slot.digest == digest && slot.size == size))
                return slot;
        }
    }
    Slot& Probe(uint64_t digest, std::size_t size) {
        return const_cast<Slot&>(static_cast<const OrgDigestTable&>(*this).Probe(digest, size));
    }
    // Moves the entries into a table with room for at least `count` of them (twice as many as
    // now by default).
    void Grow(std::size_t count = 0) {
        std::vector<Slot> old;
        old.swap(m_slots);
        Reset(std::max(count, old.size()));
        for (const Slot& slot : old) {
            if (slot.value)
                Insert(slot.digest, slot.size, slot.value);
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

// The attribute rules of the reading of "Organization" text, applied to the pull reader standing
// on an element's start (OrgDialect::kClient): 0, with the fields stored when `fields` is not
// null, or the failure code the tree reader gives for the element (nothing stored).
namespace orgread {
int Department(const xmlpull::PullReader& reader, CYQDepartmentFields* fields);
int Device(const xmlpull::PullReader& reader, CYQDeviceFields* fields);
int DeviceChannel(const xmlpull::PullReader& reader, CYQChannelFields* fields);
int Alarm(const xmlpull::PullReader& reader, CYQAlarmFields* fields);
int Alarmout(const xmlpull::PullReader& reader, CYQAlarmoutFields* fields);
// The fields of an element the functions above accepted before (a record decoded again from
// bytes already read whole): stored as they store them, nothing checked again.
void StoreDevice(const xmlpull::PullReader& reader, CYQDeviceFields& fields);
void StoreDeviceChannel(const xmlpull::PullReader& reader, CYQChannelFields& fields);
void StoreAlarm(const xmlpull::PullReader& reader, CYQAlarmFields& fields);
// A Domain or Decoder element, read as the tree reader reads it and dropped (the device model
// shows neither): false where that reading fails or the text leaves the plain form. The reader
// ends on the element's end.
bool DropDomainOrDecoder(xmlpull::PullReader& reader);
}  // namespace orgread
