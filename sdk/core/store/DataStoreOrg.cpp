// The data store's organisation: server pieces, the merged tree, its index and the rights checks.

#include <algorithm>
#include <cstring>

#include "sdk/core/servers/AddressHelpers.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/protocol/base/FieldText.h"

namespace {

// Keeps the organisation tree each server delivered as a piece, joins the pieces into m_org, and
// answers lookups and rights checks from tables built over it. AddServerOrganization or
// RebuildOrganization changes the tree, and BuildIndex must then run before the tables show the
// change. Index records point into the tree's nodes, so the tables are emptied before the tree is,
// and whoever follows a node pointer holds m_orgLock. That lock is recursive and is taken before
// m_pieceLock or m_deviceTableLock, which are plain mutexes and must not be taken twice by one
// thread.
constexpr int kLiveRight = 9001;
constexpr int kPlaybackRight = 9002;
constexpr int kServerOnlyTypeId = 5;
constexpr int kIndexedChannels = 32;
constexpr int kNamedChannels = 16;

// The whole text has to match, so "02" or an empty text gives 0.
uint8_t CameraKind(const char* camera) {
    if (strcmp(camera, "2") == 0) {
        return 1;
    }
    if (strcmp(camera, "3") == 0) {
        return 2;
    }
    return 0;
}

// Copies a found record into *out (when out is not null); 0, or -1 for none.
template <typename Record>
int CopyRecord(const Record* record, Record* out) {
    if (!record) {
        return -1;
    }
    if (out) {
        *out = *record;
    }
    return 0;
}

// A missing record or node gives false, so an unknown device counts as not server-only. It reads
// through the node, so callers hold m_orgLock.
bool IsServerOnly(const DeviceRecord* device) {
    return device && device->node && device->node->typeId == kServerOnlyTypeId;
}

// Copies the value under key into *out (when out is not null); 0, or -1 when absent.
template <typename Map, typename Key, typename Value>
int CopyOut(const Map& table, const Key& key, Value* out) {
    auto it = table.find(key);
    if (it == table.end()) {
        return -1;
    }
    if (out) {
        *out = it->second;
    }
    return 0;
}

}  // namespace

// ---- pieces and the merged tree ----

// The first piece's nodes become the merged tree's own, so that a login from one server copies
// nothing; the piece keeps only its numbers (m_treeHoldsPiece) until the tree is about to change
// (a merge or a rebuild clones the nodes back into it) or is emptied (the nodes go back to it).
int CDataStore::AddServerOrganization(uint32_t key, std::unique_ptr<CYQOrganization> piece,
                                      int textLength) {
    if (!piece) {
        return -1;
    }
    // Declared before the locks and so destroyed after them: a replaced piece, with its whole
    // tree, is freed once both are released. For a new key it stays null.
    std::unique_ptr<CYQOrganization> older;
    std::lock_guard<std::recursive_mutex> orgLock(m_orgLock);
    std::lock_guard<std::mutex> lock(m_pieceLock);
    // Must come before the tree changes. Afterwards no piece has its nodes lent out, so the merge
    // below cannot mix another server's nodes into a lent set.
    CopyHeldPiece();
    if (m_org.IsEmpty()) {
        m_org.TakeFrom(*piece);
        m_treeHoldsPiece = key;
        orgTextLength.store(textLength);
    } else {
        mergeOrganization(&m_org, piece.get());
        // Lengths add up over the pieces: a first text of 4000 and a second of 2500 make 6500,
        // which OrganizationBufferLength uses as its lower bound.
        orgTextLength.fetch_add(textLength);
    }
    older = std::move(m_pieces[key]);
    m_pieces[key] = std::move(piece);
    return 0;
}

// Callers hold m_orgLock and m_pieceLock. The key in m_treeHoldsPiece must still be in m_pieces,
// since the lookup would otherwise create a null entry and call through it; that is why removing a
// piece also resets the key.
void CDataStore::CopyHeldPiece() {
    if (m_treeHoldsPiece) {
        m_pieces[*m_treeHoldsPiece]->CopyChildren(&m_org);
        m_treeHoldsPiece.reset();
    }
}

// Leaves the merged tree alone: nodes it took from this piece stay in it, and the tree is then
// their only owner. Returns -1 when no piece has the key.
int CDataStore::RemoveOrganizationPiece(uint32_t key) {
    std::lock_guard<std::recursive_mutex> orgLock(m_orgLock);
    std::lock_guard<std::mutex> lock(m_pieceLock);
    if (m_treeHoldsPiece == key) {
        m_treeHoldsPiece.reset();
    }
    return m_pieces.erase(key) ? 0 : -1;
}

// The merged tree keeps its nodes here too, and the next ClearOrganization destroys them, having
// no piece to give them back to.
void CDataStore::ClearOrganizationPieces() {
    std::lock_guard<std::recursive_mutex> orgLock(m_orgLock);
    std::lock_guard<std::mutex> lock(m_pieceLock);
    m_treeHoldsPiece.reset();
    m_pieces.clear();
}

size_t CDataStore::OrganizationPieceCount() const {
    std::lock_guard<std::mutex> lock(m_pieceLock);
    return m_pieces.size();
}

// Adds the pieces to whatever the tree already has, so ClearOrganization has to come first for a
// tree made from the pieces alone. With no pieces it returns 1 and changes nothing. The index is
// not refreshed.
int CDataStore::RebuildOrganization() {
    std::lock_guard<std::recursive_mutex> orgLock(m_orgLock);
    std::lock_guard<std::mutex> lock(m_pieceLock);
    if (m_pieces.empty()) {
        return 1;
    }
    CopyHeldPiece();
    for (const auto& entry : m_pieces) {
        // Tested on every round, because an empty piece leaves the tree empty and the next one is
        // then copied. Copying, unlike the taking in AddServerOrganization, leaves each piece its
        // own nodes.
        if (m_org.IsEmpty()) {
            m_org.CopyFrom(entry.second.get());
        } else {
            mergeOrganization(&m_org, entry.second.get());
        }
    }
    return 0;
}

void CDataStore::ClearOrganization() {
    std::lock_guard<std::recursive_mutex> orgLock(m_orgLock);
    // Goes first because the records and the department table hold bare pointers to the nodes
    // about to leave the tree. It also releases m_deviceTableLock before m_pieceLock is taken, so
    // the two are never held together here.
    ClearIndex();
    std::lock_guard<std::mutex> lock(m_pieceLock);
    if (m_treeHoldsPiece) {
        m_pieces[*m_treeHoldsPiece]->TakeChildren(m_org);
        m_treeHoldsPiece.reset();
    } else {
        m_org.ClearChildren();
    }
}

int CDataStore::PrintOrganization(char* buffer, int size) {
    std::lock_guard<std::recursive_mutex> lock(m_orgLock);
    int length = 0;
    if (m_org.Print(buffer, size, &length) != 0) {
        return -1;
    }
    return length;
}

// Gives the larger of the received length and the length the tree prints to now: 6500 received and
// 7000 printed give 7000. A received length of 0 or less is returned as it is, and a failed
// measurement falls back to the received one.
int CDataStore::OrganizationBufferLength() {
    std::lock_guard<std::recursive_mutex> lock(m_orgLock);
    const int received = orgTextLength.load();
    if (received <= 0) {
        return received;
    }
    int printed = 0;
    if (m_org.PrintLength(&printed) != 0) {
        return received;
    }
    return std::max(received, printed);
}

// ---- index ----

void CDataStore::BuildIndex() {
    std::lock_guard<std::recursive_mutex> orgLock(m_orgLock);
    std::lock_guard<std::mutex> lock(m_deviceTableLock);
    size_t devices = 0;
    size_t channels = 0;
    // A first walk only counts, so that both tables can reserve their room before the second walk
    // fills them.
    CountNode(m_org, &devices, &channels);
    // Taken before the walk adds anything, these counts tell Order where the new records begin.
    const size_t heldDevices = m_devices.Held();
    const size_t heldChannels = m_channels.Held();
    m_devices.Reserve(devices);
    m_channels.Reserve(channels);
    IndexNode(m_org);
    m_devices.Order(heldDevices);
    m_channels.Order(heldChannels);
}

// Adds to the counters, so the caller starts them at zero. The channel count is an upper bound: a
// device with channels 0 to 39 counts 40, though IndexDevice keeps only 32.
void CDataStore::CountNode(const CYQXmlNode& node, size_t* devices, size_t* channels) {
    for (const auto& department : node.Departments()) {
        CountNode(*department.second, devices, channels);
    }
    *devices += node.Devices().size();
    for (const auto& device : node.Devices()) {
        *channels += device.second->Channels().size();
    }
}

// Goes into the departments before handling the node's own entries. For a repeated id the outer
// entry is therefore stored later and wins over the nested one.
void CDataStore::IndexNode(const CYQXmlNode& node) {
    for (const auto& department : node.Departments()) {
        IndexNode(*department.second);
        m_departments[department.first] = department.second.get();
    }
    for (const auto& device : node.Devices()) {
        IndexDevice(*device.second);
    }
    for (const auto& decoder : node.Decoders()) {
        // Reads at most 31 characters, so an id without a terminator is not read past that.
        m_decoders[decoder.first] =
            std::string(decoder.second->id, strnlen(decoder.second->id, 31));
    }
    for (const auto& server : node.Servers()) {
        m_servers[server.first] = std::string(server.second->id, strnlen(server.second->id, 31));
    }
}

// Records are filled where the index keeps them, which made them zeroed; a repeated id replaces
// the record that is there (the one added last answers). A device's channel ids by index are
// read from its node (ChannelIdsOf), not copied into its record.
void CDataStore::IndexDevice(const CYQDevice& device) {
    DeviceRecord& record = m_devices.Add();
    fieldtext::CutToFit(record.id, device.id);
    record.vendor = VendorCodeFromText(device.manufacturer);
    record.deviceType = DeviceTypeFromText(device.type);
    record.channelCount = device.channelCount;
    // Points into the tree and is valid only while the node lives there.
    record.node = &device;
    for (const auto& item : device.Channels()) {
        const CYQChannel& channel = *item.second;
        // Such a channel stays in the tree but gets no record, so GetChannel does not find it. The
        // bound matches the 32 rows ChannelIdsOf fills.
        if (channel.index < 0 || channel.index >= kIndexedChannels) {
            continue;
        }
        ChannelRecord& ch = m_channels.Add();
        fieldtext::CutToFit(ch.id, channel.id);
        ch.cameraKind = CameraKind(channel.camera);
        ch.index = channel.index;
        fieldtext::CutToFit(ch.deviceId, device.id);
        ch.node = &channel;
    }
}

// Until BuildIndex runs again, lookups report their ids as absent and CheckRight answers
// kRightUnknown.
void CDataStore::ClearIndex() {
    std::lock_guard<std::mutex> lock(m_deviceTableLock);
    m_devices.Clear();
    m_channels.Clear();
    m_servers.clear();
    m_decoders.clear();
    m_departments.clear();
}

// The copy outlives the lock, but its node pointer does not: a caller that follows it must hold
// OrganizationLock from before this call.
int CDataStore::GetDevice(const std::string& id, DeviceRecord* out) const {
    std::lock_guard<std::mutex> lock(m_deviceTableLock);
    return CopyRecord(m_devices.Find(id), out);
}

int CDataStore::GetChannel(const std::string& id, ChannelRecord* out) const {
    std::lock_guard<std::mutex> lock(m_deviceTableLock);
    return CopyRecord(m_channels.Find(id), out);
}

int CDataStore::GetServer(const std::string& id, std::string* out) const {
    std::lock_guard<std::mutex> lock(m_deviceTableLock);
    return CopyOut(m_servers, id, out);
}

int CDataStore::IsDevice(const std::string& id) const {
    std::lock_guard<std::mutex> lock(m_deviceTableLock);
    return m_devices.Find(id) ? 1 : 0;
}

bool CDataStore::IsDecoder(const std::string& id) const {
    std::lock_guard<std::mutex> lock(m_deviceTableLock);
    return m_decoders.count(id) != 0;
}

int CDataStore::GetChannelDeviceId(const std::string& channelId, std::string* out) const {
    ChannelRecord channel;
    // GetChannel takes m_deviceTableLock itself, so taking it here as well would deadlock.
    if (GetChannel(channelId, &channel) != 0) {
        return -1;
    }
    if (out) {
        *out = channel.deviceId;
    }
    return 0;
}

// With isDevice set, id is looked up directly and the index is 0. Otherwise id names a channel:
// one at index 3 sets *index to 3 and yields its device's record. *index is written even when the
// result is -1.
int CDataStore::ResolveDevice(const std::string& id, int isDevice, DeviceRecord* out,
                              int* index) const {
    std::lock_guard<std::mutex> lock(m_deviceTableLock);
    if (index) {
        *index = 0;
    }
    std::string deviceId = id;
    if (!isDevice) {
        const ChannelRecord* channel = m_channels.Find(id);
        if (!channel) {
            return -1;
        }
        deviceId = channel->deviceId;
        if (index) {
            *index = channel->index;
        }
    }
    return CopyRecord(m_devices.Find(deviceId), out);
}

// Answers in a fixed order: unknown first, then offline, then the right itself. An offline device
// thus reports kRightOffline even if the right is missing.
RightCheck CDataStore::CheckRight(const std::string& id, int isDevice, int code,
                                  bool needOnline) const {
    // The nodes' rights belong to the tree: read them under its lock.
    std::lock_guard<std::recursive_mutex> orgLock(m_orgLock);
    std::lock_guard<std::mutex> lock(m_deviceTableLock);
    const DeviceRecord* device = nullptr;
    const ChannelRecord* channel = nullptr;
    if (isDevice) {
        device = m_devices.Find(id);
    } else {
        const ChannelRecord* ch = m_channels.Find(id);
        if (ch && ch->node) {
            channel = ch;
            device = m_devices.Find(channel->deviceId);
        }
    }
    if (!device || !device->node) {
        return kRightUnknown;
    }
    // Runs with both locks held, so GetDeviceStatus must not take m_deviceTableLock. Only status 1
    // counts as online.
    if (needOnline && GetDeviceStatus(device->id) != 1) {
        return kRightOffline;
    }
    const CYQRights& rights = device->node->rights;
    // Rights number channels from 1 and the index from 0, so index 0 asks for channel 1. A device
    // id asks for the right on the device as a whole.
    bool allowed = channel ? rights.HasChannel(code, channel->index + 1) : rights.Has(code);
    return allowed ? kRightAllowed : kRightRefused;
}

RightCheck CDataStore::CheckLiveRight(const std::string& id, int isDevice) const {
    return CheckRight(id, isDevice, kLiveRight, true);
}

// Skips the online test, so an offline device can still be allowed.
RightCheck CDataStore::CheckPlaybackRight(const std::string& id, int isDevice) const {
    return CheckRight(id, isDevice, kPlaybackRight, false);
}

RightCheck CDataStore::CheckDeviceChannelRight(const std::string& deviceId, int code,
                                               int channelIndex) const {
    std::lock_guard<std::recursive_mutex> orgLock(m_orgLock);
    std::lock_guard<std::mutex> lock(m_deviceTableLock);
    const DeviceRecord* device = m_devices.Find(deviceId);
    if (!device || !device->node) {
        return kRightUnknown;
    }
    // The index comes from the caller, not from a channel record, so it is checked here. Out of
    // range means refused, while an unknown device has already answered kRightUnknown.
    if (channelIndex < 0 || channelIndex >= CYQRights::kChannels) {
        return kRightRefused;
    }
    return device->node->rights.HasChannel(code, channelIndex + 1) ? kRightAllowed : kRightRefused;
}

bool CDataStore::IsServerOnlyDevice(const std::string& channelId) const {
    std::lock_guard<std::recursive_mutex> orgLock(m_orgLock);
    std::lock_guard<std::mutex> lock(m_deviceTableLock);
    const ChannelRecord* channel = m_channels.Find(channelId);
    // An unknown channel gives false, the same answer as for an ordinary device.
    if (!channel || !channel->node) {
        return false;
    }
    return IsServerOnly(m_devices.Find(channel->deviceId));
}

bool CDataStore::IsServerOnlyDeviceId(const std::string& deviceId) const {
    std::lock_guard<std::recursive_mutex> orgLock(m_orgLock);
    std::lock_guard<std::mutex> lock(m_deviceTableLock);
    return IsServerOnly(m_devices.Find(deviceId));
}

int CDataStore::DeviceCount() const {
    std::lock_guard<std::mutex> lock(m_deviceTableLock);
    return static_cast<int>(m_devices.Size());
}

std::vector<std::string> CDataStore::DeviceIds() const {
    std::lock_guard<std::mutex> lock(m_deviceTableLock);
    std::vector<std::string> ids;
    ids.reserve(m_devices.Size());
    m_devices.ForEach([&ids](const DeviceRecord& record) {
        ids.emplace_back(record.id, strnlen(record.id, sizeof record.id));
        return true;
    });
    return ids;
}

// fill runs under both locks, so it must not call GetDevice, CheckRight or other methods that take
// m_deviceTableLock.
int CDataStore::ForEachDevice(int limit,
                              const std::function<void(const DeviceRecord&)>& fill) const {
    std::lock_guard<std::recursive_mutex> orgLock(m_orgLock);
    std::lock_guard<std::mutex> lock(m_deviceTableLock);
    int calls = 0;
    m_devices.ForEach([&](const DeviceRecord& record) {
        // Tested before the call, so a limit of 0 or less calls nothing. With five devices and a
        // limit of 3, the fourth visit stops the walk and the result is 3.
        if (calls >= limit) {
            return false;
        }
        fill(record);
        ++calls;
        return true;
    });
    return calls;
}

// The row number is the channel's index, so gaps stay visible: channels 0 and 2 fill rows 0 and 2,
// and row 1 stays empty. The caller holds the tree's lock.
void ChannelIdsOf(const DeviceRecord& device, char (&ids)[32][32]) {
    std::memset(ids, 0, sizeof ids);
    if (!device.node) {
        return;
    }
    for (const auto& item : device.node->Channels()) {
        const CYQChannel& channel = *item.second;
        if (channel.index >= 0 && channel.index < kIndexedChannels) {
            fieldtext::CutToFitZeroed(ids[channel.index], channel.id);
        }
    }
}

// Returns -1 for a null id, -2 for an unknown device and -3 for an index outside 0 to 15. A valid
// index with no channel still returns 0, with an empty name.
int GetChannelNameByIndex(char (&name)[32], const char* deviceId, CDataStore& store, int index) {
    name[0] = '\0';  // also what a caller reads when nothing is found
    if (!deviceId) {
        return -1;
    }
    // Held until the titles are read, since the copied record's node still points into the tree.
    std::lock_guard<std::recursive_mutex> lock(store.OrganizationLock());
    DeviceRecord device;
    if (store.GetDevice(deviceId, &device) != 0 || !device.node) {
        return -2;
    }
    // A device without channels answers with its own title, whatever the index.
    if (device.channelCount == 0) {
        fieldtext::CutToFitZeroed(name, device.node->title);
        return 0;
    }
    // The cast turns a negative index into a huge number, so one comparison covers both ends.
    if (static_cast<unsigned>(index) >= kNamedChannels) {
        return -3;
    }
    if (const CYQChannel* channel = device.node->FindChannel(index)) {
        fieldtext::CutToFitZeroed(name, channel->title);
    }
    return 0;
}
