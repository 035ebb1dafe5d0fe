#pragma once
// A live-video processor on a bus of its own: a router that plays the CMS (scripted video
// addresses) and the interface (records results and exceptions), a core that holds the store
// with a small organisation, and the simulated media server streaming a generated clip.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/xml/OrganizationTree.h"
#include "sdk/core/bus/LiveCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/media/live/RealMonitorProcessor.h"
#include "sdk/protocol/messages/CYQCmsMediaMessages.h"
#include "tests/support/WaitUntil.h"
#include "tools/platform-sim/media/SimMediaServer.h"

namespace liverig {

// The organisation: "bus-01" (maker 0) with channels c1..c3 and "hik-01" (maker 2) with one
// channel, both online with the live right on every channel.
inline std::string OrganizationXml() {
    auto channel = [](int n, const std::string& device) {
        return "<Channel num=\"" + std::to_string(n) + "\" id=\"" + device + "-c" +
               std::to_string(n) + "\" title=\"Cam" + std::to_string(n) + "\" camera=\"1\" />";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Organization grade=\"1\" id=\"1\">"
           "<Device id=\"bus-01\" type=\"device.type.NVS\" model=\"m\" desc=\"\" ip=\"127.0.0.1\" "
           "title=\"Bus 01\" "
           "channel=\"3\" manufacturer=\"xiongmai\" rights=\"9001:1,2,3\">" +
           channel(1, "bus-01") + channel(2, "bus-01") + channel(3, "bus-01") +
           "</Device><Device id=\"hik-01\" type=\"device.type.NVS\" model=\"m\" desc=\"\" "
           "ip=\"127.0.0.1\" "
           "title=\"Hik\" channel=\"1\" manufacturer=\"hik\" rights=\"9001:1\">" +
           channel(1, "hik-01") + "</Device></Organization>";
}

inline void LoadOrganization(CDataStore& store) {
    const std::string xml = OrganizationXml();
    auto org = std::make_unique<CYQOrganization>(OrgDialect::kSdk);
    ASSERT_EQ(org->Parse(xml.c_str()), 0);
    ASSERT_EQ(store.AddServerOrganization(1, std::move(org), static_cast<int>(xml.size())), 0);
    store.BuildIndex();
    store.SetDeviceStatus("bus-01", 1);
    store.SetDeviceStatus("hik-01", 1);
    store.loggedIn = 1;
}

// What reached the interface (module 7) and the CMS (module 5).
struct Seen {
    int32_t code;
    int32_t result;
    int32_t w0;
    int64_t play;
    std::string text;
};

// Stands for every participant but the live-video processor.
class BusRouter : public CProcessorBase {
public:
    // Answers a 1612 request: the URL, CMS video number and token of the video, or a failure.
    struct VideoAnswer {
        int32_t result = 0;
        std::string url;
        uint32_t session = 0;
        uint32_t token = 0;
        static VideoAnswer Refused(int32_t result) {
            VideoAnswer a;
            a.result = result;
            return a;
        }
    };
    using CmsScript = std::function<VideoAnswer(int32_t play)>;

    BusRouter() : CProcessorBase(nullptr, kRouter) { SetParent(this); }
    ~BusRouter() override { Stop(); }

    void SetLive(CProcessorBase* live) { m_live = live; }
    void SetCms(CmsScript script) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_cms = std::move(script);
    }
    // Holds 1612 requests until ReleaseCms.
    void HoldCms(bool hold) {
        std::vector<LogicMsg> held;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_hold = hold;
            if (!hold) {
                held.swap(m_held);
            }
        }
        for (const LogicMsg& m : held) {
            AnswerVideo(m);
        }
    }

    int Route(const LogicMsg& msg) override {
        if (msg.dst.module == kModuleLiveVideo) {
            m_live->Post(msg);
        } else if (msg.dst.module == kModuleCms) {
            OnCms(msg);
        } else {
            Record(m_api, msg);
            DropMsg(msg);
        }
        return 0;
    }

    std::vector<Seen> Api() { return Copy(m_api); }
    std::vector<Seen> Cms() { return Copy(m_cmsSeen); }
    // Waits until the predicate holds over what the interface received.
    bool WaitApi(const std::function<bool(const std::vector<Seen>&)>& done) {
        return WaitFor([&] { return done(m_api); });
    }
    bool WaitCms(const std::function<bool(const std::vector<Seen>&)>& done) {
        return WaitFor([&] { return done(m_cmsSeen); });
    }
    // The result event of a play, once it came.
    bool ResultOf(int32_t play, int32_t* result) {
        bool found = false;
        WaitApi([&](const std::vector<Seen>& api) {
            for (const Seen& s : api) {
                if (s.code == kLiveEventResult && s.play == play) {
                    *result = s.w0;
                    found = true;
                }
            }
            return found;
        });
        return found;
    }

private:
    void OnCms(const LogicMsg& msg) {
        Record(m_cmsSeen, msg);
        if (msg.body.code != kCmsRequestVideo) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_hold) {
                m_held.push_back(msg);
                return;
            }
        }
        AnswerVideo(msg);
    }
    void AnswerVideo(const LogicMsg& request) {
        CmsScript script;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            script = m_cms;
        }
        VideoAnswer a = script ? script(request.body.w[0]) : VideoAnswer::Refused(2);
        LogicMsg answer;
        MakeResponseMsg(&answer, request, a.result);
        if (a.result == 0) {
            auto* video = new CYQCUVideoResponse();
            video->AddRef();
            std::strncpy(video->url, a.url.c_str(), sizeof video->url - 1);
            video->session = a.session;
            video->token = a.token;
            answer.body.message = video;
        }
        m_live->Post(answer);
    }
    void Record(std::vector<Seen>& into, const LogicMsg& msg) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            into.push_back(
                {msg.body.code, msg.body.result, msg.body.w[0], msg.body.W64(4), msg.body.textA});
        }
        m_changed.notify_all();
    }
    std::vector<Seen> Copy(const std::vector<Seen>& from) {
        std::lock_guard<std::mutex> lock(m_lock);
        return from;
    }
    bool WaitFor(const std::function<bool()>& done) {
        std::unique_lock<std::mutex> lock(m_lock);
        // A guard against a hang, not a pace the test waits out.
        return sendral::test::WaitOn(m_changed, lock, done);
    }

    CProcessorBase* m_live = nullptr;
    std::mutex m_lock;
    std::condition_variable m_changed;
    CmsScript m_cms;
    bool m_hold = false;
    std::vector<LogicMsg> m_held;
    std::vector<Seen> m_api;
    std::vector<Seen> m_cmsSeen;
};

}  // namespace liverig
