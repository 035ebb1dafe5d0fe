// The organisation's departments and devices indexed from its text or its tree, and the records
// of its devices decoded one at a time.

#include "common/xml/OrganizationRecords.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/xml/XmlNesting.h"
#include "common/xml/XmlPullReader.h"
#include "common/xml/XmlText.h"

namespace {

// A fast 64-bit digest: eight bytes at a time, each word multiplied in. Only equality is asked
// of it, and the texts are the server's, not an adversary's. It suffices for telling an unchanged
// element from a changed one: each step is a bijection of the lane's state and the word (an odd
// multiplier, then a shift-xor or, in the lanes of the bulk, a rotation by half a word, one
// instruction where the shift-xor takes three), so an edit within one word always changes the
// lane it falls in, the size starts every lane (and is compared beside the digest), and any other
// edit leaves the digest equal by chance, once in about 2^64.
constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;

uint64_t Mix(uint64_t h, uint64_t word) {
    h = (h ^ word) * kMultiplier;
    return h ^ (h >> 32);
}

// A lane's step: the product's high half, where its bits are mixed most, becomes the low half
// that the next multiplication spreads over the whole word.
uint64_t Lane(uint64_t h, uint64_t word) {
    h = (h ^ word) * kMultiplier;
    return (h << 32) | (h >> 32);
}

uint64_t Word(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

uint64_t DigestBytes(uint64_t seed, const char* p, std::size_t n) {
    uint64_t h = Mix(seed, n);
    if (n >= 64) {
        // Eight lanes over 64 bytes at a time, so that the multiplications overlap: the
        // multiplier's throughput, not one lane's chain, sets the pace. Named lanes rather than an
        // array, so that each stays in a register (the compiler would pack an array's 64-bit
        // multiplications into vectors without a 64-bit multiply of their own, three times as
        // slow).
        uint64_t l0 = h, l1 = h ^ kMultiplier, l2 = h ^ (kMultiplier * 3),
                 l3 = h ^ (kMultiplier * 5), l4 = h ^ (kMultiplier * 7), l5 = h ^ (kMultiplier * 9),
                 l6 = h ^ (kMultiplier * 11), l7 = h ^ (kMultiplier * 13);
        for (; n >= 64; p += 64, n -= 64) {
            l0 = Lane(l0, Word(p));
            l1 = Lane(l1, Word(p + 8));
            l2 = Lane(l2, Word(p + 16));
            l3 = Lane(l3, Word(p + 24));
            l4 = Lane(l4, Word(p + 32));
            l5 = Lane(l5, Word(p + 40));
            l6 = Lane(l6, Word(p + 48));
            l7 = Lane(l7, Word(p + 56));
        }
        h = Mix(Mix(Mix(Mix(Mix(Mix(Mix(Mix(h, l0), l1), l2), l3), l4), l5), l6), l7);
    }
    for (; n >= 8; p += 8, n -= 8) {
        h = Mix(h, Word(p));
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    return Mix(h, tail);
}

// Seeds that keep a text's digests apart from a tree's.
constexpr uint64_t kTextSeed = 0x243F6A8885A308D3ULL;
constexpr uint64_t kTreeSeed = 0x13198A2E03707344ULL;

// Orders the items by key, keeping of equal keys the first (the one a tree adopts).
template <class Item, class Less, class Same>
void SortKeepingFirst(std::vector<Item>& items, Less less, Same same) {
    std::stable_sort(items.begin(), items.end(), less);
    items.erase(std::unique(items.begin(), items.end(), same), items.end());
}

// The same for pointers to records with an `index`.
template <class Fields>
void SortByIndex(std::vector<const Fields*>& items) {
    // Mostly in index order already, each index once: then there is nothing to sort or drop.
    if (std::adjacent_find(items.begin(), items.end(), [](const Fields* a, const Fields* b) {
            return a->index >= b->index;
        }) == items.end())
        return;
    SortKeepingFirst(
        items, [](const Fields* a, const Fields* b) { return a->index < b->index; },
        [](const Fields* a, const Fields* b) { return a->index == b->index; });
}

// Sub-departments by id, each id once.
void OrderDepartments(OrgRecords::Department& department) {
    SortKeepingFirst(
        department.departments,
        [](const OrgRecords::Department& a, const OrgRecords::Department& b) {
            return a.fields.id < b.fields.id;
        },
        [](const OrgRecords::Department& a, const OrgRecords::Department& b) {
            return a.fields.id == b.fields.id;
        });
}

}  // namespace

// One pass of the pull reader over the text; a device element is followed to its end by its tags
// alone, digested, and read only when its digest is not known.
class OrgRecords::TextReader {
public:
    // `end` is the text's terminating zero.
    TextReader(const char* text, const char* end, const Known& known)
        : m_r(text), m_end(end), m_known(known) {}

    bool Read(Department& root) {
        if (m_r.Next() != xmlpull::Event::kStart || m_r.Name() != "Organization" ||
            !m_r.Attribute("grade"))
            return false;
        if (!Container(root, 0, kTextSeed) || m_r.Next() != xmlpull::Event::kDone)
            return false;
        root.devices.clear();  // the root's devices are read, never shown
        return true;
    }

    // The Channel elements of the devices read whole.
    std::size_t ChannelsRead() const { return m_channelsRead; }

private:
    std::size_t m_channelsRead = 0;

    // Reads the children of the element whose start was just read, through its end: each
    // child's start goes to `child`, which reads the child through its end. False where `child`
    // fails or the text leaves the plain form.
    template <class Child>
    bool Children(Child&& child) {
        for (;;) {
            const xmlpull::Event e = m_r.Next();
            if (e == xmlpull::Event::kEnd)
                return true;
            if (e != xmlpull::Event::kStart || !child(m_r.Name()))
                return false;
        }
    }

    bool Container(Department& into, int depth, uint64_t path) {
        // Device elements are taken from the text, known or checked in one walk, before the
        // reader reads a child.
        const std::size_t firstDevice = m_pending.size();
        const auto knownDevices = [&] {
            while (PlainDevice(path)) {
            }
        };
        if (!m_r.EmptyElement())
            knownDevices();
        const bool read = Children([&](std::string_view name) {
            bool ok;
            if (name == "Department")
                ok = DepartmentElement(into, depth + 1, path);
            else if (name == "Device")
                ok = DeviceElement(path);
            else if (name == "Domain" || name == "Decoder")
                ok = orgread::DropDomainOrDecoder(m_r);
            else
                ok = m_r.SkipElement();
            if (ok)
                knownDevices();
            return ok;
        });
        if (!read)
            return false;
        OrderDepartments(into);
        TakeDevices(into, firstDevice);
        return true;
    }

    // Moves the devices pending from `first` on into the department, ordered by key, keeping of
    // equal keys the first (the one a tree adopts): their positions are sorted, not the devices,
    // each beside its key's first eight bytes as a number. A key's bytes after its end are zero,
    // so the bytes compare as the texts do, and the number mostly settles the order alone.
    void TakeDevices(Department& into, std::size_t first) {
        const Device* devices = m_pending.data() + first;
        m_order.resize(m_pending.size() - first);
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            uint64_t head;
            std::memcpy(&head, devices[i].key, sizeof head);
            m_order[i] = Position{__builtin_bswap64(head), static_cast<uint32_t>(i)};
        }
        std::sort(m_order.begin(), m_order.end(), [devices](const Position& a, const Position& b) {
            if (a.head != b.head)
                return a.head < b.head;
            const int order =
                std::memcmp(devices[a.at].key + sizeof a.head, devices[b.at].key + sizeof b.head,
                            sizeof devices->key - sizeof a.head);
            return order < 0 || (order == 0 && a.at < b.at);
        });
        into.devices.reserve(m_order.size());
        for (const Position& position : m_order) {
            const Device& device = devices[position.at];
            if (into.devices.empty() ||
                std::memcmp(into.devices.back().key, device.key, sizeof device.key) != 0)
                into.devices.push_back(device);
        }
        m_pending.resize(first);
    }

    bool DepartmentElement(Department& parent, int depth, uint64_t path) {
        if (depth > CYQOrganization::kMaxDepartmentDepth)
            return false;
        Department department;
        if (orgread::Department(m_r, &department.fields) != 0)
            return false;
        if (!Container(department, depth, Mix(path, department.fields.id)))
            return false;
        parent.departments.push_back(std::move(department));
        return true;
    }

    // A device element the one walk left to the reader (see PlainDevice), whose start the
    // reader just read.
    bool DeviceElement(uint64_t path) {
        Device device;
        device.begin = m_r.TagStart();
        device.end = ElementEnd();
        if (device.end) {
            device.digest = DigestBytes(path, device.begin, device.Size());
            if (m_known && m_known(device.digest, device.Size())) {
                const char* id = m_r.Attribute("id");
                xmltext::CopyField(device.key, id ? id : "");
                m_r.SkipReadElement(device.end);
                m_pending.push_back(device);
                return true;
            }
        }
        if (!ReadDevice(device))
            return false;
        // The element ends where the reader ended it: a value or a child may hold the end tag.
        if (device.end != m_r.Position()) {
            device.end = m_r.Position();
            device.digest = DigestBytes(path, device.begin, device.Size());
        }
        m_pending.push_back(device);
        return true;
    }

    // A device element next in the text, indexed from its bytes without the pull reader: when
    // its digest and size are known, by them alone (its key is its id's first bytes when the id
    // holds no reference); else when one walk checks it as the reader would read it
    // (orgread::PlainDeviceCheck). False, with nothing read, for anything else: the reader reads
    // what comes next.
    bool PlainDevice(uint64_t path) {
        const char* p = m_r.Position();
        while (xmlpull::IsByte(*p, xmlpull::kBlank)) ++p;
        static constexpr char kTag[] = "<Device";
        constexpr std::size_t kTagLength = sizeof kTag - 1;
        if (std::strncmp(p, kTag, kTagLength) != 0 ||
            xmlpull::IsByte(p[kTagLength], xmlpull::kNameChar))
            return false;
        Device device;
        device.begin = p;
        if (m_known && KnownDevice(device, path)) {
            m_r.SkipTo(device.end);
            m_pending.push_back(device);
            return true;
        }
        // Its children lie one level below it, within the reader's limit.
        if (m_r.Depth() + 2 > xmlnesting::kMaxElementDepth)
            return false;
        orgread::PlainDeviceCheck::Checked checked;
        const char* end = m_check.Check(p, m_end, checked);
        if (!end)
            return false;
        if (end != device.end) {
            device.end = end;
            device.digest = DigestBytes(path, device.begin, device.Size());
            if (m_known && m_known(device.digest, device.Size()))
                checked.channels = 0;  // not read whole: its channels are held already
        }
        m_channelsRead += checked.channels;
        xmltext::CopyBounded(device.key, sizeof device.key, checked.id.data(), checked.id.size());
        m_r.SkipTo(device.end);
        m_pending.push_back(device);
        return true;
    }

    // Whether the device element at device.begin is known by its digest and size, with where it
    // ends and its key. Where it ends is found without reading its attributes past the id: at
    // the tag's first '>' when a '/' precedes it, else after the first "</Device>". A value or a
    // child holding '>' or that end tag can make that guess wrong, but harmlessly: the bytes
    // from the tag's '<' to a wrong end are no element read before, so their digest is not
    // known. Bytes that equal an element read before are that element, and end where it ended.
    // device.end and device.digest are those of the guess when it is not known (end null when
    // there is none).
    bool KnownDevice(Device& device, uint64_t path) {
        const std::string_view id = IdOf(device.begin + 7);
        if (id.data() == nullptr || id.find('&') != std::string_view::npos)
            return false;
        const char* close = std::strchr(id.data() + id.size(), '>');
        if (!close)
            return false;
        device.end = close[-1] == '/' ? close + 1 : EndTagAfter(close + 1);
        if (!device.end)
            return false;
        // The text streams in from memory slower than it is digested: while this element is,
        // the one after the next is asked for (guessed as long as this one), so that its
        // search finds it in the cache. A hint only: it reads nothing and cannot fault.
        // (Addresses as numbers: they may lie past the text.)
        const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(device.end) + device.Size();
        for (std::size_t ahead = 0; ahead < kPrefetchBytes; ahead += 64) {
            __builtin_prefetch(reinterpret_cast<const void*>(next + ahead));
        }
        device.digest = DigestBytes(path, device.begin, device.Size());
        if (!m_known(device.digest, device.Size()))
            return false;
        const std::size_t kept = std::min(id.size(), sizeof device.key - 1);
        std::memcpy(device.key, id.data(), kept);
        device.key[kept] = '\0';
        return true;
    }

    static constexpr std::size_t kPrefetchBytes = 2048;

    // The raw value of a tag's "id", read from after the tag's name attribute by attribute (name,
    // '=', a quoted value); null where the tag ends first or leaves that form.
    static std::string_view IdOf(const char* p) {
        for (;;) {
            while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
            const char* name = p;
            while (*p != '=' && *p != '\0' && *p != '>' && *p != '"' && *p != '\'') ++p;
            if (*p != '=' || (p[1] != '"' && p[1] != '\''))
                return {};
            const bool isId = p - name == 2 && name[0] == 'i' && name[1] == 'd';
            const char* value = p + 2;
            p = std::strchr(value, p[1]);
            if (!p)
                return {};
            if (isId)
                return std::string_view(value, static_cast<std::size_t>(p - value));
            ++p;
        }
    }

    // Where the device element just started ends: after its tag when empty, else after the
    // first "</Device>" (the server's texts escape '<' in values). Its reading then ends there or
    // the text is refused: a device holding a Device element goes the tree's way.
    const char* ElementEnd() const {
        return m_r.EmptyElement() ? m_r.Position() : EndTagAfter(m_r.Position());
    }

    // After the first "</Device>" from `from`; null where there is none. Its 'D' is searched
    // for, a byte rare in a device's element (its channels' and alarms' tags and attribute names
    // hold none), with the library's search for one byte, which reads tens of bytes a step and
    // stops at the text's end (so the text's length is never needed); each 'D' found is checked
    // for the bytes around it. A text of many 'D's goes to the search for the whole tag.
    static const char* EndTagAfter(const char* from) {
        static constexpr char kEndTag[] = "</Device>";
        if (from[0] == '\0' || from[1] == '\0')
            return nullptr;
        // Each 'D' two bytes or more past `from`, so that the "</" before it lies in the text.
        const char* d = from + 1;
        for (int tries = 0; tries < kEndTagTries; ++tries) {
            d = std::strchr(d + 1, 'D');
            if (!d)
                return nullptr;
            if (d[-2] == '<' && d[-1] == '/' && std::strncmp(d + 1, kEndTag + 3, 6) == 0)
                return d + 7;
        }
        const char* at = std::strstr(d - 1, kEndTag);
        return at ? at + sizeof kEndTag - 1 : nullptr;
    }
    static constexpr int kEndTagTries = 16;

    // Checks the device element as the tree reader reads it, through its end; only the key is
    // kept (the record is decoded when the walk reaches it).
    bool ReadDevice(Device& device) {
        if (orgread::Device(m_r, nullptr) != 0)
            return false;
        xmltext::CopyField(device.key, m_r.Attribute("id"));
        return Children([this](std::string_view name) {
            int rc = 0;
            if (name == "Channel") {
                rc = orgread::DeviceChannel(m_r, nullptr);
                ++m_channelsRead;
            } else if (name == "Alarm") {
                rc = orgread::Alarm(m_r, nullptr);
            } else if (name == "Alarmout") {
                rc = orgread::Alarmout(m_r, nullptr);
            }
            return rc == 0 && m_r.SkipElement();
        });
    }

    xmlpull::PullReader m_r;
    const char* m_end;
    const Known& m_known;
    orgread::PlainDeviceCheck m_check;
    // The devices of the departments being read, in text order, the innermost department's
    // last: one list for the whole text, from which a department takes its own at their count.
    std::vector<Device> m_pending;
    // A pending device's position and its key's first bytes, as TakeDevices orders them (reused).
    struct Position {
        uint64_t head;
        uint32_t at;
    };
    std::vector<Position> m_order;
};

OrgRecords::OrgRecords() = default;
OrgRecords::~OrgRecords() = default;

bool OrgRecords::ReadText(const char* text, const Known& known) {
    return ReadText(text, text ? std::strlen(text) : 0, known);
}

bool OrgRecords::ReadText(const char* text, std::size_t size, const Known& known) {
    m_root = Department();
    m_channelsRead = 0;
    if (!text || size == 0 || text[size] != '\0')
        return false;
    TextReader reader(text, text + size, known);
    if (reader.Read(m_root)) {
        m_channelsRead = reader.ChannelsRead();
        return true;
    }
    m_root = Department();
    return false;
}

namespace {

void IndexTreeDepartment(const CYQXmlNode& node, OrgRecords::Department& into) {
    into.departments.reserve(node.Departments().size());
    for (const auto& entry : node.Departments()) {
        into.departments.emplace_back();
        OrgRecords::Department& department = into.departments.back();
        department.fields = static_cast<const CYQDepartmentFields&>(*entry.second);
        IndexTreeDepartment(*entry.second, department);
    }
    into.devices.reserve(node.Devices().size());
    for (const auto& entry : node.Devices()) {
        OrgRecords::Device device;
        xmltext::CopyField(device.key, entry.first.c_str());
        device.node = entry.second.get();
        into.devices.push_back(device);
    }
}

}  // namespace

void OrgRecords::ReadTree(const CYQOrganization& organization) {
    m_root = Department();
    m_channelsRead = 0;
    IndexTreeDepartment(organization, m_root);
    m_root.devices.clear();  // as for a text
    // Each device's digest, from its record.
    std::vector<Department*> pending{&m_root};
    while (!pending.empty()) {
        Department* department = pending.back();
        pending.pop_back();
        for (Department& sub : department->departments) {
            pending.push_back(&sub);
        }
        for (Device& device : department->devices) {
            device.digest = FieldDigest(Record(device));
            m_channelsRead += m_record.channels.size();
        }
    }
}

const OrgDeviceRecord& OrgRecords::Record(const Device& device) {
    m_record.channels.clear();
    m_record.alarms.clear();
    if (device.node) {
        m_record.fields = device.node;
        for (const auto& entry : device.node->Channels()) {
            m_record.channels.push_back(entry.second.get());
        }
        for (const auto& entry : device.node->Alarms()) {
            m_record.alarms.push_back(entry.second.get());
        }
        return m_record;
    }
    // The element was read whole and checked when it was indexed (now or in an earlier text of
    // the same bytes): its fields are stored without checking them again, straight from its
    // bytes where it is in the simplest form, else through the pull reader.
    std::size_t channels = 0;
    std::size_t alarms = 0;
    m_record.fields = &m_fields;
    if (!m_plain.Decode(device.begin, device.end, m_fields, m_channels, channels, m_alarms,
                        alarms)) {
        channels = 0;
        alarms = 0;
        xmlpull::PullReader& reader = m_reader;
        reader.Restart(device.begin);
        reader.Next();
        orgread::StoreDevice(reader, m_fields);
        while (reader.Next() == xmlpull::Event::kStart) {
            const std::string_view name = reader.Name();
            if (name == "Channel") {
                if (channels == m_channels.size())
                    m_channels.emplace_back();
                orgread::StoreDeviceChannel(reader, m_channels[channels++]);
            } else if (name == "Alarm") {
                if (alarms == m_alarms.size())
                    m_alarms.emplace_back();
                orgread::StoreAlarm(reader, m_alarms[alarms++]);
            }
            reader.SkipElement();
        }
    }
    for (std::size_t i = 0; i < channels; ++i) {
        m_record.channels.push_back(&m_channels[i]);
    }
    for (std::size_t i = 0; i < alarms; ++i) {
        m_record.alarms.push_back(&m_alarms[i]);
    }
    SortByIndex(m_record.channels);
    SortByIndex(m_record.alarms);
    return m_record;
}

uint64_t OrgRecords::FieldDigest(const OrgDeviceRecord& record) {
    uint64_t h = kTreeSeed;
    const auto text = [&h](const char* field, std::size_t size) {
        h = DigestBytes(h, field, strnlen(field, size));
    };
    const auto number = [&h](int value) { h = Mix(h, static_cast<uint32_t>(value)); };
    const CYQDeviceFields& f = *record.fields;
    text(f.id, sizeof f.id);
    text(f.title, sizeof f.title);
    text(f.ip, sizeof f.ip);
    number(f.port);
    text(f.user, sizeof f.user);
    text(f.password, sizeof f.password);
    text(f.type, sizeof f.type);
    text(f.manufacturer, sizeof f.manufacturer);
    number(f.channelCount);
    number(f.alarmInCount);
    number(f.alarmOutCount);
    number(f.typeId);
    h = DigestBytes(h, reinterpret_cast<const char*>(&f.rights), sizeof f.rights);
    number(static_cast<int>(record.channels.size()));
    for (const CYQChannelFields* channel : record.channels) {
        number(channel->index);
        number(channel->type);
        text(channel->id, sizeof channel->id);
        text(channel->title, sizeof channel->title);
    }
    number(static_cast<int>(record.alarms.size()));
    for (const CYQAlarmFields* alarm : record.alarms) {
        number(alarm->index);
        text(alarm->title, sizeof alarm->title);
    }
    return h;
}
