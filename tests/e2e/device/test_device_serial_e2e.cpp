// The transparent serial channel of a recorder reached directly (visit type 1), through the real
// SDK: the exported functions go to the device's DMS module, which hands them to the recorder's
// visitor instead of the device server; what the simulated recorder echoes reaches the
// transport callback.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/netdev/NetDev.h"
#include "sdk/protocol/messages/CYQOperationTable.h"
#include "tests/support/RecorderSessionFixture.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/WaitUntil.h"
#include "tools/platform-sim/recorder/SimRecorder.h"

using sendral::test::RecorderSessionFixture;
using sendral::test::SessionTest;
using sendral::test::StatusLog;

namespace {

struct SerialData {
    std::string device;
    std::string bytes;
};

// What the transport callback received (any thread).
class TransportLog {
public:
    static void Callback(const char* device, const char* data, int length, void* user) {
        auto* log = static_cast<TransportLog*>(user);
        {
            std::lock_guard<std::mutex> lock(log->m_lock);
            log->m_seen.push_back({device, std::string(data, static_cast<size_t>(length))});
        }
        log->m_changed.notify_all();
    }
    bool WaitCount(size_t n) {
        std::unique_lock<std::mutex> lock(m_lock);
        return sendral::test::WaitOn(m_changed, lock, [&] { return m_seen.size() >= n; });
    }
    std::vector<SerialData> Seen() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_seen;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<SerialData> m_seen;
};

size_t SerialOps(const CSimRecorder& recorder, const std::string& op) {
    size_t n = 0;
    for (const SimSerialEvent& e : recorder.SerialLog()) {
        n += e.op == op ? 1 : 0;
    }
    return n;
}

// Recorder a1-1 of the organisation listens at the simulated recorder; the session logs in
// first and turns to direct device access afterwards.
class DeviceSerialE2eTest : public RecorderSessionFixture<SessionTest> {
protected:
    DeviceSerialE2eTest() : RecorderSessionFixture(1) {}
    void SetUp() override {
        RecorderSessionFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(Login(), 0);
        ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_GRANT, 0, "a1-1")));
        P_Client_SetTransPortCallBack(&TransportLog::Callback, &m_calls);
        ASSERT_EQ(P_Client_SetVisitType(1), 0);
    }
    size_t DmsSerialRequests() {
        return m_dms.Log().Count(CYQOP_cuTransPortCtrl) + m_dms.Log().Count(CYQOP_cuDevSet);
    }

    TransportLog m_calls;
};

}  // namespace

TEST_F(DeviceSerialE2eTest, SerialChannelEchoesThroughTheRecorder) {
    ASSERT_EQ(P_Client_OpenTransport("a1-1", 1, 19200, 7, 2, 1), 0);
    std::vector<SimSerialEvent> log = m_recorder.SerialLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].op, "open");
    EXPECT_EQ(log[0].kind, 1);
    EXPECT_EQ(log[0].baudRate, 19200);
    EXPECT_EQ(log[0].dataBits, 7);
    EXPECT_EQ(log[0].stopBits, 2);
    EXPECT_EQ(log[0].parity, 1);

    const std::string bytes("AT+GPS?\r\n\0\x01\xff", 12);
    ASSERT_EQ(P_Client_WriteTransportData("a1-1", 1, bytes.data(), 12), 0);
    ASSERT_TRUE(m_calls.WaitCount(1));
    EXPECT_EQ(m_calls.Seen()[0].device, "a1-1");
    EXPECT_EQ(m_calls.Seen()[0].bytes, bytes);

    // Bytes the recorder sends on its own arrive the same way.
    m_recorder.PushSerial(1, "$GPRMC,1*00");
    ASSERT_TRUE(m_calls.WaitCount(2));
    EXPECT_EQ(m_calls.Seen()[1].bytes, "$GPRMC,1*00");

    ASSERT_EQ(P_Client_CloseTransport("a1-1", 1), 0);
    ASSERT_TRUE(m_recorder.WaitUntil([&] { return SerialOps(m_recorder, "close") == 1; }));
    // Nothing of it went to the device server.
    EXPECT_EQ(DmsSerialRequests(), 0u);
}

TEST_F(DeviceSerialE2eTest, WhatTheRecorderCannotDoIsNotReportedAsDone) {
    // A refused login fails the open; the next call logs in again.
    m_recorder.RefuseNextLogin(NETDEV_LOGIN_BAD_PASSWORD);
    EXPECT_EQ(P_Client_OpenTransport("a1-1", 0, 9600, 8, 1, 0), -1);
    EXPECT_EQ(SerialOps(m_recorder, "open"), 0u);
    EXPECT_EQ(P_Client_OpenTransport("a1-1", 0, 9600, 8, 1, 0), 0);
    EXPECT_EQ(SerialOps(m_recorder, "open"), 1u);

    // A recorder takes no configuration block: nothing is sent, and the call says so.
    const uint32_t block[4] = {1, 2, 3, 4};
    EXPECT_EQ(P_Client_SetDeviceConfig(3, "a1-1", 0, block, sizeof block), -1);
    EXPECT_EQ(DmsSerialRequests(), 0u);
}
