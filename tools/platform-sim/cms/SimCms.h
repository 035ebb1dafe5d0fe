#pragma once
// The simulated central management server: logs users in (with each of its error answers),
// hands out their server list, each server's organisation and the stored documents and data
// blocks, answers heartbeats, device grants (pointing at a simulated DMS), device status,
// file-server addresses and password changes, and pushes notices when a test asks.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tools/platform-sim/server/SimServer.h"

// HTTP statuses the CMS answers a refused login with.
enum SimLoginStatus {
    kSimLoginOk = 200,
    kSimUserUnknown = 423,
    kSimWrongPassword = 424,
    kSimInvalidUserId = 425,
    kSimUserLocked = 426,
    kSimAlreadyLoggedIn = 427,
    kSimLoginRefused = 428,
    kSimNoSuchFile = 531,
    kSimUserDisabled = 533,
};

struct SimCmsUser {
    std::string name;
    std::string password;
    uint32_t id = 0;
    std::vector<uint32_t> servers;  // the servers whose organisation the user sees
    int loginStatus = kSimLoginOk;  // any other value refuses every login of the user
};

// Where a device grant sends the client.
struct SimDmsAddress {
    std::string ip = "127.0.0.1";
    uint16_t port = 0;
    std::string altIp;  // the alternate address ("devip")
    uint32_t altPort = 0;
    uint32_t token = 7001;
};

struct SimPreset {
    uint8_t number = 0;
    std::string name;
};

// A geofence as the CMS keeps it.
struct SimFence {
    std::string name;
    uint32_t type = 0;
    std::string data;                  // the geometry text
    std::vector<std::string> devices;  // the devices assigned to it
};

// A recorded file the CMS lists in record queries and hands out for playback and download.
struct SimCmsRecording {
    std::string cameraId;  // "device$index"
    uint8_t source = 3;    // 3 centre storage, 2 device storage
    uint32_t start = 0;    // calendar seconds
    uint32_t end = 0;
    std::string fileName;  // at most 255 bytes
    uint32_t sizeKb = 0;
    std::string url;  // its RTSP address on a media server
};

// One cuStartPlayBack or cuStartTimePlayback the CMS answered.
struct SimCmsPlayback {
    uint32_t session = 0;  // the play handle handed out
    bool byTime = false;
    std::string cameraId;
    std::string fileName;  // by file
    uint32_t begin = 0;    // by time
    uint32_t end = 0;
    uint8_t source = 0;
    bool download = false;
    std::string url;  // handed out ("" when refused)
};

struct SimCmsConfig {
    std::vector<SimCmsUser> users;
    std::map<uint32_t, std::string> organisations;     // server id -> Organization XML
    uint32_t expires = 60;                             // session lifetime told at login (s)
    SimDmsAddress dms;                                 // grants point here ...
    std::map<std::string, SimDmsAddress> dmsOfDevice;  // ... unless the device has its own
    // Data blocks by cuLoadData/cuSaveData name ("1-global.xml"); a missing one answers 531.
    std::map<std::string, std::string> dataBlocks;
    std::string userData;                     // cuGetFile type 4; empty answers 531
    std::string emap;                         // cuGetFile type 3; empty answers 531
    std::map<std::string, int> deviceStatus;  // cuGetDeviceStatus; absent devices are online (1)
    // Live video: the RTSP address handed out per camera ("device$index", index from 0) with
    // its token; a camera without one is answered 404.
    std::map<std::string, std::string> videoUrls;
    std::string defaultVideoUrl;  // for every camera without its own address; empty: none
    uint32_t videoToken = 0;
    // Voice talk: the RTSP address handed out per talk target (device id), its token and the
    // audio format, bits and rate the answer tells; a target without one is answered 404.
    std::map<std::string, std::string> talkUrls;
    uint32_t talkToken = 0;
    uint32_t talkAudioType = 2;
    uint32_t talkAudioBits = 16;
    uint32_t talkSampleRate = 8000;
    // Recordings of record queries and playbacks, listed in start order per camera and source;
    // a playback by time gets the URL of the first recording that holds its start, with
    // "@<begin>-<end>" (calendar seconds) appended for the media server.
    std::vector<SimCmsRecording> recordings;
    // A record query is answered with at most this many of them, the earliest (0: all).
    uint32_t recordsPerAnswer = 0;
    // A record query is answered in the order of `recordings` (a platform's storage order),
    // not sorted by start; recordsPerAnswer then takes the first ones in that order.
    bool recordsInStorageOrder = false;
    uint32_t playbackToken = 0;
    std::string lanUrl = "http://127.0.0.1:8080";
    std::string wanUrl = "http://127.0.0.1:8080";
};

// Threads: as CSimServer. The scripting and inspection functions may be called from any
// thread; they take effect for the next request that the server thread handles.
class CSimCms : public CSimServer {
public:
    explicit CSimCms(SimCmsConfig config);
    ~CSimCms() override;

    // Reads a server's organisation from an Organization XML file; false when unreadable.
    bool LoadOrganisationFile(uint32_t serverId, const std::string& path);

    // ---- scripting ----
    // The next login (of any user) is answered with this status.
    void RefuseNextLogin(int status);
    // The next `count` requests of the operation are answered with this status (and nothing
    // else happens for them).
    void RefuseNext(int32_t operation, int status, int count = 1);
    // The same with an answer that has its head only: no body at all, as a server's error page.
    void RefuseNextWithoutBody(int32_t operation, int status, int count = 1);
    // The next request of the operation is answered with this body (as a raw body) and status;
    // several calls queue several answers.
    void ScriptAnswer(int32_t operation, const std::string& body, int status = 200);
    // The next `count` grants of the device are refused with this status (-1: all of them).
    void RefuseGrant(const std::string& deviceId, int status, int count = 1);
    // Pushes a cuFunMessage to every connection that logged in; the number of connections.
    int PushFunMessage(int code, uint32_t param1, uint32_t param2 = 0, const std::string& msg1 = "",
                       const std::string& msg2 = "");
    void SetDeviceStatus(const std::string& deviceId, int status);
    void SetOrganisation(uint32_t serverId, const std::string& xml);
    void SetDataBlock(const std::string& name, const std::string& content);
    // The user's data block (cuGetFile type 4); empty answers 531.
    void SetUserData(const std::string& content);
    // The picture-map document (cuGetFile type 3) from the next fetch on; empty answers 531.
    void SetEmap(const std::string& content);
    void SetExpires(uint32_t seconds);
    // Presets (number and name) and the cruise document of a camera ("device$channel").
    void SetPresets(const std::string& cameraId, const std::vector<SimPreset>& presets);
    void SetCruises(const std::string& cameraId, const std::string& xml);
    // Adds a fence as the client would create it; its id.
    uint32_t AddFence(const SimFence& fence);
    // Deletes a fence as another client would; false when there is none of that id.
    bool RemoveFence(uint32_t id);
    // Links the fence to these devices, as another client's assignment would (false when there
    // is no such fence).
    bool SetFenceDevices(uint32_t id, const std::vector<std::string>& devices);
    // The next fence added or created gets this id (the ones after it count on from there).
    void NumberFencesFrom(uint32_t id);
    void AddRecording(const SimCmsRecording& recording);

    // ---- inspection ----
    std::string Password(const std::string& user) const;
    std::string DataBlock(const std::string& name) const;  // empty when none
    std::string UserData() const;
    // Grant sessions handed out and given back.
    std::vector<uint32_t> GrantedSessions() const;
    std::vector<uint32_t> CancelledSessions() const;
    std::string Cruises(const std::string& cameraId) const;  // empty when none
    std::map<uint32_t, SimFence> Fences() const;
    // Sessions numbers given by logins, in order.
    std::vector<uint32_t> LoginSessions() const;
    // Live videos handed out (their session numbers) and stopped with cuStopVideo.
    std::vector<uint32_t> VideoSessions() const;
    std::vector<uint32_t> StoppedVideos() const;
    // Talks handed out (their session numbers, with the audio type asked) and stopped.
    struct Talk {
        std::string target;
        uint32_t session = 0;
        uint32_t askedType = 0;
    };
    std::vector<Talk> Talks() const;
    std::vector<Talk> StoppedTalks() const;
    // Playbacks handed out, and the play handles given back with cuStopPlayBack.
    std::vector<SimCmsPlayback> Playbacks() const;
    std::vector<uint32_t> StoppedPlaybacks() const;

protected:
    void OnRequest(int connection, CYQMessageRequest& request, const char* body,
                   int length) override;
    void OnClosed(int connection) override;

private:
    struct GrantRefusal {
        int status;
        int remaining;
        bool withoutBody = false;
    };
    using Handler = void (CSimCms::*)(int, CYQMessageRequest&, const char*, int);
    struct HandlerRow {
        int32_t operation;
        Handler handler;
    };
    static const HandlerRow kHandlers[];

    void Answer(int connection, CYQMessageRequest& request, int status);
    void AnswerRaw(int connection, CYQMessageRequest& request, int status, const std::string& body);
    // The same with a body that a large answer sends from where it is held.
    void AnswerRaw(int connection, CYQMessageRequest& request, int status,
                   std::shared_ptr<const std::string> body);
    const SimCmsUser* FindUserLocked(const std::string& name) const;

    void Login(int connection, CYQMessageRequest& request, const char*, int);
    void Logout(int connection, CYQMessageRequest& request, const char*, int);
    void Heartbeat(int connection, CYQMessageRequest& request, const char*, int);
    void UserGroups(int connection, CYQMessageRequest& request, const char*, int);
    void GetFile(int connection, CYQMessageRequest& request, const char*, int);
    void LoadData(int connection, CYQMessageRequest& request, const char*, int);
    void SaveData(int connection, CYQMessageRequest& request, const char* body, int length);
    void UploadUserData(int connection, CYQMessageRequest& request, const char* body, int length);
    void DeviceGrant(int connection, CYQMessageRequest& request, const char*, int);
    void CancelGrant(int connection, CYQMessageRequest& request, const char*, int);
    void DeviceStatus(int connection, CYQMessageRequest& request, const char*, int);
    void QueryFile(int connection, CYQMessageRequest& request, const char*, int);
    void ChangePassword(int connection, CYQMessageRequest& request, const char*, int);
    void RequestVideo(int connection, CYQMessageRequest& request, const char*, int);
    void StopVideo(int connection, CYQMessageRequest& request, const char*, int);
    void StartTalk(int connection, CYQMessageRequest& request, const char*, int);
    void StopTalk(int connection, CYQMessageRequest& request, const char*, int);
    // Presets, cruises and fences (SimCmsPtzFences.cpp).
    void QueryPoint(int connection, CYQMessageRequest& request, const char*, int);
    void LoadCruise(int connection, CYQMessageRequest& request, const char*, int);
    void SaveCruise(int connection, CYQMessageRequest& request, const char*, int);
    void GetAllFences(int connection, CYQMessageRequest& request, const char*, int);
    void GetFence(int connection, CYQMessageRequest& request, const char*, int);
    void ModifyFence(int connection, CYQMessageRequest& request, const char* body, int length);
    void GetFenceInfo(int connection, CYQMessageRequest& request, const char*, int);
    void SetFenceInfo(int connection, CYQMessageRequest& request, const char*, int);
    // Record queries and playbacks (SimCmsRecords.cpp).
    void QueryRecord(int connection, CYQMessageRequest& request, const char*, int);
    void StartPlayBack(int connection, CYQMessageRequest& request, const char*, int);
    void StartTimePlayback(int connection, CYQMessageRequest& request, const char*, int);
    void StopPlayBack(int connection, CYQMessageRequest& request, const char*, int);
    void HandOut(int connection, CYQMessageResponse& reply, char (&url)[256], uint32_t& session,
                 uint32_t& token, SimCmsPlayback& play);

    mutable std::mutex m_lock;  // everything below
    SimCmsConfig m_config;      // without its organisations, which are held here:
    // Organisation texts by server id; an answer sends the text it was given, uncopied.
    std::map<uint32_t, std::shared_ptr<const std::string>> m_organisations;
    int m_refuseNextLogin = 0;
    std::map<int32_t, GrantRefusal> m_refusals;                              // by operation
    std::map<int32_t, std::vector<std::pair<int, std::string>>> m_scripted;  // by operation
    std::map<std::string, GrantRefusal> m_grantRefusals;
    std::map<int, std::string> m_loggedIn;  // connection -> user name
    uint32_t m_nextSession = 5000;
    uint32_t m_nextGrant = 9000;
    std::vector<uint32_t> m_loginSessions;
    std::vector<uint32_t> m_granted;
    std::vector<uint32_t> m_cancelled;
    uint32_t m_nextVideo = 700;
    std::vector<uint32_t> m_videos;
    std::vector<uint32_t> m_stoppedVideos;
    std::vector<Talk> m_talks;
    std::vector<Talk> m_stoppedTalks;
    std::map<std::string, std::vector<SimPreset>> m_presets;  // by camera id
    std::map<std::string, std::string> m_cruises;             // by camera id
    std::map<uint32_t, SimFence> m_fences;
    uint32_t m_nextFence = 100;
    uint32_t m_nextPlayback = 800;
    std::vector<SimCmsPlayback> m_playbacks;
    std::vector<uint32_t> m_stoppedPlaybacks;
};
