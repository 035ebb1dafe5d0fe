// End to end through the exported functions against the simulated CMS and DMS: pushes reaching
// the callbacks, device-server requests on the wire, configuration blocks (above 8192 bytes
// too), the transparent channel, the upload switch, data blocks, the password, geofences,
// presets and cruises.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/api/ApiFrame.h"
#include "sdk/api/DeviceRequests.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/core/store/DataStoreRecords.h"
#include "sdk/protocol/base/SyncPrimitives.h"
#include "sdk/protocol/messages/CYQCmsFenceMessages.h"
#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "tests/sdk/core/BusTestSupport.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/WaitUntil.h"

using sendral::test::kWaitMs;
using sendral::test::SessionTest;
using sendral::test::StatusEvent;
using sendral::test::StatusLog;

namespace {

// One recorded callback. The meaning of the numbers depends on kind: an alarm stores type, channel
// and param in a, b and c, while transport and upload store the byte length in a and leave the
// rest 0.
struct Delivery {
    std::string kind, device, data;
    int a = 0, b = 0, c = 0;
};

// Collects what the SDK delivers. The SDK takes plain functions with a user pointer, so the static
// members cast that pointer back to the object registered in SetUp. Deliveries are guarded by a
// mutex because they may arrive on another thread than the test's; the test waits with WaitCount
// and then reads a copy with Seen.
class Callbacks {
public:
    // The unnamed fifth argument is dropped; tests that need it would have to give Delivery
    // another field.
    static void Alarm(int type, const char* device, int channel, int param, int, void* user) {
        static_cast<Callbacks*>(user)->Add({"alarm", device, "", type, channel, param});
    }
    // The data is copied by its length and not as a C string, since serial bytes may contain
    // zeros.
    static void Transport(const char* device, const char* data, int length, void* user) {
        static_cast<Callbacks*>(user)->Add(
            {"transport", device, std::string(data, static_cast<size_t>(length)), length});
    }
    static void Upload(const char* device, int, const char* data, int length, void* user) {
        static_cast<Callbacks*>(user)->Add(
            {"upload", device, std::string(data, static_cast<size_t>(length)), length});
    }
    // The condition is tested under the lock, so deliveries made before the call count too. It
    // asks for at least n, so a test that needs an exact number must check the size itself.
    bool WaitCount(size_t n) {
        std::unique_lock<std::mutex> lock(m_lock);
        return sendral::test::WaitOn(m_changed, lock, [&] { return m_seen.size() >= n; });
    }
    std::vector<Delivery> Seen() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_seen;
    }

private:
    // The inner block releases the lock before the notification, so a woken waiter can take it at
    // once.
    void Add(Delivery d) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_seen.push_back(std::move(d));
        }
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Delivery> m_seen;
};

// Logged in with every device granted on the first DMS, which the SDK has connected.
class DmsSessionTest : public SessionTest {
protected:
    void Configure(SimCmsConfig& config) override {
        // Alarm inputs are listed for channel 1 only on server 1's recorders.
        std::string& org = config.organisations[1];
        const std::string all = "9007:1,2,3,4";
        // Each replace changes the first full list still present: after the first call that one
        // reads 9007:1 and no longer matches, so the second call reaches the next recorder. Both
        // matches must exist, as replace throws when find returns npos.
        org.replace(org.find(all), all.size(), "9007:1");
        org.replace(org.find(all), all.size(), "9007:1");
        config.emap = "<map id=\"1\"/>";
        config.dataBlocks["1-enable.xml"] = "<Enable/>";
    }
    // The order matters: the time-out is raised before the login, and the key of a1-1's device
    // server is looked up after the grants and the DMS connection have been seen, because the
    // login's return alone does not show that they are in place. The callbacks come last and
    // record into m_calls.
    void SetUp() override {
        SessionTest::SetUp();
        Timeouts().deviceMs = kWaitMs;
        ASSERT_EQ(Login(), 0);
        for (const char* id : {"a1-1", "a1-2", "b1-1"}) {
            ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_GRANT, 0, id))) << id;
        }
        ASSERT_TRUE(m_dms.Log().WaitForOperation(CYQOP_cuConnectToDMS, 1, kWaitMs));
        m_core = CSDKContext::Instance().GetLogicMdl();
        ASSERT_TRUE(DeviceServerKey(m_core->Store(), "a1-1", &m_key));
        P_Client_SetAlarmCallBack(&Callbacks::Alarm, &m_calls);
        P_Client_SetTransPortCallBack(&Callbacks::Transport, &m_calls);
        P_Client_SetUploadDataCallBack(&Callbacks::Upload, &m_calls);
    }
    // Gives up this fixture's reference to the core before the base fixture tears the session
    // down, then puts the time-outs back to their defaults so that the raised deviceMs does not
    // leak into later tests.
    void TearDown() override {
        m_core.reset();
        SessionTest::TearDown();
        Timeouts() = SdkTimeouts{};
    }
    // A bus request to the DMS module of a1-1, as the PTZ processor forwards one.
    LogicMsgBody AskDms(LogicMsgBody body) {
        // m_key selects the DMS module that serves a1-1. A missing answer is recorded as a failure
        // but does not stop the test, so the caller still gets a body to compare.
        DeviceAnswer answer = AskBus(m_core.get(), body, kWaitMs, m_key);
        EXPECT_TRUE(answer.arrived);
        return answer.body;
    }
    // Returns the newest logged record of an operation as the wanted message type, or null if it
    // is of another type. The pointer refers into m_kept, so it is good until the next LastOf call
    // or the end of the test.
    template <class T>
    const T* LastOf(CSimServer& server, int32_t operation) {
        std::vector<SimRecord> records = server.Log().OfOperation(operation);
        m_kept = records.empty() ? SimRecord{} : records.back();
        return m_kept.As<T>();
    }

    Callbacks m_calls;
    std::shared_ptr<CLogicMdl> m_core;
    int64_t m_key = 0;
    // Keeps the record alive that the pointer returned by LastOf refers to.
    SimRecord m_kept;
};

// Six pushes must give five deliveries. The unlisted alarm is pushed third and the 256-byte
// transport last, so a wrongly delivered alarm would come before the last one and upset the
// positions checked below.
TEST_F(DmsSessionTest, PushesReachTheirCallbacks) {
    ASSERT_EQ(m_dms.PushAlarm("a1-1", 3, 1, 1, 1700000100), 1);
    ASSERT_EQ(m_dms.PushAlarm("a1-1", 0, 2, 1), 1);  // type 2 on channel 1: listed
    ASSERT_EQ(m_dms.PushAlarm("a1-1", 1, 2, 1), 1);  // type 2 on channel 2: not listed
    ASSERT_EQ(m_dms.PushTransport("a1-2", 1, std::string("0123456789")), 1);
    const std::string gps = "$GPRMC,081836,A,3751.65,S,14507.36,E,000.0,360.0,130998,011.3,E*62";
    ASSERT_EQ(m_dms.PushCarInfo("b1-1", 3, gps), 1);
    ASSERT_EQ(m_dms.PushTransport("a1-2", 0, std::string(256, '\x7f')), 1);
    ASSERT_TRUE(m_calls.WaitCount(5));
    std::vector<Delivery> seen = m_calls.Seen();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].kind, "alarm");
    EXPECT_EQ(seen[0].device, "a1-1");
    EXPECT_EQ(seen[0].a, 1);  // type
    EXPECT_EQ(seen[0].b, 3);  // channel index
    EXPECT_EQ(seen[0].c, 1);  // the alarm's status word
    EXPECT_EQ(seen[1].kind, "alarm");
    EXPECT_EQ(seen[1].a, 2);
    EXPECT_EQ(seen[1].b, 0);
    EXPECT_EQ(seen[2].kind, "transport");
    EXPECT_EQ(seen[2].device, "a1-2");
    EXPECT_EQ(seen[2].a, 10);
    EXPECT_EQ(seen[2].data, "0123456789");
    EXPECT_EQ(seen[3].kind, "upload");
    EXPECT_EQ(seen[3].device, "b1-1");
    EXPECT_EQ(seen[3].data, gps);
    EXPECT_EQ(seen[3].a, static_cast<int>(gps.size()));
    EXPECT_EQ(seen[4].a, 256);
    EXPECT_EQ(seen[4].data, std::string(256, '\x7f'));
}

TEST_F(DmsSessionTest, DeviceStatusAndPtzNoticesAreAnswered) {
    // Drops the events of the login, so the count of exactly one at the end covers just the pushes
    // made here.
    m_status.Clear();
    ASSERT_EQ(m_dms.PushDeviceStatus("a1-2", 0), 1);
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_DEVICE, 0, "a1-2")));
    EXPECT_EQ(P_Client_GetDeviceStatus("a1-2"), 0);
    ASSERT_EQ(m_dms.PushDeviceStatus("a1-2", 0), 1);  // the same status again
    // Pushed last as a marker: once its answer is in the log, the two status pushes before it
    // should have been dealt with, and their counts can be checked without another wait.
    ASSERT_EQ(m_dms.PushPtzNotify("a1-2", 2, "someone", 5), 1);
    // Kind 2 picks out the answers the SDK sent back, so the pushes logged under the same
    // operation are not counted.
    auto answers = [&](int32_t operation) {
        return m_dms.Log()
            .Matching([&](const SimRecord& r) { return r.kind == 2 && r.operation == operation; })
            .size();
    };
    ASSERT_TRUE(m_dms.Log().WaitFor(
        [](const SimRecord& r) { return r.kind == 2 && r.operation == CYQOP_cuPtzNotify; }, 1,
        kWaitMs));
    EXPECT_EQ(answers(CYQOP_cuDeviceStatus), 2u);  // both pushes answered ...
    EXPECT_EQ(m_status.Count(StatusLog::Is(P_CLIENT_STATUS_DEVICE, 0, "a1-2")), 1u);  // ... once
    const auto* reply = m_dms.Log().OfOperation(CYQOP_cuPtzNotify).back().As<CYQMessageResponse>();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->statusCode, 200);
}

TEST_F(DmsSessionTest, PtzRequestsReachTheDmsWithTheirCodes) {
    struct Case {
        // The left columns are the words of the bus request, the right ones what the DMS must
        // receive; -1 marks a field that the row's message does not have. The fields change place
        // by code: 1407 passes w0 = 3 and w1 = 40 on as direct and step, 1411 sends its w0 = 4 as
        // the step of direct 19, and 1413 turns w0 = 1 into direct 21 and 0 into 22.
        int32_t code, w0, w1, w6;
        int32_t operation;
        int direct, step, camOperation, point, type;
    } cases[] = {
        {1407, 3, 40, 2, CYQOP_cuPtz, 3, 40, -1, -1, -1},
        {1408, 12, 7, 1, CYQOP_cuCameraOperation, -1, -1, 2, -1, 7},
        {1408, 9, 7, 1, CYQOP_cuCameraOperation, -1, -1, 1, -1, 7},
        {1410, 6, 0, 2, CYQOP_cuPrePoint, -1, -1, -1, 6, 1},
        {1404, 9, 2, 3, CYQOP_cuPrePoint, -1, -1, -1, 9, 2},
        {1411, 4, 0, 0, CYQOP_cuPtz, 19, 4, -1, -1, -1},
        {1413, 1, 0, 0, CYQOP_cuPtz, 21, 0, -1, -1, -1},
        {1413, 0, 0, 0, CYQOP_cuPtz, 22, 0, -1, -1, -1},
    };
    for (const Case& c : cases) {
        LogicMsgBody body;
        body.code = c.code;
        body.w[0] = c.w0;
        body.w[1] = c.w1;
        body.SetW64(6, c.w6);
        body.SetTextA("a1-1-1");
        body.SetTextB("a1-1");
        // Several rows share an operation, CYQOP_cuPtz alone serves four, so each row must add
        // exactly one to the count found before it.
        const size_t before = m_dms.Log().Count(c.operation);
        LogicMsgBody answer = AskDms(body);
        EXPECT_EQ(answer.result, 0) << c.code;
        ASSERT_EQ(m_dms.Log().Count(c.operation), before + 1) << c.code;
        const SimRecord r = m_dms.Log().OfOperation(c.operation).back();
        EXPECT_EQ(r.id, kUserId) << c.code;
        // As gives null for another message type, so the message received decides which branch
        // checks it. A type that none of the branches knows ends in the failure at the bottom and
        // does not pass unchecked.
        if (auto* ptz = r.As<CYQCUPtzRequest>()) {
            EXPECT_STREQ(ptz->id, "a1-1");
            EXPECT_EQ(ptz->direct, c.direct) << c.code;
            EXPECT_EQ(ptz->step, c.step) << c.code;
            EXPECT_EQ(ptz->channelno, c.w6) << c.code;
            EXPECT_EQ(ptz->clientid, kUserId);
        } else if (auto* cam = r.As<CYQCUCameraOperationRequest>()) {
            EXPECT_EQ(cam->operation, c.camOperation) << c.w0;
            EXPECT_EQ(cam->type, c.type);
            // A camera is named by device id and channel number joined with a dollar sign; both
            // camera rows use channel 1.
            EXPECT_STREQ(cam->cameraid, "a1-1$1");
        } else if (auto* point = r.As<CYQCUPointRequest>()) {
            EXPECT_EQ(point->point, c.point) << c.code;
            EXPECT_EQ(point->type, c.type) << c.code;
            EXPECT_EQ(point->channelno, c.w6) << c.code;
            EXPECT_STREQ(point->devid, "a1-1");
        } else {
            ADD_FAILURE() << "no message for " << c.code;
        }
    }
    // An arrange command outside 1..3 is answered at once.
    LogicMsgBody arrange;
    arrange.code = 1406;
    arrange.w[1] = 4;
    EXPECT_EQ(AskDms(arrange).result, 1);
    EXPECT_EQ(m_dms.Log().Count(CYQOP_cuPtzArrange), 0u);

    // A camera held by another user: status 524 and who holds it.
    m_dms.RefusePtz(524, "duty officer", 7);
    LogicMsgBody move;
    move.code = 1407;
    move.SetTextB("a1-1");
    DeviceAnswer held = AskBus(m_core.get(), move, kWaitMs, m_key);
    ASSERT_TRUE(held.arrived);
    // This result says that the peer refused with a status, and the status itself is then found in
    // w[0].
    EXPECT_EQ(held.body.result, kBusHttpStatus);
    EXPECT_EQ(held.body.w[0], 524);

    // The alarm output goes through the alarm-search module to this DMS.
    LogicMsgBody output;
    output.code = 2304;
    output.w[0] = 2;
    output.w[1] = 1;
    output.SetTextA("a1-1");
    // No module key is passed, unlike in AskDms: the request is not addressed to the DMS module,
    // and a1-1 in its text names the device.
    DeviceAnswer out = AskBus(m_core.get(), output, kWaitMs);
    ASSERT_TRUE(out.arrived);
    EXPECT_EQ(out.body.result, 0);
    const auto* control = LastOf<CYQCUControlOutRequest>(m_dms, CYQOP_cuControlOut);
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->id, "a1-1");
    EXPECT_EQ(control->channelno, 2u);
    EXPECT_EQ(control->command, 1u);
}

TEST_F(DmsSessionTest, ConfigurationBlocksBothWaysAboveTheBodyLimit) {
    std::string block(10000, '\0');
    // Since 7 and 256 share no factor, the pattern runs through all 256 byte values before it
    // repeats, so a shift by a few bytes shows. It contains zeros as well, the first at i = 73 (73
    // * 7 + 1 = 512), so handling the block as text would cut it.
    for (size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<char>(i * 7 + 1);
    }
    ASSERT_EQ(P_Client_SetDeviceConfig(3, "a1-1", 1, block.data(), static_cast<int>(block.size())),
              0);
    // The type on the wire is one above the caller's: 3 is stored as 4 here, and further down 0,
    // 11 and 13 become 1, 12 and 14.
    EXPECT_EQ(m_dms.Config("a1-1", 4, 1), block);
    std::vector<char> buffer(12000);
    unsigned int length = 0;
    // Reading reports success with 1, while writing reports it with 0.
    ASSERT_EQ(P_Client_GetDeviceConfig(3, "a1-1", 1, buffer.data(), 12000, &length), 1);
    ASSERT_EQ(length, block.size());
    EXPECT_EQ(std::string(buffer.data(), length), block);
    // One byte less than the 10000 stored gives -404, which is a different failure from the -1 for
    // a block the DMS does not have.
    EXPECT_EQ(P_Client_GetDeviceConfig(3, "a1-1", 1, buffer.data(), 9999, &length), -404);
    EXPECT_EQ(P_Client_GetDeviceConfig(5, "a1-1", 1, buffer.data(), 12000, &length), -1);  // 404

    // Channel records: the block of 32 records, one record by channel.
    std::string channels(2816, '\0');
    // Every byte holds the number of its 88-byte record, 0 to 31, so a record cut from the wrong
    // offset shows at once. Channel 2 starts at 2 * 88 = 176.
    for (size_t i = 0; i < channels.size(); ++i) {
        channels[i] = static_cast<char>(i / 88);
    }
    // Stored under channel -1 as one block, although the caller then asks for channel 2: the SDK
    // fetches the block and picks the record from it.
    m_dms.SetConfig("a1-1", 1, -1, channels);
    char record[88];
    ASSERT_EQ(P_Client_GetDeviceConfig(0, "a1-1", 2, record, 88, &length), 1);
    // The length is that of the whole block, 2816, even though the caller's buffer received 88
    // bytes.
    EXPECT_EQ(length, 2816u);
    EXPECT_EQ(std::string(record, 88), channels.substr(176, 88));
    // Channel -1 asks for the whole block, and 88 bytes cannot hold its 2816.
    EXPECT_EQ(P_Client_GetDeviceConfig(0, "a1-1", -1, record, 88, &length), -404);

    // A control block is rewritten in the SDK's copy; the caller's words stay.
    const uint32_t control[3] = {1, 20, 99};
    ASSERT_EQ(P_Client_SetDeviceConfig(13, "a1-1", 0, control, sizeof control), 0);
    EXPECT_EQ(control[0], 1u);
    EXPECT_EQ(control[1], 20u);
    const std::string sent = m_dms.Config("a1-1", 14, 0);
    ASSERT_EQ(sent.size(), sizeof control);
    uint32_t words[3];
    std::memcpy(words, sent.data(), sizeof words);
    // The words 1 and 20 leave as 47 and 0, while the third word, 99, passes through unchanged.
    EXPECT_EQ(words[0], 47u);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(words[2], 99u);
}

TEST_F(DmsSessionTest, GpsTrackIsCountedAndDecoded) {
    const unsigned char track[] = {0x84, 0x80, 'W', 22,   0,    'S',  114,  0,  // header
                                   0x83, 0x80, 1,   0xf4, 0x01, 0x64, 0x00, 0, 0, 0, 0, 0, 0, 0,
                                   0x83, 0x80, 1,   0x0a, 0x00, 0x14, 0x00, 0, 0, 0, 0, 0, 0, 0};
    m_dms.SetConfig("a1-1", 12, 0, std::string(reinterpret_cast<const char*>(track), sizeof track));
    // Zero-initialised, so points is null and the first call just counts. The same structure is
    // both request and answer, and it is passed as the buffer together with its own size.
    P_Client_GpsTrackQuery query{};
    query.begin = {2026, 12, 1, 8, 0, 0};
    query.end = {2026, 12, 1, 9, 30, 0};
    ASSERT_EQ(P_Client_GetDeviceConfig(11, "a1-1", 0, &query, sizeof query, nullptr), 1);
    EXPECT_EQ(query.count, 2);
    const auto* asked = LastOf<CYQCUQueryDeviceSettingRequest>(m_dms, CYQOP_cuQueryDevSetting);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->type, 12u);
    // From 8:00 to 9:30 is 90 * 60 = 5400 seconds. Comparing the difference and not the two times
    // keeps the check free of the machine's time zone.
    EXPECT_EQ(asked->endtime - asked->begintime, 5400u);
    P_Client_GpsPoint points[2] = {};
    // With a buffer set, the second call fills it; its room is the count of 2 left in query by the
    // first call.
    query.points = points;
    ASSERT_EQ(P_Client_GetDeviceConfig(11, "a1-1", 0, &query, sizeof query, nullptr), 1);
    EXPECT_DOUBLE_EQ(points[0].latitude, -22.5);
    EXPECT_DOUBLE_EQ(points[0].longitude, -114.1);
    EXPECT_DOUBLE_EQ(points[1].latitude, -22.01);
    EXPECT_DOUBLE_EQ(points[1].longitude, -114.02);
    EXPECT_EQ(query.count, 2);
}

// The track may change between the call that counts it and the call that fills the buffer: the
// second call reports the points it wrote, never more than the buffer holds.
TEST_F(DmsSessionTest, GpsTrackFillReportsThePointsWritten) {
    // The explicit lengths here and on the next line are needed because the bytes contain zeros,
    // at which a string built from the bare literal would end.
    const std::string header("\x84\x80W\x16\x00S\x72\x00", 8);
    const std::string point("\x83\x80\x01\xf4\x01\x64\x00\0\0\0\0\0\0\0", 14);
    struct Case {
        int counted;  // points when the track is counted
        int filled;   // points when the buffer is filled
        int reported;
    };
    // Fewer points than counted, more than counted, and none left. With 2 counted and 4 present,
    // the answer is held to 2, the room the caller allocated for.
    const Case cases[] = {{3, 1, 1}, {2, 4, 2}, {2, 0, 0}};
    for (const Case& c : cases) {
        // Labels a failure with both numbers in one: 31, 24 or 20 for the three cases.
        SCOPED_TRACE(c.counted * 10 + c.filled);
        auto track = [&](int n) {
            std::string block = header;
            for (int i = 0; i < n; ++i) {
                block += point;
            }
            return block;
        };
        m_dms.SetConfig("a1-1", 12, 0, track(c.counted));
        P_Client_GpsTrackQuery query{};
        query.begin = {2026, 12, 1, 8, 0, 0};
        query.end = {2026, 12, 1, 9, 30, 0};
        ASSERT_EQ(P_Client_GetDeviceConfig(11, "a1-1", 0, &query, sizeof query, nullptr), 1);
        ASSERT_EQ(query.count, c.counted);
        m_dms.SetConfig("a1-1", 12, 0, track(c.filled));
        // One slot more than was counted, each preset to 7.0. A point written past the counted
        // room lands in the spare slot and is caught there, and slots beyond the reported count
        // must still hold 7.0.
        std::vector<P_Client_GpsPoint> points(static_cast<size_t>(c.counted) + 1,
                                              P_Client_GpsPoint{7.0, 7.0});
        // query.count is left as the first call set it, since it now tells the SDK how many points
        // fit.
        query.points = points.data();
        ASSERT_EQ(P_Client_GetDeviceConfig(11, "a1-1", 0, &query, sizeof query, nullptr), 1);
        EXPECT_EQ(query.count, c.reported);
        for (int i = 0; i < c.reported; ++i) {
            EXPECT_DOUBLE_EQ(points[i].latitude, -22.5) << i;
        }
        for (size_t i = static_cast<size_t>(c.reported); i < points.size(); ++i) {
            EXPECT_DOUBLE_EQ(points[i].latitude, 7.0) << i;  // untouched
        }
    }
}

TEST_F(DmsSessionTest, TransparentChannelEchoesAndUploadSwitch) {
    ASSERT_EQ(P_Client_OpenTransport("a1-2", 1, 9600, 8, 1, 0), 0);
    EXPECT_TRUE(m_dms.SerialOpen("a1-2", 1));
    const auto* open = LastOf<CYQCUTransPortCtrlRequest>(m_dms, CYQOP_cuTransPortCtrl);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->baudrate, 9600u);
    EXPECT_EQ(open->databits, 8u);
    EXPECT_EQ(open->status, 1);
    // Seven bytes with a zero, a control byte and 0xff among them. The length is given so that the
    // zero does not end the string, and the echo must bring back every byte.
    const std::string bytes("AT\r\n\0\x01\xff", 7);
    ASSERT_EQ(P_Client_WriteTransportData("a1-2", 1, bytes.data(), 7), 0);
    ASSERT_TRUE(m_calls.WaitCount(1));
    EXPECT_EQ(m_calls.Seen()[0].kind, "transport");
    EXPECT_EQ(m_calls.Seen()[0].device, "a1-2");
    EXPECT_EQ(m_calls.Seen()[0].data, bytes);
    ASSERT_EQ(P_Client_CloseTransport("a1-2", 1), 0);
    // The open request is logged under the same operation with status 1, so the predicate looks
    // for status 0 and cannot be satisfied by it.
    ASSERT_TRUE(m_dms.Log().WaitFor(
        [](const SimRecord& r) {
            auto* c = r.As<CYQCUTransPortCtrlRequest>();
            return c && c->status == 0;
        },
        1, kWaitMs));

    ASSERT_EQ(P_Client_SetDeviceUploadData("b1-1", 1), 0);
    // The switch must have reached the device server and, in the next check, the SDK's own store.
    EXPECT_EQ(m_dms.UploadSwitch("b1-1"), 1);
    EXPECT_EQ(m_core->Store().GetUploadEnable("b1-1"), 1);
}

TEST_F(DmsSessionTest, DataBlocksPasswordAndEmap) {
    char buffer[64] = {};
    // A null buffer asks for the length: 9 is the size of the block that Configure put on the CMS.
    EXPECT_EQ(P_Client_GetDataInfo(4, nullptr, 0), 9);
    const std::string saved = "<Enable on=\"1\"/>";
    ASSERT_EQ(P_Client_SaveDataInfo(4, saved.data(), static_cast<int>(saved.size())), 1);
    EXPECT_EQ(m_cms->DataBlock("1-enable.xml"), saved);
    // The read must return the text just saved and not the 9 bytes seen before, so a copy held by
    // the SDK has to follow the save.
    ASSERT_EQ(P_Client_GetDataInfo(4, buffer, sizeof buffer), static_cast<int>(saved.size()));
    EXPECT_EQ(std::string(buffer, saved.size()), saved);
    // Type 1 ends up in the user's own data on the CMS, not in a named data block as type 4 does.
    ASSERT_EQ(P_Client_SaveDataInfo(1, "<user b=\"2\"/>", 13), 1);
    EXPECT_EQ(m_cms->UserData(), "<user b=\"2\"/>");
    m_cms->RefuseNext(CYQOP_cuSaveData, 500);
    EXPECT_EQ(P_Client_SaveDataInfo(6, "<L/>", 4), -14);

    // The refusal applies to one request, so the second password change below goes through. Status
    // 424 reaches the caller as -4, just as the 500 above became -14.
    m_cms->RefuseNext(CYQOP_cuChangePassword, 424);
    EXPECT_EQ(P_Client_ModifyPassword("wrong", "new"), -4);
    ASSERT_EQ(P_Client_ModifyPassword("secret", "n3w"), 0);
    EXPECT_EQ(m_cms->Password("op"), "n3w");

    ASSERT_EQ(P_Client_UpdateEmapInfo(), 1);
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_SNAPSHOT_EMAP, 1)));
    const auto events = m_status.Events();
    const auto emap = std::find_if(events.begin(), events.end(), [](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_SNAPSHOT_EMAP;
    });
    // The wait above has already seen an event of this type, so the search cannot have ended at
    // events.end().
    EXPECT_EQ(emap->value, 1);
    EXPECT_EQ(P_Client_GetDataInfo(2, buffer, sizeof buffer), 13);
    EXPECT_EQ(std::string(buffer, 13), "<map id=\"1\"/>");
}

TEST_F(DmsSessionTest, FencesCreatedListedReadChangedAssignedDeleted) {
    const unsigned long timeout = 10UL * kWaitMs;  // the calls wait a tenth of it
    const std::string shape = "POLYGON((1 1,2 2,3 1,1 1))";
    // One function creates, changes and deletes. An id of 0 creates a fence and receives its new
    // number; a known id with data changes that fence; a known id with null data and length 0
    // deletes it.
    unsigned int id = 0;
    ASSERT_EQ(P_Client_ModifyFence(&id, "depot", shape.data(), static_cast<int>(shape.size()), 2,
                                   timeout),
              0);
    ASSERT_NE(id, 0u);
    std::map<uint32_t, SimFence> fences = m_cms->Fences();
    ASSERT_EQ(fences.count(id), 1u);
    EXPECT_EQ(fences[id].name, "depot");
    EXPECT_EQ(fences[id].data, shape);
    EXPECT_EQ(fences[id].type, 2u);

    // Room for 512 ids of four bytes each, the most that a list answer hands out.
    char list[2048] = {};
    int count = 0;
    ASSERT_EQ(P_Client_GetFenceList(list, &count, timeout), 0);
    ASSERT_EQ(count, 1);
    uint32_t first = 0;
    // The list is packed four-byte numbers in a char buffer, so the id is copied out and not read
    // through a cast pointer.
    std::memcpy(&first, list, 4);
    EXPECT_EQ(first, id);

    int length = 0;
    ASSERT_EQ(P_Client_GetFence(static_cast<int>(id), nullptr, &length, timeout), 0);
    EXPECT_EQ(length, static_cast<int>(shape.size()));
    std::vector<char> geometry(64, 'x');
    // The length works both ways: it states the room on the way in and the fence's size on the way
    // out. Here 10 goes in, -52 comes back and the length becomes 26, enough for a caller to
    // allocate and ask again.
    length = 10;  // smaller than the fence: nothing is written
    EXPECT_EQ(P_Client_GetFence(static_cast<int>(id), geometry.data(), &length, timeout), -52);
    EXPECT_EQ(length, static_cast<int>(shape.size()));
    EXPECT_EQ(geometry[0], 'x');
    // Set again because the failed call replaced the value with the size it needed.
    length = 64;
    ASSERT_EQ(P_Client_GetFence(static_cast<int>(id), geometry.data(), &length, timeout), 0);
    EXPECT_EQ(std::string(geometry.data(), static_cast<size_t>(length)), shape);

    const std::string wider = "POLYGON((0 0,5 5,9 0,0 0))";
    // A separate variable, as the call takes a pointer to the id; the original stays at hand for
    // the checks below.
    unsigned int same = id;
    ASSERT_EQ(P_Client_ModifyFence(&same, "depot 2", wider.data(), static_cast<int>(wider.size()),
                                   3, timeout),
              0);
    EXPECT_EQ(m_cms->Fences()[id].data, wider);
    EXPECT_EQ(m_cms->Fences()[id].name, "depot 2");

    // Just the device count and list are filled in. The record read back still has the name and
    // type of the last change, so an assignment must not overwrite those with the zeros sent here.
    FenceInfoRecord assign{};
    assign.devicecount = 2;
    std::strcpy(assign.devicelist[0], "a1-1");
    std::strcpy(assign.devicelist[1], "b1-1");
    ASSERT_EQ(P_Client_SetFenceInfo(static_cast<int>(id), reinterpret_cast<const char*>(&assign),
                                    sizeof assign, timeout),
              0);
    EXPECT_EQ(m_cms->Fences()[id].devices, (std::vector<std::string>{"a1-1", "b1-1"}));
    FenceInfoRecord info{};
    int infoLength = 0;
    ASSERT_EQ(P_Client_GetFenceInfo(static_cast<int>(id), reinterpret_cast<char*>(&info),
                                    &infoLength, timeout),
              0);
    EXPECT_EQ(infoLength, static_cast<int>(sizeof info));
    EXPECT_EQ(info.fenceid, id);
    EXPECT_EQ(info.fencetype, 3);
    EXPECT_STREQ(info.fencename, "depot 2");
    EXPECT_EQ(info.devicecount, 2u);
    EXPECT_STREQ(info.devicelist[1], "b1-1");

    unsigned int gone = id;
    ASSERT_EQ(P_Client_ModifyFence(&gone, nullptr, nullptr, 0, 0, timeout), 0);
    EXPECT_TRUE(m_cms->Fences().empty());
    ASSERT_EQ(P_Client_GetFenceList(list, &count, timeout), 0);
    EXPECT_EQ(count, 0);
    // A deleted fence gives -1 and is not reported as an empty one.
    EXPECT_EQ(P_Client_GetFence(static_cast<int>(id), nullptr, &length, timeout), -1);

    // An answer that does not come within a tenth of the time-out.
    m_cms->DelayAnswers(CYQOP_cuGetAllFences, CSimServer::kHoldForever);
    // A tenth of 500 leaves 50 ms, and the answer is held back for longer than that, so the call
    // gives up with -206.
    EXPECT_EQ(P_Client_GetFenceList(list, &count, 500), -206);
    m_cms->ReleaseAnswers();
}

// The length of a fence's data, the fence count of the list and the device count of an
// assignment are the peer's words: the caller gets at most the data bytes that arrived, at most
// 512 fence ids and at most the record's 200 devices.
TEST_F(DmsSessionTest, FenceAnswersNeverReachPastWhatArrived) {
    const unsigned long timeout = 10UL * kWaitMs;
    // The announced count is set against the bytes that really follow. 4000 and 3000000000, which
    // does not fit a signed 32-bit int, are cut to the two bytes present; 1 shortens abc to a; and
    // with 3 the ampersand inside a&b belongs to the data and does not end the field.
    struct DataRow {
        const char* count;
        const char* data;
        std::string delivered;
    } dataRows[] = {
        {"4000", "ab", "ab"},
        {"3000000000", "ab", "ab"},
        {"1", "abc", "a"},
        {"3", "a&b", "a&b"},
    };
    for (const DataRow& row : dataRows) {
        const std::string body =
            std::string("fenceid=5&fencetype=1&count=") + row.count + "&data=" + row.data;
        m_cms->ScriptAnswer(CYQOP_cuGetFence, body);
        int length = -1;
        ASSERT_EQ(P_Client_GetFence(5, nullptr, &length, timeout), 0) << row.count;
        EXPECT_EQ(length, static_cast<int>(row.delivered.size())) << row.count;
        // Scripted once more because the fence is asked for twice: the first call wants the
        // length, the second the bytes.
        m_cms->ScriptAnswer(CYQOP_cuGetFence, body);
        std::vector<char> geometry(64, 'x');
        length = static_cast<int>(geometry.size());
        ASSERT_EQ(P_Client_GetFence(5, geometry.data(), &length, timeout), 0) << row.count;
        EXPECT_EQ(std::string(geometry.data(), static_cast<size_t>(length)), row.delivered);
        // The byte right behind the data must be untouched, so neither extra data nor a terminator
        // was written.
        EXPECT_EQ(geometry[row.delivered.size()], 'x') << row.count;
    }

    // The CMS announces every fence and lists the first 512: the count is what was written.
    for (int i = 0; i < 600; ++i) {
        m_cms->AddFence(SimFence{});
    }
    // The 2048 bytes for 512 ids plus 16 spare ones, which would take four more ids; the x behind
    // the list shows if one was written.
    std::vector<char> list(2048 + 16, 'x');
    int count = 0;
    ASSERT_EQ(P_Client_GetFenceList(list.data(), &count, timeout), 0);
    EXPECT_EQ(count, 512);
    EXPECT_EQ(list[2048], 'x');
    uint32_t last = 0;
    std::memcpy(&last, list.data() + 511 * 4, 4);
    // The fences were added one after another and get consecutive ids, so the last one listed is
    // the lowest id plus 511.
    EXPECT_EQ(last, m_cms->Fences().begin()->first + 511);

    // The CMS counts every device a fence is assigned to and lists the first 200.
    for (size_t devices : {2, 200, 201, 5000}) {
        SimFence fence;
        fence.name = "wide";
        for (size_t i = 1; i <= devices; ++i) {
            // Each name carries its position, so the last entry proves where the list was cut:
            // with 201 devices the count is 200 and the last name d200.
            fence.devices.push_back("d" + std::to_string(i));
        }
        const uint32_t id = m_cms->AddFence(fence);
        FenceInfoRecord info{};
        int length = 0;
        ASSERT_EQ(P_Client_GetFenceInfo(static_cast<int>(id), reinterpret_cast<char*>(&info),
                                        &length, timeout),
                  0)
            << devices;
        EXPECT_EQ(info.devicecount, std::min<size_t>(devices, 200)) << devices;
        EXPECT_STREQ(info.devicelist[0], "d1");
        EXPECT_STREQ(info.devicelist[info.devicecount - 1],
                     ("d" + std::to_string(info.devicecount)).c_str());
    }
}

}  // namespace

namespace {

// The PTZ processor's part in loading and saving, played by a scripted participant: it forwards
// 1405 to the CMS for channel 1 of a1-1 and answers with the CMS's result.
class CruiseSessionTest : public DmsSessionTest {
protected:
    void SetUp() override {
        DmsSessionTest::SetUp();
        bustest::ScriptedProcessor* ptz = m_parts.Get(kModulePtz);
        ptz->SetOnRequest([](bustest::ScriptedProcessor& self, const LogicMsg& msg) {
            // Works on a copy, because the original message with its sender's route is still
            // needed for the context saved below.
            LogicMsg forward = msg;
            forward.body.SetTextB("a1-1");
            forward.body.w[1] = 1;
            // With this module as the sender, the CMS's answer comes back here and not straight to
            // whoever asked.
            forward.src = LogicMsgRoute{};
            forward.src.module = kModulePtz;
            forward.dst = LogicMsgRoute{};
            forward.dst.module = kModuleCms;
            // Stores the original request and puts its number into the forwarded one; the response
            // handler uses that number to find whom to answer.
            forward.body.contextId = self.PushContext(msg);
            self.Send(forward);
            return 0;
        });
        ptz->SetOnResponse(
            [](bustest::ScriptedProcessor& self, const LogicMsg& answer, const LogicMsg& sent) {
                LogicMsg origin;
                // The result and first word of the CMS are passed on to the original asker. If the
                // context is no longer there, nobody is answered.
                if (self.PopContext(sent.body.contextId, &origin) == 0) {
                    self.Answer(origin, answer.body.result, answer.body.w[0]);
                }
                // Released whether or not a context was found, because the answer passed on
                // carries the numbers alone and this handler is the last to use the message.
                if (answer.body.message) {
                    answer.body.message->Release();
                }
            });
    }
    // Asks the CMS module itself.
    LogicMsgBody AskCms(LogicMsgBody body) {
        // Goes to the CMS module directly, past the scripted processor. The answer may carry a
        // message, which the caller must release, as the test below does.
        CApiCall call(&body, kWaitMs);
        call.PostTo(m_core.get(), kModuleCms, 0);
        LogicMsgBody answer;
        EXPECT_TRUE(call.Wait(&answer));
        return answer;
    }
    bustest::ScriptedParts m_parts;
};

TEST_F(CruiseSessionTest, PresetsAndCruisesLoadAndSaveThroughTheCms) {
    // The CMS files presets and cruises under device and channel, so a request for a1-1 with w[1]
    // = 1 must find them under a1-1$1.
    m_cms->SetPresets("a1-1$1", {{3, "gate"}, {5, "door"}});
    const std::string cruises =
        "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"1\"><PrePoint id=\"1\" code=\"3\" "
        "stay=\"10\"/></Cruise></CruiseConfig>";
    m_cms->SetCruises("a1-1$1", cruises);
    LogicMsgBody load;
    load.code = 1402;
    load.w[1] = 1;
    load.SetTextB("a1-1");
    LogicMsgBody presets = AskCms(load);
    ASSERT_EQ(presets.result, 0);
    // The answer holds a base pointer; the cast gives null if a different message came back, which
    // the assertion turns into a clear failure before the first access.
    auto* points = dynamic_cast<CYQCUQueryPointResponse*>(presets.message);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->count, 2);
    // The second preset, {5, door}: its code is in element 0 and its name starts at element 4.
    EXPECT_EQ(points->records[1][0], 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(&points->records[1][4]), "door");
    points->Release();
    // Just the code changes; device and channel stay as set for the presets.
    load.code = 1403;
    LogicMsgBody loaded = AskCms(load);
    ASSERT_EQ(loaded.result, 0);
    auto* cruise = dynamic_cast<CYQCULoadCruiseResponse*>(loaded.message);
    ASSERT_NE(cruise, nullptr);
    EXPECT_EQ(std::string(cruise->xml), cruises);
    cruise->Release();

    // A new cruise point is saved to the CMS as the channel's cruise document.
    ASSERT_EQ(P_Client_PTZControl("a1-1-2", 19, 4, 9, 30, false), 0);
    // Looked up under a1-1$1 although the call named a1-1-2, since the scripted processor sets
    // device a1-1 and channel 1 on the forwarded request.
    const std::string saved = m_cms->Cruises("a1-1$1");
    // The call's 4, 9 and 30 must turn up as the cruise's id and the point's code and stay.
    // Searching for fragments leaves the rest of the document open.
    EXPECT_NE(saved.find("<Cruise id=\"4\" name=\"1\" pointId=\"1\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<PrePoint id=\"1\" code=\"9\" stay=\"30\""), std::string::npos) << saved;
    // The refusal travels back through the scripted processor's response handler, so -409 shows
    // that the caller learns of a failed save and not just of a lost answer.
    m_cms->RefuseNext(CYQOP_cuSaveCruise, 500);
    EXPECT_EQ(P_Client_PTZControl("a1-1-2", 19, 4, 10, 30, false), -409);
}

}  // namespace
