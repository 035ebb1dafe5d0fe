#pragma once
// The SDK's one connection to the central management server: bus module 5. It connects and
// logs in, keeps the session alive (heartbeat), renews the device grants that open the DMS
// connections, reconnects and starts the re-login after a loss, turns bus requests into CMS
// operations and their answers back into bus answers, and turns the CMS's notices into bus
// notifications.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sdk/core/bus/LoginCredentials.h"
#include "sdk/core/bus/ProcessorBase.h"
#include "sdk/core/servers/ServerCommMdlBase.h"

class CDataStore;
class CReLoginThread;
class CYQMessageRequest;
class CYQCUMessageRequest;
struct CmsNotices;
struct CmsRows;

// A device whose grant is to be asked for, or was asked for and is not answered yet.
struct CmsGrantEntry {
    int64_t requestTime = 0;  // calendar seconds when the grant request was sent
    int32_t attempts = 0;     // refused answers so far
    int32_t lastResult = 0;   // bus result of the last answer
    int32_t lastStatus = 0;   // its w0 (the CMS's status when it refused)
    int32_t reserved = 0;
    int64_t sentAtMs = 0;  // bus clock when the grant request was sent
};

// A grant request that is not answered yet.
struct CmsSentGrant {
    std::string deviceId;
    CmsGrantEntry entry;
};

// Receiver of network-quality measurements towards the CMS.
class IPelmoEchoListener {
public:
    virtual ~IPelmoEchoListener() = default;
    virtual int OnEchoResult(int state, uint64_t delayMs) = 0;
};

// The level (0..9) of a measured delay.
int EchoLevelOfDelay(uint64_t delayMs);

// Threads: the module's own thread runs everything (bus messages, transport callbacks, timers,
// pushes), so its state needs no lock. Other threads reach it by posting bus messages; the
// re-login thread also gets its answers handed over here. Never deleted while the library is
// initialised; the destructor stops the thread first.
class CCMSCommMdl : public IPelmoEchoListener, public CProcessorBase, public CServerCommMdlBase {
public:
    enum TimerValue { kReconnectTimer = 1001, kHeartbeatTimer = 1002, kGrantTimer = 1003 };

    explicit CCMSCommMdl(CLogicMdl* logic);
    ~CCMSCommMdl() override;

    int Run() override;
    int Post(const LogicMsg& msg) override;
    bool Kill(int unused = 0) override;  // also ends the idle wait (Stop calls it)
    int OnRequest(const LogicMsg& msg) override;
    int OnResponse(const LogicMsg& response, const LogicMsg& request) override;
    int OnNotify(const LogicMsg& msg) override;

    int onClose(int engineId, int socket) override;
    int onTimer(int timerId, int userValue) override;

    int OnEchoResult(int state, uint64_t delayMs) override;

    // Any thread but the module's, while the module runs: posts the log-out of the session and
    // waits until its request has left through the socket (true), or there was no session to
    // end, the connection went or timeoutMs passed (false).
    bool LogoutWithin(int timeoutMs);

    void CancelGrant(uint32_t grantSession);
    void CancelAllGrants();
    void NotifyConnection(int value);
    void NotifyQuality(int value);

    // Module thread only (tests read them through a message run on that thread).
    const std::map<std::string, CmsGrantEntry>& PendingGrants() const { return m_pendingGrants; }

    CDataStore& Store();

private:
    friend struct CmsNotices;
    friend struct CmsRows;

    // Posts a notification (kind 2, source 5) to a module.
    void Notify(int32_t code, int32_t module, const LogicMsgBody& payload);
    void NotifyApi(int32_t code, const LogicMsgBody& payload) { Notify(code, kModuleApi, payload); }

    int HandleLogin(const LogicMsg& msg);
    void OnLoginAnswer(uint32_t userId, uint32_t session, uint32_t expires);
    void SetHeartbeatTimer(uint32_t expires);
    void KillTimer(int* id);
    void StartGrants();
    void GrantTick();
    void OnGrantAnswer(const LogicMsg& answer, const LogicMsg& request);
    // Grant requests sent longer ago than the bus keeps them go back to pending.
    void RetryUnansweredGrants();
    // An answer that came after its request was given up (on the bus, or by this module once
    // the request's keep ran out): what it granted goes back to the CMS by the session it
    // carries (a device grant, a video, a playback).
    void GiveBackLateGrant(PQ_IAddRefAble* answer);
    // cuStopVideo and cuStopPlayBack of the CMS's session.
    void StopVideo(uint32_t session);
    void StopPlayback(uint32_t session);
    void OnUnmatchedResponse(const LogicMsg& response) override;
    void OnDmsConnectAnswer(const LogicMsg& answer, const LogicMsg& request);
    void SendHeartbeat();
    // Sends an operation that is not answered on the bus (stop, log-out, cancel, heartbeat).
    void SendUnanswered(CYQMessageRequest* msg);
    void ConnectionLost();
    // Sends cuLogout and writes it out, within the log-out bound; true when it left.
    bool SendLogout();
    void OnReloginResult(const LogicMsg& result);
    void Reconnect();
    void OnPush(CYQMessage* msg) override;
    void OnFunMessage(const CYQCUMessageRequest& notice);
    void HandleAnswer(CYQMessage* msg, const char* body, int length) override;

    LoginCredentials m_credentials;  // of the last login, for every automatic re-login
    int64_t m_loginTime = 0;
    int m_heartbeatTimer = -1;
    int m_grantTimer = -1;
    int m_reconnectTimer = -1;
    uint32_t m_connection = 0;  // counts connections: a re-login's result names its own
    std::map<std::string, CmsGrantEntry> m_pendingGrants;
    std::map<int32_t, CmsSentGrant> m_sentGrants;
    std::unique_ptr<CReLoginThread> m_relogin;
    int32_t m_badQualityCount = 0;
    // Log-outs asked for by LogoutWithin and those handled so far (each with its outcome).
    std::mutex m_logoutLock;
    std::condition_variable m_logoutHandled;
    uint64_t m_logoutsAsked = 0;
    uint64_t m_logoutsHandled = 0;
    bool m_lastLogoutSent = false;
};
