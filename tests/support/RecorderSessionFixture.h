// The session fixture of the device end-to-end suites: a simulated recorder that the recorders of
// the simulated CMS's organisation are reached at directly, and the check that the SDK's end
// logs out of it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/SessionFixture.h"
#include "tools/platform-sim/recorder/SimRecorder.h"

namespace sendral::test {

// A logged-in session over the media parts with direct device access (visit type 1).
class DirectSessionTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(P_Client_SetVisitType(1), 0);
        ASSERT_EQ(Login(), 0);
    }
};

// Session: the session fixture the suite builds on (DirectSessionTest, or one that logs in by
// itself). The recorder starts before the session with user
// "admin" of the given password; organisation 1 of the CMS is department "a" with recorders
// a1-1 .. a1-<recorders> of four channels each, all at the recorder with the organisation's
// password (the recorder's unless a test changes it before SetUp). After the session the
// recorder has no connection left.
template <class Session>
class RecorderSessionFixture : public Session {
protected:
    explicit RecorderSessionFixture(int recorders, std::string password = "",
                                    const CSimRecorder::Options& options = {})
        : m_recorder(options),
          m_recorders(recorders),
          m_recorderPassword(password),
          m_organisationPassword(std::move(password)) {}

    // Files, clips and users of the recorder, before it starts.
    virtual void PrepareRecorder(CSimRecorder&) {}

    void SetUp() override {
        m_recorder.AddUser("admin", m_recorderPassword);
        PrepareRecorder(m_recorder);
        ASSERT_TRUE(m_recorder.Start());
        Session::SetUp();
    }
    void TearDown() override {
        Session::TearDown();
        EXPECT_TRUE(m_recorder.WaitUntil([&] { return m_recorder.Connections() == 0; }))
            << "the SDK's end logs out of the recorder";
        m_recorder.Stop();
    }
    void Configure(SimCmsConfig& config) override {
        Session::Configure(config);
        SimOrgShape shape = Session::OrgShape("a", m_recorders);
        shape.recorderPort = m_recorder.Port();
        shape.recorderPassword = m_organisationPassword;
        config.organisations[1] = BuildSampleOrganization(shape);
    }

    CSimRecorder m_recorder;
    const int m_recorders;
    const std::string m_recorderPassword;
    std::string m_organisationPassword;
};

}  // namespace sendral::test
