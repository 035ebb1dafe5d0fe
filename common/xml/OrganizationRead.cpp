// "Organization" XML, reading: the organisation tree from its text, by the pull reader for texts
// in the plain form and by the TinyXML tree otherwise. Each element's attributes are a table: the
// reader checks the required ones in table order (the first missing one gives its code) before it
// creates the node.
// The file runs past 600 lines: the tree reader, the pull reader, the plain-form decoder and its
// one-walk check all read through the same attribute tables (ReadRule rows, their stores and
// required codes), which live here once so that every reading of an attribute stays beside them.
// CheckTag runs past 60 lines: it is one walk over a tag's bytes on the hot path of a first build,
// whose state (the names seen, the other names, the tag's kept form) stays in its locals.

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/xml/OrganizationRecords.h"
#include "common/xml/OrganizationTree.h"
#include "common/xml/OrganizationXmlTables.h"
#include "common/xml/XmlPullReader.h"
#include "common/xml/XmlText.h"

namespace {

using orgxml::ClassOf;
using orgxml::FieldOf;
using orgxml::kFailed;
constexpr int kMissingNumber = -401;
constexpr int kMissingText = -402;

constexpr std::size_t kClientIpCut = 63;

// ReadUInt32 of a value, without a call for the plain digits most values are.
inline uint32_t NumberOf(std::string_view value) {
    if (value.empty() || value.size() > 9)
        return xmltext::ReadUInt32(value.data(), value.size());
    uint32_t number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return xmltext::ReadUInt32(value.data(), value.size());
        number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    return number;
}

// Stores an attribute's text (empty when absent) into a field of the matching kind.
template <auto M>
void Store(ClassOf<M>& node, std::string_view value, OrgDialect) {
    using F = FieldOf<M>;
    auto& field = node.*M;
    if constexpr (std::is_array_v<F>) {
        // A value holds no zero byte (its text ends at the first): only the field's size cuts.
        const std::size_t n = std::min(value.size(), sizeof field - 1);
        if (n > 0)
            std::memcpy(field, value.data(), n);
        field[n] = '\0';
    } else if constexpr (std::is_same_v<F, CYQRights>) {
        // A fleet's devices mostly repeat one rights text: the last one read on this thread is
        // kept with its reading, and an equal text takes that reading instead of parsing again.
        thread_local std::string lastText;
        thread_local CYQRights lastRights;
        thread_local bool lastValid = false;
        if (lastValid && value == lastText) {
            field = lastRights;
            return;
        }
        field.Parse(value.data(), value.size());
        lastText.assign(value.data(), value.size());
        lastRights = field;
        lastValid = true;
    } else
        field = static_cast<F>(NumberOf(value));
}

// "num" is 1-based: the index is num - 1 (-1 when it reads as 0).
template <auto M>
void StoreIndex(ClassOf<M>& node, std::string_view value, OrgDialect) {
    node.*M = static_cast<int>(NumberOf(value) - 1u);
}

void StoreDeviceIp(CYQDeviceFields& node, std::string_view value, OrgDialect dialect) {
    xmltext::CopyBounded(
        node.ip, sizeof node.ip, value.data(),
        dialect == OrgDialect::kClient ? std::min(value.size(), kClientIpCut) : value.size());
}

enum ReadFlags : unsigned {
    kSdkOptional = 1,  // the SDK's dialect reads it as absent (0) when missing
};

template <class Fields>
struct ReadRule {
    std::string_view name;  // a literal: zero-terminated
    int missing;            // result when absent; 0 when optional
    unsigned flags;
    void (*store)(Fields&, std::string_view, OrgDialect);
};

// An element's attribute, from the TinyXML tree or from the pull reader standing on its start.
const char* AttributeOf(const TiXmlElement& e, std::string_view name) {
    return e.Attribute(name.data());
}
const char* AttributeOf(const xmlpull::PullReader& e, std::string_view name) {
    return e.Attribute(name);
}
bool HasAttribute(const TiXmlElement& e, std::string_view name) {
    return e.Attribute(name.data()) != nullptr;
}
bool HasAttribute(const xmlpull::PullReader& e, std::string_view name) {
    return e.HasAttribute(name);
}

template <class Element, class Fields, std::size_t N>
int CheckRequired(const Element& e, const ReadRule<Fields> (&rules)[N], OrgDialect dialect) {
    for (const auto& rule : rules) {
        const bool optional =
            rule.missing == 0 || (dialect == OrgDialect::kSdk && (rule.flags & kSdkOptional));
        if (!optional && !HasAttribute(e, rule.name))
            return rule.missing;
    }
    return 0;
}

template <class Element, class Fields, std::size_t N>
void StoreAll(const Element& e, Fields& node, const ReadRule<Fields> (&rules)[N],
              OrgDialect dialect) {
    for (const auto& rule : rules) {
        const char* value = AttributeOf(e, rule.name);
        rule.store(node, value ? std::string_view(value) : std::string_view(), dialect);
    }
}

using D = CYQDepartmentFields;
constexpr ReadRule<D> kReadDepartment[] = {
    {"id", kMissingNumber, kSdkOptional, Store<&D::id>},
    {"type", kMissingText, 0, Store<&D::type>},
    {"name", kMissingText, 0, Store<&D::name>},
    {"coding", 0, 0, Store<&D::coding>},
};

using V = CYQDeviceFields;
constexpr ReadRule<V> kReadDevice[] = {
    {"id", kMissingText, 0, Store<&V::id>},
    {"type", kMissingText, 0, Store<&V::type>},
    {"model", kMissingText, 0, Store<&V::model>},
    {"manufacturer", kMissingText, 0, Store<&V::manufacturer>},
    {"ip", kMissingText, 0, StoreDeviceIp},
    {"title", kMissingText, 0, Store<&V::title>},
    {"desc", kMissingText, 0, Store<&V::desc>},
    {"channel", kMissingNumber, kSdkOptional, Store<&V::channelCount>},
    {"alertout", 0, 0, Store<&V::alarmOutCount>},
    {"rights", kFailed, 0, Store<&V::rights>},
    {"port", 0, 0, Store<&V::port>},
    {"user", 0, 0, Store<&V::user>},
    {"password", 0, 0, Store<&V::password>},
    {"alert", 0, 0, Store<&V::alarmInCount>},
    {"coding", 0, 0, Store<&V::coding>},
    {"typeid", 0, 0, Store<&V::typeId>},
};

using C = CYQChannelFields;
// Any failure of a device's channel ends the read with -1.
constexpr ReadRule<C> kReadDeviceChannel[] = {
    {"num", kFailed, kSdkOptional, StoreIndex<&C::index>},
    {"type", 0, 0, Store<&C::type>},
    {"id", kFailed, 0, Store<&C::id>},
    {"camera", kFailed, 0, Store<&C::camera>},
    {"title", kFailed, 0, Store<&C::title>},
};
constexpr ReadRule<C> kReadDecoderChannel[] = {
    {"num", kMissingNumber, kSdkOptional, StoreIndex<&C::index>},
    {"title", 0, 0, Store<&C::title>},
};

using A = CYQAlarmFields;
constexpr ReadRule<A> kReadAlarm[] = {
    {"num", kMissingNumber, kSdkOptional, StoreIndex<&A::index>},
    {"title", kMissingText, 0, Store<&A::title>},
    {"alertgrade", 0, 0, Store<&A::alertGrade>},
    {"alerttype", 0, 0, Store<&A::alertType>},
};

using O = CYQAlarmoutFields;
constexpr ReadRule<O> kReadAlarmout[] = {
    {"alertdev", kMissingNumber, kSdkOptional, Store<&O::alertDev>},
    {"alerttype", kMissingNumber, kSdkOptional, Store<&O::alertType>},
    {"num", kMissingNumber, kSdkOptional, StoreIndex<&O::index>},
    {"title", kMissingText, 0, Store<&O::title>},
};

using R = CYQDecoderFields;
constexpr ReadRule<R> kReadDecoder[] = {
    {"id", kMissingText, 0, Store<&R::id>},
    {"type", kMissingText, 0, Store<&R::type>},
    {"ip", kMissingText, 0, Store<&R::ip>},
    {"title", kMissingText, 0, Store<&R::title>},
    {"channel", kMissingNumber, kSdkOptional, Store<&R::channelCount>},
    {"rights", kFailed, 0, Store<&R::rights>},
    {"user", 0, 0, Store<&R::user>},
    {"password", 0, 0, Store<&R::password>},
    {"coding", 0, 0, Store<&R::coding>},
};

using M = CYQDomainFields;
constexpr ReadRule<M> kReadDomain[] = {
    {"id", kMissingText, 0, Store<&M::id>},
    {"title", kMissingText, 0, Store<&M::title>},
    {"desc", kMissingText, 0, Store<&M::desc>},
};

// A node whose key is already present is discarded with everything under it.
template <class Node>
void Adopt(int addResult, std::unique_ptr<Node>& node) {
    if (addResult == 0)
        node.release();
}

bool Named(const TiXmlElement& e, const char* name) {
    return std::strcmp(e.Value(), name) == 0;
}

class Reader {
public:
    explicit Reader(OrgDialect dialect) : m_dialect(dialect) {}

    // Departments, devices, domains and decoders under `parent`, in document order; "Decoders"
    // and unknown elements are skipped. Stops at the first failure. Each department and device
    // element is taken out of the document once it has been read, so that a large organisation
    // is never held twice (as elements and as nodes) while it is read.
    int Container(TiXmlElement& e, CYQXmlNode& parent, int departmentDepth) {
        for (TiXmlElement* child = e.FirstChildElement(); child;) {
            TiXmlElement* next = child->NextSiblingElement();
            int rc = 0;
            bool read = false;
            if (Named(*child, "Department")) {
                rc = Department(*child, parent, departmentDepth + 1);
                read = true;
            } else if (Named(*child, "Device")) {
                rc = Device(*child, parent);
                read = true;
            } else if (Named(*child, "Domain")) {
                rc = Leaf<CYQDomain>(*child, kReadDomain, parent, &CYQXmlNode::AddDomain);
            } else if (Named(*child, "Decoder")) {
                rc = Decoder(*child, parent);
            }
            if (rc != 0)
                return rc;
            if (read)
                e.RemoveChild(child);
            child = next;
        }
        return 0;
    }

private:
    int Department(TiXmlElement& e, CYQXmlNode& parent, int depth) {
        if (depth > CYQOrganization::kMaxDepartmentDepth)
            return kFailed;
        if (const int rc = CheckRequired(e, kReadDepartment, m_dialect))
            return rc;
        auto node = std::make_unique<CYQDepartment>(&parent);
        if (const int rc = Container(e, *node, depth))
            return rc;
        StoreAll(e, static_cast<CYQDepartmentFields&>(*node), kReadDepartment, m_dialect);
        Adopt(parent.AddDepartment(node->id, node.get()), node);
        return 0;
    }

    int Device(const TiXmlElement& e, CYQXmlNode& parent) {
        if (const int rc = CheckRequired(e, kReadDevice, m_dialect))
            return rc;
        auto node = std::make_unique<CYQDevice>(&parent);
        StoreAll(e, static_cast<CYQDeviceFields&>(*node), kReadDevice, m_dialect);
        for (const TiXmlElement* child = e.FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            int rc = 0;
            if (Named(*child, "Channel"))
                rc = Indexed<CYQChannel>(*child, kReadDeviceChannel, *node, &CYQDevice::AddChannel);
            else if (Named(*child, "Alarm"))
                rc = Indexed<CYQAlarm>(*child, kReadAlarm, *node, &CYQDevice::AddAlarm);
            else if (Named(*child, "Alarmout"))
                rc = Indexed<CYQAlarmout>(*child, kReadAlarmout, *node, &CYQDevice::AddAlarmout);
            if (rc != 0)
                return rc;
        }
        Adopt(parent.AddDevice(node->id, node.get()), node);
        return 0;
    }

    int Decoder(const TiXmlElement& e, CYQXmlNode& parent) {
        if (const int rc = CheckRequired(e, kReadDecoder, m_dialect))
            return rc;
        auto node = std::make_unique<CYQDecoder>(&parent);
        StoreAll(e, static_cast<CYQDecoderFields&>(*node), kReadDecoder, m_dialect);
        for (const TiXmlElement* child = e.FirstChildElement("Channel"); child;
             child = child->NextSiblingElement("Channel")) {
            if (const int rc = Indexed<CYQChannel>(*child, kReadDecoderChannel, *node,
                                                   &CYQDecoder::AddChannel))
                return rc;
        }
        Adopt(parent.AddDecoder(node->id, node.get()), node);
        return 0;
    }

    // A channel, alarm input or alarm output, added under its index.
    template <class Node, class Fields, std::size_t N, class Owner>
    int Indexed(const TiXmlElement& e, const ReadRule<Fields> (&rules)[N], Owner& owner,
                int (Owner::*add)(int, Node*)) {
        if (const int rc = CheckRequired(e, rules, m_dialect))
            return rc;
        auto node = std::make_unique<Node>(&owner);
        StoreAll(e, static_cast<Fields&>(*node), rules, m_dialect);
        Adopt((owner.*add)(node->index, node.get()), node);
        return 0;
    }

    template <class Node, class Fields, std::size_t N>
    int Leaf(const TiXmlElement& e, const ReadRule<Fields> (&rules)[N], CYQXmlNode& parent,
             int (CYQXmlNode::*add)(const char*, Node*)) {
        if (const int rc = CheckRequired(e, rules, m_dialect))
            return rc;
        auto node = std::make_unique<Node>(&parent);
        StoreAll(e, static_cast<Fields&>(*node), rules, m_dialect);
        Adopt((parent.*add)(node->id, node.get()), node);
        return 0;
    }

    OrgDialect m_dialect;
};

// The same reading over the pull reader, for texts in the plain form. It gives up (false) on
// anything that the tree reader would answer with a code or that leaves the plain form; the
// caller then reads the text through the tree reader, which decides the outcome.
class PullOrgReader {
public:
    PullOrgReader(xmlpull::PullReader& reader, OrgDialect dialect)
        : m_r(reader), m_dialect(dialect) {}

    // The children of the element whose start was just read, through its end.
    bool Container(CYQXmlNode& parent, int departmentDepth) {
        for (;;) {
            const xmlpull::Event e = m_r.Next();
            if (e == xmlpull::Event::kEnd)
                return true;
            if (e != xmlpull::Event::kStart)
                return false;
            const std::string_view name = m_r.Name();
            bool ok;
            if (name == "Department")
                ok = Department(parent, departmentDepth + 1);
            else if (name == "Device")
                ok = Device(parent);
            else if (name == "Domain" || name == "Decoder")
                ok = DomainOrDecoder(parent);
            else
                ok = m_r.SkipElement();
            if (!ok)
                return false;
        }
    }

    // A Domain or Decoder element whose start was just read, through its end.
    bool DomainOrDecoder(CYQXmlNode& parent) {
        if (m_r.Name() == "Domain")
            return WithChildren(kReadDomain, parent, &CYQXmlNode::AddDomain,
                                [](std::string_view, CYQDomain&) { return true; });
        return Decoder(parent);
    }

private:
    bool Department(CYQXmlNode& parent, int depth) {
        if (depth > CYQOrganization::kMaxDepartmentDepth ||
            CheckRequired(m_r, kReadDepartment, m_dialect) != 0)
            return false;
        auto node = std::make_unique<CYQDepartment>(&parent);
        StoreAll(m_r, static_cast<CYQDepartmentFields&>(*node), kReadDepartment, m_dialect);
        if (!Container(*node, depth))
            return false;
        Adopt(parent.AddDepartment(node->id, node.get()), node);
        return true;
    }

    bool Device(CYQXmlNode& parent) {
        return WithChildren(
            kReadDevice, parent, &CYQXmlNode::AddDevice,
            [this](std::string_view name, CYQDevice& node) {
                if (name == "Channel")
                    return Indexed<CYQChannel>(kReadDeviceChannel, node, &CYQDevice::AddChannel);
                if (name == "Alarm")
                    return Indexed<CYQAlarm>(kReadAlarm, node, &CYQDevice::AddAlarm);
                if (name == "Alarmout")
                    return Indexed<CYQAlarmout>(kReadAlarmout, node, &CYQDevice::AddAlarmout);
                return true;
            });
    }

    bool Decoder(CYQXmlNode& parent) {
        return WithChildren(kReadDecoder, parent, &CYQXmlNode::AddDecoder,
                            [this](std::string_view name, CYQDecoder& node) {
                                return name != "Channel" ||
                                       Indexed<CYQChannel>(kReadDecoderChannel, node,
                                                           &CYQDecoder::AddChannel);
                            });
    }

    // A device, decoder or domain: its fields, then each child element's start through `child`
    // (false stops the read) with the child's content skipped, then the node is adopted.
    template <class Node, class Fields, std::size_t N, class Child>
    bool WithChildren(const ReadRule<Fields> (&rules)[N], CYQXmlNode& parent,
                      int (CYQXmlNode::*add)(const char*, Node*), Child child) {
        if (CheckRequired(m_r, rules, m_dialect) != 0)
            return false;
        auto node = std::make_unique<Node>(&parent);
        StoreAll(m_r, static_cast<Fields&>(*node), rules, m_dialect);
        for (;;) {
            const xmlpull::Event e = m_r.Next();
            if (e == xmlpull::Event::kEnd)
                break;
            if (e != xmlpull::Event::kStart || !child(m_r.Name(), *node) || !m_r.SkipElement())
                return false;
        }
        Adopt((parent.*add)(node->id, node.get()), node);
        return true;
    }

    // A channel, alarm input or alarm output, added under its index; its content is skipped by
    // the caller.
    template <class Node, class Fields, std::size_t N, class Owner>
    bool Indexed(const ReadRule<Fields> (&rules)[N], Owner& owner, int (Owner::*add)(int, Node*)) {
        if (CheckRequired(m_r, rules, m_dialect) != 0)
            return false;
        auto node = std::make_unique<Node>(&owner);
        StoreAll(m_r, static_cast<Fields&>(*node), rules, m_dialect);
        Adopt((owner.*add)(node->index, node.get()), node);
        return true;
    }

    xmlpull::PullReader& m_r;
    OrgDialect m_dialect;
};

}  // namespace

namespace orgread {
namespace {

template <class Fields, std::size_t N>
int ReadElement(const xmlpull::PullReader& reader, Fields* fields,
                const ReadRule<Fields> (&rules)[N]) {
    if (const int rc = CheckRequired(reader, rules, OrgDialect::kClient))
        return rc;
    if (fields)
        StoreAll(reader, *fields, rules, OrgDialect::kClient);
    return 0;
}

}  // namespace

int Department(const xmlpull::PullReader& reader, CYQDepartmentFields* fields) {
    return ReadElement(reader, fields, kReadDepartment);
}
int Device(const xmlpull::PullReader& reader, CYQDeviceFields* fields) {
    return ReadElement(reader, fields, kReadDevice);
}
int DeviceChannel(const xmlpull::PullReader& reader, CYQChannelFields* fields) {
    return ReadElement(reader, fields, kReadDeviceChannel);
}
int Alarm(const xmlpull::PullReader& reader, CYQAlarmFields* fields) {
    return ReadElement(reader, fields, kReadAlarm);
}
int Alarmout(const xmlpull::PullReader& reader, CYQAlarmoutFields* fields) {
    return ReadElement(reader, fields, kReadAlarmout);
}
void StoreDevice(const xmlpull::PullReader& reader, CYQDeviceFields& fields) {
    StoreAll(reader, fields, kReadDevice, OrgDialect::kClient);
}
void StoreDeviceChannel(const xmlpull::PullReader& reader, CYQChannelFields& fields) {
    StoreAll(reader, fields, kReadDeviceChannel, OrgDialect::kClient);
}
void StoreAlarm(const xmlpull::PullReader& reader, CYQAlarmFields& fields) {
    StoreAll(reader, fields, kReadAlarm, OrgDialect::kClient);
}
bool DropDomainOrDecoder(xmlpull::PullReader& reader) {
    CYQDepartment scratch;
    return PullOrgReader(reader, OrgDialect::kClient).DomainOrDecoder(scratch);
}

namespace {

// Byte classes of the plain decoding: blanks, bytes that end a name, bytes that stop a value's
// scan (its quotes, a reference, the text's end).
enum : unsigned char { kPlainBlank = 1, kPlainNameStop = 2, kPlainValueStop = 4 };

struct PlainClasses {
    unsigned char of[256] = {};
    constexpr PlainClasses() {
        for (int c = 0; c < 256; ++c) {
            const bool blank =
                c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
            const bool nameStop = blank || c == '=' || c == '>' || c == '/' || c == 0;
            const bool valueStop = c == '"' || c == '\'' || c == '&' || c == 0;
            of[c] = static_cast<unsigned char>((blank ? kPlainBlank : 0) |
                                               (nameStop ? kPlainNameStop : 0) |
                                               (valueStop ? kPlainValueStop : 0));
        }
    }
};
constexpr PlainClasses kPlain;

inline bool PlainIs(char c, unsigned char what) {
    return (kPlain.of[static_cast<unsigned char>(c)] & what) != 0;
}

inline const char* PlainSkipBlanks(const char* p) {
    while (PlainIs(*p, kPlainBlank)) ++p;
    return p;
}

// Where a name at p ends: the text was read in the plain form before, so a name runs to the
// first byte that cannot be in one.
inline const char* PlainNameEnd(const char* p) {
    while (!PlainIs(*p, kPlainNameStop)) ++p;
    return p;
}

// Whether the name at p is `name` (p's bytes are readable up to the text's end).
inline bool PlainNameIs(const char* p, std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (p[i] != name[i])
            return false;
    }
    return PlainIs(p[name.size()], kPlainNameStop);
}

// From after an attribute's name through its value: blanks, '=', blanks, a quoted value without
// references. Gives the value and returns the byte after its closing quote; null otherwise.
inline const char* PlainValue(const char* p, std::string_view& value) {
    p = PlainSkipBlanks(p);
    if (*p != '=')
        return nullptr;
    p = PlainSkipBlanks(p + 1);
    const char quote = *p;
    if (quote != '"' && quote != '\'')
        return nullptr;
    const char* start = ++p;
    for (;;) {
        while (!PlainIs(*p, kPlainValueStop)) ++p;
        if (*p == quote)
            break;
        if (*p != '"' && *p != '\'')
            return nullptr;  // a reference or the text's end
        ++p;                 // the other quote, part of the value
    }
    value = std::string_view(start, static_cast<std::size_t>(p - start));
    return p + 1;
}

// The end of a tag at p, after its element's name: "/>" (empty) or '>'; null for anything else.
inline const char* PlainTagEnd(const char* p, bool& empty) {
    if (*p == '>') {
        empty = false;
        return p + 1;
    }
    empty = true;
    return p[0] == '/' && p[1] == '>' ? p + 2 : nullptr;
}

// Reads a tag's attributes from p, just after its element's name, through the tag's end, and
// stores them by the rules as StoreAll does: the rules no attribute names get an absent
// attribute's value. The rule of each attribute position is tried first as the last tag of the
// kind had it. Returns the byte after the tag and tells an empty element's "/>" in `empty`; null
// where a value holds a reference or the tag is not as the plain form writes it.
template <class Fields, std::size_t N>
const char* StoreTag(const char* p, bool& empty, Fields& fields, const ReadRule<Fields> (&rules)[N],
                     orgread::PlainDeviceDecoder::Order& order) {
    static_assert(N <= 32, "one bit per rule");
    constexpr std::size_t kKept = orgread::PlainDeviceDecoder::Order::kAttributes;
    uint32_t seen = 0;
    for (std::size_t position = 0;; ++position) {
        p = PlainSkipBlanks(p);
        if (PlainIs(*p, kPlainNameStop))
            break;
        std::size_t rule = position < kKept ? order.rule[position] : N;
        if (rule < N && PlainNameIs(p, rules[rule].name)) {
            p += rules[rule].name.size();
        } else {
            const char* name = p;
            p = PlainNameEnd(p);
            const std::string_view attribute(name, static_cast<std::size_t>(p - name));
            rule = 0;
            while (rule < N && rules[rule].name != attribute) ++rule;
            if (position < kKept)
                order.rule[position] = static_cast<unsigned char>(rule);
        }
        std::string_view value;
        p = PlainValue(p, value);
        if (!p)
            return nullptr;
        if (rule < N) {
            rules[rule].store(fields, value, OrgDialect::kClient);
            seen |= 1u << rule;
        }
    }
    p = PlainTagEnd(p, empty);
    if (p) {
        for (std::size_t rule = 0; rule < N; ++rule) {
            if (!(seen & (1u << rule)))
                rules[rule].store(fields, std::string_view(), OrgDialect::kClient);
        }
    }
    return p;
}

// A tag whose attributes nothing reads, at p after its element's name; see StoreTag.
const char* SkipTag(const char* p, bool& empty) {
    for (;;) {
        p = PlainSkipBlanks(p);
        if (PlainIs(*p, kPlainNameStop))
            return PlainTagEnd(p, empty);
        std::string_view value;
        p = PlainValue(PlainNameEnd(p), value);
        if (!p)
            return nullptr;
    }
}

// The next entry of a record's list, grown by one when all are in use.
template <class Fields>
Fields& NextEntry(std::vector<Fields>& list, std::size_t& used) {
    if (used == list.size())
        list.emplace_back();
    return list[used++];
}

}  // namespace

bool PlainDeviceDecoder::Decode(const char* begin, const char* end, CYQDeviceFields& fields,
                                std::vector<CYQChannelFields>& channelList, std::size_t& channels,
                                std::vector<CYQAlarmFields>& alarmList, std::size_t& alarms) {
    static constexpr std::string_view kDevice = "Device";
    if (begin[0] != '<' || !PlainNameIs(begin + 1, kDevice))
        return false;
    bool empty = false;
    const char* p = StoreTag(begin + 1 + kDevice.size(), empty, fields, kReadDevice, m_device);
    if (!p)
        return false;
    if (empty)
        return p == end;
    for (;;) {
        p = PlainSkipBlanks(p);
        if (p[0] != '<' || p[1] == '!')
            return false;  // text, a comment
        if (p[1] == '/') {
            // The device's own end tag.
            static constexpr std::string_view kEnd = "</Device>";
            return end - p == static_cast<std::ptrdiff_t>(kEnd.size()) &&
                   std::memcmp(p, kEnd.data(), kEnd.size()) == 0;
        }
        const char* name = p + 1;
        const char* nameEnd = PlainNameEnd(name);
        const std::string_view childName(name, static_cast<std::size_t>(nameEnd - name));
        if (childName == "Channel") {
            p = StoreTag(nameEnd, empty, NextEntry(channelList, channels), kReadDeviceChannel,
                         m_channel);
        } else if (childName == "Alarm") {
            p = StoreTag(nameEnd, empty, NextEntry(alarmList, alarms), kReadAlarm, m_alarm);
        } else {
            p = SkipTag(nameEnd, empty);
        }
        if (!p)
            return false;
        if (!empty) {
            // Only a child closed at once: "<Channel ...></Channel>".
            p = PlainSkipBlanks(p);
            if (p[0] != '<' || p[1] != '/' || !PlainNameIs(p + 2, childName) ||
                p[2 + childName.size()] != '>')
                return false;
            p += 3 + childName.size();
        }
    }
}

}  // namespace orgread

namespace orgread {
namespace {

using xmlpull::IsByte;

// Whether the name at p is `name`: its bytes, then a byte that ends a name.
inline bool NameAt(const char* p, std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (p[i] != name[i])
            return false;
    }
    return !IsByte(p[name.size()], xmlpull::kNameChar);
}

// An element kind's attribute names by a hash of their size and first and last bytes, so that a
// name is mostly matched by one probe and one comparison; its required names as bits.
class NameTable {
public:
    static constexpr std::size_t kNames = 32;

    constexpr NameTable() = default;
    template <class Fields, std::size_t N>
    constexpr explicit NameTable(const ReadRule<Fields> (&rules)[N]) : m_count(N) {
        static_assert(N <= kNames, "one bit per name");
        for (std::size_t i = 0; i < N; ++i) {
            m_names[i] = rules[i].name;
            const std::size_t head = std::min<std::size_t>(rules[i].name.size(), 8);
            for (std::size_t b = 0; b < head; ++b) {
                m_heads[i] |= uint64_t{static_cast<unsigned char>(rules[i].name[b])} << (8 * b);
                m_headMasks[i] |= uint64_t{0xFF} << (8 * b);
            }
            if (rules[i].missing != 0)  // as CheckRequired reads the client's dialect
                m_required |= 1u << i;
            std::size_t slot = Slot(rules[i].name.data(), rules[i].name.size());
            while (m_slots[slot] != 0) slot = (slot + 1) & (kSlots - 1);
            m_slots[slot] = static_cast<unsigned char>(i + 1);
        }
    }

    // The position of the name [name, name + size) (size > 0), or Count() for none.
    std::size_t Find(const char* name, std::size_t size) const {
        for (std::size_t slot = Slot(name, size);; slot = (slot + 1) & (kSlots - 1)) {
            const std::size_t at = m_slots[slot];
            if (at == 0)
                return m_count;
            const std::string_view known = m_names[at - 1];
            if (known.size() == size && std::memcmp(known.data(), name, size) == 0)
                return at - 1;
        }
    }
    std::string_view Name(std::size_t position) const { return m_names[position]; }
    // Whether the bytes at p hold the name at `position` followed by a byte that ends a name;
    // the text holds at least 16 bytes from p.
    bool NameAtWide(const char* p, std::size_t position) const {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (((word ^ m_heads[position]) & m_headMasks[position]) != 0)
            return false;
        const std::string_view name = m_names[position];
        for (std::size_t i = 8; i < name.size(); ++i) {
            if (p[i] != name[i])
                return false;
        }
        return !IsByte(p[name.size()], xmlpull::kNameChar);
#else
        return NameAt(p, m_names[position]);
#endif
    }
    std::size_t Count() const {
        return m_count;
    }
    uint32_t Required() const {
        return m_required;
    }

private:
    static constexpr std::size_t kSlots = 64;
    static constexpr std::size_t Slot(const char* name, std::size_t size) {
        return (size * 7 + static_cast<unsigned char>(name[0]) * 3 +
                static_cast<unsigned char>(name[size - 1])) &
               (kSlots - 1);
    }

    std::string_view m_names[kNames] = {};
    // Each name's first eight bytes as a little-endian word, and which of its bytes they fill.
    uint64_t m_heads[kNames] = {};
    uint64_t m_headMasks[kNames] = {};
    unsigned char m_slots[kSlots] = {};  // a name's position + 1; 0 for none
    std::size_t m_count = 0;
    uint32_t m_required = 0;
};

constexpr NameTable kDeviceNames(kReadDevice);
constexpr NameTable kChannelNames(kReadDeviceChannel);
constexpr NameTable kAlarmNames(kReadAlarm);
constexpr NameTable kAlarmoutNames(kReadAlarmout);
constexpr NameTable kOtherNames;
static_assert(kReadDevice[0].name == "id", "the device's key is its first rule");

inline const char* SkipBlanks(const char* p) {
    while (IsByte(*p, xmlpull::kBlank)) ++p;
    return p;
}

// After the name at p (which starts one).
inline const char* NameEnd(const char* p) {
    ++p;
    while (IsByte(*p, xmlpull::kNameChar)) ++p;
    return p;
}

// The size of the reference at p ('&') where the pull reader decodes it; 0 where it does not.
std::size_t ReferenceSize(const char* p) {
    if (p[1] == '#') {
        const bool hex = p[2] == 'x';
        const char* digits = p + (hex ? 3 : 2);
        const char* q = digits;
        for (;; ++q) {
            const char c = *q;
            if (!((c >= '0' && c <= '9') ||
                  (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))))
                break;
        }
        return q != digits && *q == ';' ? static_cast<std::size_t>(q + 1 - p) : 0;
    }
    static constexpr std::string_view kNamed[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    for (const std::string_view named : kNamed) {
        if (std::strncmp(p, named.data(), named.size()) == 0)
            return named.size();
    }
    return 0;
}

// The first byte from p that stops a value's scan (a quote, '&', a zero byte: the text's end,
// which `end` gives and a caller's size may place after a zero): sixteen bytes a step while they
// lie before `end`, then byte by byte.
inline const char* ValueStop(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i doubleQuote = _mm_set1_epi8('"');
    const __m128i singleQuote = _mm_set1_epi8('\'');
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, doubleQuote), _mm_cmpeq_epi8(bytes, singleQuote)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, ampersand), _mm_cmpeq_epi8(bytes, zero)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
        if (mask != 0)
            return p + __builtin_ctz(mask);
        p += 16;
    }
#else
    (void)end;
#endif
    while (!IsByte(*p, xmlpull::kValueStop)) ++p;
    return p;
}

// A tag read by the form of the last tag of its kind read whole (`order`): the same bytes around
// its values, so the same names in the same places and the same tag end, the tag that CheckTag
// accepted; only its values are read, as CheckTag reads them (up to the quote that opened them,
// the other quote a part of them). Null where the bytes differ or a value holds a reference:
// then CheckTag reads the tag.
const char* TagByForm(const char* p, const char* end, const PlainDeviceCheck::Order& order,
                      bool& empty, std::string_view* first) {
#if defined(__SSE2__)
    if (!order.formed)
        return nullptr;
    for (std::size_t position = 0; position < order.count; ++position) {
        if (end - p < 16)
            return nullptr;
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i form =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(order.prefix[position]));
        const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, form)));
        const std::size_t length = order.prefixLength[position];
        const unsigned wanted = (1u << length) - 1;
        if ((same & wanted) != wanted)
            return nullptr;
        p += length;
        const char quote = p[-1];
        const char* value = p;
        for (;;) {
            p = ValueStop(p, end);
            if (*p == quote)
                break;
            if (*p != '"' && *p != '\'')
                return nullptr;  // a reference or the text's end
            ++p;
        }
        if (first && position == order.firstAt)
            *first = std::string_view(value, static_cast<std::size_t>(p - value));
        ++p;
    }
    for (std::size_t i = 0; i < order.tailLength; ++i) {
        if (p[i] != order.tail[i])
            return nullptr;
    }
    empty = order.empty;
    return p + order.tailLength;
#else
    (void)p, (void)end, (void)order, (void)empty, (void)first;
    return nullptr;
#endif
}

// Checks a tag's attributes from p, just after its element's name, through the tag's end, as
// the pull reader reads them and CheckRequired then checks them. The name of each attribute
// position is tried first as the last tag of the kind (`order`, when given) had it. Returns the
// byte after the tag and tells an empty element's "/>" in `empty`, and the raw value of the
// table's first name in `first` when asked for; null where the pull reader or CheckRequired
// would refuse the tag, where that value holds a reference, or where the tag holds more names
// outside the table than are kept.
const char* CheckTag(const char* p, const char* end, const NameTable& names,
                     PlainDeviceCheck::Order* order, bool& empty,
                     std::string_view* first = nullptr) {
    using Order = PlainDeviceCheck::Order;
    constexpr std::size_t kKept = Order::kAttributes;
    uint32_t seen = 0;
    constexpr std::size_t kOthers = 8;
    const char* otherNames[kOthers];
    std::size_t otherSizes[kOthers];
    std::size_t otherCount = 0;
    // The tag's form is kept while each part fits.
    bool formed = order != nullptr;
    if (order) {
        order->formed = false;
        order->firstAt = kKept;
    }
    for (std::size_t position = 0;; ++position) {
        const char* afterValue = p;
        p = SkipBlanks(p);
        if (*p == '>' || *p == '/') {
            empty = *p == '/';
            if (empty && p[1] != '>')
                return nullptr;
            if ((seen & names.Required()) != names.Required())
                return nullptr;
            const char* tagEnd = p + (empty ? 2 : 1);
            const std::size_t tail = static_cast<std::size_t>(tagEnd - afterValue);
            if (formed && position <= kKept && tail <= Order::kTail) {
                order->count = position;
                order->empty = empty;
                order->tailLength = tail;
                std::memcpy(order->tail, afterValue, tail);
                order->formed = true;
            }
            return tagEnd;
        }
        const char* name = p;
        std::size_t rule = order && position < kKept ? order->name[position] : names.Count();
        if (rule < names.Count() &&
            (end - p >= 16 ? names.NameAtWide(p, rule) : NameAt(p, names.Name(rule)))) {
            p += names.Name(rule).size();
        } else {
            if (!IsByte(*p, xmlpull::kNameStart))
                return nullptr;
            p = NameEnd(p);
            rule = names.Find(name, static_cast<std::size_t>(p - name));
            if (order && position < kKept)
                order->name[position] = static_cast<unsigned char>(rule);
        }
        const std::size_t size = static_cast<std::size_t>(p - name);
        // No name twice: the table's by their bits, others by their bytes.
        if (rule < names.Count()) {
            if (seen & (1u << rule))
                return nullptr;
            seen |= 1u << rule;
        } else {
            for (std::size_t i = 0; i < otherCount; ++i) {
                if (otherSizes[i] == size && std::memcmp(otherNames[i], name, size) == 0)
                    return nullptr;
            }
            if (otherCount == kOthers)
                return nullptr;
            otherNames[otherCount] = name;
            otherSizes[otherCount++] = size;
        }
        // '=' and the quote, straight after the name as the server writes them, or with blanks.
        if (p[0] != '=' || (p[1] != '"' && p[1] != '\'')) {
            p = SkipBlanks(p);
            if (*p != '=')
                return nullptr;
            p = SkipBlanks(p + 1);
            if (*p != '"' && *p != '\'')
                return nullptr;
        } else {
            ++p;
        }
        const char quote = *p;
        const char* value = ++p;
        const std::size_t prefix = static_cast<std::size_t>(value - afterValue);
        if (formed && position < kKept && prefix <= Order::kPrefix) {
            order->prefixLength[position] = static_cast<unsigned char>(prefix);
            std::memcpy(order->prefix[position], afterValue, prefix);
            if (rule == 0)
                order->firstAt = position;
        } else {
            formed = false;
        }
        bool referenced = false;
        for (;;) {
            p = ValueStop(p, end);
            if (*p == quote)
                break;
            if (*p == '&') {
                const std::size_t reference = ReferenceSize(p);
                if (reference == 0)
                    return nullptr;
                referenced = true;
                p += reference;
            } else if (*p == '\0') {
                return nullptr;
            } else {
                ++p;  // the other quote, part of the value
            }
        }
        if (first && rule == 0) {
            if (referenced)
                return nullptr;
            *first = std::string_view(value, static_cast<std::size_t>(p - value));
        }
        ++p;
    }
}

}  // namespace

const char* PlainDeviceCheck::Check(const char* p, const char* end, Checked& device) {
    static constexpr std::string_view kDevice = "Device";
    if (p[0] != '<' || !NameAt(p + 1, kDevice))
        return nullptr;
    bool empty = false;
    device.channels = 0;
    p += 1 + kDevice.size();
    const char* tagEnd = TagByForm(p, end, m_device, empty, &device.id);
    p = tagEnd ? tagEnd : CheckTag(p, end, kDeviceNames, &m_device, empty, &device.id);
    if (!p || empty)
        return p;
    for (;;) {
        p = SkipBlanks(p);
        if (p[0] != '<')
            return nullptr;
        if (p[1] == '/') {
            static constexpr std::string_view kEnd = "</Device>";
            return std::strncmp(p, kEnd.data(), kEnd.size()) == 0 ? p + kEnd.size() : nullptr;
        }
        if (!IsByte(p[1], xmlpull::kNameStart))
            return nullptr;  // a comment, or a tag the pull reader refuses
        const char* name = p + 1;
        const NameTable* names = &kOtherNames;
        Order* order = nullptr;
        std::size_t nameSize;
        if (NameAt(name, "Channel")) {
            names = &kChannelNames;
            order = &m_channel;
            nameSize = 7;
            ++device.channels;
        } else if (NameAt(name, "Alarm")) {
            names = &kAlarmNames;
            order = &m_alarm;
            nameSize = 5;
        } else if (NameAt(name, "Alarmout")) {
            names = &kAlarmoutNames;
            order = &m_alarmout;
            nameSize = 8;
        } else {
            nameSize = static_cast<std::size_t>(NameEnd(name) - name);
        }
        tagEnd = order ? TagByForm(name + nameSize, end, *order, empty, nullptr) : nullptr;
        p = tagEnd ? tagEnd : CheckTag(name + nameSize, end, *names, order, empty);
        if (!p)
            return nullptr;
        if (!empty) {
            // Only a child closed at once: "<Channel ...></Channel>".
            p = SkipBlanks(p);
            if (p[0] != '<' || p[1] != '/' || std::strncmp(p + 2, name, nameSize) != 0 ||
                p[2 + nameSize] != '>')
                return nullptr;
            p += 3 + nameSize;
        }
    }
}

}  // namespace orgread

bool readPlainOrganization(CYQOrganization& org, const char* text) {
    xmlpull::PullReader reader(text);
    if (reader.Next() != xmlpull::Event::kStart || reader.Name() != "Organization")
        return false;
    const char* gradeText = reader.Attribute("grade");
    if (!gradeText && org.GetDialect() == OrgDialect::kClient)
        return false;
    org.grade = static_cast<int32_t>(xmltext::ReadUInt32(gradeText));
    if (const char* modified = reader.Attribute("modifiedTime"))
        org.modifiedTime = xmltext::ReadUInt64(modified);
    if (org.GetDialect() == OrgDialect::kSdk)
        org.id = xmltext::ReadUInt32(reader.Attribute("id"));
    return PullOrgReader(reader, org.GetDialect()).Container(org, 0) &&
           reader.Next() == xmlpull::Event::kDone;
}

int CYQOrganization::Parse(const char* text) {
    const nodearena::Batch batch;
    if (text && *text && IsEmpty()) {
        const int32_t oldGrade = grade;
        const uint64_t oldModifiedTime = modifiedTime;
        const uint32_t oldId = id;
        if (readPlainOrganization(*this, text))
            return 0;
        ClearChildren();
        grade = oldGrade;
        modifiedTime = oldModifiedTime;
        id = oldId;
    }
    return XmlDocument<CYQOrganization>::Parse(text);
}

int CYQOrganization::FromXml(TiXmlNode* document) {
    TiXmlElement* root = document ? document->FirstChildElement("Organization") : nullptr;
    if (!root)
        return kFailed;
    const char* gradeText = root->Attribute("grade");
    if (!gradeText && m_dialect == OrgDialect::kClient)
        return kMissingNumber;
    grade = static_cast<int32_t>(xmltext::ReadUInt32(gradeText));
    if (const char* modified = root->Attribute("modifiedTime"))
        modifiedTime = xmltext::ReadUInt64(modified);
    if (m_dialect == OrgDialect::kSdk)
        id = xmltext::ReadUInt32(root->Attribute("id"));
    return Reader(m_dialect).Container(*root, *this, 0);
}
