// The device model's nodes: their rows and looks in the views, registration by id, and online
// and playing icons.

#include "client/controller/devices/DeviceNodes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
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

QIcon DeviceModelContext::icon(int nodeType, int column) const {
    const int row = nodeType == nodetype::ChannelType1 ? nodetype::Channel : nodeType;
    const QVector<QIcon> list = icons.value(row);
    if (list.isEmpty()) {
        return QIcon();
    }
    return list.value(qBound(0, column, list.size() - 1));
}

// Filled to at most three quarters before the table doubles: a slot is one pointer, so the table
// costs 11 to 21 bytes a channel, and a lookup, which runs to the end of its probe run to find
// the last registered, stays a few slots long.
quint32 ChannelsById::hashOf(const QString& id) {
    // The id's UTF-16 bytes eight at a time, each word mixed in by a multiplication, so that ids
    // differing in their last characters spread over the table; its top bits index it.
    constexpr quint64 kMultiplier = 0x9E3779B97F4A7C15ull;
    const char* bytes = reinterpret_cast<const char*>(id.constData());
    size_t left = static_cast<size_t>(id.size()) * sizeof(QChar);
    quint64 h = left * kMultiplier;
    for (; left >= 8; bytes += 8, left -= 8) {
        quint64 word;
        std::memcpy(&word, bytes, 8);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
    }
    quint64 tail = 0;
    std::memcpy(&tail, bytes, left);
    h = (h ^ tail) * kMultiplier;
    return static_cast<quint32>(h >> 32);
}

void ChannelsById::place(CChannel* channel) {
    quint32 at = home(channel->idHash);
    while (m_slots[at]) {
        at = (at + 1) & m_mask;
    }
    m_slots[at] = channel;
}

void ChannelsById::grow(quint32 newSize) {
    const quint32 oldSize = m_slots ? m_mask + 1 : 0;
    newSize = qMax(newSize, oldSize ? oldSize * 2 : 16);
    std::unique_ptr<CChannel*[]> old = std::move(m_slots);
    m_slots.reset(new CChannel*[newSize]());
    m_mask = newSize - 1;
    m_shift = 32;
    for (quint32 n = newSize; n > 1; n >>= 1) {
        --m_shift;
    }
    if (!old) {
        return;
    }
    // Re-placed from an empty slot onwards, so every probe run is walked in its order and the
    // slots of one id keep their registration order in the new table.
    quint32 start = 0;
    while (old[start]) {
        ++start;
    }
    for (quint32 n = 0; n < oldSize; ++n) {
        if (CChannel* channel = old[(start + n) & (oldSize - 1)]) {
            place(channel);
        }
    }
}

void ChannelsById::insert(CChannel* channel) {
    if (!m_slots || static_cast<quint64>(m_count + 1) * 4 > static_cast<quint64>(m_mask + 1) * 3) {
        grow();
    }
    channel->idHash = hashOf(channel->id);
    place(channel);
    ++m_count;
}

void ChannelsById::reserve(int count) {
    quint32 size = m_slots ? m_mask + 1 : 0;
    if (m_slots && static_cast<quint64>(count) * 4 <= static_cast<quint64>(size) * 3) {
        return;
    }
    size = 16;
    while (static_cast<quint64>(count) * 4 > static_cast<quint64>(size) * 3) {
        size *= 2;
    }
    grow(size);
}

void ChannelsById::remove(CChannel* channel) {
    if (!m_slots) {
        return;
    }
    quint32 hole = home(channel->idHash);
    while (m_slots[hole] != channel) {
        if (!m_slots[hole]) {
            return;
        }
        hole = (hole + 1) & m_mask;
    }
    m_slots[hole] = nullptr;
    --m_count;
    // Backward shift: a later slot of the run moves into the hole when the hole lies on its
    // probe path (between its home and it), so every run stays unbroken. Slots are taken in run
    // order, so the slots of one id keep their order.
    for (quint32 at = (hole + 1) & m_mask; m_slots[at]; at = (at + 1) & m_mask) {
        const quint32 from = home(m_slots[at]->idHash);
        if (((at - from) & m_mask) >= ((at - hole) & m_mask)) {
            m_slots[hole] = m_slots[at];
            m_slots[at] = nullptr;
            hole = at;
        }
    }
}

CChannel* ChannelsById::value(const QString& id) const {
    if (!m_slots) {
        return nullptr;
    }
    CChannel* found = nullptr;
    const quint32 hash = hashOf(id);
    for (quint32 at = home(hash); m_slots[at]; at = (at + 1) & m_mask) {
        if (m_slots[at]->idHash == hash && m_slots[at]->id == id) {
            found = m_slots[at];
        }
    }
    return found;
}

CNode::CNode(int nodeType, DeviceModelContext* context, CNode* parentNode)
    : type(nodeType), parent(parentNode), m_context(context) {}

CNode::~CNode() {
    leaveViews();
    qDeleteAll(children);
    children.clear();
}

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
    for (int view = 0; view < kViews; ++view) {
        for (CNode* child : m_rows[view]) {
            child->row[view] = -1;
        }
    }
    m_rows.reset();
}

QVector<CNode*>& CNode::rowsOf(int view) {
    if (!m_rows) {
        m_rows.reset(new QVector<CNode*>[kViews]);
    }
    return m_rows[view];
}

void CNode::changed(int view) {
    CDeviceTreeModel* model = m_context ? m_context->models[view] : nullptr;
    if (model && row[view] >= 0 && model->shows(this)) {
        const QModelIndex index = model->indexOf(this);
        emit model->dataChanged(index, index);
    }
}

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

bool CNode::addChild(CNode* node) {
    if (!node || !children.insertNew(node->id, node)) {
        return false;
    }
    node->parent = this;
    node->registerNode();
    ++childCount;
    return true;
}

void CNode::addChildAt(int place, CNode* node) {
    children.insertAt(place, node->id, node);
    node->parent = this;
    node->registerNode();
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
            if (list.value(channel->number) == channel) {
                list.remove(channel->number);
            }
        }
    }
    delete node;
    --childCount;
}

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
        m_context->devices.remove(id, device);
    } else if (CChannel* channel = toChannel()) {
        m_context->channels.remove(channel);
    }
    registered = false;
}

namespace {

// QString's order (UTF-16 code units compared as numbers, a prefix first), inline: the ids a
// node's children are sorted by are short, and most share their first units (a device's channel
// ids its id), so they are compared four units at a time.
bool idLess(QStringView a, QStringView b) {
    const QChar* x = a.data();
    const QChar* y = b.data();
    const int n = static_cast<int>(qMin(a.size(), b.size()));
    int i = 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    for (; i + 4 <= n; i += 4) {
        quint64 wx;
        quint64 wy;
        std::memcpy(&wx, x + i, sizeof wx);
        std::memcpy(&wy, y + i, sizeof wy);
        if (wx != wy) {
            // The first unit that differs is the lowest one of the word.
            const int shift = (__builtin_ctzll(wx ^ wy) / 16) * 16;
            return ((wx >> shift) & 0xFFFF) < ((wy >> shift) & 0xFFFF);
        }
    }
#endif
    for (; i < n; ++i) {
        if (x[i] != y[i]) {
            return x[i].unicode() < y[i].unicode();
        }
    }
    return a.size() < b.size();
}

}  // namespace

int NodesById::lowerBound(QStringView id) const {
    // Children mostly arrive in id order: one past the last is checked first.
    if (m_entries.isEmpty() || idLess(m_entries.constLast().id, id)) {
        return m_entries.size();
    }
    const auto at =
        std::lower_bound(m_entries.cbegin(), m_entries.cend(), id,
                         [](const Entry& entry, QStringView key) { return idLess(entry.id, key); });
    return static_cast<int>(at - m_entries.cbegin());
}

CNode* NodesById::value(const QString& id) const {
    const int at = lowerBound(id);
    return at < m_entries.size() && m_entries[at].id == id ? m_entries[at].node : nullptr;
}

void NodesById::insert(const QString& id, CNode* node) {
    const int at = lowerBound(id);
    if (at < m_entries.size() && m_entries[at].id == id) {
        m_entries[at].node = node;
    } else {
        m_entries.insert(at, Entry{id, node});
    }
}

CNode* NodesById::find(QStringView id, int* place) const {
    const int at = lowerBound(id);
    *place = at;
    if (at == m_entries.size()) {
        return nullptr;
    }
    const QString& found = m_entries[at].id;
    return found.size() == id.size() &&
                   std::memcmp(found.constData(), id.data(),
                               static_cast<size_t>(id.size()) * sizeof(QChar)) == 0
               ? m_entries[at].node
               : nullptr;
}

void NodesById::insertAt(int place, const QString& id, CNode* node) {
    m_entries.insert(place, Entry{id, node});
}

bool NodesById::insertNew(const QString& id, CNode* node) {
    const int at = lowerBound(id);
    if (at < m_entries.size() && m_entries[at].id == id) {
        return false;
    }
    m_entries.insert(at, Entry{id, node});
    return true;
}

CNode* NodesById::take(const QString& id) {
    const int at = lowerBound(id);
    if (at >= m_entries.size() || m_entries[at].id != id) {
        return nullptr;
    }
    CNode* node = m_entries[at].node;
    m_entries.remove(at);
    return node;
}

QStringList NodesById::keys() const {
    QStringList ids;
    ids.reserve(m_entries.size());
    for (const Entry& entry : m_entries) {
        ids.append(entry.id);
    }
    return ids;
}

int ChannelsByNumber::lowerBound(int number) const {
    // Channels mostly arrive in number order: one past the last is checked first.
    if (m_channels.isEmpty() || m_channels.constLast()->number < number) {
        return m_channels.size();
    }
    const auto at =
        std::lower_bound(m_channels.cbegin(), m_channels.cend(), number,
                         [](const CChannel* channel, int key) { return channel->number < key; });
    return static_cast<int>(at - m_channels.cbegin());
}

CChannel* ChannelsByNumber::value(int number) const {
    const int at = lowerBound(number);
    return at < m_channels.size() && m_channels[at]->number == number ? m_channels[at] : nullptr;
}

void ChannelsByNumber::insert(CChannel* channel) {
    const int at = lowerBound(channel->number);
    if (at < m_channels.size() && m_channels[at]->number == channel->number) {
        m_channels[at] = channel;
    } else {
        m_channels.insert(at, channel);
    }
}

void ChannelsByNumber::remove(int number) {
    const int at = lowerBound(number);
    if (at < m_channels.size() && m_channels[at]->number == number) {
        m_channels.remove(at);
    }
}

CDepartment::CDepartment(int number, DeviceModelContext* context, CNode* parentNode)
    : CNode(nodetype::Department, context, parentNode), departmentId(number) {}

CDepartment::~CDepartment() {
    leaveViews();
    qDeleteAll(subDepartments);
    subDepartments.clear();
}

CDevice::CDevice(DeviceModelContext* context, CNode* parentNode)
    : CNode(nodetype::Device, context, parentNode) {}

CDevice::~CDevice() {
    if (m_context && m_context->deviceDestroyed) {
        m_context->deviceDestroyed(this);
    }
    unregisterNode();
}

bool CDevice::isAutoRegister() const {
    return std::strncmp(typeText, "device.type.AutoRegister", 24) == 0;
}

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

void CDevice::setStatus(int newState) {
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
        if (hook) {
            hook(channel->id);
        }
    }
}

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

static_assert(alignof(CChannel) <= kChannelPrefix, "a channel fits the word's alignment");

void* CChannel::operator new(std::size_t size) {
    void* block = std::malloc(kChannelPrefix + size);
    if (!block) {
        throw std::bad_alloc();
    }
    void* node = static_cast<char*>(block) + kChannelPrefix;
    setTextBytesBefore(node, 0);
    return node;
}

void CChannel::operator delete(void* node, std::size_t size) {
    if (!node) {
        return;
    }
    const std::size_t textBytes = textBytesBefore(node);
    char* block = static_cast<char*>(node) - kChannelPrefix - textBytes;
    if (textBytes == 0) {
        std::free(block);
        return;
    }
    // The node's hold on its id text: the last holder frees the whole allocation (the text's
    // own release frees its start, which is the allocation's).
    auto* text = reinterpret_cast<QArrayData*>(block);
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
    const std::size_t textBytes =
        (sizeof(QArrayData) + (static_cast<std::size_t>(length) + 1) * sizeof(QChar) +
         kChannelPrefix - 1) /
        kChannelPrefix * kChannelPrefix;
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
    text->alloc = static_cast<uint>(length) + 1;
    text->capacityReserved = 0;
    text->offset = sizeof(QArrayData);
    std::memcpy(text->data(), id.data(), static_cast<size_t>(length) * sizeof(QChar));
    text->data()[length] = 0;
    void* node = block + textBytes + kChannelPrefix;
    setTextBytesBefore(node, textBytes);
    auto* channel = ::new (node) CChannel(nodeType, owner, context, parentNode);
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
        m_play->videoParams = ChannelVideoParams{};
        m_play->videoParams.fluency = m_context ? m_context->defaultFluency : 1;
    }
}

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
    if (handles.size() == 1 && owner) {
        ++owner->playCount;
    }
}

void CChannel::removePlayHandle(int handle) {
    if (!m_play || m_play->playHandles.remove(handle) == 0 || !m_play->playHandles.isEmpty()) {
        return;
    }
    setState(1);
    resetVideoParams();
    if (CDevice* owner = device()) {
        --owner->playCount;
    }
}

void CChannel::setWaiting() {
    state = 2;
    setIcon(0, nodetype::Channel, nodeicon::CameraPlaying);
    CDevice* owner = device();
    if (owner && owner->singleNode) {
        owner->state = 2;
        owner->setIcon(0, nodetype::SingleNodeDevice, nodeicon::Waiting);
    }
}
