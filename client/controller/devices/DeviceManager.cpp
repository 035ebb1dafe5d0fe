// Refreshes the device model from the organisation (rights, tree items), and devices' status.
// The department, device and channel refreshes run past 60 lines: each keeps a node's fields,
// its items in every tree and their icons together, in the order the trees need them. The file
// runs past 600 lines for the same reason: the rows' placement stays beside the refreshes.

#include "client/controller/devices/DeviceManager.h"

#include <QSet>
#include <QStandardItem>
#include <QStandardItemModel>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/controller/devices/DeviceColors.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/WireText.h"
#include "common/xml/OrganizationTree.h"

CDeviceManager* CDeviceManager::m_current = nullptr;

namespace {

constexpr int kMaxLevel = 3;
// Offsets into CYQRights::kFlagCodes of the rights the views test.
constexpr int kLiveKey = 1;      // 9001: views 0 and 4
constexpr int kPlaybackKey = 4;  // 9002: view 1
constexpr int kAlarmKey = 7;     // 9007: alarm inputs in view 2

template <size_t N>
QString decoded(const char (&field)[N]) {
    return fromGb18030(field, static_cast<int>(N));
}

template <size_t N, size_t M>
void copyBytes(char (&to)[N], const char (&from)[M]) {
    const size_t n = strnlen(from, M) < N - 1 ? strnlen(from, M) : N - 1;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// The first item of a node and its clones for the other views.
void makeItems(CNode* node, QStandardItem* first, std::initializer_list<int> views) {
    for (int view : views) {
        node->items[view] = view == 0 ? first : first->clone();
    }
}

QStandardItem* newItem(const QString& text, const QIcon& icon, const QVariant& id, int code) {
    auto* item = new QStandardItem(icon, text);
    item->setData(id, itemrole::NodeId);
    item->setData(code, itemrole::NodeType);
    item->setEditable(false);
    return item;
}

void setCheckable(QStandardItem* item) {
    item->setCheckable(true);
    item->setCheckState(Qt::Unchecked);
}

// The item whose row the item is (a model's invisible root for a top row), or null.
QStandardItem* holderOf(QStandardItem* item) {
    if (QStandardItem* owner = item->parent()) {
        return owner;
    }
    return item->model() ? item->model()->invisibleRootItem() : nullptr;
}

// Takes the item out of the rows it is in, if any.
void takeOut(QStandardItem* item) {
    if (QStandardItem* owner = item->parent()) {
        owner->takeRow(item->row());
    } else if (QStandardItemModel* model = item->model()) {
        model->takeRow(item->row());
    }
}

// The key of a rights record: its bytes.
QByteArray rightsKey(const CYQRights& rights) {
    return QByteArray(reinterpret_cast<const char*>(&rights), sizeof rights);
}

// Clears the marks of the departments and devices below the node; a device clears its own
// channels' marks when it is refreshed (one left as it was keeps them and is not swept).
void clearRefreshed(CNode* node) {
    node->refreshed = false;
    if (node->isDevice()) {
        return;
    }
    for (CNode* child : node->children) {
        clearRefreshed(child);
    }
    if (CDepartment* department = node->toDepartment()) {
        for (CDepartment* sub : department->subDepartments) {
            clearRefreshed(sub);
        }
    }
}

// A camera channel's node type by its kind in the organisation.
int channelNodeType(int kind) {
    return kind == 1 ? nodetype::ChannelType1 : nodetype::Channel;
}

// Device rights: key 0 the has-rights flag, keys 1..10 the flags in CYQRights order.
QMap<int, bool> deviceRights(const CYQRights& rights) {
    QMap<int, bool> map;
    map.insert(0, rights.hasRights != 0);
    for (int i = 0; i < 10; ++i) {
        map.insert(i + 1, rights.flags[i] != 0);
    }
    return map;
}

// Channel rights: the channel's bit in each listed code's mask; keys 5 and 6 are the device's
// flags 9005 and 9006.
QMap<int, bool> channelRights(const CYQRights& rights, int number) {
    QMap<int, bool> map;
    for (int i = 0; i < 10; ++i) {
        const int code = CYQRights::kFlagCodes[i];
        const bool listed = CYQRights::ListSlot(code) >= 0;
        map.insert(i + 1, listed ? rights.HasChannel(code, number + 1) : rights.Has(code));
    }
    return map;
}

}  // namespace

CDeviceManager::CDeviceManager() : QObject(nullptr), CDepartment(0, &m_context, nullptr) {
    globalModelA();
    globalModelB();
    loadIcons();
    m_current = this;
}

CDeviceManager::~CDeviceManager() {
    // The nodes go first, while the context they unregister from still exists.
    qDeleteAll(subDepartments);
    subDepartments.clear();
    qDeleteAll(CNode::children);
    CNode::children.clear();
    if (m_current == this) {
        m_current = nullptr;
    }
}

CDeviceManager* CDeviceManager::current() {
    return m_current;
}

QStandardItemModel* CDeviceManager::globalModelA() {
    static auto* model = new QStandardItemModel;
    return model;
}

QStandardItemModel* CDeviceManager::globalModelB() {
    static auto* model = new QStandardItemModel;
    return model;
}

void CDeviceManager::loadIcons() {
    const QString folder = CInitLanguage::instance()->skinPath() + QStringLiteral("/icon");
    const auto load = [&](std::initializer_list<const char*> names) {
        QVector<QIcon> list;
        for (const char* name : names) {
            list.append(QIcon(folder + QLatin1Char('/') + QLatin1String(name)));
        }
        return list;
    };
    m_context.icons.insert(nodetype::Department, load({"skyscraper.png", "multiplayer.png",
                                                       "foreignfloor.png", "logcabin.png"}));
    m_context.icons.insert(nodetype::Device, load({"DVRDisConnected.png", "DVRConnected.png"}));
    m_context.icons.insert(nodetype::SingleNodeDevice,
                           load({"IPCDiscon.png", "IPC.png", "ReIPC.png"}));
    m_context.icons.insert(nodetype::Channel, load({"CamearDisconnected.png", "CameraConnected.png",
                                                    "CameraDisconnected1.png"}));
    m_context.icons.insert(nodetype::AlarmInput,
                           load({"AlarmCamearDisconnected.png", "AlarmCameraConnected.png"}));
}

void CDeviceManager::build(const CYQOrganization* organization) {
    if (!organization) {
        // The global models show no department.
        placeRows(globalModelA(), QList<QStandardItem*>());
        placeRows(globalModelB(), QList<QStandardItem*>());
        return;
    }
    OrgRecords records;
    records.ReadTree(*organization);
    build(records);
}

bool CDeviceManager::build(const char* organizationText) {
    OrgRecords records;
    const auto known = [this](uint64_t digest) { return m_knownDigests.contains(digest); };
    if (!records.ReadText(organizationText, known)) {
        return false;
    }
    build(records);
    return true;
}

void CDeviceManager::build(OrgRecords& records) {
    // The global models show every top-level department that has rows in their view.
    QList<QStandardItem*> rowsA;
    QList<QStandardItem*> rowsB;
    m_rights.clear();
    clearRefreshed(this);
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
        if (department->items[3]->rowCount() > 0) {
            rowsA.append(department->items[3]);
        }
        if (department->items[4]->rowCount() > 0) {
            rowsB.append(department->items[4]);
        }
    }
    // Top departments the organisation no longer names go, with their rows in every tree.
    sweep(this);
    m_rights.clear();
    for (auto& byOnline : m_channelPrototypes) {
        for (std::unique_ptr<QStandardItem>& prototype : byOnline) {
            prototype.reset();
        }
    }
    placeRows(globalModelA(), rowsA);
    placeRows(globalModelB(), rowsB);
    m_knownDigests.clear();
    m_knownDigests.reserve(m_context.devices.size());
    for (const CDevice* device : qAsConst(m_context.devices)) {
        m_knownDigests.insert(device->sourceDigest);
    }
}

void CDeviceManager::placeTopDepartments(QStandardItemModel (&trees)[3]) const {
    for (int view = 0; view < 3; ++view) {
        QList<QStandardItem*> rows;
        rows.reserve(subDepartments.size());
        for (CDepartment* department : subDepartments) {
            rows.append(department->items[view]);
        }
        placeRows(&trees[view], rows);
    }
}

void CDeviceManager::placeRows(QStandardItemModel* model, const QList<QStandardItem*>& rows) {
    placeRows(model->invisibleRootItem(), rows);
}

void CDeviceManager::placeRows(QStandardItem* parent, const QList<QStandardItem*>& rows) {
    const int count = parent->rowCount();
    bool same = count == rows.size();
    for (int row = 0; same && row < count; ++row) {
        same = parent->child(row) == rows[row];
    }
    if (same) {
        return;
    }
    if (count > 0) {
        const QSet<QStandardItem*> wanted(rows.begin(), rows.end());
        for (int row = count - 1; row >= 0; --row) {
            if (!wanted.contains(parent->child(row))) {
                parent->takeRow(row);
            }
        }
    }
    // Rows not yet in their place go in by runs while the parent is not in a model (a new
    // device's or department's rows in one insertion). In a model they go in one by one: a run
    // inserted at once would leave the rows below them without their model.
    const bool inRuns = parent->model() == nullptr;
    int row = 0;
    while (row < rows.size()) {
        if (row < parent->rowCount() && parent->child(row) == rows[row]) {
            ++row;
            continue;
        }
        QList<QStandardItem*> run;
        for (int next = row; next < rows.size(); ++next) {
            QStandardItem* item = rows[next];
            if (holderOf(item) == parent || (!inRuns && !run.isEmpty())) {
                break;  // already a row here (it moves), or one row at a time
            }
            takeOut(item);
            run.append(item);
        }
        if (run.isEmpty()) {
            // The row is held further down: move it here.
            takeOut(rows[row]);
            parent->insertRow(row, rows[row]);
            ++row;
            continue;
        }
        if (run.size() == 1) {
            parent->insertRow(row, run.first());
        } else {
            parent->insertRows(row, run);
        }
        row += run.size();
    }
}

CDeviceManager::SharedRights& CDeviceManager::sharedRights(const CYQRights& rights) {
    const QByteArray key = rightsKey(rights);
    auto it = m_rights.find(key);
    if (it == m_rights.end()) {
        it = m_rights.insert(key, SharedRights{deviceRights(rights), {}});
    }
    return it.value();
}

QMap<int, bool> CDeviceManager::channelRightsOf(SharedRights& shared, const CYQRights& rights,
                                                int number) {
    // Numbers past the masks are rare: they are not kept.
    constexpr int kKept = CYQRights::kChannels + 1;
    if (number < 0 || number >= kKept) {
        return channelRights(rights, number);
    }
    if (shared.channels.isEmpty()) {
        shared.channels.resize(kKept);
    }
    QMap<int, bool>& map = shared.channels[number];
    if (map.isEmpty()) {
        map = channelRights(rights, number);
    }
    return map;
}

QStandardItem* CDeviceManager::channelItem(const QString& name, const QString& channelId,
                                           bool online, bool checkable) {
    std::unique_ptr<QStandardItem>& prototype = m_channelPrototypes[online ? 1 : 0][checkable];
    if (!prototype) {
        const int column = online ? nodeicon::CameraIdle : nodeicon::CameraDeviceOffline;
        prototype.reset(newItem(QString(), m_context.icon(nodetype::Channel, column), QString(),
                                nodetype::Channel));
        if (!online) {
            prototype->setForeground(QBrush(kOfflineColor));
        }
        if (checkable) {
            setCheckable(prototype.get());
        }
    }
    QStandardItem* item = prototype->clone();
    item->setText(name);
    item->setData(channelId, itemrole::NodeId);
    return item;
}

CDepartment* CDeviceManager::newDepartment(int departmentId, const QString& name, int level,
                                           CNode* parentNode) {
    auto* department = new CDepartment(departmentId, &m_context, parentNode);
    department->name = name;
    makeItems(department,
              newItem(name, m_context.icon(nodetype::Department, qMin(level, kMaxLevel)),
                      departmentId, nodetype::Department),
              {0, 1, 2, 3, 4});
    return department;
}

void CDeviceManager::refreshDepartment(CDepartment* department,
                                       const OrgRecords::Department& source, int level,
                                       OrgRecords& records) {
    level = qMin(level, kMaxLevel);
    department->refreshed = true;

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
            department->items[view]->insertRow(row, created->items[view]);
        }
        m_context.departments.insert(subId, created);
        department->subDepartments.insert(subId, created);
        ++department->childCount;
    }

    for (const OrgRecords::Device& entry : source.devices) {
        const QString deviceId = decoded(entry.key);
        CNode* held = department->children.value(deviceId);
        if (held && held->isDevice()) {
            CDevice* device = held->toDevice();
            const int state = m_context.deviceStatus ? m_context.deviceStatus(deviceId) : 0;
            if (device->sourceDigest == entry.digest && device->state == state) {
                device->refreshed = true;  // the same record and state: nothing to change
            } else {
                refreshDevice(device, records.Record(entry), entry.digest);
            }
            continue;
        }
        auto* device = new CDevice(&m_context, department);
        device->id = deviceId;
        QStandardItem* first = newItem(QString(), QIcon(), deviceId, nodetype::Device);
        makeItems(device, first, {0, 1, 2, 3, 4});
        device->items[3]->setData(nodetype::DecoderDeviceA, itemrole::NodeType);
        device->items[4]->setData(nodetype::DecoderDeviceB, itemrole::NodeType);
        refreshDevice(device, records.Record(entry), entry.digest);
        const bool added = department->addChild(device);
        if (!added || (device->childCount == 0 && !device->singleNode)) {
            if (added) {
                department->removeChild(deviceId);
            } else {
                delete device;
            }
            continue;
        }
        for (int view : {0, 1, 2}) {
            department->items[view]->appendRow(device->items[view]);
        }
        const int maker = device->manufacturer;
        if (device->type5Count > 0 && (maker == 0 || maker == 30)) {
            department->items[3]->appendRow(device->items[3]);
        }
        if (maker == 0) {
            department->items[4]->appendRow(device->items[4]);
        }
    }
    sweep(department);
}

void CDeviceManager::sweep(CNode* node) {
    const QStringList ids = node->children.keys();
    for (const QString& childId : ids) {
        if (!node->children.value(childId)->refreshed) {
            node->removeChild(childId);
        }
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
            delete it.value();
            it = department->subDepartments.erase(it);
            --department->childCount;
        }
    }
}

void CDeviceManager::refreshDevice(CDevice* device, const OrgDeviceRecord& record, quint64 digest) {
    const CYQDeviceFields* source = record.fields;
    device->refreshed = true;
    for (CNode* child : device->children) {
        child->refreshed = false;
    }
    device->id = decoded(source->id);
    device->setName(decoded(source->title));
    copyBytes(device->ip, source->ip);
    device->port = source->port;
    copyBytes(device->user, source->user);
    copyBytes(device->password, source->password);
    copyBytes(device->typeText, source->type);
    copyBytes(device->title, source->title);
    device->manufacturer = std::atoi(source->manufacturer);
    device->channelCount = source->channelCount;
    device->alarmInCount = source->alarmInCount;
    device->alarmOutCount = source->alarmOutCount;
    device->rights = sharedRights(source->rights).device;

    device->videoChannels.clear();

    device->state = m_context.deviceStatus ? m_context.deviceStatus(device->id) : 0;
    setNodeColor(device, device->state != 0);

    const QList<CChannel*> channels = refreshChannels(device, record);

    int type5 = 0;
    for (CChannel* channel : device->videoChannels) {
        type5 += channel->type == nodetype::ChannelType1 ? 1 : 0;
    }
    device->type5Count = type5;
    device->singleNode = (source->typeId == 2 || source->channelCount == 1) && type5 == 0;
    const bool single = device->singleNode;
    device->type = single ? nodetype::SingleNodeDevice : nodetype::Device;
    for (int view : {0, 1}) {
        device->items[view]->setData(device->type, itemrole::NodeType);
    }
    device->items[4]->setData(single ? nodetype::SingleNodeDevice : nodetype::DecoderDeviceB,
                              itemrole::NodeType);
    // A single-node device that stays keeps its tick while it keeps the playback right; a
    // device of channels has no tick box.
    QStandardItem* tickable = device->items[1];
    tickable->setCheckable(single);
    if (single) {
        const bool playback = device->rights.value(kPlaybackKey);
        tickable->setEnabled(playback);
        if (!playback || tickable->checkState() != Qt::Checked) {
            tickable->setCheckState(Qt::Unchecked);
        }
    } else if (tickable->data(Qt::CheckStateRole).isValid()) {
        tickable->setData(QVariant(), Qt::CheckStateRole);
    }
    placeDeviceRows(device, channels);

    const bool online = device->state != 0;
    const QIcon icon = m_context.icon(device->type, online ? nodeicon::Online : nodeicon::Offline);
    for (int view : {0, 1, 4}) {
        device->items[view]->setIcon(icon);
    }
    if (single && online) {
        CChannel* first = device->videoChannels.value(0);
        if (first && first->state == 2) {
            const QIcon waiting = m_context.icon(nodetype::SingleNodeDevice, nodeicon::Waiting);
            device->items[0]->setIcon(waiting);
            device->items[4]->setIcon(waiting);
        }
    }
    if (!single) {
        device->items[1]->setEnabled(device->items[1]->rowCount() > 0);
    }

    const QList<CChannel*> inputs = refreshAlarmInputs(device, record);
    placeAlarmTreeRows(device, channels, inputs);
    sweep(device);
    device->sourceDigest = digest;
}

void CDeviceManager::placeDeviceRows(CDevice* device, const QList<CChannel*>& channels) {
    // Views 0 and 4 list the channels with the live right, view 1 those with the playback
    // right, in the organisation's order; a single-node device lists none.
    QList<QStandardItem*> rows[CNode::kViews];
    if (!device->singleNode) {
        for (CChannel* channel : channels) {
            if (channel->rights.value(kLiveKey)) {
                rows[0].append(channel->items[0]);
                rows[4].append(channel->items[4]);
            }
            if (channel->rights.value(kPlaybackKey)) {
                rows[1].append(channel->items[1]);
            }
        }
    }
    for (int view : {0, 1, 4}) {
        placeRows(device->items[view], rows[view]);
    }
}

void CDeviceManager::placeAlarmTreeRows(CDevice* device, const QList<CChannel*>& channels,
                                        const QList<CChannel*>& inputs) {
    // The alarm tree lists every camera channel, then the alarm inputs with the alarm right,
    // each in the organisation's order.
    QList<QStandardItem*> rows;
    rows.reserve(channels.size() + inputs.size());
    for (CChannel* channel : channels) {
        rows.append(channel->items[2]);
    }
    for (CChannel* input : inputs) {
        if (input->rights.value(kAlarmKey)) {
            rows.append(input->items[2]);
        }
    }
    placeRows(device->items[2], rows);
}

QList<CChannel*> CDeviceManager::refreshChannels(CDevice* device, const OrgDeviceRecord& source) {
    const bool online = device->state != 0;
    const CYQRights& sourceRights = source.fields->rights;
    SharedRights& shared = sharedRights(sourceRights);
    QList<CChannel*> ordered;
    ordered.reserve(static_cast<int>(source.channels.size()));
    bool created = false;  // a new channel gives the device its online icon in views 2 to 4
    for (const CYQChannelFields* sourceChannel : source.channels) {
        const QString channelId = decoded(sourceChannel->id);
        const int number = sourceChannel->index;
        const QMap<int, bool> rights = channelRightsOf(shared, sourceRights, number);
        CNode* heldNode = device->children.value(channelId);
        CChannel* channel = heldNode && heldNode->isChannel() ? heldNode->toChannel() : nullptr;
        if (channel) {
            channel->refreshed = true;
            channel->number = number;
            channel->kind = sourceChannel->type;  // the channel's items show it as type 4
            channel->type = channelNodeType(channel->kind);
            channel->setName(decoded(sourceChannel->title));
            channel->rights = rights;
            device->videoChannels.insert(number, channel);
            ordered.append(channel);
            if (device->singleNode) {
                device->items[1]->setEnabled(rights.value(kPlaybackKey));
            }
            continue;
        }
        if (heldNode) {
            continue;  // the id names an alarm input of this device
        }
        const int kind = sourceChannel->type;
        channel = new CChannel(channelNodeType(kind), device->id, &m_context, device);
        channel->refreshed = true;
        channel->id = channelId;
        channel->name = decoded(sourceChannel->title);
        channel->number = number;
        channel->kind = kind;
        QStandardItem* first = channelItem(channel->name, channelId, online, false);
        makeItems(channel, first, {0, 2, 4});
        channel->items[1] = channelItem(channel->name, channelId, online, true);
        channel->rights = rights;
        created = true;
        if (!device->addChild(channel)) {
            delete channel;
            continue;
        }
        device->videoChannels.insert(number, channel);
        ordered.append(channel);
    }
    if (created) {
        const QIcon deviceIcon = m_context.icon(device->type, nodeicon::Online);
        for (int view : {2, 3, 4}) {
            device->items[view]->setIcon(deviceIcon);
        }
    }
    return ordered;
}

QList<CChannel*> CDeviceManager::refreshAlarmInputs(CDevice* device,
                                                    const OrgDeviceRecord& source) {
    const CYQRights& sourceRights = source.fields->rights;
    QList<CChannel*> ordered;
    for (const CYQAlarmFields* alarm : source.alarms) {
        const int number = alarm->index;
        const QString alarmId = QStringLiteral("%1A%2").arg(device->id).arg(number);
        const QMap<int, bool> rights =
            channelRightsOf(sharedRights(sourceRights), sourceRights, number);
        CNode* heldNode = device->children.value(alarmId);
        if (heldNode && heldNode->isAlarmChannel()) {
            heldNode->refreshed = true;
            heldNode->setName(decoded(alarm->title));
            heldNode->rights = rights;
            ordered.append(heldNode->toChannel());
            continue;
        }
        if (heldNode) {
            continue;
        }
        auto* input = new CChannel(nodetype::AlarmInput, device->id, &m_context, device);
        input->refreshed = true;
        input->id = alarmId;
        input->name = decoded(alarm->title);
        input->number = number;
        input->kind = 2;
        input->items[2] = newItem(input->name, m_context.icon(nodetype::AlarmInput, 0), alarmId,
                                  nodetype::AlarmInput);
        input->rights = rights;
        if (!device->addChild(input)) {
            delete input;
            continue;
        }
        device->alarmInputs.insert(number, input);
        ordered.append(input);
    }
    return ordered;
}

void CDeviceManager::updateDeviceStatus(QString deviceId, int state) {
    CDevice* device = m_context.devices.value(deviceId);
    if (!device) {
        return;
    }
    const int before = device->state;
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
