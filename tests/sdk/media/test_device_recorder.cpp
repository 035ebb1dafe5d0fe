// Direct device access through the real recorder library against the simulated recorder on
// loopback: live data with its header, a forced disconnect, the serial echo.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include <unistd.h>

#include "sdk/core/bus/ProcessorBase.h"
#include "sdk/media/device/DHDeviceVisitor.h"
#include "sdk/media/device/DeviceSerialPost.h"
#include "sdk/media/device/DeviceVisitorMgr.h"
#include "tests/support/WaitUntil.h"
#include "tools/platform-sim/recorder/SimRecorder.h"

namespace {

const int kWaitMs = sendral::test::WaitLimitMs();

// Waits on a condition that callbacks fulfil; never sleeps a fixed time.
class Waiter {
public:
    // Changes shared state under the lock and wakes the waiters. The tests also use it to read
    // that state while callbacks may still arrive. The mutex is not recursive, so fn must not call
    // back into the same Waiter.
    template <class Fn>
    void Change(Fn fn) {
        std::lock_guard<std::mutex> lock(m_mutex);
        fn();
        m_cv.notify_all();
    }
    // pred is evaluated with the lock held and may read the shared fields directly.
    template <class Pred>
    bool WaitFor(Pred pred) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return sendral::test::WaitOn(m_cv, lock, pred);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

// Keeps the pieces apart as well as their total, because the header has to be checked on each
// piece. The data is copied during the callback.
struct LiveSink : IDevMonitorListener {
    Waiter waiter;
    std::vector<std::string> pieces;
    size_t bytes = 0;
    std::vector<int> events;
    int OnDevData(int, const char* data, int length) override {
        waiter.Change([&] {
            pieces.emplace_back(data, static_cast<size_t>(length));
            bytes += static_cast<size_t>(length);
        });
        return 0;
    }
    int OnDevEvent(int code) override {
        waiter.Change([&] { events.push_back(code); });
        return 0;
    }
};

// End point for posted messages: it records serial notices and passes nothing on.
class CaptureBus : public CProcessorBase {
public:
    CaptureBus() : CProcessorBase(nullptr, kRouter) {}
    int Post(const LogicMsg& msg) override {
        waiter.Change([&] {
            if (msg.body.code == kNoticeSerialData) {
                // The length comes from the message, not from a terminator, so zero bytes in the
                // data would survive.
                serial.append(msg.body.textB, static_cast<size_t>(msg.body.W64(4)));
                deviceIds.push_back(msg.body.textA);
                sizes.push_back(msg.body.W64(4));
            }
        });
        return 0;
    }
    Waiter waiter;
    std::string serial;
    std::vector<std::string> deviceIds;
    std::vector<int64_t> sizes;
};

class DeviceRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test case runs as its own process beside the others: the clip is per process.
        clip = ::testing::TempDir() + "device_live_clip_" + std::to_string(getpid()) + ".bin";
        // 30100 bytes, with the 'w' tail marking the end of the clip. The temporary stream closes
        // at the end of this statement, so the file is complete before the simulator is given it.
        std::ofstream(clip, std::ios::binary) << std::string(30000, 'v') + std::string(100, 'w');
        CSimRecorder::Options options;
        options.liveIntervalMs = 0;
        sim = std::make_unique<CSimRecorder>(options);
        sim->AddUser("admin", "12345");
        sim->SetLiveClip(0, clip);
        ASSERT_TRUE(sim->Start());
        mgr.StartLibrary();
    }
    // The manager lets go of its devices while the simulator is still running.
    void TearDown() override {
        mgr.Cleanup();
        sim->Stop();
        std::remove(clip.c_str());
    }
    // Uses the port of the running simulator, so it is called after Start. The tests release the
    // visitor they get.
    CDeviceVisitor* Login(const char* id, const char* password, int* code) {
        return mgr.Login(0, id, "127.0.0.1", sim->Port(), "admin", password, code);
    }

    std::string clip;
    std::unique_ptr<CSimRecorder> sim;
    CDeviceVisitorMgr mgr;
};

TEST_F(DeviceRecorderTest, RefusedLoginsReportTheirResult) {
    int code = 0;
    EXPECT_EQ(Login("dev-1", "wrong", &code), nullptr);
    EXPECT_EQ(code, 5);
    // The password is right this time, so the refusal comes from the simulator.
    sim->RefuseNextLogin(NETDEV_LOGIN_BUSY);
    EXPECT_EQ(Login("dev-1", "12345", &code), nullptr);
    EXPECT_EQ(code, 9);
    // A refused login must leave no entry behind in the manager.
    EXPECT_EQ(mgr.Size(), 0u);
}

TEST_F(DeviceRecorderTest, LiveDataWithHeaderThenForcedDisconnect) {
    sim->SetStreamHeader(std::string(40, 'H'));
    int code = -1;
    CDeviceVisitor* v = Login("dev-1", "12345", &code);
    ASSERT_NE(v, nullptr) << code;
    LiveSink sink;
    int handle = 0;
    ASSERT_EQ(v->RealPlay(0, 0, &sink, &handle), 0);
    // More than one pass of the clip. The 9900 bytes beyond its 30100 leave room for 247 headers
    // of 40 bytes.
    ASSERT_TRUE(sink.waiter.WaitFor([&] { return sink.bytes > 40000; }));
    // Holds the lock, as live data may still be arriving. An ASSERT in here leaves the lambda, not
    // the test.
    sink.waiter.Change([&] {
        std::string stream;
        for (const std::string& piece : sink.pieces) {
            ASSERT_LE(piece.size(), 10240u);
            ASSERT_EQ(piece.compare(0, 40, std::string(40, 'H')), 0);
            // Strips the header, so the joined pieces must give the clip without a gap.
            stream += piece.substr(40);
        }
        EXPECT_EQ(stream.substr(0, 30100), std::string(30000, 'v') + std::string(100, 'w'));
    });

    sim->DropConnections();
    ASSERT_TRUE(sink.waiter.WaitFor([&] { return !sink.events.empty(); }));
    sink.waiter.Change([&] { EXPECT_EQ(sink.events, std::vector<int>{1}); });
    // The manager has dropped the device, but the test's own reference keeps v usable until
    // Release; stopping the play after the loss still answers 0.
    EXPECT_EQ(mgr.Find("dev-1"), nullptr);
    EXPECT_EQ(v->IsLoggedIn(), 0);
    EXPECT_EQ(v->StopRealPlay(handle), 0);
    v->Release();
}

TEST_F(DeviceRecorderTest, SerialChannelEchoesToTheSink) {
    int code = -1;
    CDeviceVisitor* v = Login("dev-serial", "12345", &code);
    ASSERT_NE(v, nullptr) << code;
    CaptureBus bus;
    // Messages posted to sink go on to bus, its parent. bus is declared first and is therefore
    // destroyed last.
    CProcessorBase sink(&bus, CProcessorBase::kParticipant);
    ASSERT_EQ(v->OpenSerial(9600, 8, 1, 0, 1, &sink), 0);
    // 303 bytes do not fit one piece of 256, so at least two notices must arrive and join up in
    // order.
    const std::string bytes = std::string(300, 'a') + "end";
    ASSERT_EQ(v->WriteSerial(1, bytes.data(), static_cast<int>(bytes.size())), 0);
    ASSERT_TRUE(bus.waiter.WaitFor([&] { return bus.serial.size() >= bytes.size(); }));
    bus.waiter.Change([&] {
        EXPECT_EQ(bus.serial, bytes);
        EXPECT_GE(bus.sizes.size(), 2u);
        for (int64_t size : bus.sizes) {
            EXPECT_LE(size, 256) << "posted in pieces of at most 256 bytes";
        }
        EXPECT_EQ(bus.deviceIds[0], "dev-serial");
    });
    // Closed while sink and bus still exist, since both are locals of this test.
    EXPECT_EQ(v->CloseSerial(1), 0);
    ASSERT_FALSE(sim->SerialLog().empty());
    EXPECT_EQ(sim->SerialLog()[0].op, "open");
    EXPECT_EQ(sim->SerialLog()[0].baudRate, 9600);
    v->Release();
}

}  // namespace
