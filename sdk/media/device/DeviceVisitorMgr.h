#pragma once
// The process-wide table of directly reached recorders: one visitor per device id, shared by
// every session on that recorder, logged in once and ended when its connection drops.
//
// References: the table holds one reference to each visitor; Login and Find hand one more to
// the caller, who releases it. The table's reference goes with Remove, a disconnect or Cleanup.
// Threads: any. The table lock is never held across the recorder login, so a slow login holds
// back only other logins of the same device id (which wait for it and share its visitor).

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "sdk/media/device/DeviceVisitor.h"

class CDeviceVisitorMgr {
public:
    static CDeviceVisitorMgr* Instance();
    // Deletes the manager (the bus does this when it is destroyed); a later Instance makes a
    // new one.
    static void DestroyInstance();

    CDeviceVisitorMgr() = default;
    ~CDeviceVisitorMgr();
    CDeviceVisitorMgr(const CDeviceVisitorMgr&) = delete;
    CDeviceVisitorMgr& operator=(const CDeviceVisitorMgr&) = delete;

    // Starts the recorder library with this manager's disconnect handling (connect time-out
    // 3000 ms, one attempt).
    void StartLibrary();

    // The device's visitor with a reference for the caller, or null (code: the login result).
    CDeviceVisitor* Login(int onlyFind, const char* deviceId, const char* address, int port,
                          const char* user, const char* password, int* code);
    CDeviceVisitor* Find(const char* deviceId);
    // 0 when the device was in the table, -1 otherwise.
    int Remove(const char* deviceId);
    // The connection of a login dropped: its visitor's streams get event 1, it logs out and
    // leaves the table. Other visitors are untouched. A login that drops before it has entered
    // the table fails (code 1) instead of entering it.
    void OnDisconnect(long loginHandle);
    // Releases the table's references, empties it and cleans up the recorder library. Call
    // after every user of the visitors has stopped. Returns 0.
    int Cleanup();

    // The library's disconnect callback (user: the manager; null does nothing).
    static void DisconnectCallback(long login, const char* address, long port, void* user);

    size_t Size() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_loginDone;
    std::map<std::string, CDeviceVisitor*> m_visitors;
    std::set<std::string> m_loggingIn;  // device ids whose login runs outside the lock
    // Disconnects that matched no table entry while logins ran: a login whose handle is here
    // dropped before it entered the table. Emptied whenever no login runs.
    std::set<long> m_droppedDuringLogin;
};
