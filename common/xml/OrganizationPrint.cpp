// "Organization" XML, printing: the organisation tree as a TinyXML document and straight into a
// bounded text. Each element's attributes are a table that the writer writes in order.

#include <tinyxml.h>

#include <charconv>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

#include "common/xml/BoundedXmlPrint.h"
#include "common/xml/OrganizationTree.h"
#include "common/xml/OrganizationXmlTables.h"

namespace {

using orgxml::ClassOf;
using orgxml::FieldOf;
using orgxml::kFailed;

using D = CYQDepartmentFields;
using V = CYQDeviceFields;
using C = CYQChannelFields;
using A = CYQAlarmFields;
using O = CYQAlarmoutFields;
using R = CYQDecoderFields;
using M = CYQDomainFields;

// An attribute's value as the print reads it: the field's own bytes where it is text, else its
// digits or its formatted text held here. Read it before the next value is formatted into it.
struct Value {
    // Points into the node's field, into `digits` or into `text`. A copied Value would still point
    // into the first one's buffers, so it is passed by reference, and it is good only while the
    // node stays unchanged.
    const char* data = nullptr;
    std::size_t size = 0;
    bool plain = false;  // digits only: nothing to escape
    // The longest 64-bit number has 20 characters, sign included, so to_chars has room for each
    // integer width up to that.
    char digits[24];
    std::string text;

    template <class N>
    void Number(N n) {
        data = digits;
        // to_chars writes no zero byte; the distance to its end pointer is the length, so 120
        // gives 3. Readers must go by `size`.
        size =
            static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
        plain = true;
    }
};

// Picks the reading at compile time from the field's type: a character array is pointed at where
// it lies, rights are formatted into `text`, and the rest is printed as a number.
template <auto M>
void Format(const ClassOf<M>& node, Value& value) {
    using F = FieldOf<M>;
    const auto& field = node.*M;
    if constexpr (std::is_array_v<F>) {
        value.data = field;
        // The scan is bounded by the array, so a field filled to its last byte without a zero is
        // still read only within its bounds.
        value.size = strnlen(field, sizeof field);
        value.plain = false;
    } else if constexpr (std::is_same_v<F, CYQRights>) {
        // The text is kept in `value` because `data` must point at something that outlives this
        // call; `data` is taken after the assignment, which may move the string's buffer.
        value.text = field.Format();
        value.data = value.text.data();
        value.size = value.text.size();
        value.plain = false;
    } else {
        value.Number(field);
    }
}

// The reverse of the reader's StoreIndex: index 0 prints as "1", and index -1, which a "num" of 0
// reads as, prints as "0" again.
template <auto M>
void FormatNum(const ClassOf<M>& node, Value& value) {
    // Adding as unsigned keeps the largest index from being a signed overflow.
    value.Number(static_cast<int>(static_cast<unsigned>(node.*M) + 1u));
}

// The condition of an attribute that is written even when empty or zero. The unused parameter
// gives it the signature that `when` needs.
template <class Fields>
bool Always(const Fields&) {
    return true;
}
// Text counts as set when its first byte is not zero, a number when it is not 0. An attribute left
// out this way reads back as empty or 0, since the reader stores an empty text for an absent one.
template <auto M>
bool NonZero(const ClassOf<M>& node) {
    if constexpr (std::is_array_v<FieldOf<M>>)
        return (node.*M)[0] != '\0';
    else
        return node.*M != 0;
}

// One attribute of an element kind: its name, how its value is made and when it is written. Both
// printers walk the same rows, so a change to a table changes both outputs alike.
template <class Fields>
struct WriteRule {
    const char* name;
    void (*format)(const Fields&, Value&);
    bool (*when)(const Fields&);
    // The rows leave this out, so it is worked out from the literal at compile time, and Element
    // need not measure the name for each node.
    std::size_t nameSize = std::char_traits<char>::length(name);
};

// Adds an element under `parent` with the attributes whose rules apply, and returns it so that the
// caller can hang children on it. Fields is deduced from both the node and the table, so callers
// cast the node to its fields type; without the cast the two deductions would conflict.
template <class Fields, std::size_t N>
TiXmlElement* Write(TiXmlNode& parent, const char* name, const Fields& node,
                    const WriteRule<Fields> (&rules)[N]) {
    auto* e = new TiXmlElement(name);
    Value value;
    std::string text;
    for (const auto& rule : rules) {
        if (rule.when(node)) {
            rule.format(node, value);
            // SetAttribute needs a zero-terminated text, which `value` does not promise: digits
            // carry no zero, and an array may be full.
            text.assign(value.data, value.size);
            e->SetAttribute(rule.name, text.c_str());
        }
    }
    // The parent owns the element from here on; the returned pointer is only borrowed.
    parent.LinkEndChild(e);
    return e;
}

// Row order fixes only the order in the printed text. The reader looks attributes up by name, and
// its own table puts type before name.
constexpr WriteRule<D> kWriteDepartment[] = {
    {"id", Format<&D::id>, Always<D>},
    {"name", Format<&D::name>, Always<D>},
    {"type", Format<&D::type>, Always<D>},
    {"coding", Format<&D::coding>, NonZero<&D::coding>},
};

// user and password are written only when user is set.
constexpr WriteRule<V> kWriteDevice[] = {
    {"channel", Format<&V::channelCount>, Always<V>},
    {"desc", Format<&V::desc>, Always<V>},
    {"id", Format<&V::id>, Always<V>},
    {"ip", Format<&V::ip>, Always<V>},
    {"manufacturer", Format<&V::manufacturer>, Always<V>},
    {"model", Format<&V::model>, Always<V>},
    {"rights", Format<&V::rights>, Always<V>},
    {"title", Format<&V::title>, Always<V>},
    {"type", Format<&V::type>, Always<V>},
    {"alertout", Format<&V::alarmOutCount>, Always<V>},
    {"port", Format<&V::port>, NonZero<&V::port>},
    {"user", Format<&V::user>, NonZero<&V::user>},
    {"password", Format<&V::password>, NonZero<&V::user>},
    {"alert", Format<&V::alarmInCount>, Always<V>},
    {"coding", Format<&V::coding>, NonZero<&V::coding>},
    {"typeid", Format<&V::typeId>, NonZero<&V::typeId>},
};

// Serves the channels of devices and of decoders. The reader takes all five attributes for a
// device's channel but only num and title for a decoder's.
constexpr WriteRule<C> kWriteChannel[] = {
    {"camera", Format<&C::camera>, Always<C>}, {"id", Format<&C::id>, Always<C>},
    {"num", FormatNum<&C::index>, Always<C>},  {"title", Format<&C::title>, Always<C>},
    {"type", Format<&C::type>, Always<C>},
};
constexpr WriteRule<C> kWriteServerChannel[] = {
    {"num", FormatNum<&C::index>, Always<C>},
};

constexpr WriteRule<A> kWriteAlarm[] = {
    {"alertgrade", Format<&A::alertGrade>, Always<A>},
    {"alerttype", Format<&A::alertType>, Always<A>},
    {"num", FormatNum<&A::index>, Always<A>},
    {"title", Format<&A::title>, Always<A>},
};

constexpr WriteRule<O> kWriteAlarmout[] = {
    {"alertdev", Format<&O::alertDev>, Always<O>},
    {"alerttype", Format<&O::alertType>, Always<O>},
    {"num", FormatNum<&O::index>, Always<O>},
    {"title", Format<&O::title>, Always<O>},
};

// channel is written even at 0, because the client dialect refuses a decoder without it. password
// depends on user: with a user set, an empty password is still written as an empty attribute.
constexpr WriteRule<R> kWriteDecoder[] = {
    {"channel", Format<&R::channelCount>, Always<R>},
    {"id", Format<&R::id>, Always<R>},
    {"ip", Format<&R::ip>, Always<R>},
    {"rights", Format<&R::rights>, Always<R>},
    {"title", Format<&R::title>, Always<R>},
    {"type", Format<&R::type>, Always<R>},
    {"user", Format<&R::user>, NonZero<&R::user>},
    {"password", Format<&R::password>, NonZero<&R::user>},
    {"coding", Format<&R::coding>, NonZero<&R::coding>},
};

using S = CYQServerFields;
constexpr WriteRule<S> kWriteServer[] = {
    {"id", Format<&S::id>, Always<S>},
    {"type", Format<&S::type>, Always<S>},
    {"title", Format<&S::title>, Always<S>},
    {"desc", Format<&S::desc>, Always<S>},
    {"rights", Format<&S::rights>, Always<S>},
    {"channel", Format<&S::channelCount>, NonZero<&S::channelCount>},
    {"typeid", Format<&S::typeId>, NonZero<&S::typeId>},
    {"coding", Format<&S::coding>, NonZero<&S::coding>},
};

// The reader requires all three, so empty ones are written too.
constexpr WriteRule<M> kWriteDomain[] = {
    {"id", Format<&M::id>, Always<M>},
    {"title", Format<&M::title>, Always<M>},
    {"desc", Format<&M::desc>, Always<M>},
};

// The map's key is not printed: an item's "num" comes from the node's own index. Elements follow
// the map's order.
template <class Items, class Fields, std::size_t N>
void WriteIndexed(TiXmlNode& parent, const char* name, const Items& items,
                  const WriteRule<Fields> (&rules)[N]) {
    for (const auto& [index, node] : items)
        Write(parent, name, static_cast<const Fields&>(*node), rules);
}

// The children of the root or of a department: departments, devices, decoders, servers (as
// "Decoders", never read back) and domains, each in key order.
void WriteContainer(TiXmlNode& parent, const CYQXmlNode& node) {
    // The order of the kinds here must stay that of DirectPrint::Container, or Print and ToXml
    // would give different documents.
    for (const auto& [id, department] : node.Departments()) {
        TiXmlElement* e =
            Write(parent, "Department", static_cast<const D&>(*department), kWriteDepartment);
        // Departments nest, so the new element becomes the parent for the department's own
        // children.
        WriteContainer(*e, *department);
    }
    for (const auto& [id, device] : node.Devices()) {
        TiXmlElement* e = Write(parent, "Device", static_cast<const V&>(*device), kWriteDevice);
        WriteIndexed(*e, "Channel", device->Channels(), kWriteChannel);
        WriteIndexed(*e, "Alarm", device->Alarms(), kWriteAlarm);
        WriteIndexed(*e, "Alarmout", device->Alarmouts(), kWriteAlarmout);
    }
    for (const auto& [id, decoder] : node.Decoders()) {
        TiXmlElement* e = Write(parent, "Decoder", static_cast<const R&>(*decoder), kWriteDecoder);
        WriteIndexed(*e, "Channel", decoder->Channels(), kWriteChannel);
    }
    for (const auto& [id, server] : node.Servers()) {
        TiXmlElement* e = Write(parent, "Decoders", static_cast<const S&>(*server), kWriteServer);
        WriteIndexed(*e, "Channel", server->Channels(), kWriteServerChannel);
    }
    for (const auto& [id, domain] : node.Domains())
        Write(parent, "Domain", static_cast<const M&>(*domain), kWriteDomain);
}

// The print straight from the nodes: the pieces of ToXml's document as PrintXmlToBuffer writes
// them, in the same order and with the same boundaries (so that a print that does not fit stops
// where it stopped), without building that document, which for a large organisation takes
// several times its text and most of the print's time.
class DirectPrint {
public:
    // Keeps a reference: the writer must outlive this object.
    explicit DirectPrint(xmlprint::PieceWriter& w) : m_w(w) {}

    bool Organization(const CYQOrganization& org) {
        // Spelled out as TinyXML prints the declaration that ToXml builds, including the space
        // before "?>".
        if (!Put("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>") || !Put("\n"))
            return false;
        // Each Number call overwrites m_value, so a value has to be written before the next one is
        // formatted. The order grade, id, modifiedTime is that of ToXml.
        m_value.Number(org.grade);
        if (!Open(0, "Organization") || !Attribute("grade", m_value))
            return false;
        m_value.Number(org.id);
        if (org.GetDialect() == OrgDialect::kSdk && !Attribute("id", m_value))
            return false;
        m_value.Number(org.modifiedTime);
        if (org.modifiedTime != 0 && !Attribute("modifiedTime", m_value))
            return false;
        return Close(0, "Organization", HasChildren(org), [&] { return Container(org, 0); }) &&
               Put("\n");
    }

private:
    // Must name every kind that Container prints. Were one left out, a node holding only that kind
    // would be closed with " />" and its children lost.
    static bool HasChildren(const CYQXmlNode& node) {
        return !node.Departments().empty() || !node.Devices().empty() || !node.Decoders().empty() ||
               !node.Servers().empty() || !node.Domains().empty();
    }

    // The children of the root or of a department at `depth`, as WriteContainer writes them.
    // The loops name their entries' nodes as plain references, not structured bindings: the
    // lambdas capture them, which the C++17 compilers the fuzz stage uses (clang) refuse.
    bool Container(const CYQXmlNode& node, int depth) {
        // The root is at depth 0, so its departments are at 1 and a device inside one is at 2,
        // indented by 8 spaces.
        const int inner = depth + 1;
        for (const auto& entry : node.Departments()) {
            const auto& department = entry.second;
            // Each child brings its own line break before it, since Close writes none after the
            // parent's ">". The conditions run in print order, and the first refused piece ends
            // the whole print.
            if (!Put("\n") ||
                !Element(inner, "Department", static_cast<const D&>(*department),
                         kWriteDepartment) ||
                !Close(inner, "Department", HasChildren(*department),
                       [&] { return Container(*department, inner); }))
                return false;
        }
        for (const auto& entry : node.Devices()) {
            const auto& device = entry.second;
            // Has to cover the same three lists as the lambda below, which runs only when this is
            // true.
            const bool children = !device->Channels().empty() || !device->Alarms().empty() ||
                                  !device->Alarmouts().empty();
            if (!Put("\n") ||
                !Element(inner, "Device", static_cast<const V&>(*device), kWriteDevice) ||
                !Close(inner, "Device", children, [&] {
                    return Leaves(inner + 1, "Channel", device->Channels(), kWriteChannel) &&
                           Leaves(inner + 1, "Alarm", device->Alarms(), kWriteAlarm) &&
                           Leaves(inner + 1, "Alarmout", device->Alarmouts(), kWriteAlarmout);
                }))
                return false;
        }
        for (const auto& entry : node.Decoders()) {
            const auto& decoder = entry.second;
            if (!Put("\n") ||
                !Element(inner, "Decoder", static_cast<const R&>(*decoder), kWriteDecoder) ||
                !Close(inner, "Decoder", !decoder->Channels().empty(), [&] {
                    return Leaves(inner + 1, "Channel", decoder->Channels(), kWriteChannel);
                }))
                return false;
        }
        for (const auto& entry : node.Servers()) {
            const auto& server = entry.second;
            if (!Put("\n") ||
                !Element(inner, "Decoders", static_cast<const S&>(*server), kWriteServer) ||
                !Close(inner, "Decoders", !server->Channels().empty(), [&] {
                    return Leaves(inner + 1, "Channel", server->Channels(), kWriteServerChannel);
                }))
                return false;
        }
        // A domain has no children, so it needs no Close and no lambda, and a structured binding
        // can be used here.
        for (const auto& [id, domain] : node.Domains()) {
            if (!Put("\n") ||
                !Element(inner, "Domain", static_cast<const M&>(*domain), kWriteDomain) ||
                !Put(" />"))
                return false;
        }
        return true;
    }

    // Elements without children, one per item.
    template <class Items, class Fields, std::size_t N>
    bool Leaves(int depth, const char* name, const Items& items,
                const WriteRule<Fields> (&rules)[N]) {
        // The loop has no step of its own: `next` is needed early for the prefetch and becomes the
        // iterator at the end of the round.
        for (auto it = items.begin(); it != items.end();) {
            const auto next = std::next(it);
            if (next != items.end())
                Prefetch(static_cast<const Fields&>(*next->second));
            if (!Put("\n") ||
                !Element(depth, name, static_cast<const Fields&>(*it->second), rules) ||
                !Put(" />"))
                return false;
            it = next;
        }
        return true;
    }

    // Asks for the first lines of the next item's fields while this one is printed: the walk
    // over scattered nodes otherwise waits on memory for each.
    template <class Fields>
    static void Prefetch(const Fields& fields) {
#if defined(__GNUC__)
        // Three addresses 64 bytes apart. A prefetch is only a hint and does not fault, so a
        // fields type shorter than this does no harm.
        const char* at = reinterpret_cast<const char*>(&fields);
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
        __builtin_prefetch(at + 128);
#else
        (void)fields;
#endif
    }

    // The start tag's name and attributes.
    template <class Fields, std::size_t N>
    bool Element(int depth, const char* name, const Fields& node,
                 const WriteRule<Fields> (&rules)[N]) {
        // Leaves the tag open after its last attribute; the caller must go on with Close or " />".
        if (!Open(depth, name))
            return false;
        for (const auto& rule : rules) {
            if (rule.when(node)) {
                rule.format(node, m_value);
                if (!Attribute(rule.name, rule.nameSize, m_value))
                    return false;
            }
        }
        return true;
    }

    // Indentation, "<" and the name form one piece between Begin and End; at depth 2 that is 8
    // spaces and then the name.
    bool Open(int depth, const char* name) {
        m_w.Begin();
        m_w.AddSpaces(4 * static_cast<std::size_t>(depth));
        m_w.Add("<", 1);
        m_w.Add(name);
        return m_w.End();
    }

    // One piece: written straight where its most bytes fit, else added part by part. The names
    // are the tables' own, plain letters, so they are copied without escaping.
    bool Attribute(const char* name, const Value& value) {
        return Attribute(name, std::strlen(name), value);
    }
    bool Attribute(const char* name, std::size_t nameSize, const Value& value) {
        // The 4 covers the space, the equals sign and the two quotes: grade with the value 3 needs
        // 5 + 4 + 1 = 10 bytes. Anything added to AddAttribute must be counted here as well, since
        // the direct path writes on the strength of this bound.
        const std::size_t most =
            nameSize + 4 + (value.plain ? value.size : xmlprint::EscapedBound(value.size));
        m_w.Begin();
        // For escaped text the bound may exceed the real size, so a null here does not yet mean
        // that the attribute fails to fit; the other branch finds that out.
        if (char* at = m_w.Room(most)) {
            xmlprint::RawSink sink{at};
            AddAttribute(sink, name, nameSize, value);
            // The sink has moved `at` past what it wrote, so the difference is the true size, not
            // the bound.
            m_w.Commit(static_cast<std::size_t>(sink.at - at));
        } else {
            AddAttribute(m_w, name, nameSize, value);
        }
        return m_w.End();
    }

    // One template for both sinks, so the bytes are the same whichever way the attribute is
    // written.
    template <class Sink>
    static void AddAttribute(Sink& sink, const char* name, std::size_t nameSize,
                             const Value& value) {
        sink.Add(" ", 1);
        sink.Add(name, nameSize);
        sink.Add("=\"", 2);
        if (value.plain)
            sink.Add(value.data, value.size);
        else
            xmlprint::AppendEscaped(sink, value.data, value.size);
        sink.Add("\"", 1);
    }

    // The end of the start tag, the children (each after a line break) and the end tag on a line
    // of its own; " />" without children.
    template <class Children>
    bool Close(int depth, const char* name, bool hasChildren, Children children) {
        if (!hasChildren)
            return Put(" />");
        // The children run only after ">" has been written, and the end tag only if all of them
        // were.
        if (!Put(">") || !children())
            return false;
        // The line break belongs to the same piece as the end tag.
        m_w.Begin();
        m_w.Add("\n", 1);
        m_w.AddSpaces(4 * static_cast<std::size_t>(depth));
        m_w.Add("</", 2);
        m_w.Add(name);
        m_w.Add(">", 1);
        return m_w.End();
    }

    bool Put(const char* piece) {
        return m_w.Put(piece, std::strlen(piece));
    }

    xmlprint::PieceWriter& m_w;
    // One value for the whole walk, which lets its string keep its buffer. Recursion does not
    // disturb it, because an element's attributes are all written before its children start.
    Value m_value;
};

}  // namespace

// Appends the declaration and the root to whatever `document` already holds. The document owns
// both once they are linked, so nothing is deleted here.
int CYQOrganization::ToXml(TiXmlNode* document) const {
    if (!document)
        return kFailed;
    document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("Organization");
    root->SetAttribute("grade", std::to_string(grade).c_str());
    // As in FromXml, the id belongs to the SDK's dialect only.
    if (m_dialect == OrgDialect::kSdk)
        root->SetAttribute("id", std::to_string(id).c_str());
    // Zero stands for no time and is left out; on reading, an absent modifiedTime leaves the field
    // as it was.
    if (modifiedTime != 0)
        root->SetAttribute("modifiedTime", std::to_string(modifiedTime).c_str());
    document->LinkEndChild(root);
    WriteContainer(*root, *this);
    return 0;
}

// A null `out` and a size of 0 or less are answered before anything is written, and `*length` is
// then left untouched.
int CYQOrganization::Print(char* out, int size, int* length) const {
    if (!out)
        return xmldoc::kBadInput;
    int counter = 0;
    if (size <= 0)
        return xmldoc::kFileOrPrintFailed;
    out[0] = '\0';
    // The writer always gets a place for the length: the caller's, or the local counter when the
    // caller wants none.
    xmlprint::PieceWriter writer(out, size, length ? length : &counter);
    return DirectPrint(writer).Organization(*this) ? xmldoc::kOk : xmldoc::kFileOrPrintFailed;
}

int CYQOrganization::PrintLength(int* length) const {
    if (!length)
        return xmldoc::kBadInput;
    *length = 0;
    // The same walk as Print but with no buffer, so the length is counted over the same pieces.
    // The walk's own result is not looked at.
    xmlprint::PieceWriter counter(nullptr, 0, length);
    DirectPrint(counter).Organization(*this);
    return xmldoc::kOk;
}
