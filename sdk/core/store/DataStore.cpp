// The data store's state words, device servers and the tables of what the interface has running.

#include "sdk/core/store/DataStore.h"

#include "sdk/core/store/StoreHelpers.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

constexpr size_t kMaxConfigAnswers = 64;

template <typename Map>
int LookupWord(const Map& table, const std::string& key, int absent) {
    auto it = table.find(key);
    return it == table.end() ? absent : it->second;
}

P_Client_TIME LocalTime(uint32_t seconds) {
    time_t t = static_cast<time_t>(seconds);
    struct tm tm = {};
    localtime_r(&t, &tm);
    return P_Client_TIME{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                         tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

void FillRecordFileInfo(const RecordFileEntry& e, P_Client_RecordFileInfo* out) {
    memset(out, 0, sizeof(*out));
    out->source = e.source;
    out->kind2 = e.kind2;
    out->word2 = e.word2;
    out->start = LocalTime(e.start);
    out->end = LocalTime(e.end);
    memcpy(out->fileName, e.fileName, sizeof(out->fileName));
    out->fileName[sizeof(out->fileName) - 1] = '\0';
    out->sizeKb = static_cast<int>(e.sizeKb);
    out->pass1 = e.pass1;
    out->pass2 = e.pass2;
    memcpy(out->passText1, e.passText1, sizeof(out->passText1));
    out->pass3 = e.pass3;
    memcpy(out->passText2, e.passText2, sizeof(out->passText2));
    out->pass4 = e.pass4;
}

bool ValidBlobType(int type) { return type >= 1 && type <= CDataStore::kBlobTypes; }

}  // namespace

CDataStore::CDataStore() = default;
CDataStore::~CDataStore() = default;

void CDataStore::SetServerList(int32_t count, const uint32_t* ids) {
    std::lock_guard<std::mutex> lock(m_serverListLock);
    m_serverCount = ids ? std::clamp<int32_t>(count, 0, kMaxServers) : 0;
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
    return (index >= 0 && index < m_serverCount) ? m_serverIds[index] : 0;
}

void CDataStore::SetDeviceStatus(const std::string& deviceId, int status) {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_deviceStatus[deviceId] = status;
}

int CDataStore::GetDeviceStatus(const std::string& deviceId) const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return LookupWord(m_deviceStatus, deviceId, 2);
}

void CDataStore::SetServerStatus(const std::string& id, int status) {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_serverStatus[id] = status;
}

void CDataStore::SetDecoderStatus(const std::string& id, int status) {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_decoderStatus[id] = status;
}

int CDataStore::GetDecoderStatus(const std::string& id) const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return LookupWord(m_decoderStatus, id, 2);
}

void CDataStore::SetChannelState(const std::string& channelId, int state) {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_channelState[channelId] = state;
}

int CDataStore::GetChannelState(const std::string& channelId) const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return LookupWord(m_channelState, channelId, 0);
}

void CDataStore::ClearStates() {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_deviceStatus.clear();
    m_serverStatus.clear();
    m_channelState.clear();
}

void CDataStore::SetUploadEnable(const std::string& deviceId, int enabled) {
    std::lock_guard<std::mutex> lock(m_uploadEnableLock);
    m_uploadEnable[deviceId] = enabled;
}

int CDataStore::GetUploadEnable(const std::string& deviceId) const {
    std::lock_guard<std::mutex> lock(m_uploadEnableLock);
    return LookupWord(m_uploadEnable, deviceId, 0);
}

int CDataStore::PutDeviceServer(const std::string& deviceId, const DeviceServerRecord& record) {
    std::lock_guard<std::mutex> lock(m_deviceServerLock);
    m_deviceServers[deviceId] = record;
    return 0;
}

int CDataStore::GetDeviceServer(const std::string& deviceId, DeviceServerRecord* out) const {
    std::lock_guard<std::mutex> lock(m_deviceServerLock);
    return CopyOut(m_deviceServers, deviceId, out);
}

void CDataStore::TakeDeviceServersByKey(int64_t moduleKey,
                                        std::map<std::string, DeviceServerRecord>* out) {
    std::lock_guard<std::mutex> lock(m_deviceServerLock);
    for (auto it = m_deviceServers.begin(); it != m_deviceServers.end();) {
        if (it->second.moduleKey == moduleKey) {
            (*out)[it->first] = it->second;
            it = m_deviceServers.erase(it);
        } else {
            ++it;
        }
    }
}

void CDataStore::CopyDeviceServers(std::map<std::string, DeviceServerRecord>* out) const {
    std::lock_guard<std::mutex> lock(m_deviceServerLock);
    for (const auto& entry : m_deviceServers) {
        (*out)[entry.first] = entry.second;
    }
}

int CDataStore::RemoveDeviceServer(const std::string& deviceId) {
    std::lock_guard<std::mutex> lock(m_deviceServerLock);
    return m_deviceServers.erase(deviceId) ? 0 : -1;
}

void CDataStore::ClearDeviceServers() {
    std::lock_guard<std::mutex> lock(m_deviceServerLock);
    m_deviceServers.clear();
}

int CDataStore::PutRealPlay(int32_t number, const P_Client_RealPlayParam& request) {
    std::lock_guard<std::mutex> lock(m_liveLock);
    m_realPlays[number] = request;
    return 0;
}

const P_Client_RealPlayParam* CDataStore::GetRealPlay(int32_t number) {
    std::lock_guard<std::mutex> lock(m_liveLock);
    return PointerTo(m_realPlays, number);
}

int CDataStore::CopyRealPlay(int32_t number, P_Client_RealPlayParam* out) {
    std::lock_guard<std::mutex> lock(m_liveLock);
    auto it = m_realPlays.find(number);
    if (it == m_realPlays.end()) {
        return -1;
    }
    if (out) {
        *out = it->second;
    }
    return 0;
}

int CDataStore::RemoveRealPlay(int32_t number) {
    std::lock_guard<std::mutex> lock(m_liveLock);
    m_realPlays.erase(number);
    return 0;
}

int CDataStore::PutTalk(int32_t number, const TalkRecord& talk) {
    std::lock_guard<std::mutex> lock(m_talkLock);
    m_talks[number] = talk;
    return 0;
}

const TalkRecord* CDataStore::GetTalk(int32_t number) {
    std::lock_guard<std::mutex> lock(m_talkLock);
    return PointerTo(m_talks, number);
}

int CDataStore::CopyTalk(int32_t number, TalkRecord* out) {
    std::lock_guard<std::mutex> lock(m_talkLock);
    auto it = m_talks.find(number);
    if (it == m_talks.end()) {
        return -1;
    }
    *out = it->second;
    return 0;
}

int CDataStore::RemoveTalk(int32_t number) {
    std::lock_guard<std::mutex> lock(m_talkLock);
    m_talks.erase(number);
    return 0;
}

int CDataStore::PutFilePlayback(int32_t number, const FilePlaybackRecord& record) {
    std::lock_guard<std::mutex> lock(m_fileLock);
    m_filePlays[number] = record;
    return 0;
}

bool CDataStore::CopyFilePlayback(int32_t number, FilePlaybackRecord* out) {
    return WithFilePlayback(number, [out](FilePlaybackRecord& r) { *out = r; });
}

bool CDataStore::WithFilePlayback(int32_t number,
                                  const std::function<void(FilePlaybackRecord&)>& fn) {
    std::lock_guard<std::mutex> lock(m_fileLock);
    FilePlaybackRecord* record = PointerTo(m_filePlays, number);
    if (record) {
        fn(*record);
    }
    return record != nullptr;
}

bool CDataStore::HasFilePlayback(int32_t number) {
    return WithFilePlayback(number, [](FilePlaybackRecord&) {});
}

int CDataStore::RemoveFilePlayback(int32_t number) {
    std::lock_guard<std::mutex> lock(m_fileLock);
    m_filePlays.erase(number);
    return 0;
}

int CDataStore::PutTimePlayback(int32_t number, const TimePlaybackRecord& record) {
    std::lock_guard<std::mutex> lock(m_timeLock);
    m_timePlays[number] = record;
    return 0;
}

bool CDataStore::CopyTimePlayback(int32_t number, TimePlaybackRecord* out) {
    return WithTimePlayback(number, [out](TimePlaybackRecord& r) { *out = r; });
}

bool CDataStore::WithTimePlayback(int32_t number,
                                  const std::function<void(TimePlaybackRecord&)>& fn) {
    std::lock_guard<std::mutex> lock(m_timeLock);
    TimePlaybackRecord* record = PointerTo(m_timePlays, number);
    if (record) {
        fn(*record);
    }
    return record != nullptr;
}

bool CDataStore::HasTimePlayback(int32_t number) {
    return WithTimePlayback(number, [](TimePlaybackRecord&) {});
}

int CDataStore::RemoveTimePlayback(int32_t number) {
    std::lock_guard<std::mutex> lock(m_timeLock);
    m_timePlays.erase(number);
    return 0;
}

int CDataStore::PutRecordQuery(int32_t number, const RecordQueryRecord& record) {
    std::lock_guard<std::mutex> lock(m_queryLock);
    m_queries[number] = record;
    return 0;
}

int CDataStore::GetRecordQuery(int32_t number, RecordQueryRecord* out) const {
    std::lock_guard<std::mutex> lock(m_queryLock);
    return CopyOut(m_queries, number, out);
}

int CDataStore::RemoveRecordQuery(int32_t number) {
    std::lock_guard<std::mutex> lock(m_queryLock);
    return m_queries.erase(number) ? 0 : -1;
}

void CDataStore::ClearRecordQueries() {
    std::lock_guard<std::mutex> lock(m_queryLock);
    m_queries.clear();
}

int CDataStore::SetRecordQueryResult(int32_t number, RecordQueryResult result) {
    std::lock_guard<std::mutex> lock(m_queryLock);
    result.total = static_cast<int32_t>(
        std::min<size_t>(static_cast<size_t>(std::max(result.total, 0)), result.entries.size()));
    m_queryResults[number] = std::move(result);
    return 0;
}

int CDataStore::AppendRecordQueryResult(int32_t number, std::vector<RecordFileEntry> entries,
                                        int64_t start, int64_t end) {
    std::lock_guard<std::mutex> lock(m_queryLock);
    const int32_t part = static_cast<int32_t>(entries.size());
    auto it = m_queryResults.find(number);
    if (it == m_queryResults.end()) {
        RecordQueryResult& r = m_queryResults[number];
        r.entries = std::move(entries);
        r.total = part;
        r.partCount = part;
        memcpy(r.range, &start, sizeof start);
        memcpy(r.range + sizeof start, &end, sizeof end);
        return 0;
    }
    RecordQueryResult& r = it->second;
    r.entries.insert(r.entries.end(), entries.begin(), entries.end());
    r.total = static_cast<int32_t>(r.entries.size());
    r.partCount = part;
    return 0;
}

int CDataStore::GetRecordQueryResult(int32_t number, RecordQueryResult* out) const {
    std::lock_guard<std::mutex> lock(m_queryLock);
    auto it = m_queryResults.find(number);
    if (it == m_queryResults.end()) {
        return -1;
    }
    if (out) {
        const RecordQueryResult& r = it->second;
        out->total = r.total;
        out->partCount = r.partCount;
        memcpy(out->range, r.range, sizeof(out->range));
        out->cursor = r.cursor;
        out->entries.clear();
    }
    return 0;
}

int CDataStore::NextRecordFile(int32_t number, P_Client_RecordFileInfo* out) {
    std::lock_guard<std::mutex> lock(m_queryLock);
    auto it = m_queryResults.find(number);
    if (it == m_queryResults.end() || !out) {
        return 0;
    }
    RecordQueryResult& r = it->second;
    if (r.cursor < 0 || r.cursor >= r.total) {
        return 0;
    }
    FillRecordFileInfo(r.entries[static_cast<size_t>(r.cursor)], out);
    ++r.cursor;
    return 1;
}

int CDataStore::RemoveRecordQueryResult(int32_t number) {
    std::lock_guard<std::mutex> lock(m_queryLock);
    return m_queryResults.erase(number) ? 0 : -1;
}

void CDataStore::ClearRecordQueryResults() {
    std::lock_guard<std::mutex> lock(m_queryLock);
    m_queryResults.clear();
}

int CDataStore::PutAlarmQuery(int32_t number, const AlarmQueryRecord& record) {
    std::lock_guard<std::mutex> lock(m_alarmLock);
    m_alarmQueries[number] = record;
    return 0;
}

int CDataStore::GetAlarmQuery(int32_t number, AlarmQueryRecord* out) const {
    std::lock_guard<std::mutex> lock(m_alarmLock);
    return CopyOut(m_alarmQueries, number, out);
}

int CDataStore::SetAlarmQueryResult(int32_t number, std::vector<uint8_t> records) {
    std::lock_guard<std::mutex> lock(m_alarmResultLock);
    m_alarmResults[number] = std::move(records);
    return 0;
}

int CDataStore::GetAlarmQueryResult(int32_t number, std::vector<uint8_t>* out) const {
    std::lock_guard<std::mutex> lock(m_alarmResultLock);
    return CopyOut(m_alarmResults, number, out);
}

int CDataStore::PutRecordByAlarmQuery(int32_t number, const RecordByAlarmRequest& request) {
    std::lock_guard<std::mutex> lock(m_recordByAlarmLock);
    m_recordByAlarm[number] = request;
    return 0;
}

int CDataStore::GetRecordByAlarmQuery(int32_t number, RecordByAlarmRequest* out) const {
    std::lock_guard<std::mutex> lock(m_recordByAlarmLock);
    return CopyOut(m_recordByAlarm, number, out);
}

int CDataStore::GetChannelPlayFlag(const std::string& channelId) const {
    std::lock_guard<std::mutex> lock(m_playFlagLock);
    return LookupWord(m_playFlags, channelId, 0);
}

void CDataStore::SetChannelPlayFlag(const std::string& channelId, int flag) {
    std::lock_guard<std::mutex> lock(m_playFlagLock);
    m_playFlags[channelId] = flag;
}

int CDataStore::SetChannelSession(const std::string& channelId, int session) {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    m_sessions[channelId] = session;
    return 0;
}

int CDataStore::GetChannelSession(const std::string& channelId) const {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    return LookupWord(m_sessions, channelId, 0);
}

template <typename Key>
int CDataStore::PutUpload(std::map<Key, UploadData>& table, const Key& key, const char* data,
                          int length) {
    UploadData& entry = table[key];
    if (!data || length < 1) {
        entry.bytes.clear();
        return 0;
    }
    entry.bytes.assign(data, data + length);
    return 0;
}

template <typename Key>
int CDataStore::GetUpload(const std::map<Key, UploadData>& table, const Key& key, char* buffer,
                          int size) {
    auto it = table.find(key);
    if (it == table.end()) {
        return -1;
    }
    int length = static_cast<int>(it->second.bytes.size());
    if (buffer && length > 0 && size >= length) {
        memcpy(buffer, it->second.bytes.data(), static_cast<size_t>(length));
    }
    return length;
}

int CDataStore::SetPlaybackUploadData(int32_t playId, const char* data, int length) {
    std::lock_guard<std::mutex> lock(m_uploadLock);
    return PutUpload(m_playbackUpload, playId, data, length);
}

int CDataStore::GetPlaybackUploadData(int32_t playId, char* buffer, int size) const {
    std::lock_guard<std::mutex> lock(m_uploadLock);
    return GetUpload(m_playbackUpload, playId, buffer, size);
}

int CDataStore::SetLiveUploadData(const std::string& channelId, const char* data, int length) {
    std::lock_guard<std::mutex> lock(m_liveUploadLock);
    return PutUpload(m_liveUpload, channelId, data, length);
}

int CDataStore::GetLiveUploadData(const std::string& channelId, char* buffer, int size) const {
    std::lock_guard<std::mutex> lock(m_liveUploadLock);
    return GetUpload(m_liveUpload, channelId, buffer, size);
}

int CDataStore::SetDataBlob(int type, const char* data, int length) {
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
    if (!buffer || size == 0) {
        return length;
    }
    if (length == 0 || size < length) {
        return 0;
    }
    memcpy(buffer, blob.data(), static_cast<size_t>(length));
    return length;
}

std::string CDataStore::PeekDataBlob(int type) const {
    if (!ValidBlobType(type)) {
        return std::string();
    }
    std::lock_guard<std::mutex> lock(m_blobLock);
    return m_blobs[type - 1];
}

void CDataStore::SetConfigAnswer(int32_t requestSeq, ConfigAnswer answer) {
    std::lock_guard<std::mutex> lock(m_configAnswerLock);
    m_configAnswers[requestSeq] = std::move(answer);
    // Answers nobody takes (their call timed out) must not pile up: drop the oldest.
    while (m_configAnswers.size() > kMaxConfigAnswers) {
        m_configAnswers.erase(m_configAnswers.begin());
    }
}

int CDataStore::TakeConfigAnswer(int32_t requestSeq, ConfigAnswer* out) {
    std::lock_guard<std::mutex> lock(m_configAnswerLock);
    auto it = m_configAnswers.find(requestSeq);
    if (it == m_configAnswers.end()) {
        return -1;
    }
    if (out) {
        *out = std::move(it->second);
    }
    m_configAnswers.erase(it);
    return 0;
}
