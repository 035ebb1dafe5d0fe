// The data store's state words, device servers and the tables of what the interface has running.

#include "sdk/core/store/DataStore.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// The limit covers the waiting answers of all requests together. SetConfigAnswer applies it after
// each insert, so a 65th answer pushes one out.
constexpr size_t kMaxConfigAnswers = 64;

// struct tm counts years from 1900 and months from 0, so a tm_year of 124 with tm_mon 0 becomes
// year 2024, month 1. localtime_r writes into the caller's own tm, so threads converting at once
// do not share a result buffer.
P_Client_TIME LocalTime(uint32_t seconds) {
    time_t t = static_cast<time_t>(seconds);
    struct tm tm = {};
    localtime_r(&t, &tm);
    return P_Client_TIME{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                         tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

void FillRecordFileInfo(const RecordFileEntry& e, P_Client_RecordFileInfo* out) {
    // Zeroing first means any member not assigned below reaches the caller as 0 rather than as
    // leftover memory.
    memset(out, 0, sizeof(*out));
    out->source = e.source;
    out->kind2 = e.kind2;
    out->word2 = e.word2;
    out->start = LocalTime(e.start);
    out->end = LocalTime(e.end);
    memcpy(out->fileName, e.fileName, sizeof(out->fileName));
    // A name that fills the whole array loses its last character here, so that the caller always
    // gets a terminated string.
    out->fileName[sizeof(out->fileName) - 1] = '\0';
    out->sizeKb = static_cast<int>(e.sizeKb);
    out->pass1 = e.pass1;
    out->pass2 = e.pass2;
    memcpy(out->passText1, e.passText1, sizeof(out->passText1));
    out->pass3 = e.pass3;
    memcpy(out->passText2, e.passText2, sizeof(out->passText2));
    out->pass4 = e.pass4;
}

// 0 when the table had the entry, else -1 (the store's answer for an absent one).
int Found(bool found) {
    return found ? 0 : -1;
}

// Types count from 1 while the block arrays count from 0. The check must come before every access
// at type - 1, since type 0 would index -1.
bool ValidBlobType(int type) {
    return type >= 1 && type <= CDataStore::kBlobTypes;
}

}  // namespace

CDataStore::CDataStore() = default;
CDataStore::~CDataStore() = default;

void CDataStore::SetServerList(int32_t count, const uint32_t* ids) {
    std::lock_guard<std::mutex> lock(m_serverListLock);
    // A null ids gives an empty list whatever count says. The clamp keeps the copy below inside
    // m_serverIds: 40 is stored as 32, and -1 as 0.
    m_serverCount = ids ? std::clamp<int32_t>(count, 0, kMaxServers) : 0;
    // Clears the ids of a longer earlier list, so none stay behind the new count.
    memset(m_serverIds, 0, sizeof(m_serverIds));
    if (m_serverCount) {
        memcpy(m_serverIds, ids, sizeof(uint32_t) * static_cast<size_t>(m_serverCount));
    }
}

int32_t CDataStore::ServerCount() const {
    std::lock_guard<std::mutex> lock(m_serverListLock);
    return m_serverCount;
}

uint32_t CDataStore::ServerId(int32_t index) const {
    std::lock_guard<std::mutex> lock(m_serverListLock);
    // The index is checked and the id read under one lock. A caller that loops up to an earlier
    // ServerCount may find the list shorter by now and gets 0 for the rest.
    return (index >= 0 && index < m_serverCount) ? m_serverIds[index] : 0;
}

void CDataStore::SetDeviceStatus(const std::string& deviceId, int status) {
    m_deviceStatus.Put(deviceId, status);
}

int CDataStore::GetDeviceStatus(const std::string& deviceId) const {
    return m_deviceStatus.GetOr(deviceId, 2);
}

void CDataStore::SetDecoderStatus(const std::string& id, int status) {
    m_decoderStatus.Put(id, status);
}

int CDataStore::GetDecoderStatus(const std::string& id) const {
    return m_decoderStatus.GetOr(id, 2);
}

void CDataStore::SetChannelState(const std::string& channelId, int state) {
    m_channelState.Put(channelId, state);
}

// Unlike device and decoder states, which read 2 when nothing is stored, a channel without an
// entry reads 0, the same as one stored as 0.
int CDataStore::GetChannelState(const std::string& channelId) const {
    return m_channelState.GetOr(channelId, 0);
}

// The two tables are emptied one after the other, not as one step, so a reader in between can find
// the device states gone and the channel states still there. Upload switches stay as they are.
void CDataStore::ClearStates() {
    m_deviceStatus.Clear();
    m_channelState.Clear();
}

void CDataStore::SetUploadEnable(const std::string& deviceId, int enabled) {
    m_uploadEnable.Put(deviceId, enabled);
}

int CDataStore::GetUploadEnable(const std::string& deviceId) const {
    return m_uploadEnable.GetOr(deviceId, 0);
}

int CDataStore::PutDeviceServer(const std::string& deviceId, const DeviceServerRecord& record) {
    m_deviceServers.Put(deviceId, record);
    return 0;
}

int CDataStore::GetDeviceServer(const std::string& deviceId, DeviceServerRecord* out) const {
    return Found(m_deviceServers.Get(deviceId, out));
}

void CDataStore::TakeDeviceServersByKey(int64_t moduleKey,
                                        std::map<std::string, DeviceServerRecord>* out) {
    // Copying and erasing happen in one hold of the table's lock, so a record put by another
    // thread is either moved whole or left in the table. The map behind out is not emptied first:
    // other entries stay, and one with the same device id is overwritten.
    m_deviceServers.WithMap([moduleKey, out](std::map<std::string, DeviceServerRecord>& table) {
        for (auto it = table.begin(); it != table.end();) {
            if (it->second.moduleKey == moduleKey) {
                (*out)[it->first] = it->second;
                // erase invalidates the iterator and returns the next one, so only the other
                // branch advances it.
                it = table.erase(it);
            } else {
                ++it;
            }
        }
    });
}

// Adds to out without emptying it; a caller that wants just the current records passes an empty
// map.
void CDataStore::CopyDeviceServers(std::map<std::string, DeviceServerRecord>* out) const {
    m_deviceServers.ForEach([out](const std::string& deviceId, const DeviceServerRecord& record) {
        (*out)[deviceId] = record;
    });
}

int CDataStore::RemoveDeviceServer(const std::string& deviceId) {
    return Found(m_deviceServers.Remove(deviceId));
}

void CDataStore::ClearDeviceServers() {
    m_deviceServers.Clear();
}

int CDataStore::PutRecordQuery(int32_t number, const RecordQueryRecord& record) {
    m_queries.Put(number, record);
    return 0;
}

int CDataStore::GetRecordQuery(int32_t number, RecordQueryRecord* out) const {
    return Found(m_queries.Get(number, out));
}

// Drops only the request. Its result is in a table of its own and stays until
// RemoveRecordQueryResult.
int CDataStore::RemoveRecordQuery(int32_t number) {
    return Found(m_queries.Remove(number));
}

int CDataStore::SetRecordQueryResult(int32_t number, RecordQueryResult result) {
    // Keeps total within 0..entries.size(), which NextRecordFile relies on when it indexes. With 7
    // entries, a total of 10 is stored as 7 and -1 as 0, while 5 stays 5 and the last two files
    // are not handed out under that total.
    result.total = static_cast<int32_t>(
        std::min<size_t>(static_cast<size_t>(std::max(result.total, 0)), result.entries.size()));
    m_queryResults.Put(number, std::move(result));
    return 0;
}

int CDataStore::AppendRecordQueryResult(int32_t number, std::vector<RecordFileEntry> entries,
                                        int64_t start, int64_t end) {
    // Taken before the entries are moved, because the moved-from vector no longer tells the size.
    const int32_t part = static_cast<int32_t>(entries.size());
    // The lookup and the insert share one hold of the lock; otherwise two parts arriving together
    // could both act as the first, and one would overwrite the other.
    m_queryResults.WithMap([&](std::map<int32_t, RecordQueryResult>& table) {
        auto it = table.find(number);
        if (it == table.end()) {
            RecordQueryResult& r = table[number];
            r.entries = std::move(entries);
            r.total = part;
            r.partCount = part;
            // range is raw bytes: the start value first, the end value directly behind it.
            memcpy(r.range, &start, sizeof start);
            memcpy(r.range + sizeof start, &end, sizeof end);
            return;
        }
        RecordQueryResult& r = it->second;
        // The range and the cursor are left alone, so reading can go on between parts. After parts
        // of 20 and 5 entries the total is 25 and the part count 5, and a cursor that had stopped
        // at 20 continues with the new entries.
        r.entries.insert(r.entries.end(), entries.begin(), entries.end());
        r.total = static_cast<int32_t>(r.entries.size());
        r.partCount = part;
    });
    return 0;
}

int CDataStore::GetRecordQueryResult(int32_t number, RecordQueryResult* out) const {
    return Found(m_queryResults.WithMap([&](const std::map<int32_t, RecordQueryResult>& table) {
        auto it = table.find(number);
        if (it == table.end()) {
            return false;
        }
        // A null out makes the call a plain test of whether a result exists.
        if (out) {
            const RecordQueryResult& r = it->second;
            out->total = r.total;
            out->partCount = r.partCount;
            memcpy(out->range, r.range, sizeof(out->range));
            out->cursor = r.cursor;
            // Removes entries left from an earlier use of out. total may still be above 0, so it
            // must not be used to index this copy.
            out->entries.clear();
        }
        return true;
    }));
}

int CDataStore::NextRecordFile(int32_t number, P_Client_RecordFileInfo* out) {
    if (!out) {
        return 0;
    }
    int copied = 0;
    // The cursor is part of the stored result, so all callers with the same number share it.
    // Copying the file and moving the cursor under one lock keeps two threads from getting the
    // same file. With a total of 3, three calls return 1 and the fourth returns 0.
    m_queryResults.With(number, [&](RecordQueryResult& r) {
        if (r.cursor < 0 || r.cursor >= r.total) {
            return;
        }
        FillRecordFileInfo(r.entries[static_cast<size_t>(r.cursor)], out);
        ++r.cursor;
        copied = 1;
    });
    return copied;
}

int CDataStore::RemoveRecordQueryResult(int32_t number) {
    return Found(m_queryResults.Remove(number));
}

int CDataStore::PutAlarmQuery(int32_t number, const AlarmQueryRecord& record) {
    m_alarmQueries.Put(number, record);
    return 0;
}

int CDataStore::GetAlarmQuery(int32_t number, AlarmQueryRecord* out) const {
    return Found(m_alarmQueries.Get(number, out));
}

int CDataStore::SetAlarmQueryResult(int32_t number, std::vector<uint8_t> records) {
    m_alarmResults.Put(number, std::move(records));
    return 0;
}

int CDataStore::GetAlarmQueryResult(int32_t number, std::vector<uint8_t>* out) const {
    return Found(m_alarmResults.Get(number, out));
}

int CDataStore::PutRecordByAlarmQuery(int32_t number, const RecordByAlarmRequest& request) {
    m_recordByAlarm.Put(number, request);
    return 0;
}

int CDataStore::GetRecordByAlarmQuery(int32_t number, RecordByAlarmRequest* out) const {
    return Found(m_recordByAlarm.Get(number, out));
}

int CDataStore::GetChannelPlayFlag(const std::string& channelId) const {
    return m_playFlags.GetOr(channelId, 0);
}

void CDataStore::SetChannelPlayFlag(const std::string& channelId, int flag) {
    m_playFlags.Put(channelId, flag);
}

int CDataStore::SetChannelSession(const std::string& channelId, int session) {
    m_sessions.Put(channelId, session);
    return 0;
}

template <typename Key>
int CDataStore::PutUpload(CLockedTable<Key, UploadBytes>& table, const Key& key, const char* data,
                          int length) {
    // Null data or a length below 1 still stores an empty entry, so a later GetUpload returns 0
    // for this key instead of -1.
    UploadBytes bytes;
    if (data && length >= 1) {
        bytes.assign(data, data + length);
    }
    table.Put(key, std::move(bytes));
    return 0;
}

template <typename Key>
int CDataStore::GetUpload(const CLockedTable<Key, UploadBytes>& table, const Key& key, char* buffer,
                          int size) {
    return table.WithMap([&](const std::map<Key, UploadBytes>& map) {
        auto it = map.find(key);
        if (it == map.end()) {
            return -1;
        }
        const int length = static_cast<int>(it->second.size());
        // A buffer that is too small is left untouched, yet the full length is returned: with 100
        // bytes kept and size 60 the result is 100. Callers must compare the result with their
        // size before using the buffer.
        if (buffer && length > 0 && size >= length) {
            memcpy(buffer, it->second.data(), static_cast<size_t>(length));
        }
        return length;
    });
}

int CDataStore::SetPlaybackUploadData(int32_t playId, const char* data, int length) {
    return PutUpload(m_playbackUpload, playId, data, length);
}

int CDataStore::GetPlaybackUploadData(int32_t playId, char* buffer, int size) const {
    return GetUpload(m_playbackUpload, playId, buffer, size);
}

int CDataStore::SetLiveUploadData(const std::string& channelId, const char* data, int length) {
    return PutUpload(m_liveUpload, channelId, data, length);
}

int CDataStore::GetLiveUploadData(const std::string& channelId, char* buffer, int size) const {
    return GetUpload(m_liveUpload, channelId, buffer, size);
}

int CDataStore::SetDataBlob(int type, const char* data, int length) {
    // Ignored input leaves an earlier block in place and returns 0 like a successful call;
    // emptying a block takes ClearDataBlob.
    if (!ValidBlobType(type) || !data || length < 1) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_blobLock);
    m_blobs[type - 1].assign(data, static_cast<size_t>(length));
    m_blobSet[type - 1] = true;
    return 0;
}

int CDataStore::GetDataBlob(int size, int type, char* buffer) const {
    if (!ValidBlobType(type)) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_blobLock);
    const std::string& blob = m_blobs[type - 1];
    int length = m_blobSet[type - 1] ? static_cast<int>(blob.size()) : 0;
    // The size query must come before the size check below, which would answer 0 for size 0. With
    // 100 bytes kept, a null buffer gives 100, size 99 gives 0, and size 100 copies. Unlike
    // GetUpload, a short buffer does not report the needed length.
    if (!buffer || size == 0) {
        return length;
    }
    if (length == 0 || size < length) {
        return 0;
    }
    memcpy(buffer, blob.data(), static_cast<size_t>(length));
    return length;
}

void CDataStore::ClearDataBlob(int type) {
    if (!ValidBlobType(type)) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_blobLock);
    m_blobs[type - 1].clear();
    m_blobSet[type - 1] = false;
}

std::string CDataStore::PeekDataBlob(int type) const {
    if (!ValidBlobType(type)) {
        return std::string();
    }
    std::lock_guard<std::mutex> lock(m_blobLock);
    // The returned copy is made before the lock is released, so the caller's text is not affected
    // by later changes.
    return m_blobs[type - 1];
}

void CDataStore::SetConfigAnswer(int32_t requestSeq, ConfigAnswer answer) {
    m_configAnswers.WithMap([&](std::map<int32_t, ConfigAnswer>& table) {
        table[requestSeq] = std::move(answer);
        // Answers nobody takes (their call timed out) must not pile up: drop the oldest.
        while (table.size() > kMaxConfigAnswers) {
            // The map is ordered by sequence number, so the lowest number goes, whenever it
            // arrived: with 1 to 65 kept, 1 is dropped.
            table.erase(table.begin());
        }
    });
}

// -1 does not tell an answer that has not come yet from one already dropped by the limit.
int CDataStore::TakeConfigAnswer(int32_t requestSeq, ConfigAnswer* out) {
    return Found(m_configAnswers.Take(requestSeq, out));
}
