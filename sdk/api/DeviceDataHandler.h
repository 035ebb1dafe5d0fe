#pragma once
// The handler of the device-data family: here, what the login and the server's change notices
// need of it (device status queries, the file-server query, organisation reloads).

#include <cstdint>
#include <memory>
#include <string>

#include "sdk/api/StatusQueryRetry.h"
#include "sdk/core/bus/LogicMsg.h"

class CLogicMdl;
class CDataStore;

// Threads: OnNotify and OnDataChanged run on the DealMsgProcessor thread (and OnNotify on the
// bus thread for a re-login); the queries on any thread. Everything posts on the bus and never
// holds a lock while waiting.
class CDeviceDataHandler {
public:
    static CDeviceDataHandler& Instance();

    // A notification of the session: 3 with w0 0 (re-login succeeded) restarts the timers and
    // the status queries; 8 reacts to a change on the server.
    void OnNotify(const LogicMsgBody& notice);
    // Starts the CMS timers (1622) and asks for every device's status.
    void RestartAfterLogin();
    // Asks the CMS for every device's online status (1610, no wait; the answers become status
    // messages 2). A device keeps the state the store holds until an answer replaces it.
    void QueryDeviceStatus();
    // What became of a device's status query (a readable answer or a refusal), and a state the
    // DMS pushed: a refused or unanswered query is asked again after a back-off (see
    // CStatusQueryRetry). Any thread.
    void StatusQueryAnswered(const std::string& deviceId, bool readable);
    void StatusPushed(const std::string& deviceId);
    // Asks again, while logged in, the devices whose back-off has passed. Called on every pass
    // of the DealMsgProcessor thread.
    void AskStatusAgain();
    // The library stops: no query is owed any more.
    void ForgetStatusQueries();
    // Asks for the file-server addresses (1626, no wait); 1.
    int QueryFileServers();
    // Notification 8 from the CMS: reload the organisation, end the session or pass it on.
    void OnDataChanged(const LogicMsgBody& notice);
    // The user's servers (1604), then each server's organisation (1605); true when all came.
    bool ReloadOrganization();

    // What an answer of the device-data family changes besides waking its call: the upload
    // switch of a device (1811). Called by the API sink on the bus thread for every answer with
    // the kept request it answers, whether or not a call still waits for it; other codes are
    // ignored.
    static void OnResponse(CDataStore& store, const LogicMsgBody& request,
                           const LogicMsgBody& answer);
    // The answer to a preset set or clear (1404): the channel's preset table follows a success
    // and status message 12 reports it; a refusal because another user holds the camera (524) is
    // reported with -410. The PTZ requests are not kept, so the API sink passes the answer as
    // the request too (the PTZ processor answers with the request's words and texts).
    static void PresetAnswer(CDataStore& store, const LogicMsgBody& request,
                             const LogicMsgBody& answer);

private:
    std::shared_ptr<CLogicMdl> Core() const;
    // Posts a request that nobody waits for.
    void PostUnwaited(LogicMsgBody body);
    void PostNotify(int32_t code);
    // Posts a request and waits for its answer; true with result 0.
    bool Ask(LogicMsgBody body, int timeoutMs);
    void ClearOrganization(bool keepPieces);
    void AfterReload();
    // A reload ended: when it loaded, the steps after it and "devices changed"; else "reload
    // failed".
    void FinishReload(bool loaded);
    void PostStatusQuery(const std::string& deviceId);

    CStatusQueryRetry m_statusRetry;
};
