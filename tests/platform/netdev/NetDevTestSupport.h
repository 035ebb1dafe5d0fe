// What the recorder-library tests share: generated clips, a collector of callback data, and a
// fixture with a simulated recorder on a loopback port and the library started.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/netdev/NetDev.h"
#include "tests/support/WaitUntil.h"
#include "tools/platform-sim/recorder/SimRecorder.h"

// Clips made with the ffmpeg command at test time and kept in the build tree between runs.
struct TestClips {
    std::string clipA, clipB;    // paths: 2 s at 320x240, 1 s at 160x120
    std::string bytesA, bytesB;  // their contents
};
const TestClips& Clips();

std::string ReadAll(const std::string& path);

// Byte strings compared without printing them: sizes and the first differing offset.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);

// Collects what one stream's callbacks deliver; tests wait on it.
class CCollector {
public:
    static int OnData(long stream, int type, const unsigned char* data, int length, void* user);
    static void OnPosition(long stream, long totalKB, long doneKB, void* user);
    static void OnVoice(long voice, const unsigned char* data, int length, int type, void* user);
    static void OnSerial(long login, int kind, const unsigned char* data, int length, void* user);

    // Waits until `condition` (run under the collector's lock) holds; false after the shared
    // test limit.
    bool WaitFor(const std::function<bool()>& condition);
    // Runs fn under the lock.
    void With(const std::function<void()>& fn);

    // Under the lock:
    std::string data;    // stream bytes (type 0), voice or serial bytes, in order
    std::string header;  // the last header packet (type 1)
    int calls = 0;
    std::vector<std::pair<long, long>> positions;  // (total, done), ends included
    std::function<void(long stream)> onFirstData;  // run (unlocked) on the first data call

private:
    void Add(int type, const unsigned char* data, int length);
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

class NetDevTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_FALSE(Clips().bytesA.empty()); }
    void SetUp() override;
    void TearDown() override;

    // A recorder with user "admin"/"12345", the catalogue below and live clips on channels 0
    // and 1. Catalogue (all 2024-05-01): channel 0 "rec_0001.mpg" regular 10:00:00-10:00:02
    // (clip A), "alarm_0002.mpg" alarm 10:05:00-10:05:01 (clip B), "rec_0003.mpg" regular
    // 10:10:00-10:10:01 (clip B), "pic_0004.jpg" picture 10:05:00-10:05:00; channel 1
    // "rec_0101.mpg" regular 10:00:00-10:00:01 (clip B).
    static std::unique_ptr<CSimRecorder> MakeRecorder(CSimRecorder::Options options);
    static CSimRecorder::Options FastOptions();
    long LoginAdmin(CSimRecorder& recorder);

    static void OnDisconnect(long login, const char* address, long port, void* user);

    // How long the library waits for each answer of a recorder that does answer: the shared
    // test limit, so that a loaded machine never turns a slow answer into a failure.
    static int AnswerWaitMs();

    std::unique_ptr<CSimRecorder> sim;
    std::mutex disconnectMutex;
    std::condition_variable disconnectCv;
    std::vector<std::pair<long, long>> disconnects;  // (login, port)
    std::function<void(long login)> onDisconnect;    // run inside the callback
};
