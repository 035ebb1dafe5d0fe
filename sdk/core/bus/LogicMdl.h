#pragma once
// The hub of the bus: owns every processor, server module and the data store, and delivers each
// message to the participant its destination names.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sdk/core/bus/ProcessorBase.h"
#include "sdk/core/bus/ProcessorManager.h"

class CDataStore;
class IMediaParts;
struct DeviceServerRecord;

// Threads: Route runs on the core's own thread; the API sink is called there with the sink lock
// held (installing a sink waits for a running call). The DMS table is safe from any thread.
// Init and UnInit are called by the library's start and clear-up; UnInit may be called again
// (the destructor does) and then does nothing.
class CLogicMdl : public CProcessorBase {
public:
    // The API sink: module 7's receiver (value word, message, user word).
    using ApiSink = void (*)(int32_t value, const LogicMsg& msg, void* user);

    // media: the media layer's processors and direct device access (bus/MediaParts.h); it must
    // outlive the core. Without it the media modules run stand-ins.
    explicit CLogicMdl(int32_t value = 0, IMediaParts* media = nullptr);
    ~CLogicMdl() override;

    int Init();
    int UnInit();
    // Whether the bus runs (between Init and UnInit): a request posted while it is stopped is
    // never answered. Any thread.
    bool Running();
    // Ends the CMS session before a clear-up: the log-out leaves within timeoutMs or is given
    // up. False when the core is not running, there was no session or the bound passed.
    bool Logout(int timeoutMs);
    // Waits until the live-video and playback processors have no stopped stream left whose
    // TEARDOWN is still to go out, or timeoutMs passed (false then).
    bool WaitStreamsClosed(int timeoutMs);

    int Route(const LogicMsg& msg) override;
    // Answers a request that no module takes with result 2, back to its requester; returns 2.
    int RejectRequest(const LogicMsg& msg);
    // Tells the live-video, playback and talk processors to stop everything (1018, 1209, 2104).
    void StopAllMedia();

    void SetApiSink(ApiSink sink, void* user);

    // DMS modules, one per device server, by key (the first key is 1).
    int64_t FindDMS(const DeviceServerRecord& server);
    int64_t CreateDMS(const DeviceServerRecord& server);
    int64_t RemoveDMS(const char* address, uint16_t port, const char* address2, uint16_t port2);
    int RemoveDMSByKey(int64_t key);
    void ClearDMS();
    // The module of a key, or null; valid only until the module is removed.
    CProcessorBase* GetDMS(int64_t key);
    size_t DMSCount();

    // The participant of a module number (1, 2, 3, 5, 8, 9), or null.
    CProcessorBase* Participant(int32_t module) const;
    CDataStore& Store() { return *m_store; }
    // The media layer's parts given at construction, or null.
    IMediaParts* Media() const { return m_media; }

private:
    struct DmsEntry {
        std::string address;
        uint16_t port;
        std::unique_ptr<CProcessorBase> module;
    };
    std::unique_ptr<CProcessorBase> MakeProcessor(int32_t module);
    std::unique_ptr<CProcessorBase> MakeDmsModule(int64_t key, const DeviceServerRecord& server);
    void DeliverToApi(const LogicMsg& msg);
    void DeliverToDms(const LogicMsg& msg);
    void RouteUnknown(const LogicMsg& msg);

    const int32_t m_value;
    IMediaParts* const m_media;
    std::unique_ptr<CProcessorBase> m_cms;
    std::unique_ptr<CProcessorBase> m_liveVideo;
    std::unique_ptr<CProcessorBase> m_playback;
    std::unique_ptr<CProcessorBase> m_ptz;
    std::unique_ptr<CProcessorBase> m_talk;
    std::unique_ptr<CDataStore> m_store;
    std::unique_ptr<CProcessorBase> m_alarmSearch;

    std::mutex m_dmsLock;
    std::map<int64_t, DmsEntry> m_dms;
    std::mutex m_dmsKeyLock;
    int64_t m_dmsKey = 0;

    std::mutex m_sinkLock;
    ApiSink m_sink = nullptr;
    void* m_sinkUser = nullptr;

    std::mutex m_lifeLock;
    bool m_started = false;
    CProcessorManager m_manager;
};

// Posts a request or notification body from an exported function: source module 7, destination
// by code range (ModuleForCode), both keys 0. 0, or -1 without a core.
int PostLogicMsg(const LogicMsgBody& body, CLogicMdl* core);
// The same towards one module and key (a device server's DMS module: module 6 and its key).
int PostLogicMsgTo(const LogicMsgBody& body, CLogicMdl* core, int32_t module, int64_t key);
