// The recorder-library tests' clips, callback collector and simulated-recorder fixture.

#include "tests/platform/netdev/NetDevTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "tests/support/PlaceOnce.h"
#include "tests/support/WaitUntil.h"
#include "tools/platform-sim/media/SimMediaClip.h"

namespace netdev = sendral::netdev;

namespace {

// Clips are kept between runs in the build tree: made once, by whichever test program needs
// them first (written under a unique name, then put in place unless another program was first).
std::string CachedClip(const std::string& name, const SimMediaClipOptions& clip) {
    const std::string dir = NETDEV_TEST_CLIP_DIR;
    const std::string path = dir + "/" + name;
    std::error_code ignored;
    // On failure file_size returns the largest value of its type, which also passes "> 0", so the
    // error code has to be checked too. An empty file counts as missing.
    if (std::filesystem::file_size(path, ignored) > 0 && !ignored)
        return ReadAll(path);
    std::filesystem::create_directories(dir, ignored);
    // The process id keeps test programs running side by side from writing the same temporary
    // file.
    const std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
    if (!SimMakeMediaClip(temporary, clip))
        return std::string();
    if (!sendral::test::PlaceOnce(temporary, path))
        return std::string();
    // Read from the shared path, since the file there may be another program's. An empty result
    // means that no clip could be made; for clip A, SetUpTestSuite turns that into a failure.
    return ReadAll(path);
}

struct ClipSet {
    TestClips clips;
    ClipSet() {
        clips.clipA = std::string(NETDEV_TEST_CLIP_DIR) + "/a-2s-320x240-400k.mpg";
        clips.clipB = std::string(NETDEV_TEST_CLIP_DIR) + "/b-1s-160x120-200k.mpg";
        // The file name is the cache key: changed options need a changed name here and in the path
        // above, or a clip kept from an earlier run is read instead.
        clips.bytesA =
            CachedClip("a-2s-320x240-400k.mpg", SimMediaClipOptions{2, 320, 240, 25, 400});
        clips.bytesB =
            CachedClip("b-1s-160x120-200k.mpg", SimMediaClipOptions{1, 160, 120, 25, 200});
    }
};

netdev::WireTime At(int hour, int minute, int second) {
    return netdev::WireTime{2024, 5, 1, hour, minute, second};
}

}  // namespace

const TestClips& Clips() {
    static ClipSet set;
    return set.clips;
}

std::string ReadAll(const std::string& path) {
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // When one string is the start of the other, the offset is the shorter length: "abc" against
    // "abcd" gives 3.
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected, first difference at " << at;
}

// ---- collector ----------------------------------------------------------------------------

void CCollector::Add(int type, const unsigned char* bytes, int length) {
    // The callback is copied under the lock but run after its release, because it may call With or
    // WaitFor, which take the same non-recursive mutex.
    std::function<void(long)> first;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (type == NETDEV_DATA_HEADER) {
            header.assign(reinterpret_cast<const char*>(bytes), length);
        } else {
            // Every type but the header lands here. OnVoice and OnSerial pass the stream type
            // themselves, so their bytes are appended too.
            data.append(reinterpret_cast<const char*>(bytes), length);
        }
        // A header packet counts as a call, so it can be the one that sets off onFirstData.
        if (calls++ == 0)
            first = onFirstData;
        m_cv.notify_all();
    }
    if (first)
        first(0);
}

int CCollector::OnData(long, int type, const unsigned char* data, int length, void* user) {
    static_cast<CCollector*>(user)->Add(type, data, length);
    return 0;
}

void CCollector::OnPosition(long, long totalKB, long doneKB, void* user) {
    auto* self = static_cast<CCollector*>(user);
    // Positions leave the call count alone, so they never set off onFirstData.
    std::lock_guard<std::mutex> lock(self->m_mutex);
    self->positions.emplace_back(totalKB, doneKB);
    self->m_cv.notify_all();
}

void CCollector::OnVoice(long, const unsigned char* data, int length, int, void* user) {
    static_cast<CCollector*>(user)->Add(NETDEV_DATA_STREAM, data, length);
}

void CCollector::OnSerial(long, int, const unsigned char* data, int length, void* user) {
    static_cast<CCollector*>(user)->Add(NETDEV_DATA_STREAM, data, length);
}

// The condition may read the fields directly, but must not call With or WaitFor on the same
// collector: the mutex is already held.
bool CCollector::WaitFor(const std::function<bool()>& condition) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return sendral::test::WaitOn(m_cv, lock, condition);
}

void CCollector::With(const std::function<void()>& fn) {
    std::lock_guard<std::mutex> lock(m_mutex);
    fn();
}

// ---- fixture ------------------------------------------------------------------------------

CSimRecorder::Options NetDevTest::FastOptions() {
    CSimRecorder::Options o;
    o.liveIntervalMs = 1;
    o.playIntervalMs = 0;
    return o;
}

std::unique_ptr<CSimRecorder> NetDevTest::MakeRecorder(CSimRecorder::Options options) {
    auto r = std::make_unique<CSimRecorder>(options);
    r->AddUser("admin", "12345");
    const TestClips& c = Clips();
    // The times match the clips' lengths: two seconds for clip A, one for clip B. The picture
    // entry begins and ends at the same second and has clip B's bytes as its content.
    r->AddFile(SimRecorderFile{0, 1, "rec_0001.mpg", At(10, 0, 0), At(10, 0, 2), c.clipA});
    r->AddFile(SimRecorderFile{0, 2, "alarm_0002.mpg", At(10, 5, 0), At(10, 5, 1), c.clipB});
    r->AddFile(SimRecorderFile{0, 1, "rec_0003.mpg", At(10, 10, 0), At(10, 10, 1), c.clipB});
    r->AddFile(SimRecorderFile{0, 11, "pic_0004.jpg", At(10, 5, 0), At(10, 5, 0), c.clipB});
    r->AddFile(SimRecorderFile{1, 1, "rec_0101.mpg", At(10, 0, 0), At(10, 0, 1), c.clipB});
    r->SetLiveClip(0, c.clipA);
    r->SetLiveClip(1, c.clipB);
    // The move must be written out: the conditional builds a new unique_ptr, and a plain r there
    // would be a copy, which does not compile.
    return r->Start() ? std::move(r) : nullptr;
}

void NetDevTest::SetUp() {
    sim = MakeRecorder(FastOptions());
    ASSERT_TRUE(sim);
    ASSERT_TRUE(NetDev_Init(&NetDevTest::OnDisconnect, this));
    NetDev_SetConnectTime(AnswerWaitMs(), 1);
}

int NetDevTest::AnswerWaitMs() {
    return sendral::test::WaitLimitMs();
}

void NetDevTest::TearDown() {
    // The library is cleaned up while the recorder still runs, so that logins a test left open are
    // not cut by the recorder's stop. GoogleTest calls TearDown even after a failed assertion in
    // SetUp, hence the check of sim.
    NetDev_Cleanup();
    if (sim)
        sim->Stop();
}

long NetDevTest::LoginAdmin(CSimRecorder& recorder) {
    // Starts at -1 so that a login which never writes the error fails the check for 0. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value; a failed login
    // is still returned.
    int error = -1;
    const long login =
        NetDev_Login("127.0.0.1", recorder.Port(), "admin", "12345", nullptr, &error);
    EXPECT_GT(login, 0);
    EXPECT_EQ(error, 0);
    return login;
}

void NetDevTest::OnDisconnect(long login, const char*, long port, void* user) {
    auto* self = static_cast<NetDevTest*>(user);
    // The test's hook runs before the lock is taken and before the entry is added, so a test that
    // sees the entry knows that the hook has returned.
    if (self->onDisconnect)
        self->onDisconnect(login);
    std::lock_guard<std::mutex> lock(self->disconnectMutex);
    self->disconnects.emplace_back(login, port);
    self->disconnectCv.notify_all();
}
