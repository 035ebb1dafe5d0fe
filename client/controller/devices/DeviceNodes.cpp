// The device model's nodes: their tree items, registration by id, and online and playing icons.

#include "client/controller/devices/DeviceNodes.h"

#include <QStandardItem>
#include <QStandardItemModel>

#include <cstring>

#include "client/controller/devices/DeviceColors.h"
#include "client/foundation/ItemRoles.h"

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
    unregisterNode();
    qDeleteAll(children);
    children.clear();
    for (QStandardItem*& item : items) {
        if (!item) {
            continue;
        }
        if (QStandardItem* owner = item->parent()) {
            owner->takeRow(item->row());
        } else if (QStandardItemModel* model = item->model()) {
            model->takeRow(item->row());
        }
        delete item;
        item = nullptr;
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
    for (QStandardItem* item : items) {
        if (item) {
            item->setText(text);
        }
    }
}

bool CNode::addChild(CNode* node) {
    if (!node || children.contains(node->id)) {
        return false;
    }
    node->parent = this;
    children.insert(node->id, node);
    node->registerNode();
    ++childCount;
    return true;
}

void CNode::removeChild(const QString& childId) {
    CNode* node = children.take(childId);
    if (!node) {
        return;
    }
    if (CDevice* device = toDevice()) {
        if (CChannel* channel = node->toChannel()) {
            QMap<int, CChannel*>& map =
                channel->isAlarmChannel() ? device->alarmInputs : device->videoChannels;
            if (map.value(channel->number) == channel) {
                map.remove(channel->number);
            }
        }
    }
    delete node;
    --childCount;
}

void CNode::registerNode() {
    if (m_registeredDevice || m_registeredChannel || !m_context) {
        return;
    }
    if (CDevice* device = toDevice()) {
        m_context->devices.insert(id, device);
        m_registeredDevice = device;
    } else if (CChannel* channel = toChannel()) {
        m_context->channels.insert(id, channel);
        m_registeredChannel = channel;
    }
}

void CNode::unregisterNode() {
    if (m_registeredDevice) {
        m_context->devices.remove(id, m_registeredDevice);
        m_registeredDevice = nullptr;
    }
    if (m_registeredChannel) {
        m_context->channels.remove(id, m_registeredChannel);
        m_registeredChannel = nullptr;
    }
}

void CNode::takeRows(QStandardItem* item) {
    if (!item) {
        return;
    }
    while (item->rowCount() > 0) {
        item->takeRow(item->rowCount() - 1);
    }
}

CDepartment::CDepartment(int number, DeviceModelContext* context, CNode* parentNode)
    : CNode(nodetype::Department, context, parentNode), departmentId(number) {}

CDepartment::~CDepartment() {
    qDeleteAll(subDepartments);
    subDepartments.clear();
}

CDevice::CDevice(DeviceModelContext* context, CNode* parentNode)
    : CNode(nodetype::Device, context, parentNode) {}

CDevice::~CDevice() {
    if (m_context && m_context->deviceDestroyed) {
        m_context->deviceDestroyed(this);
    }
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
    const QIcon icon = m_context->icon(type, newState);
    for (int view : {0, 1, 3, 4}) {
        if (items[view]) {
            items[view]->setIcon(icon);
        }
    }
    const bool online = newState != 0;
    setNodeColor(this, online);
    for (CChannel* channel : videoChannels) {
        const QIcon cameraIcon = m_context->icon(
            nodetype::Channel, online ? nodeicon::CameraIdle : nodeicon::CameraDeviceOffline);
        for (int view : {0, 1}) {
            if (channel->items[view]) {
                channel->items[view]->setIcon(cameraIcon);
            }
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
    : CNode(nodeType, context, parentNode), deviceId(owner) {
    resetVideoParams();
}

CChannel::~CChannel() {
    if (m_context && m_context->channelDestroyed) {
        m_context->channelDestroyed(this);
    }
}

CDevice* CChannel::device() const {
    return parent ? parent->toDevice() : nullptr;
}

void CChannel::resetVideoParams() {
    videoParams = ChannelVideoParams{};
    videoParams.fluency = m_context ? m_context->defaultFluency : 1;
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
        if (owner->items[0]) {
            owner->items[0]->setIcon(m_context->icon(nodetype::SingleNodeDevice, column));
        }
    } else if (items[0]) {
        const int column = owner->state == 0 ? nodeicon::CameraDeviceOffline
                           : newState == 2   ? nodeicon::CameraPlaying
                                             : nodeicon::CameraIdle;
        items[0]->setIcon(m_context->icon(nodetype::Channel, column));
    }
}

void CChannel::addPlayHandle(int handle, HWND window) {
    playHandles.insert(handle, window);
    setState(2);
    CDevice* owner = device();
    if (playHandles.size() == 1 && owner) {
        ++owner->playCount;
    }
}

void CChannel::removePlayHandle(int handle) {
    if (playHandles.remove(handle) == 0 || !playHandles.isEmpty()) {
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
    if (items[0]) {
        items[0]->setIcon(m_context->icon(nodetype::Channel, nodeicon::CameraPlaying));
    }
    CDevice* owner = device();
    if (owner && owner->singleNode) {
        owner->state = 2;
        if (owner->items[0]) {
            owner->items[0]->setIcon(
                m_context->icon(nodetype::SingleNodeDevice, nodeicon::Waiting));
        }
    }
}
