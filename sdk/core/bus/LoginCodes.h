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
// kBusHttpStatus.

#include <cstdint>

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
