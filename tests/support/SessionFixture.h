#pragma once
// What the end-to-end session tests share: a simulated CMS and DMS on loopback ports, the SDK
// initialised with shortened intervals, and a record of the status messages it reports.

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/SessionTimings.h"
#include "sdk/include/Sendral.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"
#include "tools/platform-sim/cms/SimCms.h"
#include "tools/platform-sim/cms/SimSampleOrg.h"
#include "tools/platform-sim/dms/SimDms.h"

namespace sendral::test {

// Every wait of these tests ends as soon as what it waits for is there.
inline const int kWaitMs = WaitLimitMs();

struct StatusEvent {
    int type;
    int param;
    std::string text;
    int value;
};

// The status messages the SDK reported, in order (any thread).
class StatusLog {
public:
    static void Callback(int type, int param, const char* text, int, int value, const void*,
                         void* user) {
        auto* log = static_cast<StatusLog*>(user);
        const StatusEvent event{type, param, text ? text : "", value};
        Reaction react;
        {
            std::lock_guard<std::mutex> lock(log->m_lock);
            log->m_events.push_back(event);
            react = log->m_react;
        }
        if (react) {
            react(event);  // on the SDK's thread, as a client's callback would act
        }
        log->m_changed.notify_all();
    }

    // What the callback does on each message after recording it (a call back into the SDK,
    // say); runs on the SDK's thread without the log's lock.
    using Reaction = std::function<void(const StatusEvent&)>;
    void SetReaction(Reaction react) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_react = std::move(react);
    }

    using Match = std::function<bool(const StatusEvent&)>;

    void Clear() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.clear();
    }

    size_t Count(const Match& match) const {
        std::lock_guard<std::mutex> lock(m_lock);
        return CountLocked(match);
    }
    bool WaitFor(const Match& match, size_t count = 1, int timeoutMs = kWaitMs) const {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return CountLocked(match) >= count; });
    }
    std::vector<StatusEvent> Events() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }

    static Match Is(int type, int param) {
        return [=](const StatusEvent& e) { return e.type == type && e.param == param; };
    }
    static Match Is(int type, int param, const std::string& text) {
        return [=](const StatusEvent& e) {
            return e.type == type && e.param == param && e.text == text;
        };
    }

private:
    size_t CountLocked(const Match& match) const {
        size_t n = 0;
        for (const StatusEvent& e : m_events) {
            n += match(e) ? 1 : 0;
        }
        return n;
    }
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<StatusEvent> m_events;
    Reaction m_react;
};

// Calendar seconds the test moves by hand.
inline std::atomic<int64_t>& FakeWallSeconds() {
    static std::atomic<int64_t> seconds{1700000000};
    return seconds;
}

// The library's intervals shortened to milliseconds.
inline void ShortenIntervals() {
    SessionTimings& t = Timings();
    t = SessionTimings{};
    t.connectWaitMs = 1000;
    t.loginStepMs = 5000;
    t.organisationStepMs = 5000;
    t.reloginAnswerMs = 5000;
    t.reloginRetryMs = 20;
    t.reconnectMs = 50;
    t.grantIntervalMs = 50;
    t.heartbeatSecondMs = 5;  // expires 60 -> a heartbeat every 100 ms
    t.minHeartbeatMs = 100;
    t.reloadStepMs = 5000;
    t.sessionEndPauseMs = 0;
    t.statusRetryFirstMs = 20;
    t.statusRetryMaxMs = 200;
    t.wallSeconds = [] { return FakeWallSeconds().load(); };
    Timeouts().loginOverallMs = 8000;
}

// A user "op" (id 1001) who sees servers 1 and 2: server 1 with recorders a1-1, a1-2, server 2
// with recorder b1-1; every grant points at the first simulated DMS unless a test says otherwise.
class SessionTest : public ::testing::Test {
protected:
    static constexpr uint32_t kUserId = 1001;

    void SetUp() override {
        // The login writes its file-server list into the working folder.
        ASSERT_TRUE(m_dir.Made());
        ASSERT_EQ(chdir(m_dir.Path().c_str()), 0);
        ShortenIntervals();
        m_status.Clear();
        ASSERT_GT(m_dms.Start(), 0);
        m_org1 = Org("a", 2);
        m_org2 = Org("b", 1);
        SimCmsConfig config;
        config.users.push_back(SimCmsUser{"op", "secret", kUserId, {1, 2}});
        config.organisations[1] = m_org1;
        config.organisations[2] = m_org2;
        config.dms.port = static_cast<uint16_t>(m_dms.Port());
        config.userData = "<user/>";
        config.dataBlocks["1-global.xml"] = "<Global a=\"1\"/>";
        config.dataBlocks["1-link.xml"] = "<Link b=\"2\"/>";
        Configure(config);
        m_cms = std::make_unique<CSimCms>(config);
        ASSERT_GT(m_cms->Start(), 0);
        ASSERT_EQ(P_Client_Init(&StatusLog::Callback, &m_status), 0);
    }

    void TearDown() override {
        P_Client_ClearUp();
        m_cms->Stop();
        m_dms.Stop();
    }

    // A test's own changes to the simulated CMS before it starts.
    virtual void Configure(SimCmsConfig&) {}

    int Login(const char* password = "secret") {
        return P_Client_LoginServer("127.0.0.1", m_cms->Port(), "op", password, 0);
    }

    // Recorders <prefix>1-1 .. <prefix>1-<count> with 4 channels each, in one department.
    static SimOrgShape OrgShape(const std::string& prefix, int count) {
        SimOrgShape shape;
        shape.departments = 1;
        shape.recordersPerDepartment = count;
        shape.minChannels = 4;
        shape.maxChannels = 4;
        shape.decoders = 0;
        shape.idPrefix = prefix;
        return shape;
    }
    static std::string Org(const std::string& prefix, int count) {
        return BuildSampleOrganization(OrgShape(prefix, count));
    }

    const sendral::test::TempFolder m_dir{"cms-session"};
    StatusLog m_status;
    CSimDms m_dms;
    std::unique_ptr<CSimCms> m_cms;
    std::string m_org1;
    std::string m_org2;
};

}  // namespace sendral::test
