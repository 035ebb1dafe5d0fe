#pragma once
// Bus codes of the CMS module's own requests and where their words travel in a LogicMsgBody.
// The codes of the login steps live in LoginCodes.h, those of live video, playback and talk in
// their own headers; the senders and the CMS module include this one so that the two sides
// never disagree about a word.
//
// Requests to the CMS module (module 5):
//   1602 the user's file             -
//   1607 save the user data block    data the block, w0 its length
//   1609 save a configuration file   w0 block type, textA "%lu-%s" of 1 and the file name
//   1610 a device's online status    textA device id (answer: w0 1 online)
//   1611 renew a device grant        textA device id (sent by the module to itself)
//   1615 change the password         message: the old and new passwords' block
//   1616 / 1617 decoder control, close matrix
//   1619 the e-map document
//   1620 a named file
//   1621 alarm update
//   1626 the file-server addresses
//   1628 / 1629 alarm search, records by alarm (from the alarm-search module)
//   1632 - 1636 fences: list, get, modify, get info, set info
// Notification to itself: 1637 the re-login's result (see CMSCommMdl.h).

#include <cstdint>

enum CmsBusCode : int32_t {
    kCmsGetFile = 1602,
    kCmsSaveUserData = 1607,
    kCmsSaveDataFile = 1609,
    kCmsDeviceStatus = 1610,
    kCmsDeviceGrant = 1611,
    kCmsChangePassword = 1615,
    kCmsControlDecoder = 1616,
    kCmsCloseMatrix = 1617,
    kCmsGetEmap = 1619,
    kCmsGetNamedFile = 1620,
    kCmsAlarmUpdate = 1621,
    kCmsQueryFileServers = 1626,
    kCmsQueryAlarm = 1628,
    kCmsRecordsByAlarm = 1629,
    kCmsFenceList = 1632,
    kCmsFenceGet = 1633,
    kCmsFenceModify = 1634,
    kCmsFenceInfo = 1635,
    kCmsFenceAssign = 1636,
};

// The CMS module's own bus code: the re-login's result (the words of notification 3), with the
// connection it logged in over (ReloginResultView in LoginCodes.h). While that connection stands,
// the module passes it on to the API side; a failure then closes the connection so that the
// re-connect cycle starts again.
constexpr int32_t kCodeReloginResult = 1637;

// Results of the CMS module's own (besides the shared bus results).
enum CmsResult : int32_t {
    kCmsNoOrganization = 24,  // the request needs the organisation, and none is loaded
};

// Error words of the CMS (an answer's status word with kBusHttpStatus) that the interface tells
// apart, besides those of the login (LoginCodes.h).
enum CmsErrorWord : int32_t {
    kCmsErrorDatabase = 530,  // the server could not access its database
    kCmsErrorNoMap = 531,     // no map is allocated (the word the login reads as no such file)
};
