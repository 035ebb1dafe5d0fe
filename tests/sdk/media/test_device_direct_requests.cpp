// The device-server requests that a directly reached recorder serves, against an in-process
// fake of the recorder network library: results, and where the recorder's serial data goes.

#include <gtest/gtest.h>

#include <cstring>

#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/store/DataStoreRecords.h"
#include "sdk/media/device/DeviceDirectRequests.h"
#include "sdk/media/device/DeviceVisitorMgr.h"
#include "tests/sdk/core/BusTestSupport.h"
#include "tests/sdk/media/FakeDeviceNetTestSupport.h"

namespace {

LogicMsgBody Request(int32_t code, const char* deviceId) {
    LogicMsgBody body;
    body.code = code;
    body.SetTextA(deviceId);
    return body;
}

class DirectRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CDeviceVisitorMgr::Instance()->StartLibrary();
        int code = -1;
        CDeviceVisitor* visitor =
            CDeviceVisitorMgr::Instance()->Login(0, "rec-1", "10.0.0.5", 34567, "admin", "", &code);
        ASSERT_NE(visitor, nullptr);
        m_login = visitor->LoginHandle();
        visitor->Release();  // the manager keeps its own reference
        DeviceServerRecord server;
        std::strcpy(server.address, "10.0.0.1");
        server.port = 6000;
        m_key = m_core.CreateDMS(server);
        m_core.SetApiSink(&bustest::ApiCapture::Sink, &m_api);
    }
    void TearDown() override {
        CDeviceVisitorMgr::Instance()->Cleanup();
        ClearDirectSerialSinks();
        CDeviceVisitorMgr::DestroyInstance();
    }
    // Serial data that reached the API.
    std::vector<std::string> Delivered() {
        bustest::Pump(m_core);
        std::vector<std::string> out;
        for (const LogicMsg& m : m_api.Take()) {
            EXPECT_EQ(m.body.code, 2004);
            EXPECT_EQ(m.src.key, m_key);
            out.emplace_back(m.body.textB, static_cast<size_t>(m.body.W64(4)));
        }
        return out;
    }

    FakeDeviceNet m_net;
    CLogicMdl m_core;
    bustest::ApiCapture m_api;
    int64_t m_key = 0;
    long m_login = 0;
};

TEST_F(DirectRequestsTest, ResultsOfEachRequest) {
    LogicMsgBody open = Request(1804, "rec-1");
    open.w[1] = 9600;
    EXPECT_EQ(DirectDeviceRequest(&m_core, m_key, open), 0);
    EXPECT_EQ(DirectDeviceRequest(&m_core, m_key, Request(1805, "rec-1")), 0);
    LogicMsgBody write = Request(1806, "rec-1");
    write.SetW64(4, 3);
    EXPECT_EQ(DirectDeviceRequest(&m_core, m_key, write), 0);
    write.SetW64(4, 257);  // more than text B holds
    EXPECT_EQ(DirectDeviceRequest(&m_core, m_key, write), kBusFailed);
    // Nothing reaches a recorder of a configuration block: never reported as done.
    EXPECT_EQ(DirectDeviceRequest(&m_core, m_key, Request(1809, "rec-1")), kBusFailed);
    // A device without a visitor that the organisation does not know.
    EXPECT_EQ(DirectDeviceRequest(&m_core, m_key, Request(1804, "nobody")), 8);
    EXPECT_EQ(DirectDeviceRequest(&m_core, m_key, Request(1807, "rec-1")), kBusNotHandled);
}

TEST_F(DirectRequestsTest, SerialDataGoesOnlyWhileItsDeviceServerModuleExists) {
    ASSERT_EQ(DirectDeviceRequest(&m_core, m_key, Request(1804, "rec-1")), 0);
    m_net.EmitSerial(m_login, 0, "first");
    EXPECT_EQ(Delivered(), std::vector<std::string>{"first"});
    // A lost CMS connection removes the module: later data is dropped, nothing uses the module.
    ASSERT_EQ(m_core.RemoveDMSByKey(m_key), 0);
    m_net.EmitSerial(m_login, 0, "late");
    EXPECT_TRUE(Delivered().empty());
}

}  // namespace
