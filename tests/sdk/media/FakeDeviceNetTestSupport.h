#pragma once
// An in-process stand-in for the recorder network library: records every call, answers from a
// script, and lets a test drive the callbacks of a stream on its own thread.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/media/device/DeviceNetApi.h"

struct FakeStream {
    std::string kind;  // "name", "time", "download", "live"
    long login = 0;
    NetDevDataCallback onData = nullptr;
    void* dataUser = nullptr;
    NetDevPositionCallback onPosition = nullptr;
    void* positionUser = nullptr;
    NetDevFileInfo file{};
    NetDevFindCondition condition{};
};

struct FakeDeviceNet {
    // Script.
    int loginError = 0;                 // non-zero: the next logins fail with it
    std::function<void()> duringLogin;  // runs inside NetDev_Login (unlocked)
    bool findOk = true;
    int lastError = 0;
    std::vector<NetDevFileInfo> files;  // what FindFile finds
    bool openOk = true;                 // stream opens succeed

    // Log (under mutex).
    std::mutex mutex;
    std::vector<std::string> calls;  // "Login user@address:port", "Logout 1", ...
    int logins = 0;
    int findCalls = 0;
    NetDevFindCondition lastCondition{};
    std::map<long, FakeStream> streams;                              // open streams by handle
    std::map<long, std::pair<NetDevSerialCallback, void*>> serials;  // by login
    NetDevDisconnectCallback onDisconnect = nullptr;
    void* disconnectUser = nullptr;
    long nextHandle = 100;

    // Installs the fake (and uninstalls it when destroyed).
    FakeDeviceNet();
    ~FakeDeviceNet();

    int Count(const std::string& prefix);
    // Drives callbacks as the library's thread would.
    int EmitData(long stream, int type, const std::string& bytes);
    void EmitPosition(long stream, long total, long done);
    void EmitSerial(long login, int kind, const std::string& bytes);
    void Disconnect(long login);

    static FakeDeviceNet* current;
};
