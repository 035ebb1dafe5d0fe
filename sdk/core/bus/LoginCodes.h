#pragma once
// Bus codes of the CMS login and of the session it opens, and where their words travel in a
// LogicMsgBody. The login run, the re-login thread, the data handler and the CMS module include
// this header so that the two sides never disagree about a word.
//
// Requests to the CMS module (module 5):
//   1603 log in            w0 port, w1 re-login (1: the module reuses the stored address and
//                          credentials), textA server address, `message` the credentials
//                          (CLoginCredentialsBlock, one reference) when w1 is 0
//   1604 user data         the user's groups and data; the answer fills the store's server list
//   1605 organisation      w0 server id
//   1606 user data block   the user's stored data block
//   1608 configuration     textA "%lu-%s" of 1 and the file name
// Notifications to the CMS module: 1622 start the heartbeat and grant timers, 1627 log out.
// The answers of the login steps carry the CMS's error word in w0 when the result is
// kBusHttpStatus (AnswerView's status word).
// The re-login's result travels as notification 3 to the interface and, first, as the CMS
// module's own code 1637 with the connection it logged in over (ReloginResultView).

#include <cstdint>
#include <cstdio>

#include "sdk/core/bus/LogicMsg.h"

enum LoginBusCode : int32_t {
    kCmsLogin = 1603,
    kCmsGetUserData = 1604,
    kCmsGetOrganization = 1605,
    kCmsGetUserBlock = 1606,
    kCmsGetConfigFile = 1608,
    kCmsStartTimers = 1622,
    kCmsLogout = 1627,
};

// w1 of 1603.
enum LoginKind : int32_t {
    kLoginNew = 0,
    kLoginAgain = 1,
};

// Error words (w0) of the CMS's login answers that the login runs tell apart.
enum LoginError : int32_t {
    kLoginErrorNoUser = 423,
    kLoginErrorWrongPassword = 424,
    kLoginErrorBadUserId = 425,
    kLoginErrorLockedUser = 426,
    kLoginErrorAlreadyLoggedIn = 427,
    kLoginErrorRefused = 428,
    kLoginErrorNoSuchFile = 531,
    kLoginErrorLocked = 533,
};

// Named words of the login steps' requests over one body; setters need a writable body.
template <class Body>
class LoginView {
public:
    explicit LoginView(Body& body) : m_body(body) {}

    // 1603: the port, new login or re-login, and the server address of a new login.
    int32_t Port() const { return m_body.w[0]; }
    int32_t Kind() const { return m_body.w[1]; }
    const char* ServerAddress() const { return m_body.textA; }
    void SetNewLogin(const char* server, int32_t port) {
        m_body.w[0] = port;
        m_body.w[1] = kLoginNew;
        m_body.SetTextA(server);
    }
    void SetLoginAgain() { m_body.w[1] = kLoginAgain; }

    // 1605: the server whose organisation is asked for.
    int32_t ServerId() const { return m_body.w[0]; }
    void SetServerId(int32_t id) { m_body.w[0] = id; }

    // 1608: "%lu-%s" of 1 and the file name, cut to what textA holds.
    const char* ConfigFile() const { return m_body.textA; }
    void SetConfigFile(const char* name) {
        snprintf(m_body.textA, sizeof m_body.textA, "%lu-%s", 1UL, name);
    }

    // 1606 and 1608 asked again after the login (P_Client_ReloadDataInfo), w2 1: an answer
    // without a text drops the kept block, which the login's own read keeps.
    bool ReplacesKept() const { return m_body.w[kReplaceWord] == 1; }
    void SetReplacesKept() { m_body.w[kReplaceWord] = 1; }

private:
    static constexpr int kReplaceWord = 2;
    Body& m_body;
};

// Named words of the re-login's result (notification 3 and code 1637) over one body: w0 the bus
// result (0 success); when the run gave up, w1 the error word, W64(4) the step and W64(6) 0;
// w9 the connection (1637 only; 0 in notification 3).
template <class Body>
class ReloginResultView {
public:
    explicit ReloginResultView(Body& body) : m_body(body) {}

    int32_t Result() const { return m_body.w[0]; }
    uint32_t Connection() const { return static_cast<uint32_t>(m_body.w[kConnectionWord]); }

    void SetResult(int32_t result) { m_body.w[0] = result; }
    void SetGaveUp(int32_t error, int64_t step) {
        m_body.w[1] = error;
        m_body.SetW64(4, step);
        m_body.SetW64(6, 0);
    }
    void SetConnection(uint32_t connection) {
        m_body.w[kConnectionWord] = static_cast<int32_t>(connection);
    }

private:
    static constexpr int kConnectionWord = 9;
    Body& m_body;
};
