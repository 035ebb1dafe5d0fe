#pragma once
// The fixture of the CMS request-table tests: a library logged in to the simulated CMS, and a
// way to post one bus request to the CMS module and wait for its answer.

#include <cstdio>
#include <string>
#include <vector>

#include "sdk/api/ApiFrame.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "tests/support/SessionFixture.h"

namespace sendral::test {

class CmsRowsTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_EQ(Login(), 0);
    }
    CLogicMdl& Core() { return *CSDKContext::Instance().GetLogicMdl(); }
    CDataStore& Store() { return Core().Store(); }

    // Posts the request to the CMS module, as an exported function or a processor does, and
    // waits for its answer.
    LogicMsgBody Ask(LogicMsgBody body) {
        CApiCall call(&body, kWaitMs);
        call.PostTo(&Core(), kModuleCms, 0);
        LogicMsgBody answer;
        EXPECT_TRUE(call.Wait(&answer)) << "code " << body.code;
        auto* object = dynamic_cast<CYQMessage*>(answer.message);
        m_answerObject = object ? object->operation : 0;
        if (answer.message) {
            answer.message->Release();
            answer.message = nullptr;
        }
        return answer;
    }
    // The latest request of the operation the CMS decoded.
    template <class T>
    const T* Last(int32_t operation, SimRecord* keep) {
        auto records = m_cms->Log().OfOperation(operation);
        if (records.empty()) {
            return nullptr;
        }
        *keep = records.back();
        return keep->As<T>();
    }
    int32_t m_answerObject = 0;  // operation of the answer object the last Ask got (0: none)
};

inline std::string RecordBody(int entries, uint32_t firstStart) {
    std::string body;
    for (int i = 0; i < entries; ++i) {
        RecordFileEntry entry{};
        entry.source = 3;
        entry.start = firstStart + static_cast<uint32_t>(i) * 60;
        entry.end = entry.start + 60;
        snprintf(entry.fileName, sizeof entry.fileName, "f%u.mp4", entry.start);
        body.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    }
    return body;
}

}  // namespace sendral::test
