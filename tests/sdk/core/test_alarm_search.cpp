// The alarm-search module between a scripted requester (its parent) and the servers: what it
// forwards for each request, how the server's answer comes back, and what it answers at once.

#include <gtest/gtest.h>

#include <cstring>

#include "sdk/core/servers/AlarmSearchProcessor.h"
#include "sdk/core/store/DataStore.h"
#include "tests/sdk/core/BusTestSupport.h"

using bustest::Body;
using bustest::ScriptedProcessor;

namespace {

// No thread runs here: each message moves only when a test calls ProcessOne on the side that holds
// it, so every step can be checked at a fixed point.
class AlarmSearchTest : public ::testing::Test {
protected:
    // The requester sends a request to the module and the module handles it.
    void Ask(int32_t code, int32_t w0, int32_t w1 = 0, const char* device = "") {
        LogicMsg msg;
        msg.body = Body(code);
        msg.body.w[0] = w0;
        msg.body.w[1] = w1;
        msg.body.SetTextA(device);
        // The source is recorded as the API module because the final answer has to find its way
        // back there; the first test checks that destination.
        msg.src.module = kModuleApi;
        msg.dst.module = kModuleAlarmSearch;
        m_parent.Send(msg, &m_search);
        m_search.ProcessOne();
        // The parent then takes whatever the module sent, which is either a forwarded request or
        // an answer given at once.
        m_parent.ProcessOne();
    }
    // Answers what the module forwarded, as the server module would.
    void ServerAnswers(const LogicMsg& forwarded, int32_t result, int32_t w0) {
        LogicMsg answer;
        // The answer is built from the forwarded message itself, so that the module can match it
        // to the request it is waiting for. The word is set afterwards, on top of what this call
        // filled in.
        MakeResponseMsg(&answer, forwarded, result);
        answer.body.w[0] = w0;
        m_search.Post(answer);
        m_search.ProcessOne();
        m_parent.ProcessOne();
    }

    CDataStore m_store;
    ScriptedProcessor m_parent{nullptr};
    // Declared last because it is constructed from the parent and the store, and is destroyed
    // before them.
    CAlarmSearchProcessor m_search{&m_parent, m_store};
};

TEST_F(AlarmSearchTest, SearchesAreForwardedToTheCmsAndAnsweredBack) {
    struct Case {
        // Each row gives the request code, the code it is forwarded under, and the result and
        // first word that the server answers. Code 2302 leaves as 1628 and fails with 6 and 404;
        // 2303 leaves as 1629 and succeeds with 0 and 200. Both must come back unchanged.
        int32_t code, forwarded, result, error;
    } cases[] = {{2302, 1628, 6, 404}, {2303, 1629, 0, 200}};
    for (const Case& c : cases) {
        Ask(c.code, 7);
        std::vector<LogicMsg> sent = m_parent.Requests();
        ASSERT_FALSE(sent.empty());
        const LogicMsg forwarded = sent.back();
        EXPECT_EQ(forwarded.body.code, c.forwarded);
        EXPECT_EQ(forwarded.body.kind, kLogicRequest);
        EXPECT_EQ(forwarded.body.w[0], 7);
        EXPECT_EQ(forwarded.src.module, kModuleAlarmSearch);
        EXPECT_EQ(forwarded.dst.module, kModuleCms);
        // One context is held while the server's answer is outstanding, and it must be gone once
        // the answer was passed on.
        EXPECT_EQ(m_search.ContextCount(), 1u);

        ServerAnswers(forwarded, c.result, c.error);
        std::vector<std::pair<LogicMsg, LogicMsg>> answers = m_parent.Responses();
        ASSERT_FALSE(answers.empty());
        const LogicMsg& answer = answers.back().first;
        EXPECT_EQ(answer.body.code, c.code);
        EXPECT_EQ(answer.body.result, c.result);
        EXPECT_EQ(answer.body.w[0], c.error);
        EXPECT_EQ(answer.dst.module, kModuleApi);
        EXPECT_EQ(m_search.ContextCount(), 0u);

        // An answer whose context is gone sends nothing.
        const size_t before = m_parent.Responses().size();
        // The context count is already 0 here, so registering the request again leaves a pending
        // request with no requester behind it.
        m_search.AddPending(forwarded);
        ServerAnswers(forwarded, 0, 0);
        EXPECT_EQ(m_parent.Responses().size(), before);
    }
}

TEST_F(AlarmSearchTest, AlarmOutputGoesToTheDevicesServer) {
    Ask(2304, 2, 1, "bus-01");  // no device-server record: answered at once
    ASSERT_EQ(m_parent.Responses().size(), 1u);
    EXPECT_EQ(m_parent.Responses()[0].first.body.result, kBusFailed);
    EXPECT_TRUE(m_parent.Requests().empty());

    DeviceServerRecord server;
    std::strcpy(server.address, "127.0.0.1");
    server.port = 9000;
    server.moduleKey = 3;
    m_store.PutDeviceServer("bus-01", server);
    Ask(2304, 2, 1, "bus-01");
    ASSERT_EQ(m_parent.Requests().size(), 1u);
    const LogicMsg forwarded = m_parent.Requests()[0];
    EXPECT_EQ(forwarded.body.code, 1803);
    EXPECT_EQ(forwarded.dst.module, kModuleDms);
    // The key comes from moduleKey in the record stored above, which selects the server module for
    // this device.
    EXPECT_EQ(forwarded.dst.key, 3);
    EXPECT_EQ(forwarded.body.w[0], 2);
    EXPECT_EQ(forwarded.body.w[1], 1);
    EXPECT_STREQ(forwarded.body.textA, "bus-01");
    ServerAnswers(forwarded, 0, 0);
    ASSERT_EQ(m_parent.Responses().size(), 2u);
    EXPECT_EQ(m_parent.Responses()[1].first.body.code, 2304);
    EXPECT_EQ(m_parent.Responses()[1].first.body.result, 0);
}

TEST_F(AlarmSearchTest, OtherCodesAreNotHandled) {
    Ask(2305, 0);
    ASSERT_EQ(m_parent.Responses().size(), 1u);
    EXPECT_EQ(m_parent.Responses()[0].first.body.result, kBusNotHandled);
}

}  // namespace
