// Pushed data reaching the caller's callbacks: what each notification delivers, the rights
// check of type-2 alarms, the length clamp, and delivery through the API sink on the handler's
// thread in arrival order.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sdk/api/AlarmHandler.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "tests/sdk/core/BusTestSupport.h"
#include "tests/sdk/core/OrgTestSupport.h"

namespace {

struct Delivery {
    std::string kind;  // "alarm", "transport", "upload"
    std::string device;
    int a = 0, b = 0, c = 0;  // alarm: type, channel, param; others: length
    std::string data;
};

// What the three callbacks deliver, in arrival order.
struct CallbackLog : bustest::LockedList<Delivery> {
    static void Alarm(int type, const char* device, int channel, int param, int reserved,
                      void* user) {
        EXPECT_EQ(reserved, 0);
        static_cast<CallbackLog*>(user)->Add({"alarm", device, type, channel, param, ""});
    }
    static void Transport(const char* device, const char* data, int length, void* user) {
        static_cast<CallbackLog*>(user)->Add(
            {"transport", device, length, 0, 0, std::string(data, static_cast<size_t>(length))});
    }
    static void Upload(const char* device, int reserved, const char* data, int length, void* user) {
        EXPECT_EQ(reserved, 0);
        static_cast<CallbackLog*>(user)->Add(
            {"upload", device, length, 0, 0, std::string(data, static_cast<size_t>(length))});
    }
};

LogicMsgBody AlarmBody(const char* device, int channel, int type, int param) {
    LogicMsgBody body = bustest::Body(2002, kLogicNotify);
    body.w[0] = channel;
    body.w[1] = type;
    body.SetW64(4, param);
    body.SetTextA(device);
    return body;
}

LogicMsgBody DataBody(int code, const char* device, const std::string& data, int64_t length) {
    LogicMsgBody body = bustest::Body(code, kLogicNotify);
    body.SetTextA(device);
    std::memcpy(body.textB, data.data(), std::min(data.size(), sizeof body.textB));
    if (code == 2004) {
        body.SetW64(4, length);
    } else {
        body.w[1] = static_cast<int32_t>(length);
    }
    return body;
}

class AlarmHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string one = orgfixture::ServerOne();
        m_store.AddServerOrganization(1, orgfixture::Parse(one), static_cast<int>(one.size()));
        m_store.BuildIndex();
        CSDKContext& context = CSDKContext::Instance();
        context.SetAlarmCallback(&CallbackLog::Alarm, &m_log);
        context.SetTransportCallback(&CallbackLog::Transport, &m_log);
        context.SetUploadDataCallback(&CallbackLog::Upload, &m_log);
    }
    void TearDown() override { CSDKContext::Instance().Destroy(); }

    CDataStore m_store;
    CallbackLog m_log;
};

// bus-01's rights text grants 9007 for channel number 1 only (index 0).
TEST_F(AlarmHandlerTest, TypeTwoAlarmsNeedRight9007OnTheirChannel) {
    struct Case {
        const char* device;
        int channel;
        int type;
        bool delivered;
    } cases[] = {
        {"bus-01", 0, 2, true},                       // 9007 on channel 1
        {"bus-01", 1, 2, false},                      // not on channel 2
        {"bus-01", 31, 2, false},                     // last index, not granted
        {"bus-01", 40, 2, false},                     // outside the mask
        {"wide", 0, 2, false},                        // no 9007 entry at all
        {"ghost", 3, 2, true},                        // a device the store does not know
        {"wide", 5, 1, true},                         // other types are not checked
        {"wide", 5, 8, true},     {"", 0, 1, false},  // no device id
    };
    for (const Case& c : cases) {
        CAlarmHandler::Deliver(AlarmBody(c.device, c.channel, c.type, 77), &m_store);
        std::vector<Delivery> seen = m_log.Take();
        ASSERT_EQ(seen.size(), c.delivered ? 1u : 0u) << c.device << " " << c.channel;
        if (c.delivered) {
            EXPECT_EQ(seen[0].kind, "alarm");
            EXPECT_EQ(seen[0].device, c.device);
            EXPECT_EQ(seen[0].a, c.type);
            EXPECT_EQ(seen[0].b, c.channel);
            EXPECT_EQ(seen[0].c, 77);
        }
    }
}

TEST_F(AlarmHandlerTest, DataLengthsAreWhatTextBHolds) {
    const std::string bytes(256, 'x');
    struct Case {
        int code;
        const char* device;
        int64_t length;
        int deliveredLength;  // -1: nothing delivered
    } cases[] = {
        {2004, "bus-01", 10, 10},
        {2004, "bus-01", 256, 256},
        {2004, "bus-01", 5000, 256},  // a peer's length beyond what was stored
        {2004, "bus-01", int64_t{1} << 40, 256},
        {2004, "bus-01", -3, 0},
        {2004, "", 10, -1},  // transport data needs a device id
        {2005, "bus-01", 12, 12},
        {2005, "bus-01", 600, 255},  // upload text keeps its terminator
        {2005, "", 4, 4},            // delivered with an empty device id
    };
    for (const Case& c : cases) {
        CAlarmHandler::Deliver(DataBody(c.code, c.device, bytes, c.length), &m_store);
        std::vector<Delivery> seen = m_log.Take();
        if (c.deliveredLength < 0) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        ASSERT_EQ(seen.size(), 1u) << c.code << " " << c.length;
        EXPECT_EQ(seen[0].kind, c.code == 2004 ? "transport" : "upload");
        EXPECT_EQ(seen[0].device, c.device);
        EXPECT_EQ(seen[0].a, c.deliveredLength);
    }
}

TEST_F(AlarmHandlerTest, WithoutCallbacksPushesAreConsumed) {
    CSDKContext::Instance().SetAlarmCallback(nullptr, nullptr);
    CSDKContext::Instance().SetTransportCallback(nullptr, nullptr);
    CSDKContext::Instance().SetUploadDataCallback(nullptr, nullptr);
    CAlarmHandler::Deliver(AlarmBody("bus-01", 0, 1, 0), &m_store);
    CAlarmHandler::Deliver(DataBody(2004, "bus-01", "ab", 2), &m_store);
    CAlarmHandler::Deliver(DataBody(2005, "bus-01", "ab", 2), &m_store);
    EXPECT_EQ(m_log.Count(), 0u);
}

// Through the library: notifications addressed to the API reach the callbacks on the handler's
// thread, in the order they were posted; a callback registered after the push still gets it.
TEST(AlarmHandlerBus, NotificationsReachCallbacksInOrder) {
    CallbackLog log;
    ASSERT_EQ(P_Client_Init(nullptr, nullptr), 0);
    std::shared_ptr<CLogicMdl> core = CSDKContext::Instance().GetLogicMdl();
    CAlarmHandler::Instance().Stop();  // hold deliveries until the callbacks are set
    auto post = [&](const LogicMsgBody& body) {
        LogicMsg msg;
        msg.body = body;
        msg.src.module = kModuleDms;
        msg.dst.module = kModuleApi;
        core->Post(msg);
    };
    post(AlarmBody("bus-77", 2, 1, 5));
    post(DataBody(2004, "bus-77", "serial", 6));
    post(DataBody(2005, "bus-77", "$GPRMC,1", 8));
    ASSERT_TRUE(bustest::WaitUntil([] { return CAlarmHandler::Instance().QueueLength() == 3; }));
    P_Client_SetAlarmCallBack(&CallbackLog::Alarm, &log);
    P_Client_SetTransPortCallBack(&CallbackLog::Transport, &log);
    P_Client_SetUploadDataCallBack(&CallbackLog::Upload, &log);
    CAlarmHandler::Instance().Start();
    ASSERT_TRUE(bustest::WaitUntil([&] { return log.Count() == 3; }));
    std::vector<Delivery> seen = log.Take();
    EXPECT_EQ(seen[0].kind, "alarm");
    EXPECT_EQ(seen[0].b, 2);
    EXPECT_EQ(seen[1].kind, "transport");
    EXPECT_EQ(seen[1].data, "serial");
    EXPECT_EQ(seen[2].kind, "upload");
    EXPECT_EQ(seen[2].data, "$GPRMC,1");
    core.reset();
    P_Client_ClearUp();
}

}  // namespace
