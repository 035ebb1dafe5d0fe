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
        login_ = visitor->LoginHandle();
        visitor->Release();  // the manager keeps its own reference
        DeviceServerRecord server;
        std::strcpy(server.address, "10.0.0.1");
        server.port = 6000;
        key_ = core_.CreateDMS(server);
        core_.SetApiSink(&bustest::ApiCapture::Sink, &api_);
    }
    void TearDown() override {
        CDeviceVisitorMgr::Instance()->Cleanup();
        ClearDirectSerialSinks();
        CDeviceVisitorMgr::DestroyInstance();
    }
    // Serial data that reached the API.
    std::vector<std::string> Delivered() {
        bustest::Pump(core_);
        std::vector<std::string> out;
        for (const LogicMsg& m : api_.Take()) {
            EXPECT_EQ(m.body.code, 2004);
            EXPECT_EQ(m.src.key, key_);
            out.emplace_back(m.body.textB, static_cast<size_t>(m.body.W64(4)));
        }
        return out;
    }

    FakeDeviceNet net_;
    CLogicMdl core_;
    bustest::ApiCapture api_;
    int64_t key_ = 0;
    long login_ = 0;
};

TEST_F(DirectRequestsTest, ResultsOfEachRequest) {
    LogicMsgBody open = Request(1804, "rec-1");
    open.w[1] = 9600;
    EXPECT_EQ(DirectDeviceRequest(&core_, key_, open), 0);
    EXPECT_EQ(DirectDeviceRequest(&core_, key_, Request(1805, "rec-1")), 0);
    LogicMsgBody write = Request(1806, "rec-1");
    write.SetW64(4, 3);
    EXPECT_EQ(DirectDeviceRequest(&core_, key_, write), 0);
    write.SetW64(4, 257);  // more than text B holds
    EXPECT_EQ(DirectDeviceRequest(&core_, key_, write), kBusFailed);
    // Nothing reaches a recorder of a configuration block: never reported as done.
    EXPECT_EQ(DirectDeviceRequest(&core_, key_, Request(1809, "rec-1")), kBusFailed);
    // A device without a visitor that the organisation does not know.
    EXPECT_EQ(DirectDeviceRequest(&core_, key_, Request(1804, "nobody")), 8);
    EXPECT_EQ(DirectDeviceRequest(&core_, key_, Request(1807, "rec-1")), kBusNotHandled);
}

TEST_F(DirectRequestsTest, SerialDataGoesOnlyWhileItsDeviceServerModuleExists) {
    ASSERT_EQ(DirectDeviceRequest(&core_, key_, Request(1804, "rec-1")), 0);
    net_.EmitSerial(login_, 0, "first");
    EXPECT_EQ(Delivered(), std::vector<std::string>{"first"});
    // A lost CMS connection removes the module: later data is dropped, nothing uses the module.
    ASSERT_EQ(core_.RemoveDMSByKey(key_), 0);
    net_.EmitSerial(login_, 0, "late");
    EXPECT_TRUE(Delivered().empty());
}

}  // namespace
