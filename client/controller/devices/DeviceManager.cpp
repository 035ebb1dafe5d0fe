// Refreshes the device model from the organisation (rights, rows), and devices' status.
// The department, device and channel refreshes run past 60 lines: each keeps a node's fields,
// its rows in every tree and their icons together, in the order the trees need them. The file
// runs past 600 lines for the same reason: the rows' placement stays beside the refreshes.

#include "client/controller/devices/DeviceManager.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "client/controller/devices/DeviceColors.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/WireText.h"
#include "common/xml/OrganizationTree.h"

CDeviceManager* CDeviceManager::m_current = nullptr;

namespace {

constexpr int kMaxLevel = 3;
// How many entries ahead an update asks for a device's node (see refreshDepartment).
constexpr std::size_t kNodesAhead = 8;
// The rights texts whose maps a build keeps for the next.
constexpr int kRightsKept = 256;
// Offsets into CYQRights::kFlagCodes of the rights the views test.
constexpr int kLiveKey = 1;      // 9001: views 0 and 4
constexpr int kPlaybackKey = 4;  // 9002: view 1
constexpr int kAlarmKey = 7;     // 9007: alarm inputs in view 2

// A field's text. Plain ASCII, most ids and titles, is widened byte by byte into the text's one
// allocation; anything else goes through the codec.
template <size_t N>
QString decoded(const char (&field)[N]) {
    const int length = static_cast<int>(strnlen(field, N));
    if (length == 0) {
        return QString::fromLatin1(field, 0);  // the shared empty text, as the codec gives
    }
    QString text(length, Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte >= 0x80) {
            return fromGb18030(field, static_cast<int>(N));
        }
        out[i] = QChar(static_cast<ushort>(byte));
    }
    return text;
}

// The field's text in `units` when it is plain ASCII (as decoded widens it), else a null view.
template <size_t N>
QStringView widenedAscii(const char (&field)[N], QChar (&units)[N]) {
    size_t length = 0;
    for (; length < N && field[length] != '\0'; ++length) {
        const auto byte = static_cast<unsigned char>(field[length]);
        if (byte >= 0x80) {
            return QStringView();
        }
        units[length] = QChar(static_cast<ushort>(byte));
    }
    return QStringView(units, static_cast<qsizetype>(length));
}

// Whether the id is the text.
bool sameId(const QString& id, QStringView text) {
    return id.size() == text.size() &&
           std::memcmp(id.constData(), text.data(),
                       static_cast<size_t>(text.size()) * sizeof(QChar)) == 0;
}

// Whether the text is the field's plain ASCII bytes, as decoded gives them (false for a field
// holding anything else, which then is decoded).
template <size_t N>
bool sameText(const QString& text, const char (&field)[N]) {
    const int length = static_cast<int>(strnlen(field, N));
    if (text.isNull() || text.size() != length) {
        return false;
    }
    const QChar* chars = text.constData();
    for (int i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte >= 0x80 || chars[i].unicode() != byte) {
            return false;
        }
    }
    return true;
}

template <size_t N, size_t M>
void copyBytes(char (&to)[N], const char (&from)[M]) {
    const size_t n = strnlen(from, M) < N - 1 ? strnlen(from, M) : N - 1;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// The key of a rights record: its bytes.
QByteArray rightsKey(const CYQRights& rights) {
    return QByteArray(reinterpret_cast<const char*>(&rights), sizeof rights);
}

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

// An alarm input's id: the device's id, 'A' and the input's number, in a text of its own size
// (the node keeps it). The device's id is copied as it stands, '%' and all.
QString alarmInputId(const QString& deviceId, int number) {
    // The number's decimal digits, written backwards (a '-' before a negative one).
    char digits[12];
    int count = 0;
    unsigned magnitude =
        number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) {
        digits[count++] = '-';
    }
    QString id(deviceId.size() + 1 + count, Qt::Uninitialized);
    QChar* out = std::copy(deviceId.cbegin(), deviceId.cend(), id.data());
    *out++ = QLatin1Char('A');
    while (count > 0) {
        *out++ = QLatin1Char(digits[--count]);
    }
    return id;
}

}  // namespace

CDeviceManager::CDeviceManager() : QObject(nullptr), CDepartment(0, &m_context, nullptr) {
    globalModelA();
    globalModelB();
    loadIcons();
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
    // The rights maps stay from build to build (an update of a few devices would make its
    // fleet's maps again), unless more rights texts than a fleet has were met.
    if (m_rights.size() > kRightsKept) {
        m_rights.clear();
        m_lastRights = nullptr;
    }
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
    m_names.clear();
    m_shownRights.clear();
    for (RecentTitle& recent : m_recentTitles) {
        recent = RecentTitle();
    }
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

CDeviceManager::SharedRights& CDeviceManager::sharedRights(const CYQRights& rights) {
    if (m_lastRights && std::memcmp(&m_lastRightsKey, &rights, sizeof rights) == 0) {
        return *m_lastRights;
    }
    const QByteArray key = rightsKey(rights);
    auto it = m_rights.find(key);
    if (it == m_rights.end()) {
        it = m_rights.insert(key, SharedRights{deviceRights(rights), {}});
    }
    m_lastRightsKey = rights;
    m_lastRights = &it.value();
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

QString CDeviceManager::interned(const QString& name) {
    return *m_names.insert(name);
}

QString CDeviceManager::titleName(const char* title, int size) {
    const int length = static_cast<int>(strnlen(title, static_cast<size_t>(size)));
    quint32 hash = 2166136261u;  // FNV-1a
    for (int i = 0; i < length; ++i) {
        hash = (hash ^ static_cast<unsigned char>(title[i])) * 16777619u;
    }
    const auto holds = [&](const RecentTitle& recent) {
        return !recent.text.isNull() && recent.bytes.size() == length &&
               std::memcmp(recent.bytes.constData(), title, static_cast<size_t>(length)) == 0;
    };
    RecentTitle& first = m_recentTitles[hash % kRecentTitles];
    if (holds(first)) {
        return first.text;
    }
    RecentTitle& second = m_recentTitles[(hash >> 16) % kRecentTitles];
    if (holds(second)) {
        return second.text;
    }
    // An empty place of the two takes the title, else the first.
    RecentTitle& recent = first.text.isNull() || !second.text.isNull() ? first : second;
    recent.bytes = QByteArray(title, length);
    recent.text = interned(fromGb18030(title, size));
    return recent.text;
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

    // Each entry names a device of its own (the entries' keys differ, and so do the children's
    // ids): when every child was kept, none is stale, and the kept ones need no mark.
    int kept = 0;
    m_keptDevices.clear();
    const std::size_t count = source.devices.size();
    for (std::size_t i = 0; i < count; ++i) {
        const OrgRecords::Device& entry = source.devices[i];
        // The nodes the text passed through the cache since they were last read: the node of an
        // entry a few ahead is asked of memory now, so that its check below finds it there.
        if (i + kNodesAhead < count) {
            const OrgRecords::Device& ahead = source.devices[i + kNodesAhead];
            if (const CDevice* node = m_devicesByDigest.Find(ahead.digest, ahead.Size())) {
                __builtin_prefetch(&node->state);
                __builtin_prefetch(&node->parent);
            }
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
        for (int view : {0, 1, 2}) {
            DeviceRows::append(department, view, device);
        }
        const int maker = device->manufacturer;
        if (device->type5Count > 0 && (maker == 0 || maker == 30)) {
            DeviceRows::append(department, 3, device);
        }
        if (maker == 0) {
            DeviceRows::append(department, 4, device);
        }
    }
    if (kept != department->children.size()) {
        sweepDevices(department);
    }
    sweep(department);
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
    if (!sameText(device->id, source->id)) {
        device->id = decoded(source->id);
    }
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

    // The camera channels held before, by number, where the refresh looks a channel up first.
    const ChannelsByNumber previous = std::move(device->videoChannels);
    device->videoChannels.clear();
    // The lists take the record's channels at once (squeezed to what was kept at the end).
    device->videoChannels.reserve(static_cast<int>(record.channels.size()));
    if (device->children.isEmpty()) {
        device->children.reserve(static_cast<int>(record.channels.size() + record.alarms.size()));
    }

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
    setNodeColor(device, device->state != 0);

    const QList<CChannel*> channels = refreshChannels(device, record, previous);

    int type5 = 0;
    for (CChannel* channel : device->videoChannels) {
        type5 += channel->type == nodetype::ChannelType1 ? 1 : 0;
    }
    device->type5Count = type5;
    device->singleNode = (source->typeId == 2 || source->channelCount == 1) && type5 == 0;
    const bool single = device->singleNode;
    const int type = single ? nodetype::SingleNodeDevice : nodetype::Device;
    if (device->type != type) {
        device->type = type;
        for (int view : {0, 1, 4}) {
            device->changed(view);  // the node-type code of the row
        }
    }
    // A single-node device that stays keeps its tick while it keeps the playback right; a
    // device of channels has no tick box.
    device->setCheckable(single);
    if (single) {
        const bool playback = device->rights.value(kPlaybackKey);
        device->setTickEnabled(playback);
        if (!playback) {
            device->setCheckState(Qt::Unchecked);
        }
    }
    placeDeviceRows(device, channels);

    const bool online = device->state != 0;
    for (int view : {0, 1, 4}) {
        device->setIcon(view, device->type, online ? nodeicon::Online : nodeicon::Offline);
    }
    if (single && online) {
        CChannel* first = device->videoChannels.value(0);
        if (first && first->state == 2) {
            for (int view : {0, 4}) {
                device->setIcon(view, nodetype::SingleNodeDevice, nodeicon::Waiting);
            }
        }
    }
    if (!single) {
        device->setTickEnabled(device->rowCount(1) > 0);
    }

    const QList<CChannel*> inputs = refreshAlarmInputs(device, record);
    placeAlarmTreeRows(device, channels, inputs);
    sweep(device);
    // A device's lists stay as they are until its next change: they keep no room to grow.
    device->children.squeeze();
    device->videoChannels.squeeze();
    forgetDigest(device);
    device->sourceDigest = digest;
    device->sourceSize = size;
    m_devicesByDigest.Insert(digest, size, device);
}

void CDeviceManager::placeDeviceRows(CDevice* device, const QList<CChannel*>& channels) {
    // Views 0 and 4 list the channels with the live right, view 1 those with the playback
    // right, in the organisation's order; a single-node device lists none. Views 0 and 4 hold
    // one list (the rows keep it shared until one of them changes); each list is allocated at
    // its size.
    QVector<CNode*> rows[CNode::kViews];
    if (!device->singleNode) {
        // Each channel's two rights, looked up once: bit 0 live, bit 1 playback.
        QVarLengthArray<quint8, 64> shown(channels.size());
        int live = 0;
        int playback = 0;
        if (m_shownRights.size() < channels.size()) {
            m_shownRights.resize(channels.size());
        }
        for (int i = 0; i < channels.size(); ++i) {
            const QMap<int, bool>& rights = channels[i]->rights;
            ShownRights& last = m_shownRights[i];
            if (!last.rights.isSharedWith(rights)) {
                last.rights = rights;
                last.shown = static_cast<quint8>((rights.value(kLiveKey) ? 1 : 0) |
                                                 (rights.value(kPlaybackKey) ? 2 : 0));
            }
            shown[i] = last.shown;
            live += last.shown & 1;
            playback += (last.shown >> 1) & 1;
        }
        rows[0].reserve(live);
        rows[1].reserve(playback);
        for (int i = 0; i < channels.size(); ++i) {
            if (shown[i] & 1) {
                rows[0].append(channels[i]);
            }
            if (shown[i] & 2) {
                rows[1].append(channels[i]);
            }
        }
        rows[4] = rows[0];
    }
    for (int view : {0, 1, 4}) {
        DeviceRows::place(device, view, rows[view]);
    }
}

void CDeviceManager::placeAlarmTreeRows(CDevice* device, const QList<CChannel*>& channels,
                                        const QList<CChannel*>& inputs) {
    // The alarm tree lists every camera channel, then the alarm inputs with the alarm right,
    // each in the organisation's order.
    QVector<CNode*> rows;
    rows.reserve(channels.size() + inputs.size());
    for (CChannel* channel : channels) {
        rows.append(channel);
    }
    for (CChannel* input : inputs) {
        if (input->rights.value(kAlarmKey)) {
            rows.append(input);
        }
    }
    DeviceRows::place(device, 2, rows);
}

QList<CChannel*> CDeviceManager::refreshChannels(CDevice* device, const OrgDeviceRecord& source,
                                                 const ChannelsByNumber& previous) {
    const bool online = device->state != 0;
    const CYQRights& sourceRights = source.fields->rights;
    SharedRights& shared = sharedRights(sourceRights);
    QList<CChannel*> ordered;
    ordered.reserve(static_cast<int>(source.channels.size()));
    bool created = false;  // a new channel gives the device its online icon in views 2 to 4
    for (const CYQChannelFields* sourceChannel : source.channels) {
        // The id as decoded gives it: plain ASCII is widened here, and a new channel's node
        // holds it in its own allocation (no text of its own is made).
        QChar units[sizeof sourceChannel->id];
        QString decodedId;
        QStringView channelId = widenedAscii(sourceChannel->id, units);
        if (channelId.isNull()) {
            decodedId = decoded(sourceChannel->id);
            channelId = decodedId;
        }
        const int number = sourceChannel->index;
        // Mostly the channel of that number held before, found without comparing ids in order.
        CChannel* held = previous.isEmpty() ? nullptr : previous.value(number);
        // Where none was (a first build), the channel is mostly new: its place in the table of
        // channels by id, random in a table larger than the cache, is asked for now, so that
        // the memory answers while its node is made.
        quint32 idHash = 0;
        if (!held) {
            idHash = ChannelsById::hashOf(channelId);
            m_context.channels.prefetch(idHash);
        }
        const QMap<int, bool> rights = channelRightsOf(shared, sourceRights, number);
        int place = -1;  // where a new channel of the id goes among the children
        CNode* heldNode =
            held && sameId(held->id, channelId) ? held : device->children.find(channelId, &place);
        CChannel* channel = heldNode && heldNode->isChannel() ? heldNode->toChannel() : nullptr;
        if (channel && channel->refreshed) {
            continue;  // a later channel of an id the device lists already: the first is kept
        }
        if (channel) {
            channel->refreshed = true;
            channel->number = number;
            channel->kind = sourceChannel->type;  // the channel's items show it as type 4
            channel->type = channelNodeType(channel->kind);
            channel->setName(titleName(sourceChannel->title, sizeof sourceChannel->title));
            channel->rights = rights;
            device->videoChannels.insert(channel);
            ordered.append(channel);
            continue;
        }
        if (heldNode) {
            continue;  // the id names an alarm input of this device
        }
        const int kind = sourceChannel->type;
        channel =
            CChannel::withId(channelNodeType(kind), device->id, &m_context, device, channelId);
        channel->refreshed = true;
        channel->name = titleName(sourceChannel->title, sizeof sourceChannel->title);
        channel->number = number;
        channel->kind = kind;
        for (int view : {0, 1, 2, 4}) {
            channel->iconCode[view] = static_cast<quint8>(
                1 + nodetype::Channel * 4 +
                (online ? nodeicon::CameraIdle : nodeicon::CameraDeviceOffline));
            channel->color[view] = online ? CNode::NoColor : CNode::OfflineColor;
        }
        channel->checkable = true;
        channel->rights = rights;
        created = true;
        if (held) {
            idHash = ChannelsById::hashOf(channelId);
        }
        device->addChildAt(place, channel, idHash);  // no child has the id: find said so
        device->videoChannels.insert(channel);
        ordered.append(channel);
    }
    if (created) {
        for (int view : {2, 3, 4}) {
            device->setIcon(view, device->type, nodeicon::Online);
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
        const QString alarmId = alarmInputId(device->id, number);
        const QMap<int, bool> rights =
            channelRightsOf(sharedRights(sourceRights), sourceRights, number);
        // Mostly the input of that number held before.
        CChannel* held =
            device->alarmInputs.isEmpty() ? nullptr : device->alarmInputs.value(number);
        CNode* heldNode = held && held->id == alarmId ? held : device->children.value(alarmId);
        if (heldNode && heldNode->isAlarmChannel()) {
            heldNode->refreshed = true;
            heldNode->setName(titleName(alarm->title, sizeof alarm->title));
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
        input->name = titleName(alarm->title, sizeof alarm->title);
        input->number = number;
        input->kind = 2;
        input->setIcon(2, nodetype::AlarmInput, 0);
        input->rights = rights;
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
