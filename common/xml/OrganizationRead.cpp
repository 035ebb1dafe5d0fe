// "Organization" XML, reading: the organisation tree from its text, by the pull reader for texts
// in the plain form and by the TinyXML tree otherwise. Each element's attributes are a table: the
// reader checks the required ones in table order (the first missing one gives its code) before it
// creates the node.

#include <tinyxml.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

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

// Stores an attribute's text (empty when absent) into a field of the matching kind.
template <auto M>
void Store(ClassOf<M>& node, const char* value, OrgDialect) {
    using F = FieldOf<M>;
    auto& field = node.*M;
    if constexpr (std::is_array_v<F>)
        xmltext::CopyField(field, value);
    else if constexpr (std::is_same_v<F, CYQRights>)
        field.Parse(value);
    else
        field = static_cast<F>(xmltext::ReadUInt32(value));
}

// "num" is 1-based: the index is num - 1 (-1 when it reads as 0).
template <auto M>
void StoreIndex(ClassOf<M>& node, const char* value, OrgDialect) {
    node.*M = static_cast<int>(xmltext::ReadUInt32(value) - 1u);
}

void StoreDeviceIp(CYQDeviceFields& node, const char* value, OrgDialect dialect) {
    xmltext::CopyField(node.ip, value, dialect == OrgDialect::kClient ? kClientIpCut : SIZE_MAX);
}

enum ReadFlags : unsigned {
    kSdkOptional = 1,  // the SDK's dialect reads it as absent (0) when missing
};

template <class Fields>
struct ReadRule {
    std::string_view name;  // a literal: zero-terminated
    int missing;            // result when absent; 0 when optional
    unsigned flags;
    void (*store)(Fields&, const char*, OrgDialect);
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
        rule.store(node, value ? value : "", dialect);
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
