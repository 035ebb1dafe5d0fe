// The fake recorder library's functions, and how a test drives its callbacks.

#include "tests/sdk/media/FakeDeviceNetTestSupport.h"

#include <cstring>

// Fills a call table with plain functions that stand in for the recorder library and find the
// test's script and log through this static pointer. Opening a stream stores its callbacks under a
// new handle, the Emit methods look that handle up and call them, and a Stop call removes it. The
// mutex guards the log, streams and serials, and callbacks run with it released. One FakeDeviceNet
// must be alive while table functions that reach for it are called.
FakeDeviceNet* FakeDeviceNet::current = nullptr;

namespace {

FakeDeviceNet& F() {
    return *FakeDeviceNet::current;
}

// Takes the mutex itself, and std::mutex is not recursive, so functions already holding it push to
// calls directly.
void Log(const std::string& call) {
    std::lock_guard<std::mutex> lock(F().mutex);
    F().calls.push_back(call);
}

long Open(FakeStream stream) {
    std::lock_guard<std::mutex> lock(F().mutex);
    // Logged before the script is consulted, so Count also sees refused opens.
    F().calls.push_back("Open " + stream.kind);
    if (!F().openOk) {
        return 0;
    }
    // Streams and logins draw on the same counter, which starts at 100: a first login gets 101 and
    // a stream opened next gets 102. Zero stays free to mean failure.
    const long handle = ++F().nextHandle;
    F().streams[handle] = stream;
    return handle;
}

bool Close(const char* what, long stream) {
    std::lock_guard<std::mutex> lock(F().mutex);
    F().calls.push_back(std::string(what) + " " + std::to_string(stream));
    // Erasing decides the answer: a second stop of the same handle is still logged but returns
    // false.
    return F().streams.erase(stream) > 0;
}

bool Init(NetDevDisconnectCallback cb, void* user) {
    F().onDisconnect = cb;
    F().disconnectUser = user;
    Log("Init");
    return true;
}
void Cleanup() {
    Log("Cleanup");
}
void SetConnectTime(long ms, long attempts) {
    Log("SetConnectTime " + std::to_string(ms) + " " + std::to_string(attempts));
}
int GetLastError() {
    return F().lastError;
}

long Login(const char* address, uint16_t port, const char* user, const char*, NetDevDeviceInfo*,
           int* error) {
    // Runs before the lock is taken, so the hook may call Count or other functions that lock the
    // mutex.
    if (F().duringLogin) {
        F().duringLogin();
    }
    std::lock_guard<std::mutex> lock(F().mutex);
    F().calls.push_back(std::string("Login ") + user + "@" + address + ":" + std::to_string(port));
    ++F().logins;
    // The error stays set until the test clears it; failed attempts have already been logged and
    // counted in logins.
    if (F().loginError) {
        *error = F().loginError;
        return 0;
    }
    return ++F().nextHandle;
}
bool Logout(long login) {
    Log("Logout " + std::to_string(login));
    return true;
}
bool FindFile(long, const NetDevFindCondition* condition, NetDevFileInfo* files, int maxFiles,
              int* count, int) {
    std::lock_guard<std::mutex> lock(F().mutex);
    ++F().findCalls;
    F().lastCondition = *condition;
    if (!F().findOk) {
        return false;
    }
    // Reports every file it has, even more than asked for, as a careless library might.
    const int n = static_cast<int>(F().files.size());
    // With 5 scripted files and maxFiles 3, three entries are written while count says 5, so the
    // caller must clamp it before reading the array.
    for (int i = 0; i < n && i < maxFiles; ++i) {
        files[i] = F().files[static_cast<size_t>(i)];
    }
    *count = n;
    return true;
}
long PlayByName(long login, const NetDevFileInfo* file, NetDevDataCallback onData,
                NetDevPositionCallback onPosition, void* user) {
    // One user word serves both callbacks here, whereas PlayByTime keeps one for each.
    FakeStream s{"name", login, onData, user, onPosition, user, *file, {}};
    return Open(s);
}
long PlayByTime(long login, const NetDevFindCondition* c, NetDevDataCallback onData, void* dataUser,
                NetDevPositionCallback onPosition, void* positionUser) {
    FakeStream s{"time", login, onData, dataUser, onPosition, positionUser, {}, *c};
    return Open(s);
}
long DownloadByName(long login, const NetDevFileInfo* file, const char*,
                    NetDevPositionCallback onPosition, void* positionUser, NetDevDataCallback,
                    void*) {
    // The data callback passed in is dropped, so a download can be driven with EmitPosition but
    // not with EmitData.
    FakeStream s{"download", login, nullptr, nullptr, onPosition, positionUser, *file, {}};
    return Open(s);
}
bool StopDownload(long stream) {
    return Close("StopDownload", stream);
}
bool StopPlay(long stream) {
    return Close("StopPlay", stream);
}
bool PlayControl(long stream, int code, long value) {
    Log("PlayControl " + std::to_string(stream) + " " + std::to_string(code) + " " +
        std::to_string(value));
    return true;
}
long StartLive(long login, const NetDevLiveInfo* live, NetDevDataCallback onData, void* user) {
    FakeStream s{"live", login, onData, user, nullptr, nullptr, {}, {}};
    s.condition.channel = live->channel;
    return Open(s);
}
bool SetLiveDataCallback(long, NetDevDataCallback, void*) {
    return true;
}
bool RemoveLiveDataCallback(long stream, NetDevDataCallback, void*) {
    Log("RemoveLiveDataCallback " + std::to_string(stream));
    return true;
}
bool StopLive(long stream) {
    return Close("StopLive", stream);
}
bool PauseLive(long, int) {
    return true;
}
long StartVoice(long, NetDevVoiceCallback, void*) {
    return 7;
}
bool SendVoice(long, const unsigned char*, long) {
    return true;
}
bool StopVoice(long) {
    return true;
}
bool PtzControl(long, int, int, bool, int) {
    return true;
}
bool PtzControlEx(long, int, int, int, int, int, bool) {
    return true;
}
bool OpenSerial(long login, const NetDevSerialInfo*, NetDevSerialCallback onData, void* user) {
    std::lock_guard<std::mutex> lock(F().mutex);
    F().serials[login] = {onData, user};
    return true;
}
bool CloseSerial(long, int) {
    return true;
}
bool WriteSerial(long, int, const unsigned char*, long) {
    return true;
}

// Entries are positional, so the list must follow the member order of DeviceNetApi, and each
// listed field needs a function of that same name above.
const DeviceNetApi kFake = {
#define FAKE_DEVICE_NET_ENTRY(field, fn) &field,
    SENDRAL_DEVICE_NET_CALLS(FAKE_DEVICE_NET_ENTRY)
#undef FAKE_DEVICE_NET_ENTRY
};

}  // namespace

FakeDeviceNet::FakeDeviceNet() {
    // Set before the table is installed, because its functions dereference current; the destructor
    // undoes both in reverse.
    current = this;
    SetDeviceNetApi(&kFake);
}

FakeDeviceNet::~FakeDeviceNet() {
    SetDeviceNetApi(nullptr);
    current = nullptr;
}

int FakeDeviceNet::Count(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (const std::string& c : calls) {
        // Matches by prefix only, so "Logout 10" also counts "Logout 101".
        n += c.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    }
    return n;
}

int FakeDeviceNet::EmitData(long stream, int type, const std::string& bytes) {
    FakeStream s;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Copied under the lock and called after it, so the callback may stop its own stream
        // without deadlock. An unknown or closed handle makes at() throw.
        s = streams.at(stream);
    }
    return s.onData(stream, type, reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(bytes.size()), s.dataUser);
}

void FakeDeviceNet::EmitPosition(long stream, long total, long done) {
    FakeStream s;
    {
        std::lock_guard<std::mutex> lock(mutex);
        s = streams.at(stream);
    }
    s.onPosition(stream, total, done, s.positionUser);
}

void FakeDeviceNet::EmitSerial(long login, int kind, const std::string& bytes) {
    std::pair<NetDevSerialCallback, void*> cb;
    {
        std::lock_guard<std::mutex> lock(mutex);
        cb = serials.at(login);
    }
    cb.first(login, kind, reinterpret_cast<const unsigned char*>(bytes.data()),
             static_cast<int>(bytes.size()), cb.second);
}

void FakeDeviceNet::Disconnect(long login) {
    onDisconnect(login, "", 0, disconnectUser);
}
