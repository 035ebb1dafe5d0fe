#pragma once
// The SDK's store of the logged-in user's data and of everything the interface has running.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/xml/CruiseConfig.h"
#include "common/xml/OrganizationTree.h"
#include "sdk/core/store/DataStoreRecords.h"
#include "sdk/core/store/LockedTable.h"
#include "sdk/core/store/RecordIndex.h"

// Answers of the rights checks.
enum RightCheck { kRightAllowed = 0, kRightRefused = 1, kRightUnknown = 2, kRightOffline = 3 };

// One per core. Every table has a lock of its own; lookups copy records out, except the pointer
// lookups (Get*Play*, GetRunningCruise), whose result stays valid until the entry is
// removed or replaced. Cruise lists are used only inside the calls that hold their lock. Locks nest
// in one order only: organisation, pieces, device table, then any one table. Safe from any thread.
class CDataStore {
public:
    static constexpr int kMaxServers = 32;
    static constexpr int kBlobTypes = 6;

    CDataStore();
    ~CDataStore();
    CDataStore(const CDataStore&) = delete;
    CDataStore& operator=(const CDataStore&) = delete;

    // ---- state words ----
    std::atomic<int> loggedIn{0};
    std::atomic<int> mediaProtocol{0};
    std::atomic<int> echoMode{0};
    std::atomic<int> networkQuality{0};
    std::atomic<int> visitType{0};
    std::atomic<int> orgTextLength{0};
    std::atomic<int> serverWord{0};

    // The servers of the user (from the CMS); the count is clamped to 0..32.
    void SetServerList(int32_t count, const uint32_t* ids);
    int32_t ServerCount() const;
    // The id at index, 0 outside the list.
    uint32_t ServerId(int32_t index) const;

    // ---- organisation ----
    // The merged tree of all servers' organisations. Hold OrganizationLock() while using it.
    std::recursive_mutex& OrganizationLock() { return m_orgLock; }
    CYQOrganization& Organization() { return m_org; }
    // Takes one server's organisation as read at login: the first becomes the empty merged tree
    // and sets the text length; later ones are merged and add theirs. The piece is kept under
    // key. 0, or -1 for a null piece.
    int AddServerOrganization(uint32_t key, std::unique_ptr<CYQOrganization> piece, int textLength);
    int RemoveOrganizationPiece(uint32_t key);
    void ClearOrganizationPieces();
    size_t OrganizationPieceCount() const;
    // Merges every piece, in key order, into the tree; 1 when there is no piece, else 0.
    int RebuildOrganization();
    // Empties the index and the tree's children together (the index points into the tree).
    void ClearOrganization();
    // Prints the merged tree as "Organization" XML into buffer: the length, or -1 on any
    // failure (null buffer, error, text longer than the buffer).
    int PrintOrganization(char* buffer, int size);
    // The buffer length a caller needs for PrintOrganization, less the terminating zero: the
    // servers' text lengths, or the printed length when the (indented) print is longer; 0 (or
    // the stored length) while no organisation text has arrived.
    int OrganizationBufferLength();

    // ---- index built from the organisation ----
    void BuildIndex();
    void ClearIndex();
    int GetDevice(const std::string& id, DeviceRecord* out) const;
    int GetChannel(const std::string& id, ChannelRecord* out) const;
    int GetServer(const std::string& id, std::string* out) const;
    int IsDevice(const std::string& id) const;
    bool IsDecoder(const std::string& id) const;
    int GetChannelDeviceId(const std::string& channelId, std::string* out) const;
    // isDevice 1: the device record of id (index 0); 0: the record of the channel's device and
    // the channel's index. 0, or -1 when the id or the channel's device is unknown.
    int ResolveDevice(const std::string& id, int isDevice, DeviceRecord* out, int* index) const;
    RightCheck CheckLiveRight(const std::string& id, int isDevice) const;
    RightCheck CheckPlaybackRight(const std::string& id, int isDevice) const;
    // The right code for the 0-based channel index of a device: allowed, refused (also for an
    // index outside 0..31) or unknown (no such device).
    RightCheck CheckDeviceChannelRight(const std::string& deviceId, int code,
                                       int channelIndex) const;
    // True when the channel's device has "typeid" 5: it is always served through the servers.
    bool IsServerOnlyDevice(const std::string& channelId) const;
    // The same for a device id.
    bool IsServerOnlyDeviceId(const std::string& deviceId) const;
    int DeviceCount() const;
    // Device ids in ascending order.
    std::vector<std::string> DeviceIds() const;
    // Calls fill for every device record in ascending id order, at most limit times, holding
    // the organisation and device-table locks; returns the number of calls.
    int ForEachDevice(int limit, const std::function<void(const DeviceRecord&)>& fill) const;
    // Zeroes the caller's entry of every device (inserting it when absent).
    template <typename Entry>
    void ResetDeviceEntries(std::map<std::string, Entry>* entries) const {
        for (const std::string& id : DeviceIds()) {
            (*entries)[id] = Entry{};
        }
    }

    // ---- online states ----
    void SetDeviceStatus(const std::string& deviceId, int status);
    // The stored word, or 2 when the device has none.
    int GetDeviceStatus(const std::string& deviceId) const;
    void SetDecoderStatus(const std::string& id, int status);
    int GetDecoderStatus(const std::string& id) const;
    void SetChannelState(const std::string& channelId, int state);
    int GetChannelState(const std::string& channelId) const;
    // Empties device and channel states (decoder states are kept).
    void ClearStates();
    void SetUploadEnable(const std::string& deviceId, int enabled);
    int GetUploadEnable(const std::string& deviceId) const;

    // ---- device servers ----
    int PutDeviceServer(const std::string& deviceId, const DeviceServerRecord& record);
    int GetDeviceServer(const std::string& deviceId, DeviceServerRecord* out) const;
    // Moves every record served by the module key into out and erases it here.
    void TakeDeviceServersByKey(int64_t moduleKey, std::map<std::string, DeviceServerRecord>* out);
    void CopyDeviceServers(std::map<std::string, DeviceServerRecord>* out) const;
    int RemoveDeviceServer(const std::string& deviceId);
    void ClearDeviceServers();

    // ---- live videos and talks, by sequence number ----
    // A thread that may race with a Remove copies the record out (Get) rather than keep the
    // address Find gives.
    CLockedTable<int32_t, P_Client_RealPlayParam>& RealPlays() { return m_realPlays; }
    CLockedTable<int32_t, TalkRecord>& Talks() { return m_talks; }

    // ---- playbacks and downloads, by sequence number ----
    // Play records never leave the store: callers, the bus thread and the playback processor
    // copy them out (Get), or read and change them in place through a function that runs under
    // the table's lock (With; false when the record is gone).
    CLockedTable<int32_t, FilePlaybackRecord>& FilePlays() { return m_filePlays; }
    CLockedTable<int32_t, TimePlaybackRecord>& TimePlays() { return m_timePlays; }

    // ---- record queries ----
    int PutRecordQuery(int32_t number, const RecordQueryRecord& record);
    int GetRecordQuery(int32_t number, RecordQueryRecord* out) const;
    int RemoveRecordQuery(int32_t number);
    int SetRecordQueryResult(int32_t number, RecordQueryResult result);
    // One part of a query's answer: the first part makes the result (range = start, end),
    // a later one appends its entries (total grows, part count = this part's). 0.
    int AppendRecordQueryResult(int32_t number, std::vector<RecordFileEntry> entries, int64_t start,
                                int64_t end);
    // Copies the header (total, part count, range, cursor; not the entries).
    int GetRecordQueryResult(int32_t number, RecordQueryResult* out) const;
    // Copies the next file of the query into out (times as local calendar times); 1 when one
    // was copied, 0 when the query is unknown or exhausted.
    int NextRecordFile(int32_t number, P_Client_RecordFileInfo* out);
    int RemoveRecordQueryResult(int32_t number);

    // ---- alarm searches ----
    int PutAlarmQuery(int32_t number, const AlarmQueryRecord& record);
    int GetAlarmQuery(int32_t number, AlarmQueryRecord* out) const;
    int SetAlarmQueryResult(int32_t number, std::vector<uint8_t> records);
    int GetAlarmQueryResult(int32_t number, std::vector<uint8_t>* out) const;
    int PutRecordByAlarmQuery(int32_t number, const RecordByAlarmRequest& request);
    int GetRecordByAlarmQuery(int32_t number, RecordByAlarmRequest* out) const;

    // ---- per-channel words ----
    int GetChannelPlayFlag(const std::string& channelId) const;
    void SetChannelPlayFlag(const std::string& channelId, int flag);
    int SetChannelSession(const std::string& channelId, int session);

    // ---- PTZ cruises, by channel ----
    // A channel's cruise list and its cruises are used only inside these calls, under the
    // cruise-list lock: another thread may replace or free them as soon as a call returns, so
    // fn keeps no pointer into them. fn may use the running-cruise table (its lock comes after).
    enum class AbsentList { kSkip, kCreate };
    // Runs fn on the channel's list (null when it has none); fn's result.
    int ReadCruiseList(const std::string& channelId,
                       const std::function<int(XMLCruiseConfigParser*)>& fn);
    // Runs fn on the channel's list to change it (null when it has none and absent is kSkip;
    // an empty list is created first with kCreate) and marks the list edited; fn's result.
    int EditCruiseList(const std::string& channelId, AbsentList absent,
                       const std::function<int(XMLCruiseConfigParser*)>& fn);
    bool HasCruiseList(const std::string& channelId);
    // Loads from the server race with edits: a load's answer may arrive after the list was
    // created, edited or loaded again. A load takes a ticket when it is asked for and its answer
    // replaces only a list that has not changed since. CruiseLoadNeeded gives the ticket when
    // the channel has no list (false when it has one).
    int32_t CruiseLoadTicket();
    bool CruiseLoadNeeded(const std::string& channelId, int32_t* ticket);
    // Installs a loaded list unless the channel's list changed after the ticket; true when
    // installed. A list of the same cruises and points as the one the channel holds leaves that
    // one in place (a running cruise of it goes on); a running cruise of a replaced list stops.
    bool PutLoadedCruiseList(const std::string& channelId, int32_t ticket,
                             std::unique_ptr<XMLCruiseConfigParser> list);
    // Replaces the channel's list and frees the old one with its cruises; a running cruise of
    // the old list stops (its entry is removed). 0.
    int SetCruiseList(const std::string& channelId, std::unique_ptr<XMLCruiseConfigParser> list);
    // The version of the channel's list: changes whenever it is created, edited or replaced by
    // another; -1 when the channel has none.
    int32_t CruiseListVersion(const std::string& channelId);
    // The channel's list as it prints (the text the server is sent); false when it has none.
    bool PrintCruiseList(const std::string& channelId, std::string* text);
    CruiseRunInfo* GetRunningCruise(const std::string& channelId);
    int SetRunningCruise(const std::string& channelId, CruiseRunInfo* cruise);
    int RemoveRunningCruise(const std::string& channelId);
    // Removes the channel's running entry when it is this cruise (before the cruise is freed).
    void StopRunningCruise(const std::string& channelId, const CruiseRunInfo* cruise);
    // Runs fn on every running cruise holding the running-cruise lock (the cruise thread's pass).
    void ForEachRunningCruise(const std::function<void(const std::string&, CruiseRunInfo*)>& fn);
    void ClearCruises();

    // ---- presets, by channel (each table keyed by preset number) ----
    // Replaces the channel's table by these records (a table, possibly empty, exists afterwards).
    void SetPresets(const std::string& channelId, const std::vector<PresetRecord>& presets);
    // Adds or replaces one preset, creating the channel's table when absent.
    void PutPreset(const std::string& channelId, const PresetRecord& preset);
    // Removes one preset of the channel's table, if any.
    void RemovePreset(const std::string& channelId, int32_t number);
    // Copies the channel's presets in ascending number, at most limit of them; false (out
    // untouched) when the channel has no table.
    bool CopyPresets(const std::string& channelId, size_t limit,
                     std::vector<PresetRecord>* out) const;

    // ---- upload data carried in streams ----
    // Keeps a copy of length bytes (nothing for length below 1). 0.
    int SetPlaybackUploadData(int32_t playId, const char* data, int length);
    // -1 when nothing is kept; copies the bytes (no terminator) when size is at least their
    // length; returns the kept length.
    int GetPlaybackUploadData(int32_t playId, char* buffer, int size) const;
    int SetLiveUploadData(const std::string& channelId, const char* data, int length);
    int GetLiveUploadData(const std::string& channelId, char* buffer, int size) const;

    // ---- configuration blocks, types 1..6 ----
    // Null data or length below 1: nothing; else keeps a NUL-terminated copy. 0.
    int SetDataBlob(int type, const char* data, int length);
    // Null buffer or size 0: the kept length (a size query); size below the kept length or
    // nothing kept: 0; else copies the kept bytes (no terminator) and returns their length;
    // type outside 1..6: 0.
    int GetDataBlob(int size, int type, char* buffer) const;
    // A copy of the kept block (empty when none).
    std::string PeekDataBlob(int type) const;
    // Drops the kept block (the server holds none); type outside 1..6: nothing.
    void ClearDataBlob(int type);

    // ---- device-server answers, kept per request until the asking call takes them ----
    void SetConfigAnswer(int32_t requestSeq, ConfigAnswer answer);
    int TakeConfigAnswer(int32_t requestSeq, ConfigAnswer* out);

private:
    RightCheck CheckRight(const std::string& id, int isDevice, int code, bool needOnline) const;
    void IndexNode(const CYQXmlNode& node);
    // Counts the devices and channels under node (for the index's room).
    static void CountNode(const CYQXmlNode& node, size_t* devices, size_t* channels);
    // Ends m_treeHoldsPiece: the piece gets clones of the tree's nodes. Both locks held.
    void CopyHeldPiece();
    void IndexDevice(const CYQDevice& device);

    // Upload data carried in streams: the bytes kept per play or channel.
    using UploadBytes = std::vector<char>;
    template <typename Key>
    static int PutUpload(CLockedTable<Key, UploadBytes>& table, const Key& key, const char* data,
                         int length);
    template <typename Key>
    static int GetUpload(const CLockedTable<Key, UploadBytes>& table, const Key& key, char* buffer,
                         int size);

    mutable std::recursive_mutex m_orgLock;
    CYQOrganization m_org{OrgDialect::kSdk};
    mutable std::mutex m_pieceLock;
    std::map<uint32_t, std::unique_ptr<CYQOrganization>> m_pieces;
    // The key of the piece whose nodes the merged tree holds as its own: that piece is kept with
    // its numbers but without nodes until the tree changes. Under m_orgLock and m_pieceLock.
    std::optional<uint32_t> m_treeHoldsPiece;
    mutable std::mutex m_deviceTableLock;
    CRecordIndex<DeviceRecord> m_devices;
    CRecordIndex<ChannelRecord> m_channels;
    std::map<std::string, std::string> m_servers;
    std::map<std::string, std::string> m_decoders;
    std::map<uint32_t, const CYQDepartment*> m_departments;

    mutable std::mutex m_serverListLock;
    int32_t m_serverCount = 0;
    uint32_t m_serverIds[kMaxServers] = {};

    CLockedTable<std::string, int> m_deviceStatus;
    CLockedTable<std::string, int> m_channelState;
    CLockedTable<std::string, int> m_decoderStatus;
    CLockedTable<std::string, int> m_uploadEnable;
    CLockedTable<std::string, DeviceServerRecord> m_deviceServers;

    CLockedTable<int32_t, P_Client_RealPlayParam> m_realPlays;
    CLockedTable<int32_t, TalkRecord> m_talks;
    CLockedTable<int32_t, FilePlaybackRecord> m_filePlays;
    CLockedTable<int32_t, TimePlaybackRecord> m_timePlays;

    CLockedTable<int32_t, RecordQueryRecord> m_queries;
    CLockedTable<int32_t, RecordQueryResult> m_queryResults;

    CLockedTable<int32_t, AlarmQueryRecord> m_alarmQueries;
    CLockedTable<int32_t, std::vector<uint8_t>> m_alarmResults;
    CLockedTable<int32_t, RecordByAlarmRequest> m_recordByAlarm;

    CLockedTable<std::string, int> m_playFlags;
    CLockedTable<std::string, int> m_sessions;

    struct CruiseListEntry {
        std::unique_ptr<XMLCruiseConfigParser> list;
        int32_t changed = 0;  // m_cruiseChanges when it was installed or last edited
    };
    // Installs a list in its slot, stopping a running cruise of the one it replaces.
    void InstallCruiseList(const std::string& channelId, CruiseListEntry& slot,
                           std::unique_ptr<XMLCruiseConfigParser> list);
    std::mutex m_cruiseListLock;  // taken before m_runningCruiseLock
    std::map<std::string, CruiseListEntry> m_cruiseLists;
    int32_t m_cruiseChanges = 0;  // counts installs and edits of every list
    std::mutex m_runningCruiseLock;
    std::map<std::string, CruiseRunInfo*> m_runningCruises;
    mutable std::mutex m_presetLock;
    std::map<std::string, std::map<int32_t, PresetRecord>> m_presets;

    CLockedTable<int32_t, UploadBytes> m_playbackUpload;
    CLockedTable<std::string, UploadBytes> m_liveUpload;

    mutable std::mutex m_blobLock;
    std::string m_blobs[kBlobTypes];
    bool m_blobSet[kBlobTypes] = {};

    CLockedTable<int32_t, ConfigAnswer> m_configAnswers;
};

// The device's channel ids by channel index 0..31 into ids, an empty text where it has none;
// under the organisation lock (the ids are read from the device's node).
void ChannelIdsOf(const DeviceRecord& device, char (&ids)[32][32]);

// The name of a device's channel by index (0..15) into name (always terminated, at most 31
// characters; empty when there is none); the device's own title when its channel count is 0.
// 0; -1 null id; -2 unknown device; -3 index above 15.
int GetChannelNameByIndex(char (&name)[32], const char* deviceId, CDataStore& store, int index);
