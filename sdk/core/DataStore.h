#pragma once
// The SDK's store of the logged-in user's data and of everything the interface has running.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/core/DataStoreRecords.h"

// One per core. Every table has a lock of its own; lookups copy records out, except the pointer
// lookups (Get*Play*, GetTalk), whose result stays valid until the entry is removed (only the
// answer or stop path that ends a play removes it). Safe from any thread.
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

    // ---- online states ----
    void SetDeviceStatus(const std::string& deviceId, int status);
    // The stored word, or 2 when the device has none.
    int GetDeviceStatus(const std::string& deviceId) const;
    void SetServerStatus(const std::string& id, int status);
    void SetDecoderStatus(const std::string& id, int status);
    int GetDecoderStatus(const std::string& id) const;
    void SetChannelState(const std::string& channelId, int state);
    int GetChannelState(const std::string& channelId) const;
    // Empties device, server and channel states (decoder states are kept).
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
    int PutRealPlay(int32_t number, const P_Client_RealPlayParam& request);
    const P_Client_RealPlayParam* GetRealPlay(int32_t number);
    int RemoveRealPlay(int32_t number);
    int PutTalk(int32_t number, const TalkRecord& talk);
    const TalkRecord* GetTalk(int32_t number);
    int RemoveTalk(int32_t number);

    // ---- playbacks and downloads, by sequence number ----
    int PutFilePlayback(int32_t number, const FilePlaybackRecord& record);
    FilePlaybackRecord* GetFilePlayback(int32_t number);
    int RemoveFilePlayback(int32_t number);
    int PutTimePlayback(int32_t number, const TimePlaybackRecord& record);
    TimePlaybackRecord* GetTimePlayback(int32_t number);
    int RemoveTimePlayback(int32_t number);

    // ---- record queries ----
    int PutRecordQuery(int32_t number, const RecordQueryRecord& record);
    int GetRecordQuery(int32_t number, RecordQueryRecord* out) const;
    int RemoveRecordQuery(int32_t number);
    void ClearRecordQueries();
    int SetRecordQueryResult(int32_t number, RecordQueryResult result);
    // Copies the header (total, part count, range, cursor; not the entries).
    int GetRecordQueryResult(int32_t number, RecordQueryResult* out) const;
    // Copies the next file of the query into out (times as local calendar times); 1 when one
    // was copied, 0 when the query is unknown or exhausted.
    int NextRecordFile(int32_t number, P_Client_RecordFileInfo* out);
    int RemoveRecordQueryResult(int32_t number);
    void ClearRecordQueryResults();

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
    int GetChannelSession(const std::string& channelId) const;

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

    // ---- device-server answers, kept per request until the asking call takes them ----
    void SetConfigAnswer(int32_t requestSeq, ConfigAnswer answer);
    int TakeConfigAnswer(int32_t requestSeq, ConfigAnswer* out);

private:
    struct UploadData {
        std::vector<char> bytes;
    };
    template <typename Key>
    static int PutUpload(std::map<Key, UploadData>& table, const Key& key, const char* data,
                         int length);
    template <typename Key>
    static int GetUpload(const std::map<Key, UploadData>& table, const Key& key, char* buffer,
                         int size);

    mutable std::mutex m_serverListLock;
    int32_t m_serverCount = 0;
    uint32_t m_serverIds[kMaxServers] = {};

    mutable std::mutex m_stateLock;
    std::map<std::string, int> m_deviceStatus, m_serverStatus, m_channelState, m_decoderStatus;
    mutable std::mutex m_uploadEnableLock;
    std::map<std::string, int> m_uploadEnable;
    mutable std::mutex m_deviceServerLock;
    std::map<std::string, DeviceServerRecord> m_deviceServers;

    std::mutex m_liveLock;
    std::map<int32_t, P_Client_RealPlayParam> m_realPlays;
    std::mutex m_talkLock;
    std::map<int32_t, TalkRecord> m_talks;
    std::mutex m_fileLock;
    std::map<int32_t, FilePlaybackRecord> m_filePlays;
    std::mutex m_timeLock;
    std::map<int32_t, TimePlaybackRecord> m_timePlays;

    mutable std::mutex m_queryLock;
    std::map<int32_t, RecordQueryRecord> m_queries;
    std::map<int32_t, RecordQueryResult> m_queryResults;

    mutable std::mutex m_alarmLock;
    std::map<int32_t, AlarmQueryRecord> m_alarmQueries;
    mutable std::mutex m_alarmResultLock;
    std::map<int32_t, std::vector<uint8_t>> m_alarmResults;
    mutable std::mutex m_recordByAlarmLock;
    std::map<int32_t, RecordByAlarmRequest> m_recordByAlarm;

    mutable std::mutex m_playFlagLock;
    std::map<std::string, int> m_playFlags;
    mutable std::mutex m_sessionLock;
    std::map<std::string, int> m_sessions;

    mutable std::mutex m_uploadLock;
    std::map<int32_t, UploadData> m_playbackUpload;
    mutable std::mutex m_liveUploadLock;
    std::map<std::string, UploadData> m_liveUpload;

    mutable std::mutex m_blobLock;
    std::string m_blobs[kBlobTypes];
    bool m_blobSet[kBlobTypes] = {};

    std::mutex m_configAnswerLock;
    std::map<int32_t, ConfigAnswer> m_configAnswers;
};
