// Refreshes the device model from the organisation: which nodes stay, come and go, and the
// state a kept device keeps; devices' status. The nodes' fields are copied in
// DeviceNodeFields.cpp, their rows, ticks and icons placed in DeviceTreeModel.cpp.

#include "client/controller/devices/DeviceManager.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "client/controller/devices/DeviceColors.h"
#include "client/controller/devices/DeviceNodeFields.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "client/foundation/ItemRoles.h"
#include "common/xml/OrganizationTree.h"

CDeviceManager* CDeviceManager::m_current = nullptr;

namespace {

constexpr int kMaxLevel = 3;
// How many entries ahead an update asks for a device's node (see refreshDepartment).
constexpr std::size_t kNodesAhead = 8;
using nodefields::decoded;

// Clears the marks of the departments below the department. Devices keep theirs: a department
// counts the devices a build keeps instead (no walk of the unchanged ones), and a device clears
// its own channels' marks when it is refreshed.
void clearRefreshed(CDepartment* department) {
    department->refreshed = false;
    for (CDepartment* sub : department->subDepartments) {
        clearRefreshed(sub);
    }
}

// The devices an organisation names, below its top departments.
std::size_t deviceCount(const OrgRecords::Department& department) {
    std::size_t count = department.devices.size();
    for (const OrgRecords::Department& sub : department.departments) {
        count += deviceCount(sub);
    }
    return count;
}

// A channel's id as decoded gives it: plain ASCII is widened into `units`, and a new channel's
// node holds it in its own allocation (no text of its own is made); anything else is decoded
// into `text`.
QStringView channelIdOf(const CYQChannelFields& source, QChar (&units)[sizeof source.id],
                        QString& text) {
    const QStringView id = nodefields::widenedAscii(source.id, units);
    if (!id.isNull()) {
        return id;
    }
    text = decoded(source.id);
    return text;
}

}  // namespace

CDeviceManager::CDeviceManager() : QObject(nullptr), CDepartment(0, &m_context, nullptr) {
    globalModelA();
    globalModelB();
    DeviceRows::loadIcons(m_context);
    m_current = this;
}

CDeviceManager::~CDeviceManager() {
    // The views leave the model at once; the nodes go first, while the context they unregister
    // from still exists.
    leaveViews();
    qDeleteAll(subDepartments);
    subDepartments.clear();
    qDeleteAll(CNode::children);
    CNode::children.clear();
    if (m_current == this) {
        m_current = nullptr;
    }
    CNode::m_context = nullptr;  // the base destructors run after the context is gone
}

CDeviceManager* CDeviceManager::current() {
    return m_current;
}

CDeviceTreeModel* CDeviceManager::globalModelA() {
    static auto* model = new CDeviceTreeModel(3);
    return model;
}

CDeviceTreeModel* CDeviceManager::globalModelB() {
    static auto* model = new CDeviceTreeModel(4);
    return model;
}

void CDeviceManager::build(const CYQOrganization* organization) {
    if (!organization) {
        // The global models show no department.
        DeviceRows::place(this, 3, {});
        DeviceRows::place(this, 4, {});
        return;
    }
    OrgRecords records;
    records.ReadTree(*organization);
    build(records);
}

bool CDeviceManager::build(const char* organizationText) {
    return build(organizationText, organizationText ? std::strlen(organizationText) : 0);
}

bool CDeviceManager::build(const char* organizationText, std::size_t size) {
    OrgRecords records;
    const auto known = [this](uint64_t digest, std::size_t size) {
        return m_devicesByDigest.Find(digest, size) != nullptr;
    };
    // A first build knows no element: nothing is asked.
    if (!records.ReadText(
            organizationText, size,
            m_devicesByDigest.Size() > 0 ? OrgRecords::Known(known) : OrgRecords::Known())) {
        return false;
    }
    build(records);
    return true;
}

void CDeviceManager::build(OrgRecords& records) {
    // The global models show every top-level department that has rows in their view.
    QVector<CNode*> rowsA;
    QVector<CNode*> rowsB;
    m_rights.trim();
    clearRefreshed(this);
    m_devicesByDigest.Reserve(
        qMax(static_cast<std::size_t>(m_context.devices.size()), deviceCount(records.Root())));
    // The channels the index read are at least the ones this build adds: the table of channels
    // by id is sized once for them.
    const std::size_t channelsRead =
        qMin<std::size_t>(records.ChannelsRead(), static_cast<std::size_t>(1) << 28);
    m_context.channels.reserve(m_context.channels.size() + static_cast<int>(channelsRead));
    for (const OrgRecords::Department& source : records.Root().departments) {
        const QString name = decoded(source.fields.name);
        const int departmentId = static_cast<int>(source.fields.id);
        CDepartment* department = subDepartments.value(departmentId);
        if (department) {
            department->setName(name);
            refreshDepartment(department, source, 1, records);
        } else {
            department = newDepartment(departmentId, name, 0, this);
            refreshDepartment(department, source, 1, records);
            m_context.departments.insert(departmentId, department);
            subDepartments.insert(departmentId, department);
        }
        if (department->rowCount(3) > 0) {
            rowsA.append(department);
        }
        if (department->rowCount(4) > 0) {
            rowsB.append(department);
        }
    }
    // Top departments the organisation no longer names go, with their rows in every tree.
    sweep(this);
    m_titles.clear();
    m_shownRights.clear();
    QVector<CNode*> tops;
    tops.reserve(subDepartments.size());
    for (CDepartment* department : subDepartments) {
        tops.append(department);
    }
    for (int view = 0; view < 3; ++view) {
        DeviceRows::place(this, view, tops);
    }
    DeviceRows::place(this, 3, rowsA);
    DeviceRows::place(this, 4, rowsB);
    for (CDeviceTreeModel* model : {globalModelA(), globalModelB()}) {
        if (model->root() != this) {
            model->setRoot(this);
        }
    }
    sendFoundStates();
}

void CDeviceManager::sendFoundStates() {
    const QVector<QPair<QString, int>> found = std::exchange(m_foundStates, {});
    for (const QPair<QString, int>& change : found) {
        m_context.deviceStateFound(change.first, change.second);
    }
}

void CDeviceManager::placeTopDepartments(CDeviceTreeModel (&trees)[3]) {
    for (int view = 0; view < 3; ++view) {
        trees[view].setView(view);
        if (trees[view].root() != this) {
            trees[view].setRoot(this);
        }
    }
}

CDepartment* CDeviceManager::newDepartment(int departmentId, const QString& name, int level,
                                           CNode* parentNode) {
    auto* department = new CDepartment(departmentId, &m_context, parentNode);
    department->name = name;
    for (int view = 0; view < kViews; ++view) {
        department->setIcon(view, nodetype::Department, qMin(level, kMaxLevel));
    }
    return department;
}

void CDeviceManager::refreshDepartment(CDepartment* department,
                                       const OrgRecords::Department& source, int level,
                                       OrgRecords& records) {
    level = qMin(level, kMaxLevel);
    department->refreshed = true;
    refreshSubDepartments(department, source, level, records);
    refreshDevices(department, source, records);
    sweep(department);
}

void CDeviceManager::refreshSubDepartments(CDepartment* department,
                                           const OrgRecords::Department& source, int level,
                                           OrgRecords& records) {
    for (const OrgRecords::Department& sub : source.departments) {
        const int subId = static_cast<int>(sub.fields.id);
        const QString name = decoded(sub.fields.name);
        if (CDepartment* held = department->subDepartments.value(subId)) {
            held->setName(name);
            refreshDepartment(held, sub, level + 1, records);
            if (held->childCount == 0) {
                department->subDepartments.remove(subId);
                if (m_context.departments.value(subId) == held) {
                    m_context.departments.remove(subId);
                }
                forgetDigests(held);
                delete held;
                --department->childCount;
            }
            continue;
        }
        CDepartment* created = newDepartment(subId, name, level, department);
        refreshDepartment(created, sub, level + 1, records);
        if (created->childCount == 0) {
            delete created;
            continue;
        }
        const int row = department->subDepartments.size();
        for (int view = 0; view < kViews; ++view) {
            DeviceRows::insert(department, view, row, created);
        }
        m_context.departments.insert(subId, created);
        department->subDepartments.insert(subId, created);
        ++department->childCount;
    }
}

void CDeviceManager::prefetchHeld(const OrgRecords::Device& entry) const {
    // The nodes the text passed through the cache since they were last read: the node of an
    // entry a few ahead is asked of memory now, so that its check finds it there.
    if (const CDevice* node = m_devicesByDigest.Find(entry.digest, entry.Size())) {
        __builtin_prefetch(&node->state);
        __builtin_prefetch(&node->parent);
    }
}

void CDeviceManager::refreshDevices(CDepartment* department, const OrgRecords::Department& source,
                                    OrgRecords& records) {
    // Each entry names a device of its own (the entries' keys differ, and so do the children's
    // ids): when every child was kept, none is stale, and the kept ones need no mark.
    int kept = 0;
    m_keptDevices.clear();
    const std::size_t count = source.devices.size();
    for (std::size_t i = 0; i < count; ++i) {
        const OrgRecords::Device& entry = source.devices[i];
        if (i + kNodesAhead < count) {
            prefetchHeld(source.devices[i + kNodesAhead]);
        }
        // The device refreshed last from this element under this department, in the state it
        // had then, stays as it is; its id is not even decoded.
        CDevice* same = m_devicesByDigest.Find(entry.digest, entry.Size());
        if (same && same->parent == department &&
            same->state == (m_context.deviceStatus ? m_context.deviceStatus(same->id) : 0)) {
            ++kept;
            m_keptDevices.push_back(same);
            continue;
        }
        const QString deviceId = decoded(entry.key);
        CNode* held = department->children.value(deviceId);
        if (held && held->isDevice()) {
            CDevice* device = held->toDevice();
            const int state = m_context.deviceStatus ? m_context.deviceStatus(deviceId) : 0;
            if (device->sourceDigest != entry.digest || device->sourceSize != entry.Size() ||
                device->state != state) {
                refreshDevice(device, records.Record(entry), entry.digest, entry.Size(), true);
            }
            ++kept;
            m_keptDevices.push_back(device);
            continue;
        }
        auto* device = new CDevice(&m_context, department);
        device->id = deviceId;
        refreshDevice(device, records.Record(entry), entry.digest, entry.Size(), false);
        const bool added = department->addChild(device);
        if (!added || (device->childCount == 0 && !device->singleNode)) {
            forgetDigest(device);
            if (added) {
                department->removeChild(deviceId);
            } else {
                delete device;
            }
            continue;
        }
        ++kept;
        m_keptDevices.push_back(device);
        DeviceRows::appendDevice(department, device);
    }
    if (kept != department->children.size()) {
        sweepDevices(department);
    }
}

void CDeviceManager::sweepDevices(CDepartment* department) {
    std::sort(m_keptDevices.begin(), m_keptDevices.end());
    QStringList stale;
    for (CNode* child : department->children) {
        if (!std::binary_search(m_keptDevices.begin(), m_keptDevices.end(), child)) {
            stale.append(child->id);
        }
    }
    for (const QString& childId : stale) {
        if (CDevice* device = department->children.value(childId)->toDevice()) {
            forgetDigest(device);
        }
        department->removeChild(childId);
    }
}

void CDeviceManager::forgetDigest(CDevice* device) {
    m_devicesByDigest.Erase(device->sourceDigest, device->sourceSize, device);
}

void CDeviceManager::forgetDigests(CDepartment* department) {
    for (CNode* child : department->children) {
        if (CDevice* device = child->toDevice()) {
            forgetDigest(device);
        }
    }
    for (CDepartment* sub : department->subDepartments) {
        forgetDigests(sub);
    }
}

void CDeviceManager::sweep(CNode* node) {
    // A device's channels: mostly every one was refreshed, and the ids are only listed when one
    // was not. (A department's devices are swept by their count, in sweepDevices.)
    if (node->isDevice()) {
        bool stale = false;
        for (const CNode* child : node->children) {
            stale = stale || !child->refreshed;
        }
        if (stale) {
            const QStringList ids = node->children.keys();
            for (const QString& childId : ids) {
                if (!node->children.value(childId)->refreshed) {
                    node->removeChild(childId);
                }
            }
        }
        return;
    }
    if (CDepartment* department = node->toDepartment()) {
        for (auto it = department->subDepartments.begin();
             it != department->subDepartments.end();) {
            if (it.value()->refreshed) {
                ++it;
                continue;
            }
            if (m_context.departments.value(it.key()) == it.value()) {
                m_context.departments.remove(it.key());
            }
            forgetDigests(it.value());
            delete it.value();
            it = department->subDepartments.erase(it);
            --department->childCount;
        }
    }
}

void CDeviceManager::refreshDevice(CDevice* device, const OrgDeviceRecord& record, quint64 digest,
                                   quint64 size, bool held) {
    const CYQDeviceFields* source = record.fields;
    device->refreshed = true;
    for (CNode* child : device->children) {
        child->refreshed = false;
    }
    nodefields::copyDeviceFields(device, *source);
    device->rights = m_rights.shared(source->rights).device;

    // The camera channels held before, by number, where the refresh looks a channel up first.
    const ChannelsByNumber previous = std::move(device->videoChannels);
    device->videoChannels.clear();
    // The lists take the record's channels at once (squeezed to what was kept at the end).
    device->videoChannels.reserve(static_cast<int>(record.channels.size()));
    if (device->children.isEmpty()) {
        device->children.reserve(static_cast<int>(record.channels.size() + record.alarms.size()));
    }
    keepDeviceState(device, held);
    setNodeColor(device, device->state != 0);

    const QList<CChannel*> channels = refreshChannels(device, record, previous);
    int type5 = 0;
    for (CChannel* channel : device->videoChannels) {
        type5 += channel->type == nodetype::ChannelType1 ? 1 : 0;
    }
    device->type5Count = type5;
    device->singleNode = (source->typeId == 2 || source->channelCount == 1) && type5 == 0;
    const int type = device->singleNode ? nodetype::SingleNodeDevice : nodetype::Device;
    if (device->type != type) {
        device->type = type;
        for (int view : {0, 1, 4}) {
            device->changed(view);  // the node-type code of the row
        }
    }
    DeviceRows::showDevice(device, channels, m_shownRights);

    const QList<CChannel*> inputs = refreshAlarmInputs(device, record);
    DeviceRows::placeAlarmTree(device, channels, inputs);
    sweep(device);
    // A device's lists stay as they are until its next change: they keep no room to grow.
    device->children.squeeze();
    device->videoChannels.squeeze();
    forgetDigest(device);
    device->sourceDigest = digest;
    device->sourceSize = size;
    m_devicesByDigest.Insert(digest, size, device);
}

void CDeviceManager::keepDeviceState(CDevice* device, bool held) {
    // With notices to follow, a device held before keeps its stored state through the build: a
    // change goes the way of a status notice after it. Found offline it keeps it as it is: the
    // SDK reads offline also for a state it does not know yet (a re-login asks for every state
    // again), and every state it learns comes with a notice of its own, which then finds the
    // change. Notices reach every node of the id (updateDeviceStatus): a new node of a device
    // held under another department takes the state that node keeps.
    const int state = m_context.deviceStatus ? m_context.deviceStatus(device->id) : 0;
    const CDevice* sibling = held ? nullptr : m_context.devices.value(device->id);
    if (!m_context.deviceStateFound) {
        device->state = state;
    } else if (!held) {
        device->state = sibling ? sibling->state : state;
    } else if (state != device->state && state != 0 &&
               !m_foundStates.contains(qMakePair(device->id, state))) {
        m_foundStates.append({device->id, state});
    }
}

QList<CChannel*> CDeviceManager::refreshChannels(CDevice* device, const OrgDeviceRecord& source,
                                                 const ChannelsByNumber& previous) {
    const bool online = device->state != 0;
    const CYQRights& sourceRights = source.fields->rights;
    CRightsMaps::Shared& shared = m_rights.shared(sourceRights);
    QList<CChannel*> ordered;
    ordered.reserve(static_cast<int>(source.channels.size()));
    bool created = false;  // a new channel gives the device its online icon in views 2 to 4
    for (const CYQChannelFields* sourceChannel : source.channels) {
        QChar units[sizeof sourceChannel->id];
        QString decodedId;
        const QStringView channelId = channelIdOf(*sourceChannel, units, decodedId);
        // Mostly the channel of that number held before, found without comparing ids in order.
        CChannel* held = previous.isEmpty() ? nullptr : previous.value(sourceChannel->index);
        // Where none was (a first build), the channel is mostly new: its place in the table of
        // channels by id, random in a table larger than the cache, is asked for now, so that
        // the memory answers while its node is made.
        quint32 idHash = 0;
        if (!held) {
            idHash = ChannelsById::hashOf(channelId);
            m_context.channels.prefetch(idHash);
        }
        const QMap<int, bool> rights = m_rights.channel(shared, sourceRights, sourceChannel->index);
        int place = -1;  // where a new channel of the id goes among the children
        CNode* heldNode = held && nodefields::sameId(held->id, channelId)
                              ? held
                              : device->children.find(channelId, &place);
        CChannel* channel = heldNode && heldNode->isChannel() ? heldNode->toChannel() : nullptr;
        if (channel && channel->refreshed) {
            continue;  // a later channel of an id the device lists already: the first is kept
        }
        if (channel) {
            nodefields::refreshChannelFields(
                channel, *sourceChannel,
                m_titles.titleName(sourceChannel->title, sizeof sourceChannel->title), rights);
            device->videoChannels.insert(channel);
            ordered.append(channel);
            continue;
        }
        if (heldNode) {
            continue;  // the id names an alarm input of this device
        }
        channel = CChannel::withId(nodefields::channelNodeType(sourceChannel->type), device->id,
                                   &m_context, device, channelId);
        nodefields::fillNewChannel(
            channel, *sourceChannel,
            m_titles.titleName(sourceChannel->title, sizeof sourceChannel->title), rights, online);
        created = true;
        if (held) {
            idHash = ChannelsById::hashOf(channelId);
        }
        device->addChildAt(place, channel, idHash);  // no child has the id: find said so
        device->videoChannels.insert(channel);
        ordered.append(channel);
    }
    if (created) {
        DeviceRows::showChannelAdded(device);
    }
    return ordered;
}

QList<CChannel*> CDeviceManager::refreshAlarmInputs(CDevice* device,
                                                    const OrgDeviceRecord& source) {
    const CYQRights& sourceRights = source.fields->rights;
    QList<CChannel*> ordered;
    for (const CYQAlarmFields* alarm : source.alarms) {
        const int number = alarm->index;
        const QString alarmId = nodefields::alarmInputId(device->id, number);
        const QMap<int, bool> rights =
            m_rights.channel(m_rights.shared(sourceRights), sourceRights, number);
        // Mostly the input of that number held before.
        CChannel* held =
            device->alarmInputs.isEmpty() ? nullptr : device->alarmInputs.value(number);
        CNode* heldNode = held && held->id == alarmId ? held : device->children.value(alarmId);
        if (heldNode && heldNode->isAlarmChannel()) {
            nodefields::refreshAlarmInputFields(
                heldNode, m_titles.titleName(alarm->title, sizeof alarm->title), rights);
            ordered.append(heldNode->toChannel());
            continue;
        }
        if (heldNode) {
            continue;
        }
        auto* input = new CChannel(nodetype::AlarmInput, device->id, &m_context, device);
        nodefields::fillNewAlarmInput(
            input, alarmId, number, m_titles.titleName(alarm->title, sizeof alarm->title), rights);
        if (!device->addChild(input)) {
            delete input;
            continue;
        }
        device->alarmInputs.insert(input);
        ordered.append(input);
    }
    return ordered;
}

// Every node of the id follows; the device's windows, its log line and its mail go once, by
// the node registered last.
void CDeviceManager::updateDeviceStatus(QString deviceId, int state) {
    CDevice* device = m_context.devices.value(deviceId);
    if (!device) {
        return;
    }
    const int before = device->state;
    const QList<CDevice*> nodes = m_context.devices.values(deviceId);
    for (CDevice* node : nodes) {
        if (node != device) {
            node->setStatus(state, CDevice::ChannelHooks::Skip);
        }
    }
    if (before == state) {
        return;
    }
    device->setStatus(state);
    if (m_context.deviceStateChanged) {
        m_context.deviceStateChanged(device, state);
    }
    if (before != 0 && state == 0 && m_context.deviceWentOffline) {
        m_context.deviceWentOffline(device);
    }
}

#include "moc_DeviceManager.cpp"
