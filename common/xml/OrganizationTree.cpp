// The organisation nodes' child tables, copies, clones and the merge of two trees' rights.

#include "common/xml/OrganizationTree.h"

#include "common/xml/XmlText.h"

// Implements a tree of owning nodes: storing children by key, deep-copying a subtree, moving it to
// another node, and merging the rights of one tree into another. A node starts without this block
// of five maps; the first add that gets past the key check allocates it, and lookups treat a
// missing block as empty. Copying is mutually recursive: CopyChildren clones the source's
// children, and the Clone of a child calls CopyChildren for its own. Ownership passes through the
// Add methods, which also set the parent, so a fresh clone has none until it is added. Merging
// walks both trees by key and adds clones, leaving the source as it was.
struct CYQXmlNode::Children {
    DepartmentMap departments;
    DeviceMap devices;
    ServerMap servers;
    DomainMap domains;
    DecoderMap decoders;
};

namespace {

// The empty children of a family, for a node without children. Made on first use and never
// destroyed: the library runs nothing when it is unloaded.
template <class Items>
const Items& NoItems() {
    static const auto* const none = new Items;
    return *none;
}

// Clones every member of an index map into `target` under the same index.
template <class Items, class Target, class Adder>
void CloneIndexed(const Items& items, Target* target, Adder add) {
    // The result of `add` can go unchecked: the target is a copy just made with empty index maps,
    // the indexes of a map are unique, and Clone returns a node, so nothing is refused and no
    // clone leaks.
    for (const auto& [index, node] : items) (target->*add)(index, node->Clone());
}

}  // namespace

CYQXmlNode::CYQXmlNode(int kind, CYQXmlNode* parent) : m_kind(kind), m_parent(parent) {}

// Defined here and not in the header because deleting `m_children` needs the complete Children
// type, which only this file has.
CYQXmlNode::~CYQXmlNode() = default;

// For adding only. Readers test `m_children` themselves, so that looking at a leaf doesn't
// allocate a block for it.
CYQXmlNode::Children& CYQXmlNode::MutableChildren() {
    if (!m_children)
        m_children = std::make_unique<Children>();
    return *m_children;
}

// Text keys arrive as C strings; a null key is refused like a present one.
#define CYQ_TEXT_KEY(key) std::string_view(key)
#define CYQ_NUM_KEY(key) (key)
// `nullKey` is tested first, so a null pointer never becomes a string_view and allocates nothing.
// The parent is set only after the map has accepted the node; a refused node keeps its old parent
// and still belongs to the caller. Find and Remove search with the string_view directly, since the
// map's std::less<> compares it with std::string keys, while Add builds the stored string.
#define CYQ_CHILD_FAMILY_IMPL(X, KeyArg, member, View, empty, KEY, nullKey)          \
    int CYQXmlNode::Add##X(KeyArg key, CYQ##X* node) {                               \
        if (nullKey || MutableChildren().member.Add(KEY(key), node) != 0)            \
            return -1;                                                               \
        node->SetParent(this);                                                       \
        return 0;                                                                    \
    }                                                                                \
    int CYQXmlNode::Remove##X(KeyArg key) {                                          \
        return nullKey || !m_children ? -1 : m_children->member.Remove(KEY(key));    \
    }                                                                                \
    CYQ##X* CYQXmlNode::Find##X(KeyArg key) const {                                  \
        return nullKey || !m_children ? nullptr : m_children->member.Find(KEY(key)); \
    }                                                                                \
    int CYQXmlNode::Get##X##Count() const {                                          \
        return m_children ? m_children->member.Count() : 0;                          \
    }                                                                                \
    CYQ##X* CYQXmlNode::GetFirst##X() {                                              \
        return m_children ? m_children->member.First() : nullptr;                    \
    }                                                                                \
    CYQ##X* CYQXmlNode::GetNext##X() {                                               \
        return m_children ? m_children->member.Next() : nullptr;                     \
    }                                                                                \
    const CYQXmlNode::X##Map::Items& CYQXmlNode::View() const {                      \
        return m_children ? m_children->member.items() : empty;                      \
    }

// Departments pass `false` for `nullKey` because a number can't be null: id 0 is an ordinary key.
CYQ_CHILD_FAMILY_IMPL(Department, uint32_t, departments, Departments,
                      NoItems<CYQXmlNode::DepartmentMap::Items>(), CYQ_NUM_KEY, false)
CYQ_CHILD_FAMILY_IMPL(Device, const char*, devices, Devices,
                      NoItems<CYQXmlNode::DeviceMap::Items>(), CYQ_TEXT_KEY, !key)
CYQ_CHILD_FAMILY_IMPL(Server, const char*, servers, Servers,
                      NoItems<CYQXmlNode::ServerMap::Items>(), CYQ_TEXT_KEY, !key)
CYQ_CHILD_FAMILY_IMPL(Domain, const char*, domains, Domains,
                      NoItems<CYQXmlNode::DomainMap::Items>(), CYQ_TEXT_KEY, !key)
CYQ_CHILD_FAMILY_IMPL(Decoder, const char*, decoders, Decoders,
                      NoItems<CYQXmlNode::DecoderMap::Items>(), CYQ_TEXT_KEY, !key)
#undef CYQ_CHILD_FAMILY_IMPL
#undef CYQ_TEXT_KEY
#undef CYQ_NUM_KEY

void CYQXmlNode::ClearChildren() {
    if (!m_children)
        return;
    // The maps are emptied but the block stays, so a non-null `m_children` doesn't mean that the
    // node has children. Clear also resets each map's cursor.
    m_children->departments.Clear();
    m_children->devices.Clear();
    m_children->decoders.Clear();
    m_children->servers.Clear();
    m_children->domains.Clear();
}

// Looks only at the five base maps: a device that holds channels or alarms but no base children
// still counts as empty.
bool CYQXmlNode::IsEmpty() const {
    return !m_children || (m_children->departments.Empty() && m_children->devices.Empty() &&
                           m_children->servers.Empty() && m_children->domains.Empty() &&
                           m_children->decoders.Empty());
}

int CYQXmlNode::CopyChildren(const CYQXmlNode* source) {
    if (!source)
        return -1;
    // Without this test, ClearChildren would destroy the very nodes that are about to be cloned.
    if (source == this)
        return 0;
    ClearChildren();
    // Walks the read-only views, so the source's cursors stay put. The adds can't collide, as this
    // node was just emptied and the source's keys are unique. Passing c_str() loses nothing,
    // because the text keys were themselves added from C strings.
    for (const auto& [key, node] : source->Devices()) AddDevice(key.c_str(), node->Clone());
    for (const auto& [key, node] : source->Decoders()) AddDecoder(key.c_str(), node->Clone());
    for (const auto& [key, node] : source->Departments()) AddDepartment(key, node->Clone());
    for (const auto& [key, node] : source->Servers()) AddServer(key.c_str(), node->Clone());
    for (const auto& [key, node] : source->Domains()) AddDomain(key.c_str(), node->Clone());
    return 0;
}

void CYQXmlNode::TakeChildren(CYQXmlNode& source) {
    if (&source == this)
        return;
    // Destroys this node's former children and leaves the source with a null block, which reads as
    // empty. The maps move as one block, so their cursors keep their positions.
    m_children = std::move(source.m_children);
    if (!m_children)
        return;
    const auto adopt = [this](const auto& items) {
        // Only direct children need a new parent; deeper nodes point to parents that haven't
        // moved.
        for (const auto& entry : items) entry.second->SetParent(this);
    };
    adopt(m_children->departments.items());
    adopt(m_children->devices.items());
    adopt(m_children->servers.items());
    adopt(m_children->domains.items());
    adopt(m_children->decoders.items());
}

// Clone: the same class without a parent, every field copied, the index maps cloned under the
// same indexes (by `cloneIndexed`), then clones of the five base maps.
namespace {
template <class Node, class Fields, class IndexedCopy>
Node* CloneNode(const Node& self, IndexedCopy cloneIndexed) {
    auto* copy = new Node(nullptr);
    // Assigns only the Fields part of the node. The copy thus keeps its own kind, null parent and
    // empty maps, and a field added to a Fields struct is cloned without a change here.
    static_cast<Fields&>(*copy) = self;
    cloneIndexed(copy);
    copy->CopyChildren(&self);
    return copy;
}
}  // namespace

#define CYQ_CLONE_PLAIN(X)                                               \
    CYQ##X* CYQ##X::Clone() const {                                      \
        return CloneNode<CYQ##X, CYQ##X##Fields>(*this, [](CYQ##X*) {}); \
    }
// These classes have no index maps, hence the empty step.
CYQ_CLONE_PLAIN(Department)
CYQ_CLONE_PLAIN(Channel)
CYQ_CLONE_PLAIN(Alarm)
CYQ_CLONE_PLAIN(Alarmout)
CYQ_CLONE_PLAIN(Domain)
#undef CYQ_CLONE_PLAIN

CYQDevice* CYQDevice::Clone() const {
    // The index maps belong to CYQDevice itself, out of reach of CopyChildren, so a new one must
    // be added here or its nodes will be missing from clones.
    return CloneNode<CYQDevice, CYQDeviceFields>(*this, [this](CYQDevice* copy) {
        CloneIndexed(Channels(), copy, &CYQDevice::AddChannel);
        CloneIndexed(Alarms(), copy, &CYQDevice::AddAlarm);
        CloneIndexed(Alarmouts(), copy, &CYQDevice::AddAlarmout);
    });
}

CYQDecoder* CYQDecoder::Clone() const {
    return CloneNode<CYQDecoder, CYQDecoderFields>(*this, [this](CYQDecoder* copy) {
        CloneIndexed(Channels(), copy, &CYQDecoder::AddChannel);
    });
}

CYQServer* CYQServer::Clone() const {
    return CloneNode<CYQServer, CYQServerFields>(
        *this, [this](CYQServer* copy) { CloneIndexed(Channels(), copy, &CYQServer::AddChannel); });
}

CYQOrganization::CYQOrganization(OrgDialect dialect)
    : CYQXmlNode(kOrganization, nullptr), m_dialect(dialect) {}

int CYQOrganization::CopyFrom(const CYQOrganization* source) {
    if (!source)
        return -1;
    // The dialect is not copied: a kClient tree filled from a kSdk tree still reads and writes as
    // kClient.
    grade = source->grade;
    modifiedTime = source->modifiedTime;
    id = source->id;
    return CopyChildren(source);
}

void CYQOrganization::TakeFrom(CYQOrganization& source) {
    grade = source.grade;
    modifiedTime = source.modifiedTime;
    id = source.id;
    TakeChildren(source);
}

namespace {

// Present in both: the target's rights take the union; absent: a clone is added.
template <class Items, class Find, class Add>
void MergeRightsOrAdd(CYQXmlNode* target, const Items& items, Find find, Add add) {
    for (const auto& [key, node] : items) {
        // An add follows only a failed find, so it isn't refused. If target and source are the
        // same node, every key is found and the map isn't changed while it is being walked.
        if (auto* present = (target->*find)(key.c_str()))
            present->rights.Merge(node->rights);
        else
            (target->*add)(key.c_str(), node->Clone());
    }
}

}  // namespace

int mergeNode(CYQXmlNode* target, const CYQXmlNode* source) {
    if (!target || !source)
        return -1;
    // Matching goes level by level. If the source has departments 1 and 3 and the target only 1,
    // then 1 is merged and 3 is skipped with everything below it. A device is looked up only under
    // the matching parent, so one that the target holds at its root and the source in department 1
    // is also added to the target's department 1.
    for (const auto& [key, department] : source->Departments()) {
        if (CYQDepartment* present = target->FindDepartment(key))
            mergeNode(present, department.get());
    }
    MergeRightsOrAdd(target, source->Devices(), &CYQXmlNode::FindDevice, &CYQXmlNode::AddDevice);
    MergeRightsOrAdd(target, source->Decoders(), &CYQXmlNode::FindDecoder, &CYQXmlNode::AddDecoder);
    MergeRightsOrAdd(target, source->Servers(), &CYQXmlNode::FindServer, &CYQXmlNode::AddServer);
    return 0;
}

int mergeOrganization(CYQOrganization* target, const CYQOrganization* source) {
    if (!target || !source)
        return -1;
    // Grades 2 and 5 give 5, whichever side holds which. The target keeps its own id and dialect.
    if (source->grade > target->grade)
        target->grade = source->grade;
    if (source->modifiedTime > target->modifiedTime)
        target->modifiedTime = source->modifiedTime;
    return mergeNode(target, source);
}
