// The device model's nodes: their rows and looks in the views, registration by id, and online
// and playing icons.

#include "client/controller/devices/DeviceNodes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__. The feature
// test is nested because a preprocessor without __has_feature could not parse its call in the same
// condition.
#define SENDRAL_NODE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SENDRAL_NODE_ASAN 1
#endif
#ifdef SENDRAL_NODE_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include "client/controller/devices/DeviceColors.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "client/foundation/ItemRoles.h"

// ChannelType1 has no icon row of its own and borrows Channel's. The column is clamped to the
// list: with three icons, column 7 gives the icon at 2. An empty list returns first, since its
// upper bound would be -1, below the lower bound of 0.
QIcon DeviceModelContext::icon(int nodeType, int column) const {
    const int row = nodeType == nodetype::ChannelType1 ? nodetype::Channel : nodeType;
    const QVector<QIcon> list = icons.value(row);
    if (list.isEmpty()) {
        return QIcon();
    }
    return list.value(qBound(0, column, list.size() - 1));
}

CNode::CNode(int nodeType, DeviceModelContext* context, CNode* parentNode)
    : type(nodeType), parent(parentNode), m_context(context) {}

CNode::~CNode() {
    // The rows must go before the children do: m_rows holds bare pointers to nodes that the next
    // step may delete.
    leaveViews();
    qDeleteAll(children);
    children.clear();
}

// May run twice on one node: a department's destructor calls it, then ~CNode does again and finds
// m_rows already null. A node that is a model's root is also taken off that model, which would
// otherwise keep a pointer to it.
void CNode::leaveViews() {
    for (int view = 0; view < kViews; ++view) {
        DeviceRows::take(this, view);
        if (m_context && m_context->models[view] && m_context->models[view]->root() == this) {
            m_context->models[view]->setRoot(nullptr);
        }
    }
    if (!m_rows) {
        return;
    }
    // The child nodes outlive this list, so their row numbers are reset to -1; otherwise inView
    // would still report them as shown under a parent that has no rows.
    for (int view = 0; view < kViews; ++view) {
        for (CNode* child : m_rows[view]) {
            child->row[view] = -1;
        }
    }
    m_rows.reset();
}

// The first call allocates all five lists at once. The array itself is not reallocated later, so
// the reference holds until leaveViews drops it.
QVector<CNode*>& CNode::rowsOf(int view) {
    if (!m_rows) {
        m_rows.reset(new QVector<CNode*>[kViews]);
    }
    return m_rows[view];
}

// Does nothing for a node without a row in the view, so the setters can call it while a node is
// still being filled or is not shown.
void CNode::changed(int view) {
    CDeviceTreeModel* model = m_context ? m_context->models[view] : nullptr;
    if (model && row[view] >= 0 && model->shows(this)) {
        const QModelIndex index = model->indexOf(this);
        emit model->dataChanged(index, index);
    }
}

// Packs type and column into one byte, with 0 kept for "no icon". Type 2, column 3 gives 1 + 8 + 3
// = 12, and icon() undoes it: 11 / 4 = 2, 11 % 4 = 3. The clamp to 0..3 keeps a column from
// running into the next type. The byte holds every column for types up to 62; type 63 with column
// 3 would be 256 and wrap to 0.
void CNode::setIcon(int view, int iconType, int column) {
    const quint8 code =
        iconType < 0 ? 0 : static_cast<quint8>(1 + iconType * 4 + qBound(0, column, 3));
    if (iconCode[view] != code) {
        iconCode[view] = code;
        changed(view);
    }
}

QIcon CNode::icon(int view) const {
    const int code = iconCode[view];
    return code && m_context ? m_context->icon((code - 1) / 4, (code - 1) % 4) : QIcon();
}

void CNode::setColor(int view, Color to) {
    if (color[view] != to) {
        color[view] = to;
        changed(view);
    }
}

void CNode::setCheckable(bool on) {
    if (checkable != on) {
        checkable = on;
        // The tick is dropped whichever way the box changes, so a row that gets its box back
        // starts unticked.
        checkState = Qt::Unchecked;
        changed(1);
    }
}

void CNode::setCheckState(Qt::CheckState to) {
    if (checkState != to) {
        checkState = static_cast<quint8>(to);
        changed(1);
    }
}

void CNode::setTickEnabled(bool on) {
    if (tickEnabled != on) {
        tickEnabled = on;
        changed(1);
    }
}

// Both channel types answer Channel in every view. Devices depend on the view: view 2 folds them
// into Device, view 3 into DecoderDeviceA, and view 4 into DecoderDeviceB except for a single-node
// device, which keeps its code. Views 0 and 1 give the stored type.
int CNode::typeCode(int view) const {
    if (type == nodetype::Department) {
        return nodetype::Department;
    }
    if (isChannel()) {
        return nodetype::Channel;
    }
    if (isAlarmChannel()) {
        return nodetype::AlarmInput;
    }
    switch (view) {
        case 2:
            return nodetype::Device;
        case 3:
            return nodetype::DecoderDeviceA;
        case 4:
            return type == nodetype::SingleNodeDevice ? type : nodetype::DecoderDeviceB;
        default:
            return type;
    }
}

CDepartment* CNode::toDepartment() {
    return type == nodetype::Department ? static_cast<CDepartment*>(this) : nullptr;
}

CDevice* CNode::toDevice() {
    return isDevice() ? static_cast<CDevice*>(this) : nullptr;
}

CChannel* CNode::toChannel() {
    // The cast relies on every type code from Channel through AlarmInput belonging to a CChannel;
    // a code of another class must not be placed in that range.
    return type >= nodetype::Channel && type <= nodetype::AlarmInput ? static_cast<CChannel*>(this)
                                                                     : nullptr;
}

bool CNode::isDevice() const {
    return type == nodetype::Device || type == nodetype::SingleNodeDevice;
}

bool CNode::isChannel() const {
    return type == nodetype::Channel || type == nodetype::ChannelType1;
}

bool CNode::isAlarmChannel() const {
    return type == nodetype::AlarmInput;
}

void CNode::setName(const QString& text) {
    if (text == name) {
        return;  // the items show it already; an update of an unchanged row touches nothing
    }
    name = text;
    for (int view = 0; view < kViews; ++view) {
        changed(view);
    }
}

// The node's id must be set beforehand, as both the child list and the registration are keyed by
// it. On false the parent has not taken ownership, and the node still belongs to the caller.
bool CNode::addChild(CNode* node) {
    if (!node || !children.insertNew(node->id, node)) {
        return false;
    }
    node->parent = this;
    node->registerNode();
    ++childCount;
    return true;
}

// Makes no check for a duplicate, unlike addChild: the caller's find must have returned null for
// this id. Registration is written out here rather than left to registerNode so that the hash
// already made is used.
void CNode::addChildAt(int place, CChannel* channel, quint32 idHash) {
    children.insertAt(place, channel->id, channel);
    channel->parent = this;
    if (!channel->registered && channel->m_context) {
        channel->m_context->channels.insert(channel, idHash);
        channel->registered = true;
    }
    ++childCount;
}

void CNode::removeChild(const QString& childId) {
    CNode* node = children.take(childId);
    if (!node) {
        return;
    }
    if (CDevice* device = toDevice()) {
        if (CChannel* channel = node->toChannel()) {
            ChannelsByNumber& list =
                channel->isAlarmChannel() ? device->alarmInputs : device->videoChannels;
            // Compares the node and not just the number, because two children can share a number
            // while the list holds one of them. If channels A and B both have number 3 and B is
            // listed, removing A must leave B's entry. This comes before the delete, as the list
            // does not own its channels.
            if (list.value(channel->number) == channel) {
                list.remove(channel->number);
            }
        }
    }
    delete node;
    --childCount;
}

// Departments match neither branch and stay unregistered. The flag makes a second call harmless
// and tells unregisterNode whether there is an entry to take out.
void CNode::registerNode() {
    if (registered || !m_context) {
        return;
    }
    if (CDevice* device = toDevice()) {
        m_context->devices.insert(id, device);
        registered = true;
    } else if (CChannel* channel = toChannel()) {
        m_context->channels.insert(channel);
        registered = true;
    }
}

void CNode::unregisterNode() {
    if (!registered || !m_context) {
        return;
    }
    if (CDevice* device = toDevice()) {
        // Removes the pair of id and node, so the same device id listed under another department
        // keeps its entry.
        m_context->devices.remove(id, device);
    } else if (CChannel* channel = toChannel()) {
        m_context->channels.remove(channel);
    }
    registered = false;
}

CDepartment::CDepartment(int number, DeviceModelContext* context, CNode* parentNode)
    : CNode(nodetype::Department, context, parentNode), departmentId(number) {}

CDepartment::~CDepartment() {
    // Called here as well as in ~CNode, because the sub-departments are deleted before ~CNode runs
    // and the row lists may still point to them.
    leaveViews();
    qDeleteAll(subDepartments);
    subDepartments.clear();
}

CDevice::CDevice(DeviceModelContext* context, CNode* parentNode)
    : CNode(nodetype::Device, context, parentNode) {}

// The hook runs first, then the lookup entry goes, and ~CNode deletes the channels last, each of
// which then calls its own channelDestroyed.
CDevice::~CDevice() {
    if (m_context && m_context->deviceDestroyed) {
        m_context->deviceDestroyed(this);
    }
    unregisterNode();
}

bool CDevice::isAutoRegister() const {
    // 24 is the length of the literal, so this matches a prefix: a typeText with more characters
    // after it also passes.
    return std::strncmp(typeText, "device.type.AutoRegister", 24) == 0;
}

// A type text decides alone, ignoring case: "Decoder" matches, "decoder2" does not. The outputs
// and maker count just for an empty text, and the initial manufacturer of -1 fails that test.
bool CDevice::isDecoder() const {
    if (typeText[0] != '\0') {
        return qstrnicmp(typeText, "decoder", sizeof typeText) == 0;
    }
    return type5Count > 0 && (manufacturer == 0 || manufacturer == 30);
}

// Scans the children in id order and returns the first match. The type must be equal, so asking
// for Channel does not find a ChannelType1 of the same number.
CChannel* CDevice::findChannel(int number, int nodeType) const {
    for (CNode* node : children) {
        CChannel* channel = node->toChannel();
        if (channel && channel->type == nodeType && channel->number == number) {
            return channel;
        }
    }
    return nullptr;
}

CChannel* CDevice::channelById(const QString& channelId) const {
    CNode* node = children.value(channelId);
    return node ? node->toChannel() : nullptr;
}

// Any state other than 0 counts as online. The state is stored before the hooks run, so a hook
// that reads the device sees the new one. With Skip the icons and colours still change, and just
// the hooks are left out.
void CDevice::setStatus(int newState, ChannelHooks hooks) {
    if (newState == state) {
        return;
    }
    state = newState;
    for (int view : {0, 1, 3, 4}) {
        setIcon(view, type, newState);
    }
    const bool online = newState != 0;
    setNodeColor(this, online);
    for (CChannel* channel : videoChannels) {
        for (int view : {0, 1}) {
            channel->setIcon(view, nodetype::Channel,
                             online ? nodeicon::CameraIdle : nodeicon::CameraDeviceOffline);
        }
        setNodeColor(channel, online);
        const auto& hook = online ? m_context->channelReconnected : m_context->channelDisconnected;
        if (hook && hooks == ChannelHooks::Call) {
            hook(channel->id);
        }
    }
}

// A null argument leaves its block as it was. Each copy takes the whole field, so the buffers must
// hold at least 88, 92 and 36 bytes.
void CDevice::setGps(const void* position, const void* info, const void* status) {
    if (position) {
        std::memcpy(gpsPosition, position, sizeof gpsPosition);
    }
    if (info) {
        std::memcpy(gpsInfo, info, sizeof gpsInfo);
    }
    if (status) {
        std::memcpy(gpsStatus, status, sizeof gpsStatus);
    }
}

CChannel::CChannel(int nodeType, const QString& owner, DeviceModelContext* context,
                   CNode* parentNode)
    : CNode(nodeType, context, parentNode), deviceId(owner) {}

namespace {

// Every channel's allocation puts one word in front of the node: the bytes of the id text in
// front of that (0 for a plain new). The text's bytes are a multiple of the word, which keeps
// the node at its alignment.
constexpr std::size_t kChannelPrefix = sizeof(std::size_t);

std::size_t textBytesBefore(const void* node) {
    std::size_t bytes;
    std::memcpy(&bytes, static_cast<const char*>(node) - sizeof bytes, sizeof bytes);
    return bytes;
}

void setTextBytesBefore(void* node, std::size_t bytes) {
    std::memcpy(static_cast<char*>(node) - sizeof bytes, &bytes, sizeof bytes);
}

}  // namespace

// The node lies a whole number of words into a malloc block, which guarantees it a word's
// alignment and no more.
static_assert(alignof(CChannel) <= kChannelPrefix, "a channel fits the word's alignment");

void* CChannel::operator new(std::size_t size) {
    void* block = std::malloc(kChannelPrefix + size);
    if (!block) {
        throw std::bad_alloc();
    }
    void* node = static_cast<char*>(block) + kChannelPrefix;
    // The zero tells operator delete that the block starts at the prefix, with no shared text in
    // front of it.
    setTextBytesBefore(node, 0);
    return node;
}

void CChannel::operator delete(void* node, std::size_t size) {
    if (!node) {
        return;
    }
    // The word survives the destructor because it lies in front of the node. It has to be read
    // before the block is freed or given up, as it is the way back to the block's start.
    const std::size_t textBytes = textBytesBefore(node);
    char* block = static_cast<char*>(node) - kChannelPrefix - textBytes;
    if (textBytes == 0) {
        std::free(block);
        return;
    }
    // The node's hold on its id text: the last holder frees the whole allocation (the text's
    // own release frees its start, which is the allocation's).
    auto* text = reinterpret_cast<QArrayData*>(block);
    // The destructor has already released the node's id, so without other copies this hold is the
    // last. deref returns false on reaching zero; when it returns true, a copy of the id still
    // reads the front of the block.
    if (!text->ref.deref()) {
        std::free(block);
        return;
    }
#ifdef SENDRAL_NODE_ASAN
    ASAN_POISON_MEMORY_REGION(node, size);
#else
    (void)size;
#endif
}

CChannel* CChannel::withId(int nodeType, const QString& owner, DeviceModelContext* context,
                           CNode* parentNode, QStringView id) {
    // [the text's header | its UTF-16 units and a zero | padding | prefix | the node]
    const auto length = static_cast<int>(id.size());
    // Rounds the text up to whole words. With a 24-byte header and 8-byte words, an id of 10 units
    // needs 24 + 22 = 46 bytes and gets 48, which puts the node at byte 56.
    const std::size_t textBytes =
        (sizeof(QArrayData) + (static_cast<std::size_t>(length) + 1) * sizeof(QChar) +
         kChannelPrefix - 1) /
        kChannelPrefix * kChannelPrefix;
    // Must come from malloc: QString's release and operator delete both end in free.
    char* block = static_cast<char*>(std::malloc(textBytes + kChannelPrefix + sizeof(CChannel)));
    if (!block) {
        throw std::bad_alloc();
    }
    auto* text = ::new (block) QStringData;
    // Two holds: the node's id, and the node itself (given up by its operator delete), so that
    // the allocation outlives the node while a copy of the id lives, and the node while its id
    // is replaced.
    text->ref.atomic.storeRelaxed(2);
    text->size = length;
    // alloc counts the closing zero, and offset makes data() point just behind the header, where
    // the units are copied.
    text->alloc = static_cast<uint>(length) + 1;
    text->capacityReserved = 0;
    text->offset = sizeof(QArrayData);
    std::memcpy(text->data(), id.data(), static_cast<size_t>(length) * sizeof(QChar));
    text->data()[length] = 0;
    void* node = block + textBytes + kChannelPrefix;
    setTextBytesBefore(node, textBytes);
    // The global placement form is named explicitly because the class's own operator new hides it.
    auto* channel = ::new (node) CChannel(nodeType, owner, context, parentNode);
    // QStringDataPtr adopts the text without raising its count, so this uses up one of the two
    // holds set above.
    channel->id = QString(QStringDataPtr{text});
    return channel;
}

CChannel::~CChannel() {
    if (m_context && m_context->channelDestroyed) {
        m_context->channelDestroyed(this);
    }
    unregisterNode();
}

CDevice* CChannel::device() const {
    return parent ? parent->toDevice() : nullptr;
}

ChannelPlay& CChannel::play() {
    if (!m_play) {
        m_play.reset(new ChannelPlay);
        m_play->videoParams.fluency = m_context ? m_context->defaultFluency : 1;
    }
    return *m_play;
}

const QMap<int, HWND>& CChannel::playHandles() const {
    // Shared by all channels that have not played. A reference taken then stays on this empty map
    // and does not follow the channel's later handles.
    static const QMap<int, HWND> none;
    return m_play ? m_play->playHandles : none;
}

ChannelVideoParams& CChannel::videoParams() {
    return play().videoParams;
}

const ChannelVideoParams& CChannel::videoParams() const {
    if (m_play) {
        return m_play->videoParams;
    }
    // What a reset gives, filled at each read (the default fluency is the context's).
    thread_local ChannelVideoParams reset;
    reset = ChannelVideoParams{};
    reset.fluency = m_context ? m_context->defaultFluency : 1;
    return reset;
}

void CChannel::setPlayback(int handle, HWND window, void* state) {
    if (!m_play && handle == 0 && !window && !state) {
        return;
    }
    ChannelPlay& part = play();
    part.playbackHandle = handle;
    part.playbackWindow = window;
    part.playbackState = state;
}

void CChannel::setPlaybackState(void* state) {
    if (m_play || state) {
        play().playbackState = state;
    }
}

void CChannel::resetVideoParams() {
    if (m_play) {
        // Assigned in place, so an address taken from videoParams() stays valid across a reset.
        m_play->videoParams = ChannelVideoParams{};
        m_play->videoParams.fluency = m_context ? m_context->defaultFluency : 1;
    }
}

// A channel without a device ignores the call and does not even store the state. Other states than
// 1 and 2 are stored but leave the icon alone. An offline device wins over playing: with
// owner->state 0, state 2 still shows CameraDeviceOffline. For a single-node device the icon goes
// on the device's row.
void CChannel::setState(int newState) {
    CDevice* owner = device();
    if (newState == state || !owner) {
        return;
    }
    state = newState;
    if (newState != 1 && newState != 2) {
        return;
    }
    if (owner->singleNode) {
        const int column = owner->state == 0 ? nodeicon::Offline
                           : newState == 2   ? nodeicon::Waiting
                                             : nodeicon::Online;
        owner->setIcon(0, nodetype::SingleNodeDevice, column);
    } else {
        const int column = owner->state == 0 ? nodeicon::CameraDeviceOffline
                           : newState == 2   ? nodeicon::CameraPlaying
                                             : nodeicon::CameraIdle;
        setIcon(0, nodetype::Channel, column);
    }
}

void CChannel::addPlayHandle(int handle, HWND window) {
    QMap<int, HWND>& handles = play().playHandles;
    handles.insert(handle, window);
    setState(2);
    CDevice* owner = device();
    // Counts the step to one handle, not each handle: handles 5 and then 9 raise playCount once.
    if (handles.size() == 1 && owner) {
        ++owner->playCount;
    }
}

void CChannel::removePlayHandle(int handle) {
    // Stops for an unknown handle and while others remain. With handles 5 and 9, removing 5 ends
    // here; removing 9 goes on to idle the channel, reset its parameters and lower playCount.
    // m_play itself is kept.
    if (!m_play || m_play->playHandles.remove(handle) == 0 || !m_play->playHandles.isEmpty()) {
        return;
    }
    setState(1);
    resetVideoParams();
    if (CDevice* owner = device()) {
        --owner->playCount;
    }
}

// Writes the state directly, so unlike setState it also works without a device and shows the
// playing icon whatever the device's state.
void CChannel::setWaiting() {
    state = 2;
    setIcon(0, nodetype::Channel, nodeicon::CameraPlaying);
    CDevice* owner = device();
    if (owner && owner->singleNode) {
        // Bypasses setStatus, so no channel hooks run and no colours change. A later setStatus(1)
        // then counts as a change and brings the online icon back.
        owner->state = 2;
        owner->setIcon(0, nodetype::SingleNodeDevice, nodeicon::Waiting);
    }
}
